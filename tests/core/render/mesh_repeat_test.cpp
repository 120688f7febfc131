// A mesh surface drawn right after one that read the same inputs finds most of its state already
// cached: the GL state it draws with is what it has drawn alone, every input written directly
// between two equal draws is seen, and so is anything that changes the cached state between them.
// Read back from GL (state queried, pixels).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/brush_state.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/render/light.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/global.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;

void free_texture(Texture* tex) {
  if (tex->texture) glDeleteTextures(1, &tex->texture);
  delete tex;
}

// A record of its own naming another texture's GL texture, with that one's fields.
Texture* sharing(const Texture& of) {
  Texture* tex = Texture::CreateTexture(1, 1, 0);
  glDeleteTextures(1, &tex->texture);
  tex->texture = of.texture;
  tex->flags = of.flags;
  return tex;
}

void free_sharing(Texture* tex) {
  tex->texture = 0;
  delete tex;
}

Mesh* quad_at(float x, float y, float z) {
  Mesh* m = Mesh::CreateQuad(nullptr);
  m->PositionEntity(x, y, z, 0);
  return m;
}

// The GL state the look and texture setters of a draw set, as named numbers.
struct Reading {
  std::string name;
  float value;
};

void add(std::vector<Reading>& out, const std::string& name, const float* v, int n) {
  for (int i = 0; i < n; ++i) out.push_back({name + "[" + std::to_string(i) + "]", v[i]});
}

void add_int(std::vector<Reading>& out, const std::string& name, GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  out.push_back({name, static_cast<float>(v)});
}

void add_on(std::vector<Reading>& out, const std::string& name, GLenum cap) {
  out.push_back({name, glIsEnabled(cap) == GL_TRUE ? 1.0f : 0.0f});
}

std::vector<Reading> drawn_state() {
  std::vector<Reading> r;
  add_on(r, "blend", GL_BLEND);
  add_int(r, "blend src", GL_BLEND_SRC_RGB);
  add_int(r, "blend dst", GL_BLEND_DST_RGB);
  for (int i = 0; i < 8; ++i) add_on(r, "light " + std::to_string(i), GL_LIGHT0 + static_cast<GLenum>(i));
  add_on(r, "colour array", GL_COLOR_ARRAY);
  add_on(r, "colour material", GL_COLOR_MATERIAL);
  add_int(r, "shade model", GL_SHADE_MODEL);
  add_on(r, "fog", GL_FOG);
  add_on(r, "cull face", GL_CULL_FACE);
  add_on(r, "alpha test", GL_ALPHA_TEST);
  add_on(r, "depth test", GL_DEPTH_TEST);
  GLboolean writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  r.push_back({"depth writes", writes ? 1.0f : 0.0f});
  float v[16];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
  add(r, "light model ambient", v, 4);
  glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
  add(r, "ambient", v, 4);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
  add(r, "diffuse", v, 4);
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
  add(r, "specular", v, 4);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
  add(r, "shininess", v, 1);
  add_int(r, "active unit", GL_ACTIVE_TEXTURE);
  add_int(r, "matrix mode", GL_MATRIX_MODE);
  add_on(r, "texture 2d", GL_TEXTURE_2D);
  add_on(r, "coordinate array", GL_TEXTURE_COORD_ARRAY);
  add_on(r, "generation s", GL_TEXTURE_GEN_S);
  add_int(r, "bound texture", GL_TEXTURE_BINDING_2D);
  GLint env = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  r.push_back({"environment", static_cast<float>(env)});
  glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &env);
  r.push_back({"combine", static_cast<float>(env)});
  glGetFloatv(GL_TEXTURE_MATRIX, v);
  add(r, "texture matrix", v, 16);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (bound != 0) {
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
      GLint value = 0;
      glGetTexParameteriv(GL_TEXTURE_2D, p, &value);
      r.push_back({"parameter " + std::to_string(p), static_cast<float>(value)});
    }
  }
  return r;
}

