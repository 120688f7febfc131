// The freed-object notice: every kind raised once per free on every road (an entity of each class,
// children with their parent, shared surfaces with their last holder, ClearWorld), with the object
// still whole while the subscribers run.
#include "engine/core/scene/freed_notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/terrain.h"
#include "tests/support/freed_record.h"
#include "tests/support/gl_context.h"

namespace {

// The classes whose real creation comes later, made here as they will be.
class TestTerrain : public Terrain {};
class TestEmitter : public ParticleEmitter {};
class TestBatch : public ParticleBatch {};
class TestFluid : public Fluid {};
class TestBlob : public Blob {};

// An uncompressed 24-bit BMP of width x 4 grey pixels (width a multiple of 4: rows need no padding).
std::string write_bmp(const std::string& name, int width) {
  // The files go to the shared temporary directory, so each test passes a name of its own and
  // removes the file once the texture is loaded.
  const auto path = (std::filesystem::temp_directory_path() / ("tarnel_freed_notice_" + name)).string();
  // Despite its name, pixels is a count of bytes, three for each pixel: a width of 8 gives 8 * 4 *
  // 3 = 96, and so a file of 54 + 96 = 150 bytes.
  const int height = 4, pixels = width * height * 3;
  // Puts the low byte first, as BMP headers need, whatever the host's byte order: 150 in 4 bytes
  // comes out as 0x96, 0, 0, 0.
  auto le = [](std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  std::ofstream out(path, std::ios::binary);
  out << "BM";
  le(out, 54 + pixels, 4);
  le(out, 0, 4);
  le(out, 54, 4);
  // The 14-byte file header ends here and the 40-byte info header begins. The fields must stay in
  // this order and at these sizes, or the pixel offset of 54 written above no longer holds.
  le(out, 40, 4);
  le(out, width, 4);
  le(out, height, 4);
  le(out, 1, 2);
  le(out, 24, 2);
  le(out, 0, 4);
  le(out, pixels, 4);
  // Four zero fields of 4 bytes bring the info header from 24 bytes to its full 40.
  for (int i = 0; i < 4; ++i) le(out, 0, 4);
  for (int i = 0; i < pixels; ++i) out.put(static_cast<char>(0x80));
  return path;
}

// What the subscribers read of each object while the notice runs: under the address sanitizer a
// read of memory already gone fails the test.
std::vector<std::string> entities_read;
std::vector<int> surfaces_read;  // the vertex count
std::vector<std::string> brushes_read, shaders_read;
std::vector<int> textures_read;  // the width

// Packs what it reads into one string, such as "parent children 2 surfaces 1", so a single
// comparison checks the name, the child count and the surface count. Frees made while nobody
// listens leave no entry.
void read_entity(Entity* e) {
  if (!freed_record::listening()) return;
  std::string seen = e->name + " children " + std::to_string(e->CountChildren());
  // The cast also tests the moment of the notice: inside a base class destructor the object would
  // no longer count as a Mesh, and the surfaces part would be missing from the string.
  if (auto* mesh = dynamic_cast<Mesh*>(e)) seen += " surfaces " + std::to_string(mesh->CountSurfaces());
  entities_read.push_back(seen);
}
void read_surface(Surface* s) {
  if (freed_record::listening()) surfaces_read.push_back(s->CountVertices());
}
void read_brush(Brush* b) {
  if (freed_record::listening()) brushes_read.push_back(b->name);
}
void read_texture(Texture* t) {
  if (freed_record::listening()) textures_read.push_back(t->width);
}
void read_shader(Shader* s) {
  if (freed_record::listening()) shaders_read.push_back(s->name);
}

class FreedNotice : public gltest::GLTest {
 protected:
  // Runs before each test and subscribes the same functions again, while TearDown only clears the
  // vectors. The exact lists expected below therefore rely on a repeated subscription not adding a
  // second call.
  void SetUp() override {
    GLTest::SetUp();
    freed_notice::on_entity_freed(&read_entity);
    freed_notice::on_surface_freed(&read_surface);
    freed_notice::on_brush_freed(&read_brush);
    freed_notice::on_texture_freed(&read_texture);
    freed_notice::on_shader_freed(&read_shader);
    clear_reads();
  }
  void TearDown() override { clear_reads(); }
  static void clear_reads() {
    entities_read.clear();
    surfaces_read.clear();
    brushes_read.clear();
    shaders_read.clear();
    textures_read.clear();
  }
  // Compares addresses only, so it may be asked about an object already freed. T comes from the
  // pointer's static type and picks the record to search: an entity has to be passed as Entity*,
  // since a Pivot* would ask for heard<Pivot>.
  template <typename T>
  static int times_heard(const T* obj) {
    const auto& heard = freed_record::heard<T>();
    return static_cast<int>(std::count(heard.begin(), heard.end(), obj));
  }
};

struct EntityCase {
  const char* what;
  std::function<Entity*()> make;
};

TEST_F(FreedNotice, EveryEntityClassIsRaisedOnceWhileWhole) {
  const EntityCase cases[] = {
      {"pivot", [] { return Pivot::CreatePivot(nullptr); }},
      {"mesh", [] { return Mesh::CreateCube(nullptr); }},
      {"bare mesh", [] { return Mesh::NewMesh(); }},
      {"camera", [] { return Camera::CreateCamera(nullptr); }},
      {"light", [] { return Light::CreateLight(1, nullptr); }},
      {"sprite", [] { return Sprite::CreateSprite(nullptr); }},
      {"bone", [] { return Bone::NewBone(); }},
      {"terrain", [] { return new TestTerrain; }},
      {"emitter", [] { return new TestEmitter; }},
      {"particle batch", [] { return new TestBatch; }},
      {"fluid", [] { return new TestFluid; }},
      {"blob", [] { return new TestBlob; }},
  };
  for (const EntityCase& c : cases) {
    Entity* e = c.make();
    ASSERT_NE(e, nullptr) << c.what;
    e->name = c.what;
    // Built before the free, because the surface count can't be asked of the mesh afterwards.
    std::string expected = std::string(c.what) + " children 0";
    if (auto* mesh = dynamic_cast<Mesh*>(e)) expected += " surfaces " + std::to_string(mesh->CountSurfaces());
    // Made anew for each case, after the entity is set up. A later entity may be given the address
    // of one already freed, so a count by address means something only within one case.
    freed_record::Listener listener;
    e->FreeEntity();
    EXPECT_EQ(times_heard(e), 1) << c.what;
    EXPECT_EQ(entities_read, std::vector<std::string>{expected}) << c.what;
    clear_reads();
  }
  EXPECT_TRUE(Entity::entity_list.empty());
}

TEST_F(FreedNotice, ChildrenAreRaisedOnceEachAfterTheirParent) {
  Mesh* parent = Mesh::CreateCube(nullptr);
  parent->name = "parent";
  Pivot* child = Pivot::CreatePivot(parent);
  child->name = "child";
  Mesh* grandchild = Mesh::CreateSphere(4, child);
  grandchild->name = "grandchild";
  // Created after the grandchild but hung directly under the parent. It is still expected last,
  // which shows that the order of notices follows the tree and not the order of creation.
  Camera* second_child = Camera::CreateCamera(parent);
  second_child->name = "camera";
  Mesh* unlisted = Mesh::NewMesh();  // in the tree, not in the registry
  unlisted->name = "unlisted";
  unlisted->AddParent(child);

  freed_record::Listener listener;
  parent->FreeEntity();
  // Depth first: the parent, then child with everything below it, then the parent's second child.
  // An entity is heard before its own children, which is why "child" can still count 2.
  EXPECT_EQ(freed_record::heard<Entity>(), (std::vector<Entity*>{parent, child, grandchild, unlisted, second_child}));
  // Each one whole when heard: its children and surfaces still there.
  EXPECT_EQ(entities_read, (std::vector<std::string>{"parent children 2 surfaces 1", "child children 2",
                                                     "grandchild children 0 surfaces 1",
                                                     "unlisted children 0 surfaces 0", "camera children 0"}));
  // The cube's and the sphere's surfaces, each once, their vertices still there.
  EXPECT_EQ(freed_record::heard<Surface>().size(), 2u);
  // One entry for the cube and one for the sphere; the unlisted mesh has no surfaces and adds
  // none.
  EXPECT_EQ(surfaces_read.size(), 2u);
  for (int n : surfaces_read) EXPECT_GT(n, 0);
  EXPECT_TRUE(Entity::entity_list.empty());
}

TEST_F(FreedNotice, ASharedSurfaceIsRaisedWhenItsLastHolderGoes) {
  Mesh* original = Mesh::CreateCube(nullptr);
  Surface* shared = original->GetSurface(1);
  auto* copy = static_cast<Mesh*>(original->CopyEntity(nullptr));
  Mesh* repeat = original->RepeatMesh(nullptr);
  // Everything after this rests on all three meshes holding the same Surface, so the test stops
  // here if either one got its own.
  ASSERT_EQ(copy->GetSurface(1), shared);
  ASSERT_EQ(repeat->GetSurface(1), shared);

  freed_record::Listener listener;
  original->FreeEntity();
  copy->FreeEntity();
  EXPECT_EQ(times_heard(shared), 0) << "a holder is left";
  repeat->FreeEntity();
  EXPECT_EQ(times_heard(shared), 1);
  // The cube's vertex count, read during the last free: the two earlier frees must have left the
  // shared vertices alone.
  EXPECT_EQ(surfaces_read, std::vector<int>{24});
  EXPECT_EQ(freed_record::heard<Surface>().size(), 1u);
  EXPECT_EQ(freed_record::heard<Entity>().size(), 3u);
}

TEST_F(FreedNotice, SurfacesRaiseOnlyWhenReallyFreed) {
  Mesh* mesh = Mesh::CreateCube(nullptr);
  Surface* owned = mesh->GetSurface(1);
  // Belongs to no mesh, so FreeSurface_ really frees it. Its single vertex is the 1 expected in
  // surfaces_read.
  Surface* loose = NewSurface_();
  AddVertex_(loose, 0, 0, 0, 0, 0, 0);

  freed_record::Listener listener;
  FreeSurface_(owned);  // a mesh's surface is not freed by itself
  ClearSurface_(owned, 1, 1);
  EXPECT_TRUE(freed_record::heard<Surface>().empty());
  FreeSurface_(loose);
  EXPECT_EQ(freed_record::heard<Surface>(), std::vector<Surface*>{loose});
  EXPECT_EQ(surfaces_read, std::vector<int>{1});
  mesh->FreeEntity();
  EXPECT_EQ(times_heard(owned), 1);
}

TEST_F(FreedNotice, MaterialsTexturesBrushesAndShaderObjectsRaiseOnce) {
  Brush* brush = Brush::CreateBrush(255, 0, 0);
  brush->name = "red";
  const std::string image = write_bmp("eight.bmp", 8);
  Texture* tex = Texture::LoadTexture(image, 1);
  ASSERT_NE(tex, nullptr);
  std::filesystem::remove(image);
  // Two shader objects from the same source: vert is attached to the material's program, while
  // loose stays unattached and has to be freed by a call of its own.
  ShaderObject* vert =
      ShaderObject::CreateFromString("void main() { gl_Position = ftransform(); }\n", ShaderObject::kVertex);
  ShaderObject* loose =
      ShaderObject::CreateFromString("void main() { gl_Position = ftransform(); }\n", ShaderObject::kVertex);
  ASSERT_NE(vert, nullptr);
  ASSERT_NE(loose, nullptr);
  Shader* material = Shader::CreateShaderMaterial("lit");
  material->program->AttachShader(vert, ShaderObject::kVertex);
  material->program->AttachShader(vert, ShaderObject::kVertex);  // twice: still one notice

  freed_record::Listener listener;
  brush->FreeBrush();
  brush->FreeBrush();  // gone from the registry: nothing more, and nothing read
  EXPECT_EQ(freed_record::heard<Brush>(), std::vector<Brush*>{brush});
  EXPECT_EQ(brushes_read, std::vector<std::string>{"red"});

  tex->FreeTexture();
  EXPECT_EQ(freed_record::heard<Texture>(), std::vector<Texture*>{tex});
  EXPECT_EQ(textures_read, std::vector<int>{8});

  // Freeing the material also frees the shader object attached to its program, so vert is heard
  // here without a direct call, and loose is not.
  material->FreeShader();
  EXPECT_EQ(freed_record::heard<Shader>(), std::vector<Shader*>{material});
  EXPECT_EQ(shaders_read, std::vector<std::string>{"lit"});
  EXPECT_EQ(freed_record::heard<ShaderObject>(), std::vector<ShaderObject*>{vert});

  // The listener has been the same since the brush was freed, so the record grows: vert from the
  // material, then loose.
  DeleteVertShader_(loose);
  EXPECT_EQ(freed_record::heard<ShaderObject>(), (std::vector<ShaderObject*>{vert, loose}));
}

TEST_F(FreedNotice, ClearWorldRaisesEveryObjectOnce) {
  Mesh* cube = Mesh::CreateCube(nullptr);
  // A child of the cube, so it could be reached both through its parent and as an entity in its
  // own right; it must still be heard once.
  Pivot* pivot = Pivot::CreatePivot(cube);
  Camera* cam = Camera::CreateCamera(nullptr);
  Brush* brush = Brush::CreateBrush(0, 255, 0);
  Shader* material = Shader::CreateShaderMaterial("cleared");
  const std::string image = write_bmp("four.bmp", 4);
  Texture* tex = Texture::LoadTexture(image, 1);
  std::filesystem::remove(image);
  ASSERT_NE(tex, nullptr);
  Surface* surf = cube->GetSurface(1);

  freed_record::Listener listener;
  Global::ClearWorld(1, 1, 1);
  // The vector of Entity* makes times_heard search the entity record; cube, pivot and cam have
  // other static types.
  for (Entity* e : std::vector<Entity*>{cube, pivot, cam}) EXPECT_EQ(times_heard(e), 1);
  EXPECT_EQ(freed_record::heard<Entity>().size(), 3u);
  EXPECT_EQ(times_heard(surf), 1);
  EXPECT_EQ(freed_record::heard<Brush>(), std::vector<Brush*>{brush});
  EXPECT_EQ(freed_record::heard<Shader>(), std::vector<Shader*>{material});
  EXPECT_EQ(freed_record::heard<Texture>(), std::vector<Texture*>{tex});
  EXPECT_TRUE(Entity::entity_list.empty());
}

// A running count of notices, not a flag. It is global because the subscriber is a plain function,
// which can't capture a local.
int heard_twice = 0;
void count_once(Entity*) {
  if (freed_record::listening()) ++heard_twice;
}

TEST_F(FreedNotice, SubscribingAgainChangesNothing) {
  freed_notice::on_entity_freed(&count_once);
  freed_notice::on_entity_freed(&count_once);
  Pivot* p = Pivot::CreatePivot(nullptr);
  // Set back to 0 after the pivot is made, so that only the free below is counted. Two separate
  // subscriptions would bring it to 2.
  heard_twice = 0;
  freed_record::Listener listener;
  p->FreeEntity();
  EXPECT_EQ(heard_twice, 1);
}

}  // namespace
