// Pivot: the entity without geometry, used to group others; the scene root is one.
#pragma once

#include "engine/core/scene/entity.h"

class Pivot : public Entity {
 public:
  // A pivot under parent (null means the root), in the entity registry.
  static Pivot* CreatePivot(Entity* parent_ent);
  // The root pivot: every default, no parent, in no registry.
  static Pivot* NewRoot();

  Entity* CopyEntity(Entity* parent_ent) override;
  void FreeEntity() override;
};