::testing::AssertionResult same_state(const std::vector<Reading>& got, const std::vector<Reading>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "readings differ in number";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (std::fabs(got[i].value - want[i].value) > 1e-6f)
      return ::testing::AssertionFailure() << got[i].name << ": " << got[i].value << ", alone " << want[i].value;
  return ::testing::AssertionSuccess();
}

// Draws of a camera pass, made here one by one inside the pass's unit batch.
class RepeatedDraw : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    Light::CreateLight(1, nullptr);
    red = solid_texture(255, 0, 0);
    green = solid_texture(0, 255, 0);
  }
  void TearDown() override {
    RenderScene::TearDown();
    free_texture(red);
    free_texture(green);
    Global::fog_enabled = 0;
    glDisable(GL_FOG);
    Global::AmbientLight(127, 127, 127);
  }

  void begin_pass() {
    cam->Update();
    gl_state::reset();
    gl_state::set_view(cam->mod_mat);
    gl_state::begin_unit_batch();
  }
  void end_pass() {
    gl_state::end_unit_batch();
    gl_state::forget_view();
  }

  // Two quads with the same look, each textured by a record of its own naming the green texture.
  void make_pair() {
    for (int i = 0; i < 2; ++i) {
      quads[i] = quad_at(i == 0 ? -1.5f : 1.5f, 0, 3);
      quads[i]->EntityColor(200, 150, 100, 0);
      quads[i]->EntityShininess(0.5f, 0);
      textures[i] = sharing(*green);
      quads[i]->EntityTexture(textures[i], 0, 0, 0);
    }
    // A surface's first draw makes its buffers.
    cam->Render();
  }
  void free_pair() {
    for (int i = 0; i < 2; ++i) {
      quads[i]->FreeEntity();
      free_sharing(textures[i]);
    }
  }

  // The state the second quad draws with alone in a pass.
  std::vector<Reading> second_alone() {
    begin_pass();
    quads[1]->Render();
    std::vector<Reading> state = drawn_state();
    end_pass();
    return state;
  }

  // Draws the first quad, then what comes between, then the second in one pass: the second draws
  // with the state it has alone.
  void check_second_after_first(const char* what, const std::vector<Reading>& alone,
                                const std::function<void()>& between) {
    begin_pass();
    quads[0]->Render();
    between();
    quads[1]->Render();
    EXPECT_TRUE(same_state(drawn_state(), alone)) << what;
    end_pass();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
  }

  Texture* red = nullptr;
  Texture* green = nullptr;
  Mesh* quads[2] = {};
  Texture* textures[2] = {};
};

// One input of the second of two equal draws written directly, as core code, tests and handles
// do.
struct InputCase {
  const char* what;
  std::function<void(Mesh& quad, Texture& tex, Texture& other)> change;
};

