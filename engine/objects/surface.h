// TSurface: the handle over a core surface. This holds what picks and collisions need of it; the
// vertex and triangle commands are the surface family's own.
#pragma once

#include <memory>

class Surface;

class TSurface {
 public:
  Surface* instance = nullptr;
  int exists = 0;

  TSurface();
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;
  ~TSurface();

  static std::shared_ptr<TSurface> CreateObject(Surface* instance);
  static void FreeObject(Surface* instance);
  static std::shared_ptr<TSurface> GetObject(Surface* instance);
  static Surface* GetInstance(const std::shared_ptr<TSurface>& h);
  void InitFields();
};
