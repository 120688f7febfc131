// Makes a pivot through the engine's commands and prints where it stands; needs no display. Takes
// the interface both ways a program names it: by its path under the package's folder, and by the
// package's own header.
#include <cstdio>

#include <tarnel/engine/objects/tarnel.h>
#include <tarnel/tarnel.h>

int main() {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  auto pivot = CreatePivot();
  PositionEntity(pivot, 1.5f, -2, 3);
  std::printf("pivot at %g %g %g\n", EntityX(pivot), EntityY(pivot), EntityZ(pivot));
  FreeEntity(pivot);
  return 0;
}
