// Field dumps read through the debug log: the exact lines of an entity, a matrix, a mesh, a surface,
// a texture and the statics; the descent by the two counters, each object dumped once per call, and
// the Null rule where the core has nothing to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/light.h"
#include "engine/core/render/shadow.h"
#include "engine/core/scene/entity.h"
#include "engine/core/special/terrain.h"
#include "engine/core/render/camera.h"
#include "engine/objects/inspector/field_dump.h"
#include "tests/objects/objects_fixture.h"

namespace {

using objtest::LogCapture;

// Builds small scenes, dumps them through DebugFields or DebugGlobals and compares the log with
// exact lines, blanks included. A LogCapture has to exist before the dump runs, and its lines are
// read while it is in scope. The first counter of a dump opens the way into referenced objects,
// the second into the base class part, and both set the indentation. Expected addresses are read
// from the core objects behind the handles. The statics outlive a test, so the pointers a test
// clears are saved first and put back at its end.
class FieldDumpTest : public objtest::ObjectsTest {};

// Goes through address_text, the function the first test pins, so expected lines carry addresses
// in unsigned decimal and a null reference reads "0".
std::string at(const void* p) { return address_text(p); }

// The lines that start a dump (" ... instance: "), as they stand.
std::vector<std::string> headings(const std::vector<std::string>& lines) {
  // The leading blanks are kept on purpose: they are the nesting depth, so comparing the result
  // checks order and depth together. Static dumps such as " Global: " lack the word instance and
  // are left out.
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.find(" instance: ") != std::string::npos) out.push_back(l);
  return out;
}

// Counts lines that are wholly empty. A dump closes with one such line, so the count tells how
// many dumps were written.
long empties(const std::vector<std::string>& lines) { return std::count(lines.begin(), lines.end(), ""); }

// These two forms carry the rest of the tests, which build their expected lines with address_text
// and float_text. It needs no objects, so it is a plain TEST without the fixture.
TEST(FieldDumpForms, AddressesAreUnsignedDecimalAndFloatsShortest) {
  EXPECT_EQ(address_text(nullptr), "0");
  // Going through uintptr_t gives a pointer of known value without an object behind it; it is
  // printed and never read. Hexadecimal output would show 1000 here.
  EXPECT_EQ(address_text(reinterpret_cast<const void*>(std::uintptr_t{4096})), "4096");
  struct Case {
    float v;
    const char* text;
  };
  // The small and large values sit on both sides of the change of notation: -0.0001 and 100000
  // stay plain, while 1e-5 and 2.5e7 take an exponent of at least two digits.
  const Case cases[] = {{1, "1"}, {0.25f, "0.25"}, {-3.5f, "-3.5"}, {0, "0"}, {1e-5f, "1e-05"}, {100000, "100000"}, {2.5e7f, "2.5e+07"}, {-0.0001f, "-0.0001"}};
  for (const auto& c : cases) EXPECT_EQ(float_text(c.v), c.text) << c.v;
}

