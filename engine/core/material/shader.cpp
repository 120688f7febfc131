// Shader materials: creation, building, the set- and use-functions, activation with its texture
// slots, deactivation and freeing.
#include "engine/core/material/shader.h"

#include <GL/glew.h>

#include <algorithm>
#include <iterator>

#include "engine/core/render/camera.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/render/texture_target.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/maths.h"
#include "engine/core/material/material_slot.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/terrain.h"
#include "engine/core/material/texture.h"

// Holds each material from CreateShaderMaterial until FreeShader. The Release functions walk this
// list to find bindings and slots that name a dying object, so a live material missing from it
// would keep dangling pointers.
std::vector<Shader*> Shader::shader_list;
// Appended to the material's name to name its program, so the first two unnamed materials get
// "NoName0" and "NoName1".
int Shader::next_id = 0;
// The program that RestoreProgram goes back to, shared by all materials. BindProgram changes it
// only for the ambient material; 0 means that no program is in use.
unsigned int Shader::current_program = 0;

// Keeps both sides in step: the slot's pointer and the material's holders set. FreeShader relies
// on that set to null each slot that still names the material, so shader_ must not be changed
// without updating holders.
void MaterialSlot::Set(Shader* shader) {
  if (shader == shader_) return;
  if (shader_) shader_->holders.erase(this);
  shader_ = shader;
  if (shader_) shader_->holders.insert(this);
}

