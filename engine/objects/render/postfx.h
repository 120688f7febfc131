// TPostFX: the handle over a core post-processing effect (a camera drawn into targets, then a
// chain of full-screen shader passes) and the effect commands.
#pragma once

#include <memory>
#include <string>

class PostFX;
class TCamera;
class TShader;
class TTexture;

class TPostFX {
 public:
  PostFX* instance = nullptr;
  // 1 until the core drops the effect (with its camera or its material, or by clearing the
  // world); a dropped effect's commands do nothing.
  int exists = 0;

  TPostFX() = default;
  TPostFX(const TPostFX&) = delete;
  TPostFX& operator=(const TPostFX&) = delete;

  static std::shared_ptr<TPostFX> CreateObject(PostFX* instance);
  static void FreeObject(PostFX* instance);
  static std::shared_ptr<TPostFX> GetObject(PostFX* instance);
  static PostFX* GetInstance(const std::shared_ptr<TPostFX>& h);
  static std::shared_ptr<TPostFX> CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes = 1);
  int AddRenderTarget(int pass, int count = 1, int depth = 0, int bits = 8, float scale = 1);
  int PostFXShader(int pass, const std::shared_ptr<TShader>& shader);
  int PostFXShaderPass(int pass, const std::string& name, int value);
  int PostFXBuffer(int pass, int source_pass, int buffer, int unit);
  int PostFXTexture(int pass, const std::shared_ptr<TTexture>& tex, int unit, int frame = 0);
  int PostFXFunction(int pass, void (*callback)());
};