// The fields are set through the handle's pointers, past the positioning calls, so the dump must
// show the stored numbers as written: py -2 and pz 4.25, with no change of sign.
TEST_F(FieldDumpTest, AnEntityDumpPrintsEveryFieldInOrderThenItsReferencesAndChildren) {
  auto parent = CreatePivot();
  auto p = CreatePivot(parent);
  auto child = CreatePivot(p);
  NameEntity(p, "piv");
  *p->px = 1.5f;
  *p->py = -2;
  *p->pz = 4.25f;
  *p->order = 7;
  *p->alpha_order = 0.5f;
  // The addresses in the dump are those of the core entity, not of the handle p, so the expected
  // lines are built from this pointer.
  Entity* core = p->instance;
  const std::string heading = " Entity instance: " + at(core);
  // The whole dump in order: heading, whole numbers, floats, the two names, the references, the
  // children and the closing empty line. A field added to the dump or moved within it has to be
  // changed here too.
  const std::vector<std::string> expected = {
      heading,
      " order: 7", " hide: 0", " anim: 0", " anim_render: 0", " anim_mode: 0", " anim_seq: 0", " anim_trans: 0",
      " anim_dir: 1", " anim_seqs_first: 0", " anim_seqs_last: 0", " no_seqs: 0", " anim_update: 0",
      " anim_list: 0", " collision_type: 0", " no_collisions: 0", " pick_mode: 0", " obscurer: 0",
      " px: 1.5", " py: -2", " pz: 4.25", " sx: 1", " sy: 1", " sz: 1", " rx: 0", " ry: 0", " rz: 0", " qw: 1",
      " qx: 0", " qy: 0", " qz: 0", " alpha_order: 0.5", " cull_radius: 0", " anim_time: 0", " anim_speed: 0",
      " radius_x: 1", " radius_y: 1", " box_x: -1", " box_y: -1", " box_z: -1", " box_w: 2", " box_h: 2",
      " box_d: 2", " name: piv", " class_name: Pivot",
      " parent: " + at(parent->instance), " mat: " + at(&core->mat), " rotmat: " + at(&core->rotmat),
      " brush: " + at(&core->brush), " child_list: " + at(child->instance),
      ""};
  {
    // The capture has a block of its own, so the next one starts with no lines from this dump.
    LogCapture log;
    // The qualified name switches off virtual dispatch. A plain p->DebugFields would start with
    // the pivot's own part, as the block below shows.
    EXPECT_EQ(p->TEntity::DebugFields(0, 0), 0);
    EXPECT_EQ(log.lines, expected);
  }
  // Through a TEntity reference the pivot's own dump runs; with the base counter it is followed by
  // the entity part, one step in.
  {
    // The same object is dumped again, this time through the virtual call, so the expected list
    // above can be reused with a shift.
    LogCapture log;
    std::shared_ptr<TEntity> as_entity = p;
    as_entity->DebugFields(0, 1);
    // The 2 extra lines are the pivot's heading and the empty line that ends its part. This has to
    // be an ASSERT, since the loop below indexes by that size.
    ASSERT_EQ(log.lines.size(), expected.size() + 2);
    EXPECT_EQ(log.lines[0], " Pivot instance: " + at(core));
    EXPECT_EQ(log.lines[1], "");
    // The entity part starts at index 2 and each line gains two blanks, so " order: 7" is expected
    // with three in front. Empty lines are not indented, hence the case for them.
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(log.lines[i + 2], expected[i].empty() ? "" : "  " + expected[i]) << i;
  }
  FreeEntity(parent);
}

// A row names grid only in front of its first cell and gives the other three by index alone. A new
// pivot supplies the identity.
TEST_F(FieldDumpTest, AnIdentityMatrixPrintsOneRowALine) {
  auto p = CreatePivot();
  LogCapture log;
  // The matrix handle refers to the matrix inside the entity, so the heading must show the address
  // of instance->mat and not of a copy.
  p->mat->DebugFields(0, 0);
  const std::vector<std::string> expected = {" Matrix instance: " + at(&p->instance->mat),
                                             " grid[0,0] = 1 [0,1] = 0 [0,2] = 0 [0,3] = 0",
                                             " grid[1,0] = 0 [1,1] = 1 [1,2] = 0 [1,3] = 0",
                                             " grid[2,0] = 0 [2,1] = 0 [2,2] = 1 [2,3] = 0",
                                             " grid[3,0] = 0 [3,1] = 0 [3,2] = 0 [3,3] = 1",
                                             ""};
  EXPECT_EQ(log.lines, expected);
  FreeEntity(p);
}

// With both counters at 0 a reference is printed as an address and not followed, and the entity
// part is left out. The second surface stays empty and is still listed.
TEST_F(FieldDumpTest, AMeshWithoutCountersListsItsSurfacesAndNothingNested) {
  auto m = TMesh::CreateMesh();
  auto s1 = m->CreateSurface();
  auto s2 = m->CreateSurface();
  s1->AddVertex(-1, 0, 2);
  s1->AddVertex(3, 4, -6);
  m->MeshWidth();  // brings the bounds up to date
  // The handle holds its core object as an Entity pointer, so the cast is needed to reach the
  // mesh's own fields. It is valid because CreateMesh made the object.
  auto* core = static_cast<Mesh*>(m->instance);
  LogCapture log;
  m->DebugFields(0, 0);
  // The bounds come from the two vertices of s1. Their z of 2 and -6 gives min_z -6 and max_z 2,
  // in the caller's sign, although a surface stores z negated. One surf_list line is printed per
  // surface, in the order of creation. reset_col_tree is read from the core, so its value is not
  // pinned here.
  const std::vector<std::string> expected = {" Mesh instance: " + at(core),
                                             " no_surfs: 2",
                                             " reset_col_tree: " + std::to_string(core->reset_col_tree),
                                             " reset_bounds: 0",
                                             " min_x: -1",
                                             " min_y: 0",
                                             " min_z: -6",
                                             " max_x: 3",
                                             " max_y: 4",
                                             " max_z: 2",
                                             " mat_sp: " + at(&core->mat_sp),
                                             " surf_list: " + at(s1->instance),
                                             " surf_list: " + at(s2->instance),
                                             ""};
  EXPECT_EQ(log.lines, expected);
  FreeEntity(m);
}

