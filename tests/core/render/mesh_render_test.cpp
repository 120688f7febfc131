// Mesh drawing, rendered for real and read back: projection, lighting, the effect flags, blend
// modes, textures, buffer objects and the GL state a draw leaves; and the transparency decision.
#include "engine/core/render/mesh_render.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/material/texture.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/sprite.h"
#include "tests/core/render/render_scene.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kTolerance = 3;

class MeshRender : public RenderScene {
 protected:
  void TearDown() override {
    RenderScene::TearDown();
    Global::vbo_min_tris = 0;
  }
};

int byte(float unit) { return static_cast<int>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f)); }

Mesh* cube_at(float x, float y, float z) {
  Mesh* m = Mesh::CreateCube(nullptr);
  m->PositionEntity(x, y, z, 0);
  return m;
}

Mesh* quad_at(float x, float y, float z) {
  Mesh* m = Mesh::CreateQuad(nullptr);
  m->PositionEntity(x, y, z, 0);
  return m;
}

// A 2 x 2 texture of four colours, nearest filtered, its rows from t = 0.
const unsigned char kTexels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};

Texture* four_colour_texture() {
  Texture* tex = Texture::CreateTexture(2, 2, 0);
  tex->flags = 0;  // the default filter adds mipmapping, which this texture has no levels for
  glBindTexture(GL_TEXTURE_2D, tex->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

void free_texture(Texture* tex) {
  glDeleteTextures(1, &tex->texture);
  delete tex;
}

Texture* white_cube_map() {
  Texture* tex = Texture::CreateTexture(1, 1, 0);
  tex->flags = Texture::kCubeMap;
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex->texture);
  const unsigned char white[4] = {255, 255, 255, 255};
  for (int f = 0; f < 6; ++f)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(f), 0, GL_RGBA, 1, 1, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, white);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return tex;
}

TEST_F(MeshRender, CubeAppearsWhereTheProjectionPutsIt) {
  // A 90-degree view: the cube's front face at distance 4 spans x from 96 to 160 on 256 pixels.
  Light::CreateLight(1, nullptr);
  Mesh* cube = cube_at(0, 0, 5);
  cube->EntityColor(102, 153, 51, 0);
  cam->Render();
  // Lit head-on by a light behind the camera: ambient 0.5 plus diffuse 1, each times the colour.
  const int lit[3] = {byte(0.4f * 1.5f), byte(0.6f * 1.5f), byte(0.2f * 1.5f)};
  for (int x : {100, 128, 156})
    for (int y : {100, 128, 156})
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(x, y), lit[0], lit[1], lit[2], kTolerance)) << x << "," << y;
  for (int x : {90, 166}) EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(x, 128), 128, 128, 128, 1)) << x;
  for (int y : {90, 166}) EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, y), 128, 128, 128, 1)) << y;
}

TEST_F(MeshRender, CubeIsLitOnTheSideThatFacesTheLight) {
  Light* light = Light::CreateLight(1, nullptr);
  light->RotateEntity(0, 45, 0, 0);
  Mesh* cube = cube_at(0, 0, 6);
  cube->RotateEntity(0, 45, 0, 0);
  cube->EntityColor(102, 153, 51, 0);
  cam->Render();

  // The direction towards a directional light is its local GL +z, the interface's -z.
  Entity::TFormVector(0, 0, -1, light, nullptr);
  const float l[3] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
  const float normals[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  int lit_faces = 0, dark_faces = 0;
  for (const auto& n : normals) {
    Entity::TFormPoint(n[0], n[1], n[2], cube, nullptr);
    const float c[3] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
    Entity::TFormNormal(n[0], n[1], n[2], cube, nullptr);
    const float wn[3] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
    if (-(wn[0] * c[0] + wn[1] * c[1] + wn[2] * c[2]) <= 0) continue;  // faces away from the camera
    const float facing = std::max(0.0f, wn[0] * l[0] + wn[1] * l[1] + wn[2] * l[2]);
    (facing > 0.99f ? lit_faces : dark_faces) += 1;
    const float k = 0.5f + facing;
    EXPECT_TRUE(gltest::ColorNear(at(c[0], c[1], c[2]), byte(0.4f * k), byte(0.6f * k), byte(0.2f * k), kTolerance))
        << "face " << n[0] << "," << n[2] << " facing " << facing;
  }
  EXPECT_EQ(lit_faces, 1);
  EXPECT_EQ(dark_faces, 1);
}

struct FlagCase {
  int fx;
  int r, g, b;
};

TEST_F(MeshRender, FullBrightAndVertexColoursDoWhatTheirFlagsSay) {
  // Brush (0.4, 0.6, 0.2), vertex colours red; the light shines head-on.
  const FlagCase cases[] = {
      {0, byte(0.6f), byte(0.9f), byte(0.3f)},  // lit
      {1, 102, 153, 51},                        // full-bright: the flat colour
      {1 | 2, 255, 0, 0},                       // vertex colours replace the brush colour
      {2, byte(1.5f), 0, 0},                    // lit vertex colours
  };
  Light::CreateLight(1, nullptr);
  for (const FlagCase& c : cases) {
    Mesh* cube = cube_at(0, 0, 5);
    cube->EntityColor(102, 153, 51, 0);
    Surface* s = cube->GetSurface(1);
    for (int v = 0; v < s->CountVertices(); ++v) s->VertexColor(v, 255, 0, 0, 1);
    cube->EntityFX(c.fx, 0);
    cam->Render();
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), c.r, c.g, c.b, kTolerance)) << "fx " << c.fx;
    cube->FreeEntity();
  }
}