TEST_F(RepeatedDraw, EveryInputWrittenBetweenTwoEqualDrawsIsSeen) {
  const InputCase cases[] = {
      {"nothing", [](Mesh&, Texture&, Texture&) {}},
      {"entity colour", [](Mesh& q, Texture&, Texture&) { q.brush.green = 0.25f; }},
      {"entity alpha", [](Mesh& q, Texture&, Texture&) { q.brush.alpha = 0.5f; }},
      {"entity shine", [](Mesh& q, Texture&, Texture&) { q.brush.shine = 0.75f; }},
      {"entity blend", [](Mesh& q, Texture&, Texture&) { q.brush.blend = 3; }},
      {"full-bright", [](Mesh& q, Texture&, Texture&) { q.brush.fx = 1; }},
      {"vertex colours", [](Mesh& q, Texture&, Texture&) { q.brush.fx = 2; }},
      {"flat shading", [](Mesh& q, Texture&, Texture&) { q.brush.fx = 4; }},
      {"no culling", [](Mesh& q, Texture&, Texture&) { q.brush.fx = 16; }},
      {"surface colour", [](Mesh& q, Texture&, Texture&) { q.GetSurface(1)->brush->red = 0.5f; }},
      {"surface blend factors",
       [](Mesh& q, Texture&, Texture&) {
         Brush& b = *q.GetSurface(1)->brush;
         b.blend = 6;
         b.gl_blend_src = GL_ONE;
         b.gl_blend_dst = GL_ONE;
       }},
      {"texture swapped",
       [](Mesh& q, Texture&, Texture& other) {
         q.brush.tex[0] = &other;
         q.brush.cache_frame[0] = other.texture;
       }},
      {"cached frame", [](Mesh& q, Texture&, Texture& other) { q.brush.cache_frame[0] = other.texture; }},
      {"texture blend", [](Mesh&, Texture& t, Texture&) { t.blend = 3; }},
      {"texture combine blend", [](Mesh&, Texture& t, Texture&) { t.blend = 5; }},
      {"texture scale", [](Mesh&, Texture& t, Texture&) { t.u_scale = 2; }},
      {"texture position", [](Mesh&, Texture& t, Texture&) { t.v_pos = 0.25f; }},
      {"texture angle", [](Mesh&, Texture& t, Texture&) { t.angle = 30; }},
      {"texture filter", [](Mesh&, Texture& t, Texture&) { t.flags = Texture::kMipmapped; }},
      {"texture wrap", [](Mesh&, Texture& t, Texture&) { t.flags = Texture::kClampU; }},
      {"masked texture", [](Mesh&, Texture& t, Texture&) { t.flags = Texture::kMasked; }},
      {"sphere map", [](Mesh&, Texture& t, Texture&) { t.flags = Texture::kSphereMap; }},
      {"second slot",
       [](Mesh& q, Texture&, Texture& other) {
         q.brush.tex[1] = &other;
         q.brush.cache_frame[1] = other.texture;
         q.brush.no_texs = 2;
       }},
  };
  for (const InputCase& c : cases) {
    make_pair();
    c.change(*quads[1], *textures[1], *red);
    const std::vector<Reading> alone = second_alone();

    check_second_after_first(c.what, alone, [] {});
    free_pair();
  }
}

// Something between two equal draws that changes the cached state, or GL behind it.
struct BetweenCase {
  const char* what;
  std::function<void(Mesh* shaded)> between;
  // For a change that lasts: puts back what was before; the second quad drawn alone is drawn
  // with the change.
  std::function<void()> undo = nullptr;
};

TEST_F(RepeatedDraw, ACachedStateChangedBetweenTwoEqualDrawsIsSeen) {
  Shader* shader = Shader::CreateShaderMaterial("plain");
  shader->AddShaderFromString("void main() { gl_Position = ftransform(); }", ShaderObject::kVertex);
  shader->AddShaderFromString("void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }", ShaderObject::kFragment);
  ASSERT_EQ(shader->LinkShader(), 1);
  const BetweenCase cases[] = {
      {"nothing", [](Mesh*) {}},
      {"a shader material's draw", [](Mesh* shaded) { shaded->Render(); }},
      {"the 2D bracket's reset", [](Mesh*) { gl_state::reset(); }},
      {"a drawer of its own", [](Mesh*) { gl_state::forget_arrays(); }},
      {"a light switched", [](Mesh*) { gl_state::switch_light(GL_LIGHT0, false); }},
      {"the material set elsewhere", [](Mesh*) { gl_state::forget_material(); }},
      {"a texture bound elsewhere", [](Mesh*) { gl_state::forget_bound_textures(); }},
      {"blending switched by its setter", [](Mesh*) { gl_state::set_blending(true); }},
      {"culling switched by its setter", [](Mesh*) { gl_state::switch_cap(GL_CULL_FACE, false); }},
      {"the blending cache written", [](Mesh*) { Global::alpha_enable = -1; }},
      {"the full-bright cache written", [](Mesh*) { Global::fx1 = -1; }},
      {"the vertex colour cache written", [](Mesh*) { Global::fx2 = -1; }},
      {"the blend mode cache written", [](Mesh*) { Global::blend_mode = -1; }},
      {"a new pass",
       [](Mesh*) {
         gl_state::end_unit_batch();
         gl_state::begin_unit_batch();
       }},
      {"the ambient light written", [](Mesh*) { Global::ambient_red = 0.9f; },
       [red = Global::ambient_red] { Global::ambient_red = red; }},
      {"fog switched on by the camera", [](Mesh*) { Global::fog_enabled = 1; },
       [] { Global::fog_enabled = 0; }},
  };
  for (const BetweenCase& c : cases) {
    make_pair();
    Mesh* shaded = quad_at(0, 2, 3);
    shaded->ShadeMesh(shader);
    if (c.undo) c.between(shaded);
    const std::vector<Reading> alone = second_alone();
    if (c.undo) c.undo();

    check_second_after_first(c.what, alone, [&] { c.between(shaded); });
    if (c.undo) c.undo();
    shaded->FreeEntity();
    free_pair();
  }
  shader->FreeShader();
}