namespace {

// The numbers are computed with, so each run must stay contiguous. Float and integer kinds are
// base + components - 1 (a three-float attribute is 4 + 3 - 1 = 6), and UseMatrix adds its mode
// 0-3 to kDrawnMatrix, giving 15-18 in this order.
enum BindingKind {
  kFloatUniform = 0,    // 0-3 by component count
  kFloatAttribute = 4,  // 4-7
  kIntUniform = 8,      // 8-11
  kEntityMatrix = 12,
  kEntityInverse = 13,
  kVertexArray = 14,
  kDrawnMatrix = 15,
  kCameraView = 16,
  kCameraProjection = 17,
  kViewTimesDrawn = 18,
  kCallbacks = 19,
};

// A surface draws from its buffer objects on the mesh renderer's test, once they exist.
bool drawn_from_buffers(const Surface* surf) {
  return surf->vbo_enabled == 1 && surf->no_tris >= Global::vbo_min_tris && surf->vbo_id[0] != 0;
}

// True when the array holds comps floats for each of vertices vertices.
bool holds(const VertexArray& array, std::size_t vertices, int comps) {
  // With no vertices the test passes even for an empty array.
  return array.size() >= vertices * static_cast<std::size_t>(comps);
}

// True when the array holds comps floats for every vertex the surface has.
bool holds(const VertexArray& array, const Surface* surf, int comps) {
  // A negative count is raised to 0 first; cast straight to an unsigned type it would become a
  // huge number.
  return holds(array, static_cast<std::size_t>(std::max(surf->no_verts, 0)), comps);
}

// The texture values a slot reads; an empty texture reads as these defaults.
struct SlotTexture {
  GLuint name = 0;
  int flags = 0, blend = 0, coords = 0;
  float u_scale = 1, v_scale = 1, u_pos = 0, v_pos = 0, angle = 0;
  int cube_mode = 0;
};
SlotTexture read_slot(const SamplerSlot& slot) {
  SlotTexture t;
  // The texture is null once ReleaseTexture has run on it. The defaults then bind name 0, which
  // takes the unit's former texture off it.
  if (const Texture* tex = slot.texture) {
    t.name = tex->texture;
    t.flags = tex->flags;
    t.blend = tex->blend;
    t.coords = tex->coords;
    t.u_scale = tex->u_scale;
    t.v_scale = tex->v_scale;
    t.u_pos = tex->u_pos;
    t.v_pos = tex->v_pos;
    t.angle = tex->angle;
    t.cube_mode = tex->cube_mode;
  }
  return t;
}

// One target per slot, so that a cube map is never bound as a 2D texture.
GLenum slot_target(const SamplerSlot& slot, const SlotTexture& t) {
  // The slot's 3D mark is tested first, so it wins over a cube-map flag on the texture.
  if (slot.is3D) return GL_TEXTURE_3D;
  if (t.flags & Texture::kCubeMap) return GL_TEXTURE_CUBE_MAP;
  return GL_TEXTURE_2D;
}

// The texture-coordinate array of a slot, for the vertices the draw reads. A 3D slot takes three
// floats a vertex only where set 1 holds three a vertex (the buffer object always holds two).
void set_coordinate_array(const SamplerSlot& slot, const SlotTexture& t, Surface* surf, Terrain* terr,
                          std::size_t reads) {
  // A surface takes precedence over a terrain. The sources are tried in order: three floats a
  // vertex from the array, the buffer object, two floats a vertex from the array. A null pointer
  // is passed when none holds enough, so the draw cannot read past an array's end. For 100
  // vertices, a 3D slot needs 300 floats in set 1; with 200 it falls back to two a vertex.
  if (surf) {
    const bool set1 = slot.is3D || t.coords != 0;
    const VertexArray& array = set1 ? surf->vert_tex_coords1 : surf->vert_tex_coords0;
    if (slot.is3D && holds(array, reads, 3))
      gl_state::set_coordinate_array(3, 0, array.data(), 0);
    else if (drawn_from_buffers(surf) && surf->BufferHolds(set1 ? 2 : 1, reads))
      gl_state::set_coordinate_array(2, surf->vbo_id[set1 ? 2 : 1], nullptr, 0);
    else
      gl_state::set_coordinate_array(2, 0, holds(array, reads, 2) ? array.data() : nullptr, 0);
    return;
  }
  // BindSlots runs only with a surface or a terrain, so terr is not null here. Without separate
  // coordinates, set 0 comes from the interleaved vertices: floats 6 and 7 of each 32-byte vertex,
  // the same place BindTerrainArray uses.
  const float* coords = (t.coords != 0 || slot.is3D) ? terrain_shader_tex_coords1(terr) : nullptr;
  const float* interleaved = terrain_shader_vertices(terr);
  if (coords)
    gl_state::set_coordinate_array(2, 0, coords, 0);
  else if (interleaved && t.coords == 0 && !slot.is3D)
    gl_state::set_coordinate_array(2, 0, interleaved + 6, 32);
  else
    gl_state::set_coordinate_array(2, 0, nullptr, 0);
}

// GL_FALSE sends the rows of grid as GL's columns, which is the transpose that row-vector matrices
// need. The 16 floats must lie next to each other in memory.
void upload_matrix(int location, const Matrix& m) { glUniformMatrix4fv(location, 1, GL_FALSE, &m.grid[0][0]); }

// The projection the pass draws with: inside a render into a plain texture, mirrored top to bottom
// as the fixed-function projection is, so that a shader's own transform lands where the others do.
void upload_projection(int location, const Camera& cam) {
  if (!texture_target::mirrored()) {
    glUniformMatrix4fv(location, 1, GL_FALSE, cam.proj_mat);
    return;
  }
  float mirrored[16];
  std::copy(std::begin(cam.proj_mat), std::end(cam.proj_mat), mirrored);
  // Elements 1, 5, 9 and 13 form the row that yields clip-space y in GL's column-major order.
  // Negating all four turns y into -y and leaves x, z and w alone. The work is done on a copy
  // because the camera's own matrix must stay unmirrored.
  for (int column = 0; column < 4; ++column) mirrored[4 * column + 1] = -mirrored[4 * column + 1];
  glUniformMatrix4fv(location, 1, GL_FALSE, mirrored);
}

// The binding stores the address, not the number, so each activation sees the variable's value of
// that moment. The variable must therefore outlive the binding, and the binding's kind must match
// the type read here.
float value_of(const UniformBinding& b, int i) { return *static_cast<const float*>(b.values[i]); }
int int_of(const UniformBinding& b, int i) { return *static_cast<const int*>(b.values[i]); }

}  // namespace

// The new material cannot draw with its program yet: stages must be added and LinkShader must
// succeed first. The list does not own it; FreeShader deletes it.
Shader* Shader::CreateShaderMaterial(const std::string& material_name) {
  auto* shader = new Shader;
  shader->name = material_name.empty() ? "NoName" : material_name;
  shader->id = next_id++;
  shader->program = ProgramObject::NewProgram(shader->name + std::to_string(shader->id));
  shader_list.push_back(shader);
  return shader;
}

bool Shader::HasProgram() const { return program && program->program != 0; }
// Most set- and use-functions return silently while this is false, so variables must be named
// after a successful link.
bool Shader::HasWorkingProgram() const { return HasProgram() && program->linked; }