TEST_F(MeshRender, FlatShadingGivesATriangleOneColour) {
  for (int fx : {1 | 2, 1 | 2 | 4}) {
    Mesh* quad = quad_at(0, 0, 3);
    Surface* s = quad->GetSurface(1);
    s->VertexColor(0, 255, 0, 0, 1);
    s->VertexColor(1, 0, 255, 0, 1);
    s->VertexColor(2, 0, 0, 255, 1);
    s->VertexColor(3, 255, 255, 255, 1);
    quad->EntityFX(fx, 0);
    cam->Render();
    // Two points of the triangle of vertices 0, 1 and 2 (the half where y > x).
    const gltest::Rgba a = at(-0.6f, 0.2f, 3), b = at(-0.2f, 0.6f, 3);
    const bool same = gltest::ColorNear(a, b.r, b.g, b.b, 2);
    EXPECT_EQ(same, (fx & 4) != 0) << "fx " << fx << ": " << a << " and " << b;
    quad->FreeEntity();
  }
}

TEST_F(MeshRender, NoFogFlagKeepsTheColourInAFoggedCamera) {
  cam->CameraFogMode(1);
  cam->CameraFogColor(0, 0, 255);
  cam->CameraFogRange(0.5f, 1);  // everything beyond distance 1 is all fog
  for (int fx : {1, 1 | 8}) {
    Mesh* cube = cube_at(0, 0, 5);
    cube->EntityColor(102, 153, 51, 0);
    cube->EntityFX(fx, 0);
    cam->Render();
    if (fx & 8)
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 102, 153, 51, kTolerance));
    else
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 0, 0, 255, kTolerance));
    // The flag suspends fog for its surface only.
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    cube->FreeEntity();
  }
}

TEST_F(MeshRender, NoCullingFlagShowsABackFace) {
  for (int fx : {1, 1 | 16}) {
    Mesh* quad = quad_at(0, 0, 3);
    quad->RotateEntity(0, 180, 0, 0);  // its back towards the camera
    quad->EntityColor(200, 40, 90, 0);
    quad->EntityFX(fx, 0);
    cam->Render();
    if (fx & 16)
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 200, 40, 90, kTolerance));
    else
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 128, 128, 128, 1));
    quad->FreeEntity();
  }
}

struct BlendCase {
  const char* what;
  int entity_blend, surface_blend, fx;
  float alpha;
  int src[3];
  int expected[3];
  int gl_src = Brush::kDefaultBlendSrc, gl_dst = Brush::kDefaultBlendDst;
};

TEST_F(MeshRender, BlendModesOverAKnownBackground) {
  // The background is the clear colour (100, 150, 200).
  const BlendCase cases[] = {
      {"alpha", 1, 0, 1, 0.5f, {200, 100, 50}, {150, 125, 125}},
      {"alpha of mode 0", 0, 0, 1, 0.5f, {200, 100, 50}, {150, 125, 125}},
      {"multiply", 2, 0, 1, 1, {128, 255, 64}, {50, 150, 50}},
      {"add", 3, 0, 1, 1, {100, 50, 40}, {200, 200, 240}},
      {"entity multiply over surface add", 2, 3, 1, 1, {128, 255, 64}, {50, 150, 50}},
      {"entity 0 takes the surface's add", 0, 3, 1, 1, {100, 50, 40}, {200, 200, 240}},
      {"entity 6 with the surface's factors", 6, 0, 1 | 32, 1, {255, 0, 0}, {100, 150, 200}, GL_ZERO, GL_ONE},
  };
  cam->CameraClsColor(100, 150, 200);
  for (const BlendCase& c : cases) {
    Mesh* quad = quad_at(0, 0, 3);
    quad->EntityColor(static_cast<float>(c.src[0]), static_cast<float>(c.src[1]), static_cast<float>(c.src[2]), 0);
    quad->EntityAlpha(c.alpha, 0);
    quad->EntityFX(c.fx, 0);
    quad->brush.blend = c.entity_blend;
    Brush* sb = quad->GetSurface(1)->brush;
    sb->blend = c.surface_blend;
    sb->gl_blend_src = c.gl_src;
    sb->gl_blend_dst = c.gl_dst;
    cam->Render();
    EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), c.expected[0], c.expected[1], c.expected[2], kTolerance))
        << c.what;
    quad->FreeEntity();
  }
}

TEST_F(MeshRender, TextureShowsItsTexelsAtTheQuadsCorners) {
  Texture* tex = four_colour_texture();
  Mesh* quad = quad_at(0, 0, 3);
  quad->EntityFX(1, 0);
  quad->EntityTexture(tex, 0, 0, 0);
  cam->Render();
  const Surface* s = quad->GetSurface(1);
  for (int v = 0; v < 4; ++v) {
    // Halfway from the centre to the corner lies in the texel of that corner's coordinates.
    const int col = s->VertexU(v, 0) < 0.5f ? 0 : 1, row = s->VertexV(v, 0) < 0.5f ? 0 : 1;
    const unsigned char* texel = kTexels[row * 2 + col];
    EXPECT_TRUE(
        gltest::ColorNear(at(s->VertexX(v) / 2, s->VertexY(v) / 2, 3), texel[0], texel[1], texel[2], kTolerance))
        << "vertex " << v;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  quad->FreeEntity();
  free_texture(tex);
}

TEST_F(MeshRender, CubeMapTextureDrawsWithoutAGLError) {
  Texture* tex = white_cube_map();
  while (glGetError() != GL_NO_ERROR) {
  }
  Mesh* cube = cube_at(0, 0, 5);
  cube->EntityColor(200, 100, 50, 0);
  cube->EntityFX(1, 0);
  cube->EntityTexture(tex, 0, 0, 0);
  cam->Render();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 200, 100, 50, kTolerance));
  glActiveTexture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
  cube->FreeEntity();
  free_texture(tex);
}

struct ShineCase {
  float entity, surface, specular;
};

TEST_F(MeshRender, SpecularIntensityCombinesBothShines) {
  const ShineCase cases[] = {{0, 0.5f, 0.25f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.25f}, {0, 0, 0}, {0.8f, 0.5f, 0.4f}};
  Mesh* cube = cube_at(0, 0, 5);
  cam->Update();
  for (const ShineCase& c : cases) {
    cube->brush.shine = c.entity;
    cube->GetSurface(1)->brush->shine = c.surface;
    cube->Render();
    float specular[4] = {};
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    for (float v : specular) EXPECT_NEAR(v, c.specular, 1e-6) << c.entity << " " << c.surface;
    float exponent = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &exponent);
    EXPECT_EQ(exponent, 100.0f);
  }
}

