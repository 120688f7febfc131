// A program's callback from inside a draw (a post effect pass's, a material's on activate or on
// deactivate) that frees what the draw is drawing, or clears the world: the free waits until the
// draw is over, so the draw reads nothing that is gone (under the sanitizers a read of freed memory
// fails the run), and the object is gone once RenderWorld returns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/flat/flat.h"
#include "engine/core/material/shader.h"
#include "engine/core/scene/entity.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/render/once_callback.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

using once_callback::callback;
using once_callback::calls;
using once_callback::on_call;

// The scene of a case: a red cube in front of the camera, drawn with a material whose callbacks
// are the test's, and a post effect over a second camera whose pass is drawn with a material too.
struct Scene {
  std::shared_ptr<TCamera> cam;
  MeshH cube;
  ShaderH material;
  std::shared_ptr<TCamera> fx_cam;
  PostFXH fx;
  ShaderH pass_material;
};

struct Case {
  const char* name;
  bool on_deactivate;  // the material's callback is its on deactivate (else its on activate)
  bool post_effect;    // the post effect's callback acts (else the material's)
  // The object the callback frees and whether it still exists: the free is asked for in the
  // callback, and asked for again must not matter.
  std::function<void(Scene&)> act;
  std::function<bool(const Scene&)> gone;
};

// A mesh of two surfaces: the second is drawn after the first's callbacks.
MeshH two_surface_cube() {
  MeshH mesh = CreateCube();
  SurfH second = CreateSurface(mesh);
  const int v0 = AddVertex(second, -1, -1, 0);
  const int v1 = AddVertex(second, 1, -1, 0);
  const int v2 = AddVertex(second, 0, 1, 0);
  AddTriangle(second, v0, v1, v2);
  return mesh;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"a post effect's callback frees the effect's camera", false, true,
       [](Scene& s) { FreeEntity(s.fx_cam); },
       [](const Scene& s) { return !alive(s.fx_cam) && !alive(s.fx); }},
      {"a post effect's callback frees its pass's material", false, true,
       [](Scene& s) { FreeShader(s.pass_material); },
       [](const Scene& s) { return !alive(s.pass_material) && !alive(s.fx); }},
      {"a material's on activate frees that material", false, false,
       [](Scene& s) { FreeShader(s.material); }, [](const Scene& s) { return !alive(s.material); }},
      {"a material's on activate clears the world", false, false, [](Scene&) { ClearWorld(1, 1, 1); },
       [](const Scene& s) {
         return !alive(s.cube) && !alive(s.material) && !alive(s.cam) && !alive(s.fx) && !alive(s.pass_material);
       }},
      {"a material's on activate frees the mesh being drawn", false, false,
       [](Scene& s) { FreeEntity(s.cube); }, [](const Scene& s) { return !alive(s.cube); }},
      {"a material's on deactivate frees the mesh being drawn", true, false,
       [](Scene& s) { FreeEntity(s.cube); }, [](const Scene& s) { return !alive(s.cube); }},
  };
  return table;
}

class DrawCallbackFree : public objtest::RenderHandlesTest {
 protected:
  void TearDown() override {
    on_call = nullptr;
    ClearWorld(1, 1, 1);
    RenderHandlesTest::TearDown();
  }

  Scene make_scene(const Case& c) {
    Scene s;
    s.cam = cam;
    s.cube = two_surface_cube();
    PositionEntity(s.cube, 0, 0, 5);
    EntityColor(s.cube, 255, 0, 0);
    EntityFX(s.cube, 1);
    s.material = CreateShaderMaterial("drawn");
    ShaderFunction(s.material, c.on_deactivate ? nullptr : &callback, c.on_deactivate ? &callback : nullptr);
    ShadeEntity(s.cube, s.material);

    s.fx_cam = CreateCamera();
    HideEntity(s.fx_cam);
    s.fx = CreatePostFX(s.fx_cam, 1);
    AddRenderTarget(s.fx, 0, 1, 0, 8, 1);
    PostFXBuffer(s.fx, 0, 0, 1, 0);
    s.pass_material = CreateShaderMaterial("pass");
    PostFXShader(s.fx, 0, s.pass_material);
    if (c.post_effect) PostFXFunction(s.fx, 0, &callback);
    return s;
  }
};

