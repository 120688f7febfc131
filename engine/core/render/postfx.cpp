// Post-processing effects: creation with a framebuffer per pass, render targets, pass inputs,
// shaders and callbacks, rendering the camera and the pass chain, and dropping effects whose
// camera or material is freed.
#include "engine/core/render/postfx.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/render/screen_quad.h"
#include "engine/core/render/shadow.h"
#include "engine/core/material/texture.h"

std::vector<PostFX*> PostFX::postfx_list;

namespace {

// Colour attachments 0 to 8 at most, and no more than GL can draw into at once.
int max_colour_targets() {
  GLint draw = 0, attach = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &draw);
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attach);
  return std::clamp<int>(std::min(draw, attach), 0, 9);
}

// The viewport quad is one fan of four vertices: what a pass's material reads its arrays for.
constexpr int kQuadVertices = 4;

GLint colour_format(int bits) {
  if (bits == 16) return GL_RGBA16F;
  if (bits == 32) return GL_RGBA32F;
  return GL_RGBA8;
}

void set_target_parameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// While pass 0 draws the scene the camera's viewport is that of the targets: a camera placed
// elsewhere in the window, or targets of another size, would otherwise draw outside them. Once
// the scene is drawn the camera has its own viewport again, the stored one that projection and
// picks read included.
class TargetViewport {
 public:
  TargetViewport(Camera& cam, int width, int height)
      : cam_(cam), vx_(cam.vx), vy_(cam.vy), vwidth_(cam.vwidth), vheight_(cam.vheight) {
    cam.vx = cam.vy = 0;
    cam.vwidth = width;
    cam.vheight = height;
  }
  ~TargetViewport() {
    cam_.vx = vx_;
    cam_.vy = vy_;
    cam_.vwidth = vwidth_;
    cam_.vheight = vheight_;
    cam_.Viewport[0] = vx_;
    cam_.Viewport[1] = vy_;
    cam_.Viewport[2] = vwidth_;
    cam_.Viewport[3] = vheight_;
  }
  TargetViewport(const TargetViewport&) = delete;
  TargetViewport& operator=(const TargetViewport&) = delete;

 private:
  Camera& cam_;
  int vx_, vy_, vwidth_, vheight_;
};

}  // namespace

PostFX* PostFX::CreatePostFX(Camera* cam, int pass_count) {
  if (!cam || pass_count < 1 || pass_count > kMaxPasses) return nullptr;
  auto* fx = new PostFX;
  fx->viewport[0] = cam->vx;
  fx->viewport[1] = cam->vy;
  fx->viewport[2] = cam->vwidth;
  fx->viewport[3] = cam->vheight;
  fx->no_passes = pass_count;
  fx->passes.resize(static_cast<std::size_t>(pass_count));
  fx->camera = cam;
  fx->framebuffers.assign(static_cast<std::size_t>(pass_count), 0);
  glGenFramebuffers(pass_count, fx->framebuffers.data());
  glGenRenderbuffers(1, &fx->renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, fx->renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, std::max(cam->vwidth, 0), std::max(cam->vheight, 0));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  postfx_list.push_back(fx);
  return fx;
}

PostFX::~PostFX() {
  for (PostFXPass& p : passes)
    if (!p.textures.empty()) glDeleteTextures(static_cast<GLsizei>(p.textures.size()), p.textures.data());
  if (!kept_targets.empty()) glDeleteTextures(static_cast<GLsizei>(kept_targets.size()), kept_targets.data());
  if (!framebuffers.empty() && glDeleteFramebuffers)
    glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
  if (renderbuffer != 0 && glDeleteRenderbuffers) glDeleteRenderbuffers(1, &renderbuffer);
}