TEST_F(MeshRender, OrderedMeshTurnsTheDepthTestOffUntilAnUnorderedOne) {
  Mesh* ordered = cube_at(0, 0, 5);
  ordered->EntityOrder(1, 0);
  Mesh* plain = cube_at(0, 0, 5);
  cam->Update();
  ordered->Render();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_TRUE(writes);
  plain->Render();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(MeshRender, NegativeOrderDrawsOverNearerGeometry) {
  for (int order : {0, -1}) {
    Mesh* near_quad = quad_at(0, 0, 3);
    near_quad->EntityColor(255, 0, 0, 0);
    near_quad->EntityFX(1, 0);
    Mesh* far_quad = quad_at(0, 0, 8);
    far_quad->ScaleEntity(4, 4, 1, 0);
    far_quad->EntityColor(0, 255, 0, 0);
    far_quad->EntityFX(1, 0);
    far_quad->EntityOrder(order, 0);
    cam->Render();
    if (order < 0)
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 0, 255, 0, kTolerance));
    else
      EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 255, 0, 0, kTolerance));
    near_quad->FreeEntity();
    far_quad->FreeEntity();
  }
}

TEST_F(MeshRender, SurfaceLeavingAndRejoiningBufferObjectsIsDrawnWhole) {
  Mesh* cube = cube_at(0, 0, 5);
  cube->EntityFX(1 | 2, 0);
  Surface* s = cube->GetSurface(1);
  auto paint = [s](float r, float g, float b) {
    for (int v = 0; v < s->CountVertices(); ++v) s->VertexColor(v, r, g, b, 1);
  };
  paint(255, 0, 0);
  cam->Render();
  ASSERT_NE(s->vbo_id[0], 0u);
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 255, 0, 0, kTolerance));

  Global::vbo_min_tris = 100;  // above the cube's 12 triangles: client arrays
  paint(0, 255, 0);
  cam->Render();
  for (unsigned id : s->vbo_id) EXPECT_EQ(id, 0u);
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 0, 255, 0, kTolerance));

  Global::vbo_min_tris = 0;
  paint(0, 0, 255);  // only the colours are marked dirty
  cam->Render();
  EXPECT_NE(s->vbo_id[0], 0u);
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 0, 0, 255, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(90, 128), 128, 128, 128, 1));
}

// A full-bright quad with vertex colours is drawn, then a second quad is added to its surface
// (adding vertices marks no buffer): the new quad shows its own white, from buffers as from
// client arrays, and the first keeps its red.
TEST_F(MeshRender, SurfaceGrownAfterItsFirstDrawShowsTheNewVerticesColours) {
  auto add_quad = [](Surface* s, float left, float right) {
    const int v = s->AddVertex(left, -1, 0);
    s->AddVertex(left, 1, 0);
    s->AddVertex(right, 1, 0);
    s->AddVertex(right, -1, 0);
    s->AddTriangle(v, v + 1, v + 2);
    s->AddTriangle(v, v + 2, v + 3);
    return v;
  };
  for (int buffers : {1, 0}) {
    Mesh* mesh = Mesh::CreateMesh(nullptr);
    mesh->PositionEntity(0, 0, 3, 0);
    mesh->EntityFX(1 | 2 | 16, 0);
    Surface* s = mesh->CreateSurface();
    s->vbo_enabled = buffers;
    const int first = add_quad(s, -2, -0.5f);
    for (int v = first; v < first + 4; ++v) s->VertexColor(v, 255, 0, 0, 1);
    cam->Render();
    if (buffers) {
      ASSERT_NE(s->vbo_id[0], 0u);
    }

    add_quad(s, 0.5f, 2);
    cam->Render();
    const char* what = buffers ? "buffers" : "client arrays";
    EXPECT_TRUE(gltest::ColorNear(at(-1.25f, 0, 3), 255, 0, 0, kTolerance)) << what << ": " << at(-1.25f, 0, 3);
    EXPECT_TRUE(gltest::ColorNear(at(1.25f, 0, 3), 255, 255, 255, kTolerance)) << what << ": " << at(1.25f, 0, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
    mesh->FreeEntity();
  }
}

TEST_F(MeshRender, SurfaceWithIndicesBeyondItsVerticesIsNotDrawn) {
  Mesh* mesh = Mesh::CreateMesh(nullptr);
  mesh->PositionEntity(0, 0, 3, 0);
  mesh->EntityFX(1, 0);
  Surface* s = mesh->CreateSurface();
  s->vbo_enabled = 0;
  s->AddVertex(-1, -1, 0);
  s->AddVertex(-1, 1, 0);
  s->AddVertex(1, 1, 0);
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(0, 2, 1);
  // Written by hand (AddTriangle refuses them): an index far past the arrays, and one past the
  // vertices but within the arrays' room, which holds no vertex of the surface.
  for (const std::uint16_t index : {5000, 3}) {
    s->tris[3] = index;
    s->reset_vbo |= Surface::kTris;
    cam->Render();
    EXPECT_TRUE(gltest::ColorNear(at(-0.5f, 0.5f, 3), 128, 128, 128, 1)) << index;
  }
}

TEST_F(MeshRender, EveryDrawPathLeavesTheModelviewAndUnitZeroSelected) {
  // Left a textured quad, in the middle a shader-material quad, right a plain one: each at its
  // own place, whatever the one before left selected.
  Texture* tex = four_colour_texture();
  Mesh* textured = quad_at(-2.5f, 0, 6);
  textured->EntityFX(1, 0);
  textured->EntityTexture(tex, 0, 0, 0);

  Shader* shader = Shader::CreateShaderMaterial("flat");
  shader->AddShaderFromString("void main() { gl_Position = ftransform(); }", ShaderObject::kVertex);
  shader->AddShaderFromString("void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }", ShaderObject::kFragment);
  ASSERT_EQ(shader->LinkShader(), 1);
  Mesh* shaded = quad_at(0, 0, 6);
  shaded->ShadeMesh(shader);

  Mesh* plain = quad_at(2.5f, 0, 6);
  plain->EntityFX(1, 0);
  plain->EntityColor(0, 200, 200, 0);

  for (int pass = 0; pass < 2; ++pass) {
    cam->Render();
    const gltest::Rgba t = at(-2.5f, 0, 6);
    EXPECT_FALSE(gltest::ColorNear(t, 128, 128, 128, 10)) << t;
    EXPECT_TRUE(gltest::ColorNear(at(0, 0, 6), 255, 0, 255, kTolerance));
    EXPECT_TRUE(gltest::ColorNear(at(2.5f, 0, 6), 0, 200, 200, kTolerance));
    EXPECT_TRUE(gltest::ColorNear(at(-1.25f, 0, 6), 128, 128, 128, 1));
    EXPECT_TRUE(gltest::ColorNear(at(1.25f, 0, 6), 128, 128, 128, 1));
    GLint mode = 0, unit = 0, client_unit = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_unit);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(unit, GL_TEXTURE0);
    EXPECT_EQ(client_unit, GL_TEXTURE0);
  }
  textured->FreeEntity();
  shaded->FreeEntity();
  plain->FreeEntity();
  shader->FreeShader();
  free_texture(tex);
}

