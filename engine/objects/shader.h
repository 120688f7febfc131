// TShader: the handle over a core shader material. This holds what the settings need of it (the
// ambient material); the material commands are the shader family's own.
#pragma once

#include <memory>

class Shader;

class TShader {
 public:
  Shader* instance = nullptr;
  int exists = 0;

  TShader() = default;
  TShader(const TShader&) = delete;
  TShader& operator=(const TShader&) = delete;

  static std::shared_ptr<TShader> CreateObject(Shader* instance);
  static void FreeObject(Shader* instance);
  static std::shared_ptr<TShader> GetObject(Shader* instance);
  static Shader* GetInstance(const std::shared_ptr<TShader>& h);
  void InitFields();
};