// The scene is a pivot with a mesh child that has one surface with a brush. That gives each kind
// of step at least once: reference, child, surface and base part.
TEST_F(FieldDumpTest, TheSubObjectCounterDescendsIntoEveryReferenceOneStepDeeperEachLevel) {
  auto a = CreatePivot();
  auto m = TMesh::CreateMesh(a);
  auto brush = CreateBrush();
  auto s = m->CreateSurface(brush);
  Entity* pa = a->instance;
  auto* pm = static_cast<Mesh*>(m->instance);
  LogCapture log;
  // Both counters are needed: the first opens matrices, brushes, surfaces and children, the second
  // the entity parts that hold the child list. A counter of 1 adds no indentation at the top, so
  // the first heading has one blank.
  a->DebugFields(1, 1);
  // Each level of descent or base part adds two blanks before the heading's own leading blank.
  const std::vector<std::string> expected = {
      " Pivot instance: " + at(pa),
      "   Entity instance: " + at(pa),
      "     Matrix instance: " + at(&pa->mat),
      "     Matrix instance: " + at(&pa->rotmat),
      "     Brush instance: " + at(&pa->brush),
      "     Mesh instance: " + at(pm),
      "       Matrix instance: " + at(&pm->mat_sp),
      "       Surface instance: " + at(s->instance),
      "         Brush instance: " + at(s->instance->brush),
      "       Entity instance: " + at(pm),
      "         Matrix instance: " + at(&pm->mat),
      "         Matrix instance: " + at(&pm->rotmat),
      "         Brush instance: " + at(&pm->brush),
  };
  // Order matters as well as depth. The mesh writes its own references, mat_sp and the surface,
  // before its entity part, so the surface's brush at nine blanks comes ahead of the mesh's Entity
  // heading at seven.
  EXPECT_EQ(headings(log.lines), expected);
  // One for each of the 13 headings above. The empty line closes a dump after the dumps nested in
  // it, so a missing one would not show in the headings.
  EXPECT_EQ(empties(log.lines), 13) << "every dump ends with one empty line";
  // The child's parent is a reference, never a way back up.
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "       parent: " + at(pa)), log.lines.end());
  FreeEntity(a);
  brush->FreeBrush();
}

// The texture is reached by two paths, one through each surface's brush. The reference is printed
// on both, the dump itself only on the first.
TEST_F(FieldDumpTest, ATextureSharedByTwoSurfacesIsDumpedOnceInOneCall) {
  auto m = TMesh::CreateMesh();
  auto tex = TTexture::CreateTexture(4, 4);
  auto b1 = m->CreateSurface()->brush;
  auto b2 = m->CreateSurface()->brush;
  b1->BrushTexture(tex);
  b2->BrushTexture(tex);
  // The second round shows that the memory of what was already dumped lasts for one call. If it
  // outlived the call, the count would be 0 the second time.
  for (int call = 0; call < 2; ++call) {
    LogCapture log;
    // The base counter stays 0, so the mesh's entity part and its brush are not visited, and the
    // only brushes in the log are those of the two surfaces.
    m->DebugFields(1, 0);
    // Seven blanks: the mesh heading has one, and surface, brush and texture each add two. The
    // tex[0] line below belongs to the brush and so has five.
    const std::string texture_heading = "       Texture instance: " + at(tex->instance);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), texture_heading), 1) << "call " << call;
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "     tex[0]: " + at(tex->instance)), 2);
  }
  FreeEntity(m);
  tex->FreeTexture();
}