// Outside a pass, a draw after an equal one draws with the state it has alone, and leaves no index
// buffer bound.
TEST_F(RepeatedDraw, DrawsOutsideAPassSetTheirStateEachTime) {
  make_pair();
  cam->Update();
  gl_state::reset();
  quads[1]->Render();
  const std::vector<Reading> alone = drawn_state();
  gl_state::reset();
  quads[0]->Render();
  quads[1]->Render();
  EXPECT_TRUE(same_state(drawn_state(), alone));
  GLint index = -1;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &index);
  EXPECT_EQ(index, 0);
  free_pair();
}

// Fog off by flag 8 and depth writes off while blended are set by every draw, after an equal one too,
// and put back after it.
TEST_F(RepeatedDraw, ARepeatedDrawStillTurnsFogAndDepthWritesOffForItself) {
  cam->CameraFogMode(1);
  for (int fx : {8, 0}) {
    make_pair();
    for (Mesh* q : quads) {
      q->brush.fx = fx;
      q->brush.alpha = 0.5f;
    }
    begin_pass();
    quads[0]->Render();
    quads[1]->Render();
    EXPECT_TRUE(glIsEnabled(GL_FOG)) << fx;
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_TRUE(writes) << fx;
    end_pass();
    free_pair();
  }
}

// Copies of one textured quad in a row, full-bright: each shows its texture times its colour,
// drawn in a pass after equal copies; a field written directly on the middle one between passes
// shows there and only there, and the copy drawn after it is drawn as before.
struct PassCase {
  const char* what;
  std::function<void(Mesh& middle, Texture& other)> change;
  int r, g, b;  // the middle quad's pixel after the change; -1: as lit alone
};