// Returns the GL name of the shader object, or 0 on failure. A missing program or an empty path
// gives 0 without a log entry; a file that yields no object is logged.
int Shader::AddShaderFromFile(const std::string& path, int kind) {
  if (!HasProgram() || path.empty()) return 0;
  ShaderObject* obj = ShaderObject::CreateFromFile(path, kind);
  if (!obj) {
    shader_log::put(name, shader_log::stage_name(kind, path), ShaderObject::failure);
    return 0;
  }
  program->AttachShader(obj, kind);
  return static_cast<int>(obj->shader);
}

// Works as AddShaderFromFile does, except that an empty source is not turned away here but passed
// on to ShaderObject.
int Shader::AddShaderFromString(const std::string& source, int kind) {
  if (!HasProgram()) return 0;
  ShaderObject* obj = ShaderObject::CreateFromString(source, kind);
  if (!obj) {
    shader_log::put(name, shader_log::stage_name(kind), ShaderObject::failure);
    return 0;
  }
  program->AttachShader(obj, kind);
  return static_cast<int>(obj->shader);
}

// Returns 1 on success and 0 otherwise, with the reason logged under the material's name.
int Shader::LinkShader() {
  if (!HasProgram()) {
    shader_log::put(name, "program", "none to link (GL made none, or a failed link deleted it)");
    return 0;
  }
  if (program->Link() == 1) return 1;
  shader_log::put(name, "program", shader_log::with_log("does not link", program->failure));
  return 0;
}

// The ambient material is recorded in current_program and rebound only when that differs. Any
// other material is bound without being recorded, so that RestoreProgram can bring back the
// program that was in force before it.
void Shader::BindProgram() {
  if (!HasWorkingProgram()) return;
  if (this == Global::ambient_shader) {
    if (current_program != program->program) {
      glUseProgram(program->program);
      current_program = program->program;
    }
  } else {
    glUseProgram(program->program);
  }
}

void Shader::RestoreProgram() {
  // After the ambient material's BindProgram the two names are equal, so its program stays bound.
  // A material without a working program never bound one, so there is nothing to undo.
  if (HasWorkingProgram() && current_program != program->program) glUseProgram(current_program);
}

// Classic glUniform calls act on the bound program, hence the bind before and the restore after.
// The caller must have checked HasWorkingProgram, since program is dereferenced here without a
// test.
template <typename Upload>
void Shader::SetValue(Upload upload) {
  BindProgram();
  upload(program->program);
  RestoreProgram();
}

// With a null tex this is a query: it returns the unit's present texture and changes nothing.
// Otherwise it replaces the slot and returns tex. Units should be filled from 0 upwards without
// gaps, because activation stops at the first empty one.
Texture* Shader::ShaderTexture(const std::string& sampler, int unit, Texture* tex, int is3D) {
  if (unit < 0 || unit >= kSlots) return nullptr;
  if (!tex) return slots[unit] ? slots[unit]->texture : nullptr;
  slots[unit] = std::make_unique<SamplerSlot>(SamplerSlot{tex, unit, is3D});
  // A sampler uniform holds the unit's number, not the texture's name. The program keeps that
  // value, so later activations need not send it again.
  if (HasWorkingProgram()) SetValue([&](GLuint p) { glUniform1i(glGetUniformLocation(p, sampler.c_str()), unit); });
  return tex;
}

// The value is sent once and stays in the program, unlike UseInteger, which sends it at each
// activation. A name the program lacks gives location -1, which GL ignores.
void Shader::SetInteger(const std::string& var, int v1) {
  if (!HasWorkingProgram()) return;
  SetValue([&](GLuint p) { glUniform1i(glGetUniformLocation(p, var.c_str()), v1); });
}
void Shader::SetInteger2(const std::string& var, int v1, int v2) {
  if (!HasWorkingProgram()) return;
  SetValue([&](GLuint p) { glUniform2i(glGetUniformLocation(p, var.c_str()), v1, v2); });
}
void Shader::SetInteger3(const std::string& var, int v1, int v2, int v3) {
  if (!HasWorkingProgram()) return;
  SetValue([&](GLuint p) { glUniform3i(glGetUniformLocation(p, var.c_str()), v1, v2, v3); });
}
void Shader::SetInteger4(const std::string& var, int v1, int v2, int v3, int v4) {
  if (!HasWorkingProgram()) return;
  SetValue([&](GLuint p) { glUniform4i(glGetUniformLocation(p, var.c_str()), v1, v2, v3, v4); });
}