// References from the root, the camera in use and the child lists lead to the same objects more
// than once, so this also checks that the walk comes to an end.
TEST_F(FieldDumpTest, TheWorldDumpThroughTheRootEndsAndDumpsTheCameraOnce) {
  auto piv = CreatePivot();
  auto child = CreatePivot(piv);
  auto cam = CreateCamera(child);
  // The newest camera must be the one in use. Otherwise the dump would not reach it by two ways,
  // as a static and as a child, and the counts below would prove little.
  ASSERT_EQ(TGlobal3D::camera_in_use, cam);
  LogCapture log;
  // The children hang off the entity part, so the base counter opens the way down from the root.
  EXPECT_EQ(TGlobal3D::DebugGlobals(1, 1), 0);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], " Global: ");
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), " camera_in_use: " + at(cam->instance)), 1);
  const auto h = headings(log.lines);
  // Searches for part of the line, because the depth of the heading depends on which of the two
  // ways reaches the camera first. Only the count of 1 is pinned, not the indentation.
  EXPECT_EQ(std::count_if(h.begin(), h.end(),
                          [&](const std::string& l) { return l.find("Camera instance: " + at(cam->instance)) != l.npos; }),
            1);
  // The child hangs under piv, so finding it shows that the walk went from the root through a
  // pivot's entity part and into its children.
  EXPECT_EQ(std::count_if(h.begin(), h.end(),
                          [&](const std::string& l) { return l.find("Pivot instance: " + at(child->instance)) != l.npos; }),
            1);
  EXPECT_EQ(log.lines.back(), "");
  FreeEntity(piv);
}

// A preview prints the first few elements and needs at least that many in the array. The surface
// is dumped empty first and then with one triangle, so both cases pass through the same fields.
TEST_F(FieldDumpTest, ASurfaceDumpPreviewsOnlyWhatItsArraysHold) {
  auto m = TMesh::CreateMesh();
  auto s = m->CreateSurface();
  {
    // A new surface has no vertices, triangles, bones or weights: every preview is Null.
    LogCapture log;
    // An empty array is printed as Null after its name, with no address line and no element line.
    s->DebugFields(0, 0);
    for (const char* name : {" tris: Null", " vert_coords: Null", " vert_norm: Null", " vert_col: Null",
                             " vert_tex_coords0: Null", " vert_bone1_no: Null", " vert_weight4: Null"})
      EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), name), log.lines.end()) << name;
  }
  s->AddVertex(1, 2, 3);
  s->AddVertex(4, 5, 6);
  s->AddVertex(7, 8, 9);
  s->AddTriangle(0, 1, 2);
  *s->vmin = 3;
  *s->vmax = 4;
  *s->vbo_enabled = 5;
  *s->reset_vbo = 6;
  *s->alpha_enable = 7;
  // Taken after the vertices and the triangle are added, and the data() addresses below are read
  // after the dump, so growth of the arrays cannot make them stale.
  Surface* core = s->instance;
  LogCapture log;
  s->DebugFields(0, 0);
  // The first five lines are checked by index, the later ones only for being there, so a field can
  // be added further down without breaking the test.
  auto has = [&](const std::string& line) {
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
  };
  EXPECT_EQ(log.lines[0], " Surface instance: " + at(core));
  // A filled array takes two lines, its address and then its first elements, which is why no_verts
  // comes at index 3.
  EXPECT_EQ(log.lines[1], " tris: " + at(core->tris.data()));
  EXPECT_EQ(log.lines[2], " tris[0] = 2 [1] = 1 [2] = 0 ...");  // stored in reverse order
  EXPECT_EQ(log.lines[3], " no_verts: 3");
  EXPECT_EQ(log.lines[4], " no_tris: 1");
  EXPECT_TRUE(has(" vert_coords: " + at(core->vert_coords.data())));
  EXPECT_TRUE(has(" vert_coords[0] = 1 [1] = 2 [2] = -3 ..."));  // z stored negated
  EXPECT_TRUE(has(" vert_tex_coords0[0] = 0 [1] = 0 ..."));
  // Vertices alone give a surface no bone data, so these arrays are still empty although others
  // now have contents.
  EXPECT_TRUE(has(" vert_bone1_no: Null"));
  // The five values were set above and are all different, so two fields printed under each other's
  // names would be noticed.
  for (const char* line : {" vmin: 3", " vmax: 4", " vbo_enabled: 5", " reset_vbo: 6", " alpha_enable: 7"})
    EXPECT_TRUE(has(line)) << line;
  EXPECT_TRUE(has(" vbo_id: " + at(core->vbo_id)));
  EXPECT_TRUE(has(" vbo_id[5] = 0"));
  EXPECT_TRUE(has(" brush: " + at(core->brush)));
  EXPECT_TRUE(has(" ShaderMat: 0"));
  EXPECT_EQ(log.lines.back(), "");
  *s->vbo_enabled = 0;
  FreeEntity(m);
}