TEST_F(MeshRender, DrawSelectsTheModelviewWhateverWasSelected) {
  Mesh* quad = quad_at(2.5f, 0, 6);
  quad->EntityFX(1, 0);
  quad->EntityColor(0, 200, 200, 0);
  cam->Update();
  glMatrixMode(GL_TEXTURE);
  quad->Render();
  EXPECT_TRUE(gltest::ColorNear(at(2.5f, 0, 6), 0, 200, 200, kTolerance));
  EXPECT_TRUE(gltest::ColorNear(gltest::ReadPixel(128, 128), 128, 128, 128, 1));
  GLfloat texture_matrix[16];
  glGetFloatv(GL_TEXTURE_MATRIX, texture_matrix);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texture_matrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(MeshRender, UnitsOfEmptySlotsAreResetToo) {
  Texture* tex = four_colour_texture();
  Mesh* quad = quad_at(0, 0, 3);
  quad->EntityFX(1, 0);
  quad->EntityTexture(tex, 0, 0, 0);
  quad->EntityTexture(tex, 0, 2, 0);
  ASSERT_EQ(quad->brush.no_texs, 3);
  // Unit 1 as an earlier draw might have left it.
  glActiveTexture(GL_TEXTURE1);
  glClientActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  cam->Update();
  quad->Render();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int u = 0; u < 3; ++u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << u;
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << u;
  }
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  quad->FreeEntity();
  free_texture(tex);
}

// Within one pass a mesh leaves its texture units set up for the next; whatever the earlier mesh
// used (a second unit that halves its colour, sphere mapping, a cube map), the later one draws as
// if it were alone, and the pass ends with every unit at rest.
TEST_F(MeshRender, UnitsOfOneMeshOfAPassDoNotReachTheNext) {
  enum Earlier { kSecondUnit, kSphereMapped, kCubeMapped };
  for (Earlier earlier : {kSecondUnit, kSphereMapped, kCubeMapped})
    for (bool later_textured : {true, false}) {
      Texture* corners = four_colour_texture();
      Texture* grey = solid_texture(128, 128, 128);
      Texture* cube_map = white_cube_map();
      Texture* sphere = four_colour_texture();
      sphere->flags = Texture::kSphereMap;

      // The opaque meshes of a pass draw newest first: the later one is made first.
      Mesh* later = quad_at(1.5f, 0, 3);
      later->EntityFX(1, 0);
      later->EntityColor(200, 100, 50, 0);
      if (later_textured) later->EntityTexture(corners, 0, 0, 0);
      Mesh* first = quad_at(-1.5f, 0, 3);
      first->EntityFX(1, 0);
      if (earlier == kSecondUnit) {
        first->EntityTexture(corners, 0, 0, 0);
        first->EntityTexture(grey, 0, 1, 0);
      } else {
        first->EntityTexture(earlier == kSphereMapped ? sphere : cube_map, 0, 0, 0);
      }
      cam->Render();
      const std::string what = std::to_string(earlier) + (later_textured ? " textured" : " plain");
      ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>{first, later})) << what;
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;

      const Surface* s = later->GetSurface(1);
      for (int v = 0; v < 4; ++v) {
        const int col = s->VertexU(v, 0) < 0.5f ? 0 : 1, row = s->VertexV(v, 0) < 0.5f ? 0 : 1;
        const unsigned char* texel = kTexels[row * 2 + col];
        // The texture modulates the entity colour.
        const int expected[3] = {later_textured ? 200 * texel[0] / 255 : 200, later_textured ? 100 * texel[1] / 255 : 100,
                                 later_textured ? 50 * texel[2] / 255 : 50};
        EXPECT_TRUE(gltest::ColorNear(at(1.5f + s->VertexX(v) / 2, s->VertexY(v) / 2, 3), expected[0], expected[1],
                                      expected[2], kTolerance))
            << what << ", vertex " << v;
      }

      for (int u = 0; u < 3; ++u) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << what << ", unit " << u;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)) << what << ", unit " << u;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S)) << what << ", unit " << u;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << what << ", unit " << u;
        GLfloat texture_matrix[16];
        glMatrixMode(GL_TEXTURE);
        glGetFloatv(GL_TEXTURE_MATRIX, texture_matrix);
        glMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(texture_matrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << what << ", unit " << u;
      }
      glActiveTexture(GL_TEXTURE0);
      glClientActiveTexture(GL_TEXTURE0);
      first->FreeEntity();
      later->FreeEntity();
      for (Texture* t : {corners, grey, cube_map, sphere}) free_texture(t);
    }
}