TEST_F(DrawCallbackFree, AFreeFromACallbackWaitsForTheDrawToEnd) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    cam = CreateCamera();
    CameraClsColor(cam, 128, 128, 128);
    Scene s = make_scene(c);
    ASSERT_TRUE(s.fx);
    ASSERT_FALSE(c.gone(s));
    bool gone_inside = true;
    on_call = [&] {
      c.act(s);
      // Still there while the draw holds it.
      gone_inside = c.gone(s);
      c.act(s);
    };
    calls = 0;
    RenderWorld();
    EXPECT_GT(calls, 0) << "the callback ran";
    EXPECT_FALSE(gone_inside) << "the free waits while the draw is under way";
    EXPECT_TRUE(c.gone(s)) << "and has happened once RenderWorld returns";
    // The world goes on drawing without it.
    RenderWorld();
    ClearWorld(1, 1, 1);
  }
}

// A free asked for outside a draw happens at once; from inside one, frees of what is drawn and of
// what is not both wait for the outermost draw (RenderWorld rendering its cameras) to end.
TEST_F(DrawCallbackFree, OutsideADrawAFreeIsAtOnce) {
  MeshH cube = CreateCube();
  FreeEntity(cube);
  EXPECT_FALSE(alive(cube));

  MeshH drawn = CreateCube();
  PositionEntity(drawn, 0, 0, 5);
  MeshH other = CreateCube();
  ShaderH material = CreateShaderMaterial("drawn");
  ShaderFunction(material, &callback, nullptr);
  ShadeEntity(drawn, material);
  on_call = [&] {
    FreeEntity(drawn);
    FreeEntity(other);
    EXPECT_TRUE(alive(drawn));
    EXPECT_TRUE(alive(other));
  };
  calls = 0;
  RenderWorld();
  EXPECT_GT(calls, 0);
  EXPECT_FALSE(alive(drawn));
  EXPECT_FALSE(alive(other));
  FreeShader(material);
}

// The world commands that would free or redraw what the draw holds are refused from a callback
// inside a draw, each with one line on the debug log. An emitter's particles of life 1 would end
// in an update from the callback while the pass still draws them.
struct RefusedCase {
  const char* name;
  std::function<void(const std::shared_ptr<TCamera>&, const Tex&)> call;
};
const RefusedCase kRefused[] = {
    {"UpdateWorld", [](const std::shared_ptr<TCamera>&, const Tex&) { UpdateWorld(); }},
    {"RenderWorld", [](const std::shared_ptr<TCamera>&, const Tex&) { RenderWorld(); }},
    {"CameraToTex", [](const std::shared_ptr<TCamera>& c, const Tex& t) { CameraToTex(t, c); }},
    {"DepthBufferToTex", [](const std::shared_ptr<TCamera>& c, const Tex& t) { DepthBufferToTex(t, c); }},
};

TEST_F(DrawCallbackFree, WorldCommandsFromACallbackAreRefusedWithALine) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.name);
    if (!alive(cam)) cam = CreateCamera();
    MeshH particle = CreateCube();
    ShaderH material = CreateShaderMaterial("particles");
    ShaderFunction(material, &callback, nullptr);
    ShadeEntity(particle, material);
    EmitterH emitter = CreateParticleEmitter(particle);
    PositionEntity(emitter, 0, 0, 5);
    EmitterRate(emitter, 2);
    EmitterParticleLife(emitter, 0, 1, 1);
    EmitterParticleSpeed(emitter, 0, 0);
    UpdateWorld();
    const int entities = static_cast<int>(Entity::entity_list.size());
    Tex tex = CreateTexture(32, 32);
    objtest::LogCapture log;
    bool ran = false;
    on_call = [&] {
      c.call(cam, tex);
      ran = true;
    };
    calls = 0;
    RenderWorld();
    ASSERT_TRUE(ran) << "a particle was drawn with the material";
    EXPECT_EQ(static_cast<int>(Entity::entity_list.size()), entities) << "the particles live through the draw";
    int lines = 0;
    for (const std::string& line : log.lines) lines += line.find(c.name) != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1) << "one line says the command was refused";
    // Outside a draw the command runs.
    UpdateWorld();
    RenderWorld();
    FreeTexture(tex);
    ClearWorld(1, 1, 1);
  }
}

