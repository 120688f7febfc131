// The world reset of the core tests: a copy of every world static taken before the first test,
// and the frees that take the world back to it after each one.
#include "tests/support/world_reset.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/collision/pick.h"
#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/core/motion/physics.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/light.h"
#include "engine/core/render/postfx.h"
#include "engine/core/render/shadow.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/global.h"
#include "engine/core/special/terrain.h"

namespace testworld {
namespace {

// Every static a test can change through the engine, as the process began.
struct Statics {
  // A static added to this record needs three edits: a field here, a line in read_statics and a
  // line in write_statics. Left out of either function, it would leak from one test into the next
  // or come back as zero.
  int width, height, mode, depth, rate;
  float ambient[3];
  int vbo_enabled, vbo_min_tris, shadows_enabled, fog_enabled;
  float anim_speed;
  int alpha_enable, blend_mode, fx1, fx2;
  int antialias, aa_passes, aa_pass;
  // The memcpy calls in both directions take their length from this field and the two cube arrays
  // below, so their dimensions have to match the arrays in Global.
  float aa_jitter[16][2];
  int cube_frames[6], cube_faces[6], cube_flip;

  int aniso_support;
  float global_aniso;
  // A vector of its own, not a reference, so filters a test adds or removes in the engine's list
  // leave the recorded ones alone.
  std::vector<Texture::Filter> texture_filters;
  int copy_in_progress;

  int shader_next_id;

  float volume_length;
  char top_caps;
  int parallel;
  float shadow_light[3];
  int mid_stencil;
  float shadow_colour[4];

  int light_no, no_lights, max_lights;
  // Sized by the engine's own constant, because read_statics copies the whole of Light::gl_light
  // into it without a bounds check.
  std::array<int, Light::kGLLights> gl_light;