TEST_F(RepeatedDraw, CopiesInAPassShowWhatEachReads) {
  const PassCase cases[] = {
      {"colour", [](Mesh& m, Texture&) { m.brush.green = 0; }, 0, 0, 0},
      {"texture",
       [](Mesh& m, Texture& other) {
         m.brush.tex[0] = &other;
         m.brush.cache_frame[0] = other.texture;
       },
       255, 0, 0},
      // Blended, it draws after the opaque two.
      {"alpha", [](Mesh& m, Texture&) { m.brush.alpha = 0.5f; }, 64, 191, 64},
      {"lit", [](Mesh& m, Texture&) { m.brush.fx = 0; }, -1, -1, -1},
  };
  const float xs[3] = {-2, 0, 2};
  for (const PassCase& c : cases) {
    Mesh* master = quad_at(xs[0], 0, 5);
    master->EntityFX(1, 0);
    master->EntityTexture(green, 0, 0, 0);
    Mesh* row[3] = {master, nullptr, nullptr};
    for (int i = 1; i < 3; ++i) {
      row[i] = static_cast<Mesh*>(master->CopyEntity(nullptr));
      row[i]->PositionEntity(xs[i], 0, 5, 0);
    }
    cam->Render();
    ASSERT_EQ(Camera::render_list.size(), 3u) << c.what;
    for (float x : xs) EXPECT_TRUE(gltest::ColorNear(at(x, 0, 5), 0, 255, 0, kTolerance)) << c.what << " " << x;
    gltest::Rgba lit{};
    if (c.r < 0) {
      // Lit rather than full-bright: the colour the light gives a quad alone.
      Mesh* alone = quad_at(0, 0, 5);
      alone->EntityTexture(green, 0, 0, 0);
      for (Mesh* m : row) m->HideEntity();
      cam->Render();
      lit = at(0, 0, 5);
      alone->FreeEntity();
      for (Mesh* m : row) m->ShowEntity();
    }
    c.change(*row[1], *red);
    for (int pass = 0; pass < 2; ++pass) {
      cam->Render();
      // The opaque copies draw newest first, the middle one second: the one after it follows a
      // draw that read otherwise.
      const gltest::Rgba middle = at(xs[1], 0, 5);
      if (c.r >= 0)
        EXPECT_TRUE(gltest::ColorNear(middle, c.r, c.g, c.b, kTolerance)) << c.what << ": " << middle;
      else
        EXPECT_TRUE(gltest::ColorNear(middle, lit.r, lit.g, lit.b, kTolerance)) << c.what << ": " << middle;
      for (int i : {0, 2})
        EXPECT_TRUE(gltest::ColorNear(at(xs[i], 0, 5), 0, 255, 0, kTolerance)) << c.what << ", quad " << i;
    }
    for (Mesh* m : row) m->FreeEntity();
  }
}

// A still scene of many copies in a row, full-bright: every pass shows each copy in its texture's
// colour, the first pass (which makes the shared surface's buffers) as much as the later ones.
TEST_F(RepeatedDraw, EqualCopiesRepeatAllButTheFirstDrawOfEachPass) {
  Mesh* master = quad_at(-4.5f, 0, 8);
  master->EntityFX(1, 0);
  master->EntityTexture(green, 0, 0, 0);
  for (int i = 1; i < 10; ++i) static_cast<Mesh*>(master->CopyEntity(nullptr))->PositionEntity(-4.5f + i, 0, 8, 0);
  for (int pass = 0; pass < 3; ++pass) {
    cam->Render();
    for (int i = 0; i < 10; ++i)
      EXPECT_TRUE(gltest::ColorNear(at(-4.5f + i, 0, 8), 0, 255, 0, kTolerance)) << pass << " " << i;
  }
}

// What GL draws from after a draw: each array's buffer, pointer and switch, the index buffer.
std::vector<std::uintptr_t> drawn_arrays() {
  std::vector<std::uintptr_t> r;
  const struct {
    GLenum on, binding, pointer;
  } arrays[] = {
      {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER},
      {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_BUFFER_BINDING, GL_NORMAL_ARRAY_POINTER},
      {GL_COLOR_ARRAY, GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_POINTER},
      {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER},
  };
  for (const auto& a : arrays) {
    GLint binding = 0;
    void* pointer = nullptr;
    glGetIntegerv(a.binding, &binding);
    glGetPointerv(a.pointer, &pointer);
    r.push_back(glIsEnabled(a.on) == GL_TRUE ? 1 : 0);
    r.push_back(static_cast<std::uintptr_t>(binding));
    r.push_back(reinterpret_cast<std::uintptr_t>(pointer));
  }
  GLint index = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &index);
  r.push_back(static_cast<std::uintptr_t>(index));
  return r;
}

// Something done to the surface two copies share, or to what GL draws from, between the draws of
// the two in one pass.
struct ShapeCase {
  const char* what;
  std::function<void(Surface& shared, Texture& second_texture)> between;
};