// The flat interface's frees from a callback wait for the draw as the commands' do: a material's
// callback frees its material, a fluid's density function frees the pivot holding the camera that
// draws the fluid.
Entity* flat_pivot = nullptr;
float freeing_density(float x, float y, float z) {
  if (flat_pivot) {
    FreeEntity_(flat_pivot);
    flat_pivot = nullptr;
  }
  return 1.0f / (x * x + y * y + (z - 5) * (z - 5) + 0.01f);
}

TEST_F(DrawCallbackFree, AFlatFreeFromACallbackWaitsForTheDrawToEnd) {
  MeshH cube = CreateCube();
  PositionEntity(cube, 0, 0, 5);
  ShaderH material = CreateShaderMaterial("flat");
  ShaderFunction(material, &callback, nullptr);
  ShadeEntity(cube, material);
  const std::size_t shaders = Shader::shader_list.size();
  // The cube's handle still reads live after its own free is asked for: the flat free of its core
  // object, asked for after that, finds it gone once the draw ends and does nothing.
  on_call = [&] {
    FreeShader_(core_of(material.get()));
    FreeEntity(cube);
    ASSERT_TRUE(alive(cube));
    FreeEntity_(core_of(cube.get()));
  };
  calls = 0;
  RenderWorld();
  EXPECT_GT(calls, 0);
  EXPECT_EQ(Shader::shader_list.size(), shaders - 1) << "freed once the draw is over";
  EXPECT_FALSE(alive(material));
  EXPECT_FALSE(alive(cube));

  Ent holder = CreatePivot();
  auto held = CreateCamera(holder);
  HideEntity(cam);
  FluidH fluid = CreateFluid();
  FluidFunction(fluid, &freeing_density);
  flat_pivot = core_of(holder.get());
  RenderWorld();
  EXPECT_EQ(flat_pivot, nullptr) << "the density function ran";
  EXPECT_FALSE(alive(holder));
  EXPECT_FALSE(alive(held));
  ShowEntity(cam);
}

// A particle's callback runs inside UpdateWorld, which walks the emitters and their particles:
// an update asked for from it is refused with a line, and a free from it waits for the update's end.
std::function<void()> on_particle;
int particle_function(Entity*, int) {
  if (on_particle) {
    const std::function<void()> once = std::move(on_particle);
    on_particle = nullptr;
    once();
  }
  return 0;
}

TEST_F(DrawCallbackFree, AParticleCallbackRunsUnderTheHold) {
  SpriteH particle = CreateSprite();
  HideEntity(particle);
  EmitterH emitter = CreateParticleEmitter(particle);
  EmitterRate(emitter, 2);
  EmitterParticleLife(emitter, 0, 2, 1);
  EmitterParticleFunction(emitter, &particle_function);
  UpdateWorld();
  UpdateWorld();
  MeshH other = CreateCube();
  objtest::LogCapture log;
  bool alive_inside = false;
  on_particle = [&] {
    UpdateWorld();
    FreeEntity(other);
    alive_inside = alive(other);
  };
  UpdateWorld();
  EXPECT_EQ(on_particle, nullptr) << "the callback ran";
  EXPECT_TRUE(alive_inside) << "the free waits while the update is under way";
  EXPECT_FALSE(alive(other)) << "and has happened once UpdateWorld returns";
  int lines = 0;
  for (const std::string& line : log.lines) lines += line.find("UpdateWorld") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1);
  UpdateWorld();
  FreeEntity(emitter);
  FreeEntity(particle);
}

}  // namespace