// A float goes to the uniform or the attribute of that name; a name the program does not use
// makes no GL call at all.
template <typename UniformCall, typename AttribCall>
void Shader::SetFloatValue(const std::string& var, UniformCall to_uniform, AttribCall to_attribute) {
  if (!HasWorkingProgram()) return;
  const int kind = program->VariableKind(var);
  if (kind == ProgramObject::kUniform) {
    SetValue([&](GLuint p) { to_uniform(glGetUniformLocation(p, var.c_str())); });
  } else if (kind == ProgramObject::kAttribute) {
    SetValue([&](GLuint p) {
      GLint location = glGetAttribLocation(p, var.c_str());
      // GL reports -1 for built-in attributes, and the cast would turn that into a huge index. The
      // value set is GL's current one for that attribute, which draws read only while no array is
      // enabled there.
      if (location >= 0) to_attribute(static_cast<GLuint>(location));
    });
  }
}

void Shader::SetFloat(const std::string& var, float v1) {
  SetFloatValue(
      var, [&](GLint at) { glUniform1f(at, v1); }, [&](GLuint at) { glVertexAttrib1f(at, v1); });
}
void Shader::SetFloat2(const std::string& var, float v1, float v2) {
  SetFloatValue(
      var, [&](GLint at) { glUniform2f(at, v1, v2); }, [&](GLuint at) { glVertexAttrib2f(at, v1, v2); });
}
void Shader::SetFloat3(const std::string& var, float v1, float v2, float v3) {
  SetFloatValue(
      var, [&](GLint at) { glUniform3f(at, v1, v2, v3); }, [&](GLuint at) { glVertexAttrib3f(at, v1, v2, v3); });
}
void Shader::SetFloat4(const std::string& var, float v1, float v2, float v3, float v4) {
  SetFloatValue(
      var, [&](GLint at) { glUniform4f(at, v1, v2, v3, v4); },
      [&](GLuint at) { glVertexAttrib4f(at, v1, v2, v3, v4); });
}

// Nothing checks for duplicates: two bindings of one name are both sent, in the order added, so
// the later one wins.
void Shader::AddBinding(UniformBinding binding) { bindings.push_back(binding); }

namespace {

// Float bindings: the name must be active; an attribute takes the attribute kinds.
bool float_binding(const ProgramObject& prog, const std::string& var, int comps, UniformBinding& b) {
  // b is filled in only when the result is true. comps must be 1 to 4, or the kind would run into
  // the neighbouring range.
  const int kind = prog.VariableKind(var);
  if (kind == ProgramObject::kUniform) {
    b.kind = kFloatUniform + comps - 1;
    b.location = glGetUniformLocation(prog.program, var.c_str());
  } else if (kind == ProgramObject::kAttribute) {
    b.kind = kFloatAttribute + comps - 1;
    b.location = glGetAttribLocation(prog.program, var.c_str());
  } else {
    return false;
  }
  return true;
}

template <typename T>
bool all_bound(std::initializer_list<T*> values) {
  return std::all_of(values.begin(), values.end(), [](T* v) { return v != nullptr; });
}

// The component count of a binding: the number of addresses given, 0 when a null address stands
// between given ones (there would be no variable to read).
template <typename T>
int given_components(T* const (&given)[4]) {
  // Counts the leading addresses, then looks for one after the gap. {a, b, null, null} gives 2;
  // {a, null, c, null} stops at 1, finds c and gives 0.
  int comps = 0;
  while (comps < 4 && given[comps]) ++comps;
  for (int i = comps; i < 4; ++i)
    if (given[i]) return 0;
  return comps;
}

}  // namespace

// The shorter forms fill up with null and let UseFloat4 count. UseFloat2 with a null v2 therefore
// makes a one-float binding.
void Shader::UseFloat(const std::string& var, float* v1) { UseFloat4(var, v1, nullptr, nullptr, nullptr); }
void Shader::UseFloat2(const std::string& var, float* v1, float* v2) { UseFloat4(var, v1, v2, nullptr, nullptr); }
void Shader::UseFloat3(const std::string& var, float* v1, float* v2, float* v3) { UseFloat4(var, v1, v2, v3, nullptr); }
void Shader::UseFloat4(const std::string& var, float* v1, float* v2, float* v3, float* v4) {
  if (!HasWorkingProgram()) return;
  float* const given[4] = {v1, v2, v3, v4};
  const int comps = given_components(given);
  if (comps == 0) return;
  UniformBinding b;
  if (!float_binding(*program, var, comps, b)) return;
  // Only the addresses are copied; UploadBindings reads through them later.
  for (int i = 0; i < comps; ++i) b.values[i] = given[i];
  AddBinding(b);
}