// A strip with several frames shows the frames array, a single texture has none, and a freed one
// shows Null for its values. Each case also changes what the gltex lines say.
TEST_F(FieldDumpTest, ATextureListsItsFramesAndAFreedOneShowsNull) {
  auto single = TTexture::CreateTexture(4, 4, 9, 1);
  auto strip = TTexture::CreateTexture(4, 4, 9, 3);
  Texture* core = strip->instance;
  // The frames of a strip as a loader leaves them; a count past the array reads no further.
  unsigned int* names = TextureFieldUIntArrayAlloc(core, 4, 3);
  // The names become 40, 41 and 42, easy to tell from an index or a count in the expected lines.
  for (unsigned int i = 0; i < 3; ++i) names[i] = 40 + i;
  *strip->no_frames = 5;
  {
    LogCapture log;
    strip->DebugFields(0, 0);
    // The frames block is found by its address line and the rest is checked by distance from it,
    // so the fields in front of it may change freely.
    auto from = std::find(log.lines.begin(), log.lines.end(), " frames: " + at(core->frames.data()));
    ASSERT_NE(from, log.lines.end());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(*(from + 1 + i), " frames[" + std::to_string(i) + "] = " + std::to_string(40 + i));
    // This line directly after frames[2] shows that the dump stopped at the array's 3 entries,
    // although no_frames says 5.
    EXPECT_EQ(*(from + 4), " framebuffer: 0");
    // For a strip gltex is the frames array itself, so its address matches the frames line, and
    // the next line gives the first name in it.
    EXPECT_EQ(*(from + 5), " gltex: " + at(core->frames.data()));
    EXPECT_EQ(*(from + 6), " gltex: 40");
  }
  *strip->no_frames = 1;
  // Shrinks the array to nothing, so the invented names 40 to 42 are no longer in the texture when
  // strip is freed at the end.
  TextureFieldUIntArrayAlloc(core, 4, 0);
  {
    LogCapture log;
    single->DebugFields(0, 0);
    Texture* one = single->instance;
    const std::vector<std::string> head = {" Texture instance: " + at(one), " flags: 9", " blend: " + std::to_string(one->blend),
                                           " coords: 0", " width: 4", " height: 4", " no_frames: 1"};
    // Checked with an ASSERT because the next line takes the first seven elements and would run
    // past a shorter log.
    ASSERT_GE(log.lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 7), head);
    // With one frame there is no frames array, so the reference is 0, and gltex shows the
    // texture's own name instead of the first of a list.
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), " frames: 0"), log.lines.end());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), " gltex: " + std::to_string(one->texture)),
              log.lines.end());
  }
  // The handle outlives the texture and can still be dumped. Values read through it print Null,
  // while the frames reference prints 0.
  single->FreeTexture();
  LogCapture log;
  single->DebugFields(0, 0);
  for (const char* line : {" flags: Null", " no_frames: Null", " texture: Null", " frames: 0", " gltex: Null",
                           " u_scale: Null", " file: Null"})
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), line), log.lines.end()) << line;
  strip->FreeTexture();
}

// One array of the record is filled and the others are left empty, so the full list shows both
// forms side by side.
TEST_F(FieldDumpTest, KeyRecordsPreviewTheirArraysOrNull) {
  auto keys = TAnimationKeys::Create();
  keys->AnimationKeysFloatArrayResize(3, 1);  // px, one frame
  {
    LogCapture log;
    keys->DebugFields(0, 0);
    // Resizing the array does not touch the frame count, which stays 0. The preview stops after
    // the single element of px, and each empty array takes one line.
    const std::vector<std::string> expected = {
        " AnimationKeys instance: " + at(keys->instance), " frames: 0", " flags: Null", " px: " + at(keys->px()),
        " px[0] = 0 ...",  " py: Null", " pz: Null", " sx: Null", " sy: Null", " sz: Null", " qw: Null",
        " qx: Null", " qy: Null", " qz: Null", ""};
    EXPECT_EQ(log.lines, expected);
  }
}

