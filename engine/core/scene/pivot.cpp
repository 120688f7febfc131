// Pivot creation, copying and freeing.
#include "engine/core/scene/pivot.h"

#include "engine/core/scene/global.h"

Pivot* Pivot::CreatePivot(Entity* parent_ent) {
  if (!parent_ent) parent_ent = Global::root_ent;
  auto* piv = new Pivot;
  Register(piv, parent_ent, "Pivot");
  return piv;
}

Pivot* Pivot::NewRoot() { return new Pivot; }

Entity* Pivot::CopyEntity(Entity* parent_ent) {
  auto* copy = new Pivot;
  CopyEntityPart(copy, parent_ent);
  return copy;
}

void Pivot::FreeEntity() {
  if (this == Global::root_ent) return;  // the root lives as long as the process
  Entity::FreeEntity();
  ReleaseEntityStorage();
  delete this;
}