void Shader::UseInteger(const std::string& var, int* v1) { UseInteger4(var, v1, nullptr, nullptr, nullptr); }
void Shader::UseInteger2(const std::string& var, int* v1, int* v2) { UseInteger4(var, v1, v2, nullptr, nullptr); }
void Shader::UseInteger3(const std::string& var, int* v1, int* v2, int* v3) { UseInteger4(var, v1, v2, v3, nullptr); }
void Shader::UseInteger4(const std::string& var, int* v1, int* v2, int* v3, int* v4) {
  if (!HasWorkingProgram()) return;
  int* const given[4] = {v1, v2, v3, v4};
  const int comps = given_components(given);
  if (comps == 0) return;
  UniformBinding b;
  // Integers go to uniforms only, and the name is not checked first: an unknown one is stored with
  // location -1, and its uploads do nothing.
  b.kind = kIntUniform + comps - 1;
  b.location = glGetUniformLocation(program->program, var.c_str());
  for (int i = 0; i < comps; ++i) b.values[i] = given[i];
  AddBinding(b);
}

void Shader::UseEntity(const std::string& var, Entity* ent, int mode) {
  // Mode 0 sends the entity's matrix and mode 1 its inverse, both taken anew at each activation so
  // that they follow a moving entity.
  if (!HasWorkingProgram() || !ent || (mode != 0 && mode != 1)) return;
  UniformBinding b;
  b.kind = mode == 0 ? kEntityMatrix : kEntityInverse;
  b.location = glGetUniformLocation(program->program, var.c_str());
  b.entity = ent;
  AddBinding(b);
}

void Shader::UseMatrix(const std::string& var, int mode) {
  if (!HasWorkingProgram() || mode < 0 || mode > 3) return;
  UniformBinding b;
  b.kind = kDrawnMatrix + mode;
  b.location = glGetUniformLocation(program->program, var.c_str());
  AddBinding(b);
}

// A null surf is allowed: BindArrays then takes the surface or terrain being drawn. An array_kind
// out of range is kept here and turned away when the array is bound.
void Shader::UseSurface(const std::string& var, Surface* surf, int array_kind) {
  if (!HasWorkingProgram()) return;
  UniformBinding b;
  b.kind = kVertexArray;
  b.location = glGetAttribLocation(program->program, var.c_str());
  b.surface = surf;
  b.array_kind = array_kind;
  AddBinding(b);
}

// Needs no working program: the callbacks run on activation and deactivation even when nothing was
// linked. Either pointer may be null.
void Shader::ShaderFunction(void (*on_activate)(), void (*on_deactivate)()) {
  UniformBinding b;
  b.kind = kCallbacks;
  b.location = 0;
  b.on_activate = on_activate;
  b.on_deactivate = on_deactivate;
  AddBinding(b);
}

// Bindings go first, since an on_activate callback may add a vertex array that BindArrays must
// still see. A negative vertices_read means the drawn surface's own vertex count. Deactivate
// undoes the state after the draw.
void Shader::Activate(const Matrix* matrix, Surface* surf, Terrain* terr, int vertices_read) {
  UploadBindings(matrix);
  BindArrays(surf, terr, vertices_read);
}

