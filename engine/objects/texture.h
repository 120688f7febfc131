// TTexture: the handle over a core texture. This holds what brushes and entities need of it; the
// loading, cache and upload are the texture family's own.
#pragma once

#include <memory>

class Texture;

class TTexture {
 public:
  Texture* instance = nullptr;
  int exists = 0;

  TTexture();
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;
  ~TTexture();

  static std::shared_ptr<TTexture> CreateObject(Texture* instance);
  static void FreeObject(Texture* instance);
  static std::shared_ptr<TTexture> GetObject(Texture* instance);
  static Texture* GetInstance(const std::shared_ptr<TTexture>& h);
  static std::shared_ptr<TTexture> LookupOrCreate(Texture* instance);
  void InitFields();
};
