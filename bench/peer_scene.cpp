// The peer engine's scene cost without drawing: its empty scene nodes in the same tree as ours,
// their absolute transformations refreshed after the root moves.
#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include "bench/peer_device.h"
#include "bench/scene_tree.h"

namespace bench {

void WorldMatricesPeer(benchmark::State& state) {
  using namespace irr;
  IrrlichtDevice* device = PeerNullDevice();
  if (!device) {
    state.SkipWithError("the peer engine's null device could not be made");
    return;
  }
  scene::ISceneManager* scene = device->getSceneManager();
  scene::ISceneNode* root = scene->addEmptySceneNode();
  scene::ISceneNode* last = nullptr;
  for (int b = 0; b < kBranches; ++b) {
    scene::ISceneNode* branch = scene->addEmptySceneNode(root);
    branch->setPosition(core::vector3df(static_cast<float>(b), 0, 1));
    branch->setRotation(core::vector3df(0, static_cast<float>(b), 0));
    for (int l = 0; l < kLeaves; ++l) {
      last = scene->addEmptySceneNode(branch);
      last->setPosition(core::vector3df(0, static_cast<float>(l), 2));
    }
  }
  float x = 0;
  for (auto _ : state) {
    x = x == 0 ? 1.0f : 0.0f;
    root->setPosition(core::vector3df(x, 0, 0));
    // Its per-frame step: each node's absolute transformation from its parent's, depth first.
    root->OnAnimate(0);
    benchmark::DoNotOptimize(last->getAbsoluteTransformation()[12]);
  }
  scene->clear();
}

}  // namespace bench