TEST_F(FieldDumpTest, StaticDumpsNameTheirValuesAndNullWhereUnbound) {
  // Takes the lines as an argument because each block below has a capture of its own.
  auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  {
    LogCapture log;
    // Two dumps go into one log. The Light dump takes six lines with its closing empty one, so the
    // Pick heading is expected at index 6.
    TLight::DebugGlobals(0, 0);
    TPick::DebugGlobals(0, 0);
    const std::vector<std::string> light = {" Light: ", " light_no: " + std::to_string(Light::light_no),
                                            " no_lights: " + std::to_string(Light::no_lights),
                                            " max_lights: " + std::to_string(Light::max_lights),
                                            " gl_light: " + at(&Light::gl_light[0]), ""};
    ASSERT_GE(log.lines.size(), light.size());
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 6), light);
    EXPECT_EQ(log.lines[6], " Pick: ");
    EXPECT_TRUE(has(log.lines, " picked_ent: 0"));
    EXPECT_TRUE(has(log.lines, " picked_surface: 0"));
  }
  // The shadow statics are null until bound: every line says so. Bound, they show the core's.
  using S = TShadowObject;
  // The arrays hold the addresses of the static pointers, not the pointers themselves, so the
  // loops below can save, clear and restore them in place.
  float** floats[] = {&S::VolumeLength, &S::light_x,     &S::light_y,    &S::light_z,
                      &S::ShadowRed,    &S::ShadowGreen, &S::ShadowBlue, &S::ShadowAlpha};
  int** ints[] = {&S::parallel, &S::midStencilVal};
  // Another test may have bound these statics already. Their present values are kept, null or not,
  // so that the clearing below does not leak out of this test.
  std::vector<float*> saved_floats;
  for (float** f : floats) saved_floats.push_back(*f);
  std::vector<int*> saved_ints;
  for (int** i : ints) saved_ints.push_back(*i);
  char* saved_caps = S::top_caps;
  for (float** f : floats) *f = nullptr;
  for (int** i : ints) *i = nullptr;
  S::top_caps = nullptr;
  {
    LogCapture log;
    // The second counter is 2 here. A counter of 1 adds no indentation and 2 adds one step of two
    // blanks, which makes three with the line's own.
    TShadowObject::DebugGlobals(0, 2);
    // The base counter alone still indents: one step at 2.
    EXPECT_EQ(log.lines[0], "   ShadowObject: ");
    EXPECT_TRUE(has(log.lines, "   top_caps: Null"));
    EXPECT_TRUE(has(log.lines, "   VolumeLength: Null"));
  }
  // Binds the pointers that were cleared above to the core's variables, so the same fields now
  // print values.
  TShadowObject::InitGlobals();
  {
    LogCapture log;
    TShadowObject::DebugGlobals(0, 0);
    EXPECT_TRUE(has(log.lines, " VolumeLength: " + float_text(ShadowObject::VolumeLength)));
    // The flag is a char and is printed as a number. The cast to unsigned char keeps to_string
    // from giving a negative value for a high one.
    EXPECT_TRUE(has(log.lines, " top_caps: " + std::to_string(static_cast<unsigned char>(ShadowObject::top_caps))));
    EXPECT_EQ(empties(log.lines), 1);
  }
  // Between the clearing and this point there are only EXPECTs. An ASSERT there would leave the
  // test at once and skip the restoring, so none should be added.
  for (std::size_t i = 0; i < std::size(floats); ++i) *floats[i] = saved_floats[i];
  for (std::size_t i = 0; i < std::size(ints); ++i) *ints[i] = saved_ints[i];
  S::top_caps = saved_caps;
}

