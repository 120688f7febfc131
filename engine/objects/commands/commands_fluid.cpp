// The program's fluid and blob commands.
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/special/fluid.h"
#include "engine/objects/tarnel.h"

namespace {

// A fluid freed already may share its address with something new: it takes no setting.
bool live(const FluidH& fluid) { return alive(fluid); }

}  // namespace

FluidH CreateFluid() { return TFluid::CreateFluid(); }

std::shared_ptr<TBlob> CreateBlob(const FluidH& fluid, float radius, const Ent& parent) {
  if (!live(fluid)) return nullptr;
  return commands::made_under(parent, &TBlob::CreateBlob, fluid, radius);
}

int FluidArray(const FluidH& fluid, float* grid, int width, int height, int depth) {
  return live(fluid) ? fluid->FluidArray(grid, width, height, depth) : 0;
}
int FluidFunction(const FluidH& fluid, TFluid::DensityFunction density) {
  return live(fluid) ? fluid->FluidFunction(density) : 0;
}
int FluidThreshold(const FluidH& fluid, float threshold) { return live(fluid) ? fluid->FluidThreshold(threshold) : 0; }
