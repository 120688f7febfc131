// Bone creation and freeing; copying a bone comes with the animation code.
#include "engine/core/motion/bone.h"

Bone* Bone::NewBone() { return new Bone; }

// Copying comes with the animation code; until then nothing is copied.
Entity* Bone::CopyEntity(Entity*) { return nullptr; }

void Bone::FreeEntity() {
  delete keys;
  keys = nullptr;
  Entity::FreeEntity();
  ReleaseEntityStorage();
  delete this;
}