// Follows one terrain through its life: fresh, with an eye camera, with that camera freed, and
// freed itself. The order of the blocks matters, as each starts from the state the last one left.
TEST_F(FieldDumpTest, ATerrainDumpPrintsItsSizesMapsAndReferences) {
  auto t = CreateTerrain(4);
  ASSERT_TRUE(t);
  auto* core = static_cast<Terrain*>(t->instance);
  // The values are different from each other and exact in binary, so they print short and a mix-up
  // of the maps would show.
  core->HeightMap[0] = 0.75f;
  core->NormalsMap[0] = 0.25f;
  core->NormalsMap[1] = 1;
  core->NormalsMap[2] = -0.5f;
  core->level2dzsize[0] = 2.5f;
  // Only the first element of level2dzsize and HeightMap and the first three of NormalsMap are
  // printed. The list is used again below, as the dump with the base counter must start with the
  // same nine lines.
  const std::vector<std::string> own = {" Terrain instance: " + at(core),
                                        " size: 4",
                                        " vsize: 30",
                                        " level2dzsize: 2.5",
                                        " HeightMap: 0.75",
                                        " NormalsMap 0: 0.25 1: 1 2: -0.5",
                                        " eyepoint: 0",
                                        " ShaderMat: 0",
                                        ""};
  {
    LogCapture log;
    EXPECT_EQ(t->DebugFields(0, 0), 0);
    EXPECT_EQ(log.lines, own);
  }
  {
    // With the base counter the entity part follows, one step in.
    LogCapture log;
    t->DebugFields(0, 1);
    // Index 9, the first line after the terrain's own nine, is read below, so there has to be at
    // least one more.
    ASSERT_GT(log.lines.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 9), own);
    EXPECT_EQ(log.lines[9], "   Entity instance: " + at(core));
  }
  // The eye camera is a reference the sub-object counter descends into.
  auto cam = CreateCamera();
  core->eyepoint = static_cast<Camera*>(cam->instance);
  t->InitFields();
  {
    LogCapture log;
    t->DebugFields(1, 0);
    // The camera's dump is expected directly under the line that names it, one step in. The ASSERT
    // on eye + 1 guards the read of that next line.
    const auto eye = std::find(log.lines.begin(), log.lines.end(), " eyepoint: " + at(cam->instance));
    ASSERT_NE(eye, log.lines.end());
    ASSERT_NE(eye + 1, log.lines.end());
    EXPECT_EQ(*(eye + 1), "   Camera instance: " + at(cam->instance));
    // The base counter is 0, so neither object's entity part is visited and only two headings are
    // left.
    EXPECT_EQ(headings(log.lines).size(), 2u) << "the terrain and its camera, nothing more";
  }
  FreeEntity(cam);
  {
    // The camera freed under a living terrain: a zero reference, not a dump of what is gone.
    LogCapture log;
    t->DebugFields(1, 0);
    // Index 6 is the eyepoint line: heading, size, vsize, level2dzsize, HeightMap and NormalsMap
    // come before it.
    EXPECT_EQ(log.lines[6], " eyepoint: 0");
    EXPECT_EQ(headings(log.lines).size(), 1u);
  }
  FreeEntity(t);
  {
    // Freed: nothing of the terrain or its camera is read, and no entity part follows.
    LogCapture log;
    t->DebugFields(1, 1);
    // The same nine lines as for a living terrain, with Null for values and 0 for references and
    // for the heading's address.
    const std::vector<std::string> freed = {" Terrain instance: 0", " size: Null",      " vsize: Null",
                                            " level2dzsize: Null",  " HeightMap: Null", " NormalsMap: Null",
                                            " eyepoint: 0",         " ShaderMat: 0",    ""};
    EXPECT_EQ(log.lines, freed);
  }
}

TEST_F(FieldDumpTest, TheTerrainStaticIsTheSharedDetail) {
  // The static is a pointer to the shared value. It is cleared to reach the unbound case whatever
  // ran before, and put back on the last line.
  float* saved = TTerrain::Roam_Detail;
  TTerrain::Roam_Detail = nullptr;
  {
    LogCapture log;
    EXPECT_EQ(TTerrain::DebugGlobals(0, 0), 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{" Terrain: ", " Roam_Detail: Null", ""}));
  }
  TTerrain::InitGlobals();
  {
    LogCapture log;
    // The first counter alone indents too: 2 gives one step, just as the second counter did for
    // the shadow statics.
    TTerrain::DebugGlobals(2, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"   Terrain: ", "   Roam_Detail: " + float_text(Terrain::Roam_Detail), ""}));
  }
  TTerrain::Roam_Detail = saved;
}

}  // namespace