// Inside a pass a unit's texture is bound only when it changes: meshes that alternate textures
// still each show their own, also after a shader material bound another texture on the unit, and
// in the next pass after something else bound one between passes.
TEST_F(MeshRender, EveryMeshShowsItsTextureWhenBindsAreSkipped) {
  Texture* red = solid_texture(255, 0, 0);
  Texture* green = solid_texture(0, 255, 0);
  Shader* shader = Shader::CreateShaderMaterial("sampled");
  shader->AddShaderFromString("void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }",
                              ShaderObject::kVertex);
  shader->AddShaderFromString("uniform sampler2D tex; void main() { gl_FragColor = texture2D(tex, vec2(0.5)); }",
                              ShaderObject::kFragment);
  ASSERT_EQ(shader->LinkShader(), 1);
  shader->ShaderTexture("tex", 0, green, 0);

  // Drawn left to right (the opaque meshes of a pass draw newest first): green, red, the shader
  // with green, red again after it, and green last, the texture the next pass starts with.
  constexpr int kQuads = 5;
  const float xs[kQuads] = {-4, -2, 0, 2, 4};
  Mesh* quads[kQuads] = {};
  for (int i = kQuads - 1; i >= 0; --i) {
    quads[i] = quad_at(xs[i], 0, 5);
    quads[i]->ScaleEntity(0.8f, 0.8f, 1, 0);
    quads[i]->EntityFX(1, 0);
  }
  quads[0]->EntityTexture(green, 0, 0, 0);
  quads[1]->EntityTexture(red, 0, 0, 0);
  quads[2]->ShadeMesh(shader);
  quads[3]->EntityTexture(red, 0, 0, 0);
  quads[4]->EntityTexture(green, 0, 0, 0);
  const bool is_green[kQuads] = {true, false, true, false, true};

  for (int pass = 0; pass < 2; ++pass) {
    cam->Render();
    ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>(quads, quads + kQuads)));
    for (int i = 0; i < kQuads; ++i)
      EXPECT_TRUE(gltest::ColorNear(at(xs[i], 0, 5), is_green[i] ? 0 : 255, is_green[i] ? 255 : 0, 0, kTolerance))
          << "pass " << pass << ", quad " << i << ": " << at(xs[i], 0, 5);
    // Between the passes another path binds a texture of its own on unit 0.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, red->texture);
  }
  for (Mesh* q : quads) q->FreeEntity();
  shader->FreeShader();
  free_texture(red);
  free_texture(green);
}

// Inside a pass a unit keeps what the last draw set on it (filters and wrap, environment, texture
// matrix) and the next draw sets only what differs: a quad drawn after another with the same GL
// texture shows what it shows drawn alone, in every pass. The two textures share one mipmapped
// four-colour image and differ in flags, position or blend mode.
struct UnitStateCase {
  const char* what;
  int flags[2];
  float u_pos[2];
  int blend[2];
};