void Shader::UploadBindings(const Matrix* matrix) {
  const bool working = HasWorkingProgram();
  if (working) BindProgram();
  const Matrix identity;
  const Matrix& drawn = matrix ? *matrix : identity;
  const Camera* cam = Global::camera_in_use;

  // By index: a callback may add bindings to this very material, which then count at once.
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    // Callbacks are handled before a reference to the binding is taken: one that adds a binding
    // can make the vector reallocate, which would leave such a reference dangling.
    if (bindings[i].kind == kCallbacks) {
      if (void (*on_activate)() = bindings[i].on_activate) on_activate();
      continue;
    }
    const UniformBinding& b = bindings[i];
    // A released binding's entity or surface may no longer exist, so its pointer must not be
    // followed.
    if (!working || b.released) continue;
    switch (b.kind) {
      case kFloatUniform:
        glUniform1f(b.location, value_of(b, 0));
        break;
      case kFloatUniform + 1:
        glUniform2f(b.location, value_of(b, 0), value_of(b, 1));
        break;
      case kFloatUniform + 2:
        glUniform3f(b.location, value_of(b, 0), value_of(b, 1), value_of(b, 2));
        break;
      case kFloatUniform + 3:
        glUniform4f(b.location, value_of(b, 0), value_of(b, 1), value_of(b, 2), value_of(b, 3));
        break;
      case kFloatAttribute:
      case kFloatAttribute + 1:
      case kFloatAttribute + 2:
      case kFloatAttribute + 3: {
        // Unlike uniforms, attributes need this test, because GL ignores location -1 only for
        // uniforms.
        if (b.location < 0) break;
        const GLuint at = static_cast<GLuint>(b.location);
        if (b.kind == kFloatAttribute) glVertexAttrib1f(at, value_of(b, 0));
        if (b.kind == kFloatAttribute + 1) glVertexAttrib2f(at, value_of(b, 0), value_of(b, 1));
        if (b.kind == kFloatAttribute + 2) glVertexAttrib3f(at, value_of(b, 0), value_of(b, 1), value_of(b, 2));
        if (b.kind == kFloatAttribute + 3)
          glVertexAttrib4f(at, value_of(b, 0), value_of(b, 1), value_of(b, 2), value_of(b, 3));
        break;
      }
      case kIntUniform:
        glUniform1i(b.location, int_of(b, 0));
        break;
      case kIntUniform + 1:
        glUniform2i(b.location, int_of(b, 0), int_of(b, 1));
        break;
      case kIntUniform + 2:
        glUniform3i(b.location, int_of(b, 0), int_of(b, 1), int_of(b, 2));
        break;
      case kIntUniform + 3:
        glUniform4i(b.location, int_of(b, 0), int_of(b, 1), int_of(b, 2), int_of(b, 3));
        break;
      case kEntityMatrix:
        upload_matrix(b.location, b.entity->mat);
        break;
      case kEntityInverse: {
        Matrix inverse;
        b.entity->mat.GetInverse(inverse);
        upload_matrix(b.location, inverse);
        break;
      }
      case kDrawnMatrix:
        upload_matrix(b.location, drawn);
        break;
      // Without a camera the three camera matrices are not sent, and the uniforms keep their last
      // values.
      case kCameraView:
        if (cam) glUniformMatrix4fv(b.location, 1, GL_FALSE, cam->mod_mat);
        break;
      case kCameraProjection:
        if (cam) upload_projection(b.location, *cam);
        break;
      case kViewTimesDrawn:
        if (cam) {
          // The GL product view x drawn; with the row-vector matrices that is drawn x view.
          Matrix view, product;
          cam->mat.GetInverse(view);
          product.Overwrite(drawn);
          product.Multiply2(view);
          upload_matrix(b.location, product);
        }
        break;
      // Vertex arrays end up here; BindArrays handles them.
      default:
        break;
    }
  }
}

void Shader::BindArrays(Surface* surf, Terrain* terr, int vertices_read) {
  // With no surface to count from, a negative number becomes 0, so the size tests that follow ask
  // for no vertices.
  if (vertices_read < 0) vertices_read = surf ? std::max(surf->no_verts, 0) : 0;
  const auto reads = static_cast<std::size_t>(vertices_read);
  if (HasWorkingProgram()) {
    for (const UniformBinding& b : bindings) {
      if (b.kind != kVertexArray || b.released) continue;
      // Without a surface of its own or one being drawn (a post-processing pass) there is no
      // array to point at.
      if (Surface* source = b.surface ? b.surface : surf)
        program->BindSurfaceArray(b.location, source, b.array_kind, reads);
      else if (terr)
        program->BindTerrainArray(b.location, terr, b.array_kind);
    }
  }
  // While a buffer is bound, GL takes an array pointer as an offset into it, so none may stay
  // bound when arrays in plain memory are set.
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  if (surf || terr) BindSlots(surf, terr, reads);
}