  float roam_detail;
  float projected[3];
  float tformed[3];
  // Position x, y, z, then normal x, y, z, then time: read_statics packs this order and
  // write_statics unpacks it by index.
  float picked[7];
  int picked_triangle;
};

// Holds nothing of use until Snapshot has filled it; Reset only reads it, so one snapshot serves
// any number of resets.
Statics saved;
// Guards Reset: without it, a reset before the snapshot would write the zeros of an unfilled
// record over the engine's start values.
bool taken = false;

// Copies plain values only. The object pointers, the current program and the collision lists are
// not recorded, since the start world is empty; write_statics sets those to null, zero or empty by
// itself.
Statics read_statics() {
  Statics s{};
  s.width = Global::width;
  s.height = Global::height;
  s.mode = Global::Mode;
  s.depth = Global::depth;
  s.rate = Global::rate;
  s.ambient[0] = Global::ambient_red;
  s.ambient[1] = Global::ambient_green;
  s.ambient[2] = Global::ambient_blue;
  s.vbo_enabled = Global::vbo_enabled;
  s.vbo_min_tris = Global::vbo_min_tris;
  s.shadows_enabled = Global::Shadows_enabled;
  s.fog_enabled = Global::fog_enabled;
  s.anim_speed = Global::anim_speed;
  s.alpha_enable = Global::alpha_enable;
  s.blend_mode = Global::blend_mode;
  s.fx1 = Global::fx1;
  s.fx2 = Global::fx2;
  s.antialias = Global::antialias;
  s.aa_passes = Global::aa_passes;
  s.aa_pass = Global::aa_pass;
  std::memcpy(s.aa_jitter, Global::aa_jitter, sizeof s.aa_jitter);
  std::memcpy(s.cube_frames, Global::cube_frames, sizeof s.cube_frames);
  std::memcpy(s.cube_faces, Global::cube_faces, sizeof s.cube_faces);
  s.cube_flip = Global::cube_flip;

  s.aniso_support = Texture::AnIsoSupport;
  s.global_aniso = Texture::global_aniso;
  s.texture_filters = Texture::texture_filters;
  s.copy_in_progress = Texture::copy_in_progress;

  s.shader_next_id = Shader::next_id;

  s.volume_length = ShadowObject::VolumeLength;
  s.top_caps = ShadowObject::top_caps;
  s.parallel = ShadowObject::parallel;
  s.shadow_light[0] = ShadowObject::light_x;
  s.shadow_light[1] = ShadowObject::light_y;
  s.shadow_light[2] = ShadowObject::light_z;
  s.mid_stencil = ShadowObject::midStencilVal;
  s.shadow_colour[0] = ShadowObject::ShadowRed;
  s.shadow_colour[1] = ShadowObject::ShadowGreen;
  s.shadow_colour[2] = ShadowObject::ShadowBlue;
  s.shadow_colour[3] = ShadowObject::ShadowAlpha;

  s.light_no = Light::light_no;
  s.no_lights = Light::no_lights;
  s.max_lights = Light::max_lights;
  std::copy(std::begin(Light::gl_light), std::end(Light::gl_light), s.gl_light.begin());

  s.roam_detail = Terrain::Roam_Detail;
  s.projected[0] = Camera::projected_x;
  s.projected[1] = Camera::projected_y;
  s.projected[2] = Camera::projected_z;
  s.tformed[0] = Entity::tformed_x;
  s.tformed[1] = Entity::tformed_y;
  s.tformed[2] = Entity::tformed_z;
  // Gathered into a local array first so that the seven separate statics land in s.picked in the
  // order write_statics expects.
  const float picked[7] = {Pick::picked_x,  Pick::picked_y,  Pick::picked_z,   Pick::picked_nx,
                           Pick::picked_ny, Pick::picked_nz, Pick::picked_time};
  std::copy(picked, picked + 7, s.picked);
  s.picked_triangle = Pick::picked_triangle;
  return s;
}

// Meant to run after the frees: it nulls pointers without freeing what they point to, and it
// overwrites whatever the frees themselves changed in the statics.
void write_statics(const Statics& s) {
  Global::width = s.width;
  Global::height = s.height;
  Global::Mode = s.mode;
  Global::depth = s.depth;
  Global::rate = s.rate;
  Global::ambient_red = s.ambient[0];
  Global::ambient_green = s.ambient[1];
  Global::ambient_blue = s.ambient[2];
  // Not taken from the record: any shader set here belonged to the test that just ended, and the
  // pointer must not outlive it.
  Global::ambient_shader = nullptr;
  Global::vbo_enabled = s.vbo_enabled;
  Global::vbo_min_tris = s.vbo_min_tris;
  Global::Shadows_enabled = s.shadows_enabled;
  Global::fog_enabled = s.fog_enabled;
  Global::anim_speed = s.anim_speed;
  // Nulled for the same reason as the ambient shader: the camera went with the other entities.
  Global::camera_in_use = nullptr;
  Global::alpha_enable = s.alpha_enable;
  Global::blend_mode = s.blend_mode;
  Global::fx1 = s.fx1;
  Global::fx2 = s.fx2;
  Global::antialias = s.antialias;
  Global::aa_passes = s.aa_passes;
  Global::aa_pass = s.aa_pass;
  std::memcpy(Global::aa_jitter, s.aa_jitter, sizeof s.aa_jitter);
  std::memcpy(Global::cube_frames, s.cube_frames, sizeof s.cube_frames);
  std::memcpy(Global::cube_faces, s.cube_faces, sizeof s.cube_faces);
  Global::cube_flip = s.cube_flip;
  // Each inner list is emptied while the outer container keeps its size, so indexing it by type
  // works as before.
  for (auto& list : Global::collision_lists) list.clear();

  Texture::AnIsoSupport = s.aniso_support;
  Texture::global_aniso = s.global_aniso;
  // Assigned by copy, which leaves the saved vector whole for the next reset.
  Texture::texture_filters = s.texture_filters;
  Texture::copy_in_progress = s.copy_in_progress;

  // Rewinding the counter keeps the ids a test sees independent of how many shaders earlier tests
  // made.
  Shader::next_id = s.shader_next_id;
  // Program 0 is GL's name for no program, which matches a world where every program has been
  // freed.
  Shader::current_program = 0;

  ShadowObject::VolumeLength = s.volume_length;
  ShadowObject::top_caps = s.top_caps;
  ShadowObject::parallel = s.parallel;
  ShadowObject::light_x = s.shadow_light[0];
  ShadowObject::light_y = s.shadow_light[1];
  ShadowObject::light_z = s.shadow_light[2];
  ShadowObject::midStencilVal = s.mid_stencil;
  ShadowObject::ShadowRed = s.shadow_colour[0];
  ShadowObject::ShadowGreen = s.shadow_colour[1];
  ShadowObject::ShadowBlue = s.shadow_colour[2];
  ShadowObject::ShadowAlpha = s.shadow_colour[3];

  Light::light_no = s.light_no;
  Light::no_lights = s.no_lights;
  Light::max_lights = s.max_lights;
  std::copy(s.gl_light.begin(), s.gl_light.end(), std::begin(Light::gl_light));

  Terrain::Roam_Detail = s.roam_detail;
  Camera::projected_x = s.projected[0];
  Camera::projected_y = s.projected[1];
  Camera::projected_z = s.projected[2];
  Entity::tformed_x = s.tformed[0];
  Entity::tformed_y = s.tformed[1];
  Entity::tformed_z = s.tformed[2];
  Pick::picked_x = s.picked[0];
  Pick::picked_y = s.picked[1];
  Pick::picked_z = s.picked[2];
  Pick::picked_nx = s.picked[3];
  Pick::picked_ny = s.picked[4];
  Pick::picked_nz = s.picked[5];
  Pick::picked_time = s.picked[6];
  // The picked entity and surface are nulled rather than restored, since the last pick may have
  // hit an object that is now freed.
  Pick::picked_ent = nullptr;
  Pick::picked_surface = nullptr;
  Pick::picked_triangle = s.picked_triangle;
}

// A program or shader object that no material owns: its test made it by hand.
void free_loose_programs() {
  while (!ProgramObject::program_list.empty()) ProgramObject::program_list.back()->FreeProgram();
  // The loop ends only because each round takes the last object off the list; the erase below
  // guarantees that, whatever DeleteShader does to the list.
  while (!ShaderObject::shader_obj_list.empty()) {
    ShaderObject* object = ShaderObject::shader_obj_list.back();
    object->DeleteShader(0);
    // Removes every entry equal to the pointer, so an object listed twice is not deleted twice. If
    // the call above already took it off, this does nothing.
    std::erase(ShaderObject::shader_obj_list, object);
  }
}

}  // namespace

// Checks for emptiness first because Reset frees everything: an object made before the snapshot
// would be gone after the first test, and no later reset could bring it back.
void Snapshot() {
  // The world a test may start from is the empty one: nothing but the root exists yet.
  if (!Entity::entity_list.empty() || !Brush::brush_list.empty() || !Texture::tex_list.empty() ||
      !Shader::shader_list.empty()) {
    // Aborting stops the whole run, since every later test would otherwise start from a world that
    // differs from the first one's.
    std::fprintf(stderr, "the world reset needs an empty world at start\n");
    std::abort();
  }
  // The flag is set only once the record is complete, so Reset never works from a half-filled one.
  saved = read_statics();
  taken = true;
}

// The order matters: world objects first, then programs left over, then the remaining lists, then
// the statics, and the GL state last.
void Reset() {
  if (!taken) return;
  // The frees call GL; without a context nothing a test made can hold a GL name, but the records
  // still go. The engine's own world clear frees in the order its references need.
  Global::ClearWorld(1, 1, 1);
  // Runs after the world clear, so what is still listed is what no material took with it.
  free_loose_programs();
  // Clearing these two lists drops their entries without freeing anything, so it has to follow the
  // frees above.
  Camera::render_list.clear();
  Texture::tex_list_all.clear();
  write_statics(saved);
  // Comes last because the frees before it still make GL calls.
  gl_state::reset();
}

}  // namespace testworld