// The depth target is a depth-stencil texture, so that shadows drawn into pass 0 keep a stencil and
// a later pass can still read the depth.
void PostFX::AddRenderTarget(int pass, int count, char depth, int bits, float scale) {
  if (!ValidPass(pass) || !camera) return;
  // Targets larger than GL takes could not be made (and a side past an int has no value), so such
  // a scale changes nothing.
  GLint most = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
  const double scaled_w = double(camera->vwidth) * scale, scaled_h = double(camera->vheight) * scale;
  if (scale != 1 && !(scaled_w <= most && scaled_h <= most)) return;
  PostFXPass& p = passes[static_cast<std::size_t>(pass)];
  const int old_targets = p.no_targets;
  count = std::clamp(count, 0, max_colour_targets());
  // A target another pass reads stays until the effect goes; the rest go now.
  std::vector<unsigned int> unused;
  for (unsigned int name : p.textures) (named_by_a_pass(name) ? kept_targets : unused).push_back(name);
  if (!unused.empty()) glDeleteTextures(static_cast<GLsizei>(unused.size()), unused.data());
  p.textures.assign(static_cast<std::size_t>(count + (depth ? 1 : 0)), 0);
  if (!p.textures.empty()) glGenTextures(static_cast<GLsizei>(p.textures.size()), p.textures.data());
  p.no_targets = count;
  if (scale == 1) {
    p.width = camera->vwidth;
    p.height = camera->vheight;
  } else {
    p.width = static_cast<int>(static_cast<float>(camera->vwidth) * scale);
    p.height = static_cast<int>(static_cast<float>(camera->vheight) * scale);
  }
  const int w = std::max(p.width, 0), h = std::max(p.height, 0);

  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[static_cast<std::size_t>(pass)]);
  for (int i = 0; i < count; ++i) {
    glBindTexture(GL_TEXTURE_2D, p.textures[static_cast<std::size_t>(i)]);
    set_target_parameters();
    glTexImage2D(GL_TEXTURE_2D, 0, colour_format(bits), w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D,
                           p.textures[static_cast<std::size_t>(i)], 0);
  }
  // Targets given earlier and not again are detached.
  for (int i = count; i < old_targets; ++i)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D, 0, 0);
  if (depth) {
    p.depth_index = count;
    const GLuint name = p.textures[static_cast<std::size_t>(count)];
    glBindTexture(GL_TEXTURE_2D, name);
    set_target_parameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, name, 0);
  } else {
    p.depth_index = 0;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void PostFX::PostFXShader(int pass, Shader* shader) {
  if (ValidPass(pass)) passes[static_cast<std::size_t>(pass)].shader = shader;
}

void PostFX::PostFXShaderPass(int pass, const std::string& name, int value) {
  if (!ValidPass(pass)) return;
  PostFXPass& p = passes[static_cast<std::size_t>(pass)];
  const Shader* shader = p.shader;
  p.uniform_location = -1;
  if (shader && shader->program && shader->program->program != 0 && shader->program->linked)
    p.uniform_location = glGetUniformLocation(shader->program->program, name.c_str());
  p.uniform_value = value;
}

// Any strip of frames (two included) shows the frame asked for; a frame it does not have binds
// nothing.
void PostFX::PostFXTexture(int pass, Texture* tex, int unit, int frame) {
  if (!ValidPass(pass) || !tex || unit < 0) return;
  GLuint name = tex->texture;
  if (tex->no_frames > 1) {
    if (frame < 0 || frame >= tex->no_frames || static_cast<std::size_t>(frame) >= tex->frames.size()) return;
    name = tex->frames[static_cast<std::size_t>(frame)];
  }
  passes[static_cast<std::size_t>(pass)].inputs.emplace_back(unit, name);
  passes[static_cast<std::size_t>(pass)].input_textures.push_back(tex);
}

void PostFX::PostFXBuffer(int pass, int source_pass, int buffer, int unit) {
  if (!ValidPass(pass) || !ValidPass(source_pass) || unit < 0) return;
  const PostFXPass& src = passes[static_cast<std::size_t>(source_pass)];
  const int index = buffer >= 1 ? buffer - 1 : buffer == 0 ? src.depth_index : -1;
  if (buffer >= 1 && index >= src.no_targets) return;
  if (index < 0 || static_cast<std::size_t>(index) >= src.textures.size()) return;
  passes[static_cast<std::size_t>(pass)].inputs.emplace_back(unit, src.textures[static_cast<std::size_t>(index)]);
  passes[static_cast<std::size_t>(pass)].input_textures.push_back(nullptr);
}

void PostFX::PostFXFunction(int pass, void (*callback)()) {
  if (ValidPass(pass)) passes[static_cast<std::size_t>(pass)].callback = callback;
}

void PostFX::BindTargets(int i) const {
  static constexpr GLenum kAttachments[9] = {
      GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4,
      GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7, GL_COLOR_ATTACHMENT8,
  };
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[static_cast<std::size_t>(i)]);
  const int n = std::clamp(passes[static_cast<std::size_t>(i)].no_targets, 0, max_colour_targets());
  if (n == 0)
    glDrawBuffer(GL_NONE);
  else
    glDrawBuffers(n, kAttachments);
}