// Points of the second copy's quad and of the triangle "grown" adds above it.
const float kSecondPoints[][2] = {{1.5f, 0}, {1.0f, -0.6f}, {2.0f, 0.6f}, {1.5f, 1.5f}, {1.5f, 1.9f}};

TEST_F(RepeatedDraw, ASharedSurfaceChangedBetweenTwoCopiesIsDrawnAsItNowIs) {
  const ShapeCase cases[] = {
      {"nothing", [](Surface&, Texture&) {}},
      {"the indices rewritten in place",
       [](Surface& s, Texture&) {
         std::swap(s.tris[1], s.tris[2]);
         std::swap(s.tris[4], s.tris[5]);
       }},
      {"grown",
       [](Surface& s, Texture&) {
         const int a = s.AddVertex(-0.5f, 1.2f, 0), b = s.AddVertex(0, 2, 0), c = s.AddVertex(0.5f, 1.2f, 0);
         s.AddTriangle(a, b, c);
         s.AddTriangle(a, c, b);
       }},
      {"an index raised in place and marked",
       [](Surface& s, Texture&) {
         s.tris[0] = static_cast<std::uint16_t>(s.AddVertex(0, 1.8f, 0));
         s.reset_vbo |= Surface::kTris;
       }},
      {"a vertex moved", [](Surface& s, Texture&) { s.VertexCoords(2, 1, 1.8f, 0); }},
      {"buffers switched", [](Surface& s, Texture&) { s.vbo_enabled = 1 - s.vbo_enabled; }},
      {"more triangles asked for buffers", [](Surface&, Texture&) { Global::vbo_min_tris = 3; }},
      {"an array moved",
       [](Surface& s, Texture&) {
         VertexArray moved(s.vert_norm.begin(), s.vert_norm.end());
         s.vert_norm.swap(moved);
       }},
      {"the second coordinate set", [](Surface&, Texture& t) { t.coords = 1; }},
      {"normals pointed elsewhere",
       [](Surface&, Texture&) {
         static const float elsewhere[12] = {};
         gl_state::point_array(gl_state::kNormals, 0, elsewhere);
       }},
      {"the index buffer let go", [](Surface&, Texture&) { gl_state::bind_index_buffer(0); }},
  };
  for (bool buffers : {true, false}) {
    for (const ShapeCase& c : cases) {
      const std::string what = std::string(c.what) + (buffers ? ", from buffers" : ", from memory");
      Mesh* first = quad_at(-1.5f, 0, 3);
      first->EntityFX(1, 0);
      Surface& shared = *first->GetSurface(1);
      shared.vbo_enabled = buffers ? 1 : 0;
      auto* second = static_cast<Mesh*>(first->CopyEntity(nullptr));
      second->PositionEntity(1.5f, 0, 3, 0);
      Texture* own[2] = {sharing(*green), sharing(*green)};
      first->EntityTexture(own[0], 0, 0, 0);
      second->EntityTexture(own[1], 0, 0, 0);
      ASSERT_EQ(second->GetSurface(1), &shared) << what;
      cam->Render();

      begin_pass();
      first->Render();
      c.between(shared, *own[1]);
      second->Render();
      const std::vector<std::uintptr_t> arrays = drawn_arrays();
      std::vector<gltest::Rgba> pixels;
      for (const auto& p : kSecondPoints) pixels.push_back(at(p[0], p[1], 3));
      end_pass();

      // The second copy alone in a pass of its own, as the surface now is.
      begin_pass();
      second->Render();
      EXPECT_EQ(drawn_arrays(), arrays) << what;
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        const gltest::Rgba alone = at(kSecondPoints[i][0], kSecondPoints[i][1], 3);
        EXPECT_TRUE(gltest::ColorNear(pixels[i], alone.r, alone.g, alone.b, 0)) << what << ", point " << i << ": "
                                                                             << pixels[i] << ", alone " << alone;
      }
      end_pass();
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;

      Global::vbo_min_tris = 0;
      first->FreeEntity();
      second->FreeEntity();
      for (Texture* t : own) free_sharing(t);
    }
  }
}