TEST_F(MeshRender, AQuadAfterAnotherWithTheSameTextureShowsWhatItShowsAlone) {
  const UnitStateCase cases[] = {
      {"nearest, then linear", {0, Texture::kMipmapped}, {0, 0}, {2, 2}},
      {"linear, then nearest", {Texture::kMipmapped, 0}, {0, 0}, {2, 2}},
      {"repeated, then clamped", {0, Texture::kClampU | Texture::kClampV}, {0.5f, 0.5f}, {2, 2}},
      {"moved, then in place", {0, 0}, {0.5f, 0}, {2, 2}},
      {"in place, then moved", {0, 0}, {0, 0.5f}, {2, 2}},
      {"added, then modulated", {0, 0}, {0, 0}, {3, 2}},
      {"modulated, then added", {0, 0}, {0, 0}, {2, 3}},
      {"doubled, then dot product", {0, 0}, {0, 0}, {5, 4}},
      {"subtracted, then replaced", {0, 0}, {0, 0}, {7, 0}},
  };
  Texture* image = four_colour_texture();
  glBindTexture(GL_TEXTURE_2D, image->texture);
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  const float points[5][2] = {{0, 0}, {-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  for (const UnitStateCase& c : cases) {
    Texture* tex[2];
    for (int i = 0; i < 2; ++i) {
      tex[i] = Texture::CreateTexture(2, 2, 0);
      glDeleteTextures(1, &tex[i]->texture);
      tex[i]->texture = image->texture;
      tex[i]->flags = c.flags[i];
      tex[i]->u_pos = c.u_pos[i];
      tex[i]->blend = c.blend[i];
    }
    Mesh* later = quad_at(1.5f, 0, 3);
    later->EntityColor(200, 150, 100, 0);
    later->EntityFX(1, 0);
    later->EntityTexture(tex[1], 0, 0, 0);
    cam->Render();
    gltest::Rgba alone[5];
    for (int p = 0; p < 5; ++p) alone[p] = at(1.5f + points[p][0], points[p][1], 3);

    // Made after it, so drawn before it in the pass (opaque meshes draw newest first).
    Mesh* first = quad_at(-1.5f, 0, 3);
    first->EntityColor(100, 200, 250, 0);
    first->EntityFX(1, 0);
    first->EntityTexture(tex[0], 0, 0, 0);
    for (int pass = 0; pass < 2; ++pass) {
      cam->Render();
      ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>{first, later})) << c.what;
      for (int p = 0; p < 5; ++p) {
        const gltest::Rgba got = at(1.5f + points[p][0], points[p][1], 3);
        EXPECT_TRUE(gltest::ColorNear(got, alone[p].r, alone[p].g, alone[p].b, kTolerance))
            << c.what << ", pass " << pass << ", point " << p << ": " << got << " alone " << alone[p];
      }
      // The pass leaves the camera's view on the modelview.
      GLfloat modelview[16];
      glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
      for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(modelview[k], cam->mod_mat[k]) << c.what << ", element " << k;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    first->FreeEntity();
    later->FreeEntity();
    for (Texture* t : tex) {
      t->texture = 0;
      delete t;
    }
  }
  free_texture(image);
}

// Within a pass the matrix stack last selected is remembered: a quad after one whose texture
// matrix was loaded (moved, turned, scaled, or a unit put back at rest) still loads its own model
// matrix on the modelview, and its texture matrix on the texture stack. Each row is one pass of
// quads from left to right; every quad shows its own colour at its centre, drawn or not after the
// others, and the pass leaves the view on the modelview.
struct MatrixStackCase {
  const char* what;
  // Per quad: 0 untextured, 1 texture in place, 2 moved, 3 turned, 4 scaled.
  int texturing[4];
};

TEST_F(MeshRender, QuadsAfterTextureMatricesLoadTheirModelMatrixOnTheModelview) {
  const MatrixStackCase cases[] = {
      {"moved, untextured, in place, turned", {2, 0, 1, 3}},
      {"scaled, scaled, untextured, untextured", {4, 4, 0, 0}},
      {"untextured, turned, in place, moved", {0, 3, 1, 2}},
      {"in place, moved, in place, scaled", {1, 2, 1, 4}},
  };
  // Solid textures: a moved, turned or scaled texture shows the same colour, so each quad's
  // colour says only whether it was drawn where it stands.
  Texture* textures[4] = {solid_texture(255, 0, 0), solid_texture(0, 255, 0), solid_texture(0, 0, 255),
                          solid_texture(255, 255, 0)};
  const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  const float xs[4] = {-3, -1, 1, 3};
  for (const MatrixStackCase& c : cases) {
    Mesh* quads[4] = {};
    for (int i = 3; i >= 0; --i) {
      quads[i] = quad_at(xs[i], 0, 5);
      quads[i]->ScaleEntity(0.8f, 0.8f, 1, 0);
      quads[i]->EntityFX(1, 0);
      if (c.texturing[i] == 0) {
        quads[i]->EntityColor(colours[i][0], colours[i][1], colours[i][2], 0);
        continue;
      }
      Texture* t = textures[i];
      t->u_pos = c.texturing[i] == 2 ? 0.25f : 0;
      t->angle = c.texturing[i] == 3 ? 30.0f : 0;
      t->u_scale = t->v_scale = c.texturing[i] == 4 ? 3.0f : 1;
      quads[i]->EntityTexture(t, 0, 0, 0);
    }
    for (int pass = 0; pass < 2; ++pass) {
      cam->Render();
      ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>(quads, quads + 4))) << c.what;
      for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(gltest::ColorNear(at(xs[i], 0, 5), colours[i][0], colours[i][1], colours[i][2], kTolerance))
            << c.what << ", pass " << pass << ", quad " << i << ": " << at(xs[i], 0, 5);
      GLint mode = 0;
      glGetIntegerv(GL_MATRIX_MODE, &mode);
      EXPECT_EQ(mode, GL_MODELVIEW) << c.what;
      GLfloat modelview[16];
      glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
      for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(modelview[k], cam->mod_mat[k]) << c.what << ", element " << k;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    for (Mesh* q : quads) q->FreeEntity();
  }
  for (Texture* t : textures) free_texture(t);
}

struct AlphaCase {
  const char* what;
  float entity_alpha;
  float surface_alpha[3];
  int surface_blend[3];
  int expected[3];
  int result;
};

TEST(MeshAlpha, OnceOneSurfaceBlendsEveryLaterOneDoes) {
  const AlphaCase cases[] = {
      {"all opaque", 1, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0},
      {"second translucent", 1, {1, 0.5f, 1}, {0, 0, 0}, {0, 1, 1}, 1},
      {"translucent entity", 0.5f, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1},
      {"third multiplies", 1, {1, 1, 1}, {0, 0, 2}, {0, 0, 1}, 1},
      {"first adds", 1, {1, 1, 1}, {3, 0, 0}, {1, 1, 1}, 1},
      {"blend 6 alone stays opaque", 1, {1, 1, 1}, {6, 6, 6}, {0, 0, 0}, 0},
  };
  for (const AlphaCase& c : cases) {
    Mesh* mesh = Mesh::CreateMesh(nullptr);
    mesh->brush.alpha = c.entity_alpha;
    for (int i = 0; i < 3; ++i) {
      Surface* s = mesh->CreateSurface();
      s->brush->alpha = c.surface_alpha[i];
      s->brush->blend = c.surface_blend[i];
    }
    EXPECT_EQ(mesh_alpha(mesh), c.result) << c.what;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(mesh->surf_list[size_t(i)]->alpha_enable, c.expected[i]) << c.what << " " << i;
    mesh->FreeEntity();
  }
}

TEST(MeshAlpha, ForcingFlagAndReplacingTexture) {
  Texture* replacing = Texture::NewTexture();
  replacing->blend = 0;
  Texture* modulating = Texture::NewTexture();
  Brush b;
  b.fx = 32;
  EXPECT_EQ(brush_asks_blending(b), 1);
  b.fx = 0;
  b.alpha = 0.5f;
  EXPECT_EQ(brush_asks_blending(b), 1);
  b.tex[0] = modulating;
  EXPECT_EQ(brush_asks_blending(b), 1);
  b.tex[0] = replacing;  // a replacing first texture keeps the brush from blending
  EXPECT_EQ(brush_asks_blending(b), 0);
  b.tex[0] = nullptr;
  b.tex[1] = replacing;  // only the first slot counts
  EXPECT_EQ(brush_asks_blending(b), 1);
  delete replacing;
  delete modulating;
}

}  // namespace