// A pass whose successor has no targets has nowhere to draw and is passed over, and the scene is
// not drawn when pass 0 has no targets to receive it.
void PostFX::Render() {
  if (!camera) return;
  Global::camera_in_use = camera;
  const PostFXPass& first = passes.front();
  if (!first.textures.empty()) {
    BindTargets(0);
    TargetViewport fit(*camera, first.width, first.height);
    camera->Render();
    if (Global::Shadows_enabled == 1) ShadowObject::Update(camera);
  }

  glBindBuffer(GL_ARRAY_BUFFER, 0);
  screen_quad::begin();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  gl_state::set_full_bright(true);
  gl_state::set_vertex_colours(false);
  gl_state::set_blending(false);

  const gl_state::UnitLimits& limits = gl_state::unit_limits();
  for (int i = 0; i < no_passes; ++i) {
    const PostFXPass& p = passes[static_cast<std::size_t>(i)];
    if (i == no_passes - 1) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
      glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    } else {
      const PostFXPass& next = passes[static_cast<std::size_t>(i + 1)];
      if (next.textures.empty()) continue;
      BindTargets(i + 1);
      glViewport(0, 0, next.width, next.height);
      glScissor(0, 0, next.width, next.height);
    }

    // A fixed-function pass shows its inputs modulated (blend mode 2); a material's samplers
    // read them.
    for (const auto& [unit, name] : p.inputs) {
      if (unit >= limits.image_units) continue;
      const bool fixed = unit < limits.fixed_units;
      gl_state::select_unit(unit);
      if (fixed) gl_state::set_texture_environment(2);
      gl_state::set_texture(unit, GL_TEXTURE_2D, name, fixed);
    }
    gl_state::select_unit(0);
    if (p.shader) {
      p.shader->Activate(&camera->mat, nullptr, nullptr, kQuadVertices);
      if (p.uniform_location != -1) glUniform1i(p.uniform_location, p.uniform_value);
    } else {
      // Not the ambient shader's program: a pass without a material draws fixed-function.
      glUseProgram(0);
    }
    if (!p.inputs.empty()) screen_quad::draw(true);
    if (p.callback) p.callback();
    if (p.shader) p.shader->Deactivate();
    for (const auto& input : p.inputs)
      if (input.first < limits.fixed_units) gl_state::release_unit(input.first, false);
  }

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glClientActiveTexture(GL_TEXTURE0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  screen_quad::end();
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  glUseProgram(Shader::current_program);
  // Past the draw's caches.
  gl_state::forget_arrays();
}

void PostFX::Drop() {
  freed_notice::postfx_freed(this);
  std::erase(postfx_list, this);
  delete this;
}

void PostFX::EntityFreed(Entity* ent) {
  std::vector<PostFX*> dropped;
  for (PostFX* fx : postfx_list)
    if (fx->camera == ent) dropped.push_back(fx);
  for (PostFX* fx : dropped) fx->Drop();
}

void PostFX::ShaderFreed(Shader* shader) {
  if (!shader) return;
  std::vector<PostFX*> dropped;
  for (PostFX* fx : postfx_list)
    for (const PostFXPass& p : fx->passes)
      if (p.shader == shader) {
        dropped.push_back(fx);
        break;
      }
  for (PostFX* fx : dropped) fx->Drop();
}

void PostFX::TextureFreed(Texture* tex) {
  for (PostFX* fx : postfx_list)
    for (PostFXPass& p : fx->passes)
      for (std::size_t i = p.inputs.size(); i-- > 0;)
        if (i < p.input_textures.size() && p.input_textures[i] == tex) {
          p.inputs.erase(p.inputs.begin() + static_cast<std::ptrdiff_t>(i));
          p.input_textures.erase(p.input_textures.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

bool PostFX::named_by_a_pass(unsigned int name) const {
  for (const PostFXPass& p : passes)
    for (std::size_t i = 0; i < p.inputs.size(); ++i)
      if (p.inputs[i].second == name && (i >= p.input_textures.size() || !p.input_textures[i])) return true;
  return false;
}

void PostFX::DropAll() {
  while (!postfx_list.empty()) postfx_list.front()->Drop();
}