// In a still scene of copies, every draw after the first of a pass finds the arrays the one before
// left, and the pixels are those each copy has alone.
TEST_F(RepeatedDraw, StillCopiesTakeTheArraysTheDrawBeforeLeft) {
  Mesh* master = quad_at(-2, 0, 5);
  master->EntityFX(1, 0);
  master->EntityTexture(green, 0, 0, 0);
  auto* copy = static_cast<Mesh*>(master->CopyEntity(nullptr));
  copy->PositionEntity(2, 0, 5, 0);
  cam->Render();
  for (int pass = 0; pass < 2; ++pass) {
    cam->Render();
    for (float x : {-2.0f, 2.0f}) EXPECT_TRUE(gltest::ColorNear(at(x, 0, 5), 0, 255, 0, kTolerance)) << x;
  }
}

// Copies sharing one surface beside an ordered copy, a blended copy and a sprite: after the
// surface grows between two passes every copy shows the new triangle, each in its own colour.
TEST_F(RepeatedDraw, CopiesOfASurfaceGrownBetweenPassesAllShowIt) {
  Mesh* master = quad_at(-3, 0, 6);
  master->EntityFX(1, 0);
  master->EntityTexture(green, 0, 0, 0);
  Mesh* row[4] = {master, nullptr, nullptr, nullptr};
  const float xs[4] = {-3, -1, 1, 3};
  for (int i = 1; i < 4; ++i) {
    row[i] = static_cast<Mesh*>(master->CopyEntity(nullptr));
    row[i]->PositionEntity(xs[i], 0, 6, 0);
  }
  row[2]->EntityOrder(1, 0);
  row[3]->EntityAlpha(0.5f, 0);
  Sprite* sprite = Sprite::CreateSprite(nullptr);
  sprite->PositionEntity(0, -2.5f, 6, 0);
  sprite->EntityFX(1, 0);
  sprite->EntityTexture(red, 0, 0, 0);
  const auto quad_colour = [&](int i) {
    // The blended copy shows half green over the grey clear colour.
    return i == 3 ? gltest::Rgba{64, 191, 64, 255} : gltest::Rgba{0, 255, 0, 255};
  };
  cam->Render();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(gltest::ColorNear(at(xs[i], 0, 6), quad_colour(i).r, quad_colour(i).g, quad_colour(i).b, kTolerance)) << i;
    EXPECT_TRUE(gltest::ColorNear(at(xs[i], 1.6f, 6), 128, 128, 128, kTolerance)) << i;
  }

  Surface& shared = *master->GetSurface(1);
  const int a = shared.AddVertex(-0.5f, 1.2f, 0), b = shared.AddVertex(0, 2, 0), c = shared.AddVertex(0.5f, 1.2f, 0);
  shared.AddTriangle(a, b, c);
  shared.AddTriangle(a, c, b);
  for (int pass = 0; pass < 2; ++pass) {
    cam->Render();
    for (int i = 0; i < 4; ++i) {
      const gltest::Rgba want = quad_colour(i);
      EXPECT_TRUE(gltest::ColorNear(at(xs[i], 0, 6), want.r, want.g, want.b, kTolerance)) << pass << " " << i;
      EXPECT_TRUE(gltest::ColorNear(at(xs[i], 1.5f, 6), want.r, want.g, want.b, kTolerance))
          << pass << " " << i << ": " << at(xs[i], 1.5f, 6);
    }
    EXPECT_TRUE(gltest::ColorNear(at(0, -2.5f, 6), 255, 0, 0, kTolerance)) << pass;
  }
  sprite->FreeEntity();
  for (Mesh* m : row) m->FreeEntity();
}

}  // namespace
