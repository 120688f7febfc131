// World settings: the core's GL defaults, ambient light, collision rules, accumulation
// anti-aliasing and the cube-map tables.
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/render/gl_state.h"
#include "engine/core/scene/global.h"
#include "engine/core/material/texture.h"

namespace {

// The sample jitter values published for the accumulation buffer, by pass count.
const float kJitter2[2][2] = {{0.25f, 0.75f}, {0.75f, 0.25f}};
const float kJitter3[3][2] = {
    {0.5033922635f, 0.8317967229f}, {0.7806016275f, 0.2504380877f}, {0.2261828938f, 0.4131553612f}};
const float kJitter4[4][2] = {{0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}};
const float kJitter5[5][2] = {{0.5f, 0.5f}, {0.3f, 0.1f}, {0.7f, 0.9f}, {0.9f, 0.3f}, {0.1f, 0.7f}};
const float kJitter6[6][2] = {{0.4646464646f, 0.4646464646f}, {0.1313131313f, 0.7979797979f},
                              {0.5353535353f, 0.8686868686f}, {0.8686868686f, 0.5353535353f},
                              {0.7979797979f, 0.1313131313f}, {0.2020202020f, 0.2020202020f}};
// Across the eight rows each odd sixteenth from 1/16 to 15/16 comes once in x and once in y, so no
// two passes share a column or a row of the pixel.
const float kJitter8[8][2] = {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f}, {0.6875f, 0.8125f},
                              {0.8125f, 0.1875f}, {0.9375f, 0.5625f}, {0.4375f, 0.0625f}, {0.1875f, 0.3125f}};
const float kJitter9[9][2] = {{0.5f, 0.5f},
                              {0.1666666666f, 0.9444444444f},
                              {0.5f, 0.1666666666f},
                              {0.5f, 0.8333333333f},
                              {0.1666666666f, 0.2777777777f},
                              {0.8333333333f, 0.3888888888f},
                              {0.1666666666f, 0.6111111111f},
                              {0.8333333333f, 0.7222222222f},
                              {0.8333333333f, 0.0555555555f}};
const float kJitter12[12][2] = {{0.4166666666f, 0.625f}, {0.9166666666f, 0.875f}, {0.25f, 0.375f},
                                {0.4166666666f, 0.125f}, {0.75f, 0.125f},         {0.0833333333f, 0.125f},
                                {0.75f, 0.625f},         {0.25f, 0.875f},         {0.5833333333f, 0.375f},
                                {0.9166666666f, 0.375f}, {0.0833333333f, 0.625f}, {0.5833333333f, 0.875f}};
