// Post-processing effects: a camera rendered into off-screen targets, then a chain of full-screen
// passes, each drawing a quad with its shader material into the next pass's targets, the last one
// into the window over the camera's viewport.
#pragma once

#include <string>
#include <utility>
#include <vector>

class Camera;
class Entity;
class Shader;
class Texture;

struct PostFXPass {
  Shader* shader = nullptr;            // not owned
  std::vector<unsigned int> textures;  // the colour targets, then the depth target if any
  int depth_index = 0;                 // the depth target's index; 0 without one
  int no_targets = 0;                  // colour targets
  int width = 0, height = 0;
  std::vector<std::pair<int, unsigned int>> inputs;  // (texture unit, GL texture) bound while it draws
  std::vector<const Texture*> input_textures;        // the texture of each input; null for a pass's target
  int uniform_location = -1;
  int uniform_value = 0;
  void (*callback)() = nullptr;  // called after the pass draws
};

class PostFX {
 public:
  int viewport[4] = {};  // the camera's vx, vy, vwidth, vheight at creation
  int no_passes = 0;
  std::vector<PostFXPass> passes;
  Camera* camera = nullptr;                // not owned
  std::vector<unsigned int> framebuffers;  // framebuffer i belongs to pass i
  std::vector<unsigned int> kept_targets;  // targets replaced while a pass still names them
  unsigned int renderbuffer = 0;           // depth and stencil for passes without a depth target

  // Every effect in creation order, each rendered after the cameras of every frame.
  static std::vector<PostFX*> postfx_list;

  // The most passes an effect has: each is a full-view draw every frame, with a framebuffer of its own.
  static constexpr int kMaxPasses = 256;

  // Null for no camera, fewer than one pass or more than kMaxPasses. Needs a GL context.
  static PostFX* CreatePostFX(Camera* cam, int pass_count);
  // Colour targets of 16-bit (bits 16), 32-bit (bits 32) or 8-bit floats (any other bits), and a
  // depth-stencil target with depth set, sized by the camera's viewport times scale. A pass given
  // targets again lets go of its earlier ones. A scale that makes a side longer than GL's texture
  // limit changes nothing.
  void AddRenderTarget(int pass, int count, char depth, int bits, float scale);
  void PostFXShader(int pass, Shader* shader);
  // The pass's one integer uniform, looked up in the pass shader's program (set the shader first).
  void PostFXShaderPass(int pass, const std::string& name, int value);
  // Binds the texture (the given frame of a strip) on the unit while the pass draws.
  void PostFXTexture(int pass, Texture* tex, int unit, int frame);
  // Binds a target of source_pass while the pass draws: buffer n >= 1 its colour target n - 1,
  // buffer 0 its depth target (its first colour target without one).
  void PostFXBuffer(int pass, int source_pass, int buffer, int unit);
  void PostFXFunction(int pass, void (*callback)());
  void Render();

  // Subscribed to the freed-object notice: freeing a camera drops the effects that render it;
  // freeing a material drops the effects with a pass drawn by it. Dropped effects leave the
  // registry, raise their own notice and are deleted.
  static void EntityFreed(Entity* ent);
  static void ShaderFreed(Shader* shader);
  // A freed texture leaves every input that names it: its GL names may be handed out again.
  static void TextureFreed(Texture* tex);
  // ClearWorld: every effect is dropped.
  static void DropAll();

  PostFX(const PostFX&) = delete;
  PostFX& operator=(const PostFX&) = delete;

 private:
  PostFX() = default;
  ~PostFX();
  void Drop();
  bool ValidPass(int pass) const { return pass >= 0 && pass < no_passes; }
  // Whether a pass's input reads this target of the effect.
  bool named_by_a_pass(unsigned int name) const;
  // Binds pass i's framebuffer with draw buffers for its colour targets.
  void BindTargets(int i) const;
};