void Shader::BindSlots(Surface* surf, Terrain* terr, std::size_t reads) {
  const gl_state::UnitLimits& limits = gl_state::unit_limits();
  const int image_units = std::min(limits.image_units, kSlots);
  bool generation_used = false;
  // Stops at the first empty slot: with units 0 and 2 filled and 1 empty, only unit 0 is set up.
  for (int u = 0; u < image_units && slots[u]; ++u) {
    const SamplerSlot& slot = *slots[u];
    const SlotTexture t = read_slot(slot);
    // Only the lower units have fixed-function state. With 4 fixed units and 8 filled slots within
    // the image limit, units 4 to 7 get just their texture and its parameters, for shaders to
    // sample.
    const bool fixed = u < limits.fixed_units;
    const GLenum target = slot_target(slot, t);

    gl_state::select_unit(u);
    gl_state::set_texture(u, target, t.name, fixed);
    gl_state::set_texture_parameters(target, t.flags);
    // The alpha test is one switch for the whole context, not one per unit, so the last slot
    // handled decides it.
    if (t.flags & Texture::kMasked)
      glEnable(GL_ALPHA_TEST);
    else
      glDisable(GL_ALPHA_TEST);
    if (!fixed) continue;
    gl_state::set_generation(t.flags, t.cube_mode, generation_used);
    gl_state::set_texture_environment(t.blend);
    set_coordinate_array(slot, t, surf, terr, reads);
    gl_state::set_texture_matrix(t.u_pos, t.v_pos, t.angle, t.u_scale, t.v_scale, t.flags);
  }
  // Returns to the modelview matrix and unit 0, so that later matrix and texture calls do not land
  // on the last slot's unit.
  gl_state::select_matrix(GL_MODELVIEW);
  gl_state::select_unit(0);
}

// The program is restored first, so on_deactivate callbacks run with current_program in use, not
// with this material's own program, unless they are the same.
void Shader::Deactivate() {
  RestoreProgram();
  const int fixed_units = gl_state::unit_limits().fixed_units;
  for (int u = 0; u < kSlots && slots[u] && u < fixed_units; ++u) gl_state::release_unit(u, true, slots[u]->is3D);

  const bool working = HasWorkingProgram();
  // By index, as in the activation.
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    // The callback comes last in the loop body because it may grow the vector, after which b must
    // not be touched.
    const UniformBinding& b = bindings[i];
    // Released bindings are not skipped: their surface may have gone after activation switched the
    // array on. Disabling an array that is already off does no harm.
    if (b.kind == kVertexArray && working && b.location >= 0)
      glDisableVertexAttribArray(static_cast<GLuint>(b.location));
    if (b.kind == kCallbacks)
      if (void (*on_deactivate)() = b.on_deactivate) on_deactivate();
  }
}

void Shader::FreeShader() {
  // The notice goes out first, while the material is still whole.
  freed_notice::shader_freed(this);
  if (program) {
    // GL puts off deleting a program that is in use, so this one is taken out of use before it is
    // freed.
    glUseProgram(current_program);
    if (program->program != 0 && current_program == program->program) {
      // The program is about to go: nothing may rebind its name afterwards.
      current_program = 0;
      glUseProgram(0);
    }
    // Each object once, even when it was attached twice; deleting it detaches it everywhere.
    std::vector<std::pair<ShaderObject*, int>> objects;
    // The objects are gathered in a list of their own because deleting one changes the program's
    // lists, which must not happen while they are being walked.
    for (int kind : {ShaderObject::kVertex, ShaderObject::kFragment, ShaderObject::kGeometry})
      for (ShaderObject* obj : *program->ListOfKind(kind))
        if (std::none_of(objects.begin(), objects.end(), [obj](const auto& o) { return o.first == obj; }))
          objects.emplace_back(obj, kind);
    for (auto [obj, kind] : objects) obj->DeleteShader(kind);
    program->FreeProgram();
    program = nullptr;
  }
  for (auto& slot : slots) slot.reset();

  // The material must leave the list before it is deleted, or the next Release call would walk
  // into freed memory.
  std::erase(shader_list, this);
  if (Global::ambient_shader == this) Global::ambient_shader = nullptr;
  // Every surface and terrain naming the material, in the scene, in a registry or in neither.
  for (MaterialSlot* slot : holders) slot->shader_ = nullptr;
  // The loop wrote shader_ directly because Set would erase from holders while it was being
  // walked. The set is emptied here in one go instead.
  holders.clear();
  delete this;
}