// Sixteen rows is also the size of Global::aa_jitter, so a longer table would need that array
// enlarged first.
const float kJitter16[16][2] = {{0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
                                {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
                                {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
                                {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f}};

// About 1/255, which brings a colour given as 0 to 255 into 0 to 1.
constexpr float kColourFactor = 0.003921569f;

// The upper end is excluded: 99 is the last type kept and 100 is refused, as collision_lists has
// kCollisionTypes elements.
bool valid_collision_type(int t) { return t >= 0 && t < Global::kCollisionTypes; }

}  // namespace

// The returned pointer doesn't carry the table's length, so the caller must read exactly `passes`
// rows from it. The counts between the cases, such as 7 or 10, have no table.
const float (*jitter_table(int passes))[2] {
  switch (passes) {
    case 2:
      return kJitter2;
    case 3:
      return kJitter3;
    case 4:
      return kJitter4;
    case 5:
      return kJitter5;
    case 6:
      return kJitter6;
    case 8:
      return kJitter8;
    case 9:
      return kJitter9;
    case 12:
      return kJitter12;
    case 16:
      return kJitter16;
    default:
      return nullptr;
  }
}

double gl_version_number(const char* version) { return version ? std::strtod(version, nullptr) : 0; }

void Global::GraphicsInit() {
  // Less-or-equal lets a surface drawn again at the same depth pass the test, which GL's default
  // of GL_LESS would refuse.
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  // The mask governs clearing as well as drawing: with it off, glClear would leave the depth
  // buffer as it was.
  glDepthMask(GL_TRUE);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  // Lighting needs unit normals, and a scaled modelview matrix changes their length, so GL is told
  // to normalise them after the transform.
  glEnable(GL_NORMALIZE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  Texture::TextureFilter("", 9);
  // Buffer objects need GL 1.5; without a readable version string they are not used either.
  if (gl_version_number(reinterpret_cast<const char*>(glGetString(GL_VERSION))) < 1.5) vbo_enabled = 0;
  ambient_shader = nullptr;
  fog_enabled = 0;
  // The same grey as the light model's ambient set above, so the statics and GL start out
  // agreeing.
  ambient_red = ambient_green = ambient_blue = 0.5f;
  Shadows_enabled = 0;
  // The calls above go straight to GL and not through gl_state, so its reset comes after them.
  gl_state::reset();
  gl_state::forget_unit_limits();
}

// Takes components on a scale of 0 to 255: 255 gives about 1.0 and 128 about 0.502. Nothing is
// clamped, and no GL call is made here.
void Global::AmbientLight(float r, float g, float b) {
  ambient_red = r * kColourFactor;
  ambient_green = g * kColourFactor;
  ambient_blue = b * kColourFactor;
}

void Global::Collisions(int src_type, int dest_type, int method, int response) {
  // The collision step indexes its lists by these types, so a rule outside them is not kept.
  if (!valid_collision_type(src_type) || !valid_collision_type(dest_type)) return;
  // A rule is known by its ordered pair of types, so (1, 2) and (2, 1) are two rules. Setting a
  // pair again rewrites its rule in place, which keeps one rule a pair and its position in the
  // list.
  for (CollisionPair* pair : collision_pairs) {
    if (pair->src_type == src_type && pair->des_type == dest_type) {
      pair->col_method = method;
      pair->response = response;
      return;
    }
  }
  // The list owns the pair; ClearCollisions deletes it.
  collision_pairs.push_back(new CollisionPair{src_type, dest_type, method, response});
}

// Only the rules go: collision_lists is untouched, so entities stay listed under their types. No
// pointer to a pair may be used after this call.
void Global::ClearCollisions() {
  for (CollisionPair* pair : collision_pairs) delete pair;
  collision_pairs.clear();
}

void Global::AntiAlias(int n) {
  if (n == 0) {
    antialias = 0;
    return;
  }
  // 1 is taken as the smallest table, so AntiAlias(1) and AntiAlias(2) both give two passes. A
  // count with no table, 7 or a negative one for instance, turns anti-aliasing off below.
  int passes = (n == 1) ? 2 : n;
  const float(*table)[2] = jitter_table(passes);
  if (!table) {
    antialias = 0;
    aa_passes = 0;
    return;
  }
  antialias = 1;
  aa_passes = passes;
  // Only the first `passes` rows are written. After 16 and then 4 passes, rows 4 to 15 still hold
  // the older offsets, so a reader must stop at aa_passes.
  for (int i = 0; i < passes; ++i) {
    aa_jitter[i][0] = table[i][0];
    aa_jitter[i][1] = table[i][1];
  }
}

void Global::TextureFrames(int a, int b, int c, int d, int e, int f) {
  const int frames[6] = {a, b, c, d, e, f};
  // Here an argument's position is its index in the table, and all six entries are replaced
  // without a range check.
  std::copy(frames, frames + 6, cube_frames);
}

void Global::TextureFaces(int a, int b, int c, int d, int e, int f) {
  // Each argument names the slot that takes that face; a slot outside the table is ignored.
  const int slots[6] = {a, b, c, d, e, f};
  // Runs parallel to slots: a = 2 puts the negative X face into cube_faces[2]. When two arguments
  // name one slot the later wins, and a slot nobody names keeps its earlier face.
  const int faces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                        GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  for (int i = 0; i < 6; ++i)
    if (slots[i] >= 0 && slots[i] < 6) cube_faces[slots[i]] = faces[i];
}

void Global::CubemapFlip(int v) { cube_flip = v; }