namespace {

// A surface-array binding reads one vertex of its surface for every vertex the draw reaches: a
// bound surface of one vertex under a drawn surface of 60000 must not be read past its end (the
// attribute stays off for that draw and reads its current value), from client arrays or buffers.
TEST_F(MeshRender, SurfaceBindingShorterThanTheDrawnSurfaceIsNotRead) {
  for (bool buffers : {false, true}) {
    Shader* shader = Shader::CreateShaderMaterial("tangent");
    shader->AddShaderFromString(
        "attribute vec3 tangent;\n"
        "void main() { gl_FrontColor = vec4(vec3(0.0, 1.0, 0.0) + tangent, 1.0); gl_Position = ftransform(); }\n",
        ShaderObject::kVertex);
    shader->AddShaderFromString("void main() { gl_FragColor = gl_Color; }\n", ShaderObject::kFragment);
    ASSERT_EQ(shader->LinkShader(), 1);

    Mesh* holder = Mesh::CreateMesh(nullptr);
    holder->HideEntity();
    Surface* bound = holder->CreateSurface();
    bound->AddVertex(1, 0, 0);
    bound->vbo_enabled = buffers ? 1 : 0;
    if (buffers) bound->UpdateVBO();
    shader->UseSurface("tangent", bound, 1);

    // The quad and, far from its corners, 59996 more vertices whose last three make a triangle of
    // no area: the draw reaches vertex 59999.
    Mesh* quad = quad_at(0, 0, 3);
    Surface* drawn = quad->GetSurface(1);
    while (drawn->no_verts < 60000) drawn->AddVertex(0, 0, 0);
    drawn->AddTriangle(59997, 59998, 59999);
    drawn->vbo_enabled = buffers ? 1 : 0;
    quad->EntityFX(1 | 16, 0);
    quad->ShadeMesh(shader);

    const GLint location = glGetAttribLocation(shader->program->program, "tangent");
    ASSERT_GE(location, 0);
    glVertexAttrib3f(static_cast<GLuint>(location), 0, 0, 0);
    cam->Render();
    const std::string what = buffers ? "buffers" : "client arrays";
    EXPECT_TRUE(gltest::ColorNear(at(0, 0, 3), 0, 255, 0, kTolerance)) << what << ": " << at(0, 0, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;

    quad->FreeEntity();
    holder->FreeEntity();
    shader->FreeShader();
  }
}

}  // namespace

namespace {

// A shader material that set units up its own way (sphere mapping on unit 0, a scaled texture on
// unit 1, or a cube map) leaves nothing for the fixed-function mesh drawn after it in the pass: that
// mesh shows its texels where a mesh drawn alone would, and the pass ends with every unit at rest.
TEST_F(MeshRender, FixedFunctionMeshAfterAShaderMaterialDrawsAsIfAlone) {
  enum Slots { kSphereMapped, kTwoSlots, kCubeMapped };
  for (Slots slots : {kSphereMapped, kTwoSlots, kCubeMapped}) {
    Texture* corners = four_colour_texture();
    Texture* sphere = four_colour_texture();
    sphere->flags = Texture::kSphereMap;
    Texture* scaled = four_colour_texture();
    scaled->u_scale = 4;
    Texture* cube_map = white_cube_map();
    Shader* shader = Shader::CreateShaderMaterial("slots");
    shader->AddShaderFromString("void main() { gl_Position = ftransform(); }", ShaderObject::kVertex);
    shader->AddShaderFromString(
        "uniform sampler2D a; uniform sampler2D b;\n"
        "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0) + 0.0 * texture2D(a, vec2(0.5)) * texture2D(b, vec2(0.5)); }",
        ShaderObject::kFragment);
    ASSERT_EQ(shader->LinkShader(), 1);
    shader->ShaderTexture("a", 0, slots == kSphereMapped ? sphere : slots == kCubeMapped ? cube_map : corners, 0);
    if (slots == kTwoSlots) shader->ShaderTexture("b", 1, scaled, 0);

    // The opaque meshes of a pass draw newest first: the later one is made first.
    Mesh* later = quad_at(1.5f, 0, 3);
    later->EntityFX(1, 0);
    later->EntityColor(200, 100, 50, 0);
    later->EntityTexture(corners, 0, 0, 0);
    Mesh* first = quad_at(-1.5f, 0, 3);
    first->ShadeMesh(shader);
    cam->Render();
    const std::string what = "slots " + std::to_string(slots);
    ASSERT_EQ(Camera::render_list, (std::vector<Mesh*>{first, later})) << what;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
    EXPECT_TRUE(gltest::ColorNear(at(-1.5f, 0, 3), 0, 0, 255, kTolerance)) << what;

    const Surface* s = later->GetSurface(1);
    for (int v = 0; v < 4; ++v) {
      const int col = s->VertexU(v, 0) < 0.5f ? 0 : 1, row = s->VertexV(v, 0) < 0.5f ? 0 : 1;
      const unsigned char* texel = kTexels[row * 2 + col];
      EXPECT_TRUE(gltest::ColorNear(at(1.5f + s->VertexX(v) / 2, s->VertexY(v) / 2, 3), 200 * texel[0] / 255,
                                    100 * texel[1] / 255, 50 * texel[2] / 255, kTolerance))
          << what << ", vertex " << v;
    }
    for (int u = 0; u < 2; ++u) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
      glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << what << ", unit " << u;
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)) << what << ", unit " << u;
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S)) << what << ", unit " << u;
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << what << ", unit " << u;
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    first->FreeEntity();
    later->FreeEntity();
    shader->FreeShader();
    for (Texture* t : {corners, sphere, scaled, cube_map}) free_texture(t);
  }
}