// Bindings are marked, not erased: activation and deactivation walk them by index and may be under
// way, and erasing would shift the ones still to come.
void Shader::ReleaseEntity(Entity* ent) {
  for (Shader* shader : shader_list)
    for (UniformBinding& b : shader->bindings)
      if (b.entity == ent) b.released = true;
}

// surf must not be null: a binding made with a null surf stands for whatever is being drawn, and
// would be switched off too.
void Shader::ReleaseSurface(Surface* surf) {
  for (Shader* shader : shader_list)
    for (UniformBinding& b : shader->bindings)
      if (b.surface == surf) b.released = true;
}

// The slot stays with a null texture. Removing it would leave a gap, and the units after it would
// no longer be bound.
void Shader::ReleaseTexture(Texture* tex) {
  for (Shader* shader : shader_list)
    for (auto& slot : shader->slots)
      if (slot && slot->texture == tex) slot->texture = nullptr;
}

// Returns true only when the attribute's array has been switched on. In each case the layout gives
// the floats per vertex, the stride in bytes, the index into vbo_id and the array in memory;
// stride 0 means tightly packed.
bool ProgramObject::BindSurfaceArray(int location, Surface* surf, int array_kind, std::size_t vertices_read) {
  struct Layout {
    int comps, stride, buffer;
    const VertexArray* array;
  };
  Layout l{};
  switch (array_kind) {
    case 1:
      l = {3, 0, 0, &surf->vert_coords};
      break;
    case 2:
      l = {2, 0, 1, &surf->vert_tex_coords0};
      break;
    case 3:
      l = {2, 0, 2, &surf->vert_tex_coords1};
      break;
    case 4:
      l = {3, 0, 3, &surf->vert_norm};
      break;
    case 5:
      // Reads three of the four colour floats: 16 bytes is four floats, so each step passes over
      // the fourth.
      l = {3, 16, 4, &surf->vert_col};
      break;
    case 6:
      l = {4, 0, 4, &surf->vert_col};
      break;
    default:
      return false;  // no array to point at, so the attribute stays off
  }
  if (location < 0) return false;
  // GL reads the attribute for every vertex the draw reaches, whichever surface it comes from:
  // the bound surface must hold that many, in its array and so in the buffer filled from it. The
  // colour array holds four floats a vertex, also when three are read.
  const std::size_t held = static_cast<std::size_t>(std::max(surf->no_verts, 0));
  // For 100 vertices the colour array must hold 400 floats, or 300 for positions; a draw that
  // reads 120 vertices is refused whatever the array holds.
  if (!holds(*l.array, surf, l.stride ? 4 : l.comps) || held < vertices_read) return false;
  const void* pointer = l.array->data();
  // A buffer filled before the surface grew holds fewer vertices than it has now (adding a vertex
  // marks no buffer for refilling): the array itself is read then.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (drawn_from_buffers(surf) && surf->BufferHolds(l.buffer, vertices_read)) {
    glBindBuffer(GL_ARRAY_BUFFER, surf->vbo_id[l.buffer]);
    // With a buffer bound the pointer is an offset into it, so null means its start.
    pointer = nullptr;
  }
  glVertexAttribPointer(static_cast<GLuint>(location), l.comps, GL_FLOAT, GL_FALSE, l.stride, pointer);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  // Unbinding does not undo the setup, because glVertexAttribPointer has already recorded the
  // buffer for this attribute.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

// A terrain vertex is eight floats, 32 bytes: position at 0, normal at 3, texture coordinates at
// 6. Offsets count floats and the stride counts bytes. Kinds 2 and 3 read the same coordinates,
// and colours (5 and 6) are refused.
bool ProgramObject::BindTerrainArray(int location, Terrain* terr, int array_kind) {
  int comps = 0, offset = 0;
  switch (array_kind) {
    case 1:
      comps = 3, offset = 0;
      break;
    case 2:
    case 3:
      comps = 2, offset = 6;
      break;
    case 4:
      comps = 3, offset = 3;
      break;
    default:
      return false;
  }
  const float* interleaved = terrain_shader_vertices(terr);
  if (location < 0 || !interleaved) return false;
  // The vertices lie in plain memory, so their address would be misread as an offset if a buffer
  // were still bound.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(static_cast<GLuint>(location), comps, GL_FLOAT, GL_FALSE, 32, interleaved + offset);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  return true;
}