// Meshes drawn one after another in a pass skip the arrays, index buffer and switches GL already
// holds; a drawer of its own between them, or any GL use between passes, must not leave a mesh
// drawing from another's arrays. Two copies of one textured cube share its buffers: the second
// draws after a particle batch that points GL at its own points in between.
TEST_F(MeshRender, MeshAfterAnotherDrawerInThePassDrawsFromItsOwnArrays) {
  Texture* white = solid_texture(255, 255, 255);
  Mesh* first = cube_at(-2.5f, 0, 8);
  first->EntityTexture(white, 0, 0, 0);
  first->EntityFX(1, 0);
  first->EntityColor(255, 0, 0, 0);
  first->EntityOrder(2, 0);
  auto* second = static_cast<Mesh*>(first->CopyEntity(nullptr));
  second->PositionEntity(2.5f, 0, 8, 0);
  second->EntityColor(0, 255, 0, 0);
  second->EntityOrder(0, 0);
  ASSERT_EQ(second->surf_list.front(), first->surf_list.front()) << "the copies share their surface";
  Sprite* point = Sprite::CreateSprite(nullptr);
  point->PositionEntity(0, 3, 8, 0);
  point->SpriteRenderMode(3);
  point->EntityOrder(1, 0);

  for (int pass = 0; pass < 2; ++pass) {
    cam->Render();
    ASSERT_EQ(Camera::render_list.size(), 3u);
    EXPECT_EQ(Camera::render_list[0], first);
    EXPECT_NE(dynamic_cast<ParticleBatch*>(Camera::render_list[1]), nullptr);
    EXPECT_EQ(Camera::render_list[2], second);
    EXPECT_TRUE(gltest::ColorNear(at(-2.5f, 0, 7), 255, 0, 0, kTolerance)) << pass;
    EXPECT_TRUE(gltest::ColorNear(at(2.5f, 0, 7), 0, 255, 0, kTolerance)) << pass;
    EXPECT_TRUE(gltest::ColorNear(at(0, 0, 7), 128, 128, 128, 1)) << pass;
    // The run ends with no index buffer bound and the camera's view back on the modelview.
    GLint index_buffer = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &index_buffer);
    EXPECT_EQ(index_buffer, 0) << pass;
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(modelview[k], cam->mod_mat[k]) << pass << " " << k;
    // Between the passes other code points the arrays elsewhere and binds buffers of its own.
    static const float junk[9] = {};
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, junk);
    glTexCoordPointer(2, GL_FLOAT, 0, junk);
    glDisable(GL_TEXTURE_2D);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  free_texture(white);
}

}  // namespace

namespace {

// The line of an entity's field, counted from the entity's start.
template <typename Field>
std::size_t line_of(const Entity& e, const Field& field) {
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&e)) /
         Entity::kLine;
}

}  // namespace

// What one draw reads of an entity's brush takes two lines: the colours, shine, blend and effects
// with the texture count on one (all the blending decision reads), the first slot's frame and
// texture on the next; the mesh's surface count, its sprite and drawer marks, its surface lists
// and the order it was listed by share one line.
TEST(MeshDrawLayout, BrushFieldsOfADrawTakeTwoLines) {
  Mesh* cube = Mesh::CreateCube(nullptr);
  const Brush& b = cube->brush;
  const std::size_t first = line_of(*cube, b.no_texs);
  for (std::size_t line : {line_of(*cube, b.red), line_of(*cube, b.alpha), line_of(*cube, b.shine),
                           line_of(*cube, b.blend), line_of(*cube, b.fx)})
    EXPECT_EQ(line, first);
  EXPECT_EQ(line_of(*cube, b.cache_frame[0]), first + 1);
  EXPECT_EQ(line_of(*cube, b.tex[0]), first + 1);
  const std::size_t lists = line_of(*cube, cube->surf_list);
  for (std::size_t line : {line_of(*cube, cube->no_surfs), line_of(*cube, cube->sprite_mark),
                           line_of(*cube, cube->drawer), line_of(*cube, cube->anim_surf_list),
                           line_of(*cube, cube->listed_order)})
    EXPECT_EQ(line, lists);
  // The last byte of the animated surface list too.
  const char* last = reinterpret_cast<const char*>(&cube->anim_surf_list + 1) - 1;
  EXPECT_EQ(line_of(*cube, *last), lists);
  cube->FreeEntity();
}

// A mesh paired with an animated surface draws the animated positions while it draws its
// animation, its own positions once it stops or once the pairing is gone, frame after frame.
TEST_F(MeshRender, AnimatedPositionsAreDrawnWhileTheMeshDrawsItsAnimation) {
  Mesh* mesh = Mesh::CreateMesh(nullptr);
  mesh->PositionEntity(0, 0, 3, 0);
  mesh->EntityFX(1, 0);
  mesh->EntityColor(255, 0, 0, 0);
  Surface* s = mesh->CreateSurface();
  // A square left of the centre; its animated twin stands right of it.
  s->AddVertex(-1.5f, -0.5f, 0);
  s->AddVertex(-1.5f, 0.5f, 0);
  s->AddVertex(-0.5f, 0.5f, 0);
  s->AddVertex(-0.5f, -0.5f, 0);
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(0, 2, 3);
  Surface* moved = s->Copy();
  for (int v = 0; v < moved->CountVertices(); ++v)
    moved->VertexCoords(v, moved->VertexX(v) + 2, moved->VertexY(v), moved->VertexZ(v));

  auto drawn_left = [&] { return gltest::ColorNear(at(-1, 0, 3), 255, 0, 0, kTolerance); };
  auto drawn_right = [&] { return gltest::ColorNear(at(1, 0, 3), 255, 0, 0, kTolerance); };
  for (int vbo : {1, 0}) {
    SCOPED_TRACE(vbo ? "buffer objects" : "client arrays");
    s->vbo_enabled = moved->vbo_enabled = vbo;
    mesh->anim_surf_list = {moved};
    mesh->anim = 1;
    mesh->anim_render = 1;
    cam->Render();
    EXPECT_TRUE(drawn_right());
    EXPECT_FALSE(drawn_left());
    mesh->anim_render = 0;
    cam->Render();
    EXPECT_TRUE(drawn_left());
    EXPECT_FALSE(drawn_right());
    mesh->anim_render = 1;
    cam->Render();
    EXPECT_TRUE(drawn_right());
    // Without the pairing the mesh draws its own positions, whatever its animation fields say.
    mesh->anim_surf_list.clear();
    cam->Render();
    EXPECT_TRUE(drawn_left());
    EXPECT_FALSE(drawn_right());
  }
  delete moved;
}
