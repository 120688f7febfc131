// Entity: registries, tree links, walking, copying and freeing.
#include "engine/core/scene/entity.h"

#include <algorithm>

#include "engine/core/collision/world_step_impacts.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"

EntityRegistry Entity::entity_list{&Entity::registry_place};
EntityRegistry Entity::animate_list{&Entity::animate_place};

EntityRegistry& Entity::SiblingList() { return parent ? parent->child_list : Global::root_ent->child_list; }

void Entity::AddParent(Entity* parent_ent) {
  // A link under itself or one of its descendants would make the tree a loop.
  if (parent_ent && parent_ent->HasInLineage(this)) return;
  draw_marks::structure_changed();
  parent = parent_ent;
  if (parent_ent) {
    mat.Overwrite(parent_ent->mat);
    parent_ent->child_list.push_back(this);
  } else {
    Global::root_ent->child_list.push_back(this);
  }
}

void Entity::Register(Entity* ent, Entity* parent_ent, const char* cls) {
  ent->class_name = cls;
  ent->AddParent(parent_ent);
  entity_list.push_back(ent);
  ent->UpdateMat();
}

bool Entity::HasInLineage(const Entity* e) const {
  for (const Entity* p = this; p; p = p->parent)
    if (p == e) return true;
  return false;
}

void Entity::EntityParent(Entity* new_parent, int keep) {
  // Moving an entity under itself or one of its descendants would cut a loop out of the tree.
  if (this == Global::root_ent || (new_parent && new_parent->HasInLineage(this))) return;

  float wx = 0, wy = 0, wz = 0, wsx = 1, wsy = 1, wsz = 1;
  Matrix world;
  if (keep) {
    TFormPoint(0, 0, 0, this, nullptr);
    wx = tformed_x;
    wy = tformed_y;
    wz = tformed_z;
    MQ_GetMatrix(world);
    world.grid[3][0] = world.grid[3][1] = world.grid[3][2] = 0;
    MQ_GetScaleXYZ(wsx, wsy, wsz);
  }

  draw_marks::structure_changed();
  SiblingList().remove(this);
  parent = nullptr;

  if (keep) {
    if (new_parent) {
      TFormPoint(wx, wy, wz, nullptr, new_parent);
      px = tformed_x;
      py = tformed_y;
      pz = tformed_z;
      Matrix inv;
      new_parent->MQ_GetInvMatrix(inv);
      inv.grid[3][0] = inv.grid[3][1] = inv.grid[3][2] = 0;
      world.Multiply2(inv);
      rotmat.Overwrite(world);
    } else {
      px = wx;
      py = wy;
      pz = wz;
      rotmat.Overwrite(world);
    }
  }

  parent = new_parent;
  SiblingList().push_back(this);

  if (keep) {
    float nsx, nsy, nsz;
    MQ_GetScaleXYZ(nsx, nsy, nsz);
    if (nsx != 0) sx = sx * wsx / nsx;
    if (nsy != 0) sy = sy * wsy / nsy;
    if (nsz != 0) sz = sz * wsz / nsz;
  }

  MQ_Update();  // it stands where the new parent puts it: the picks hear of it too
}

Entity* Entity::GetChild(int n) const {
  if (n < 1 || n > CountChildren()) return nullptr;
  return child_list[n - 1];
}

Entity* Entity::FindChild(const std::string& child_name) {
  for (Entity* child : child_list) {
    if (child->name == child_name) return child;
    if (Entity* found = child->FindChild(child_name)) return found;
  }
  return nullptr;
}

int Entity::CountAllChildren(int start) const {
  int count = start;
  for (const Entity* child : child_list) count = child->CountAllChildren(count + 1);
  return count;
}

Entity* Entity::GetChildFromAll(int n, int& counter, Entity* from) {
  if (!from) from = this;
  for (Entity* child : from->child_list) {
    if (++counter == n) return child;
    if (Entity* found = GetChildFromAll(n, counter, child)) return found;
  }
  return nullptr;
}

void Entity::WalkTree(void (*callback)(Entity* ent, void* argument), void* argument) {
  if (Hidden()) return;
  for (Entity* child : child_list) {
    callback(child, argument);
    child->WalkTree(callback, argument);
  }
}

int Entity::Hidden() const {
  for (const Entity* e = this; e; e = e->parent)
    if (e->hide == 1) return 1;
  return 0;
}

void Entity::FreeEntity() {
  draw_marks::structure_changed();
  entity_list.remove(this);
  anim_update = 0;
  if (collision_type > 0 && collision_type < Global::kCollisionTypes)
    Global::collision_lists[collision_type].remove(this);
  // The pick registry, the pick results, shader bindings, shadows, stencils, post effects and the
  // camera in use hear of the free here and let go of this entity; the animated list still shows
  // whether it was there, which its mirror reads.
  freed_notice::entity_freed(this);
  animate_list.remove(this);
  SiblingList().remove(this);
  // A child that was linked into this list without having this entity as its parent does not
  // take itself out, so the loop takes it out after freeing it (by address only: it is still
  // the first entry then).
  while (!child_list.empty()) {
    Entity* child = child_list.front();
    child->FreeEntity();
    child_list.drop_front_if(child);
  }
}

void Entity::ReleaseEntityStorage() { free_impacts(this); }

void Entity::CopyPlacement(Entity* copy) const {
  copy->px = px;
  copy->py = py;
  copy->pz = pz;
  copy->sx = sx;
  copy->sy = sy;
  copy->sz = sz;
  copy->rx = rx;
  copy->ry = ry;
  copy->rz = rz;
  copy->qw = qw;
  copy->qx = qx;
  copy->qy = qy;
  copy->qz = qz;
  copy->rotmat.Overwrite(rotmat);
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
}

void Entity::CopyEntityPart(Entity* copy, Entity* parent_ent) {
  for (Entity* child : child_list) child->CopyEntity(copy);
  copy->AddParent(parent_ent);
  entity_list.push_back(copy);
  if (collision_type > 0 && collision_type < Global::kCollisionTypes)
    Global::collision_lists[collision_type].push_back(copy);
  copy->EntityPickMode(pick_mode, obscurer);  // joins the pick registry when pickable

  CopyPlacement(copy);
  copy->cull_radius = cull_radius;
  copy->collision_type = collision_type;
  copy->radius_x = radius_x;
  copy->radius_y = radius_y;
  copy->box_x = box_x;
  copy->box_y = box_y;
  copy->box_z = box_z;
  copy->box_w = box_w;
  copy->box_h = box_h;
  copy->box_d = box_d;
  copy->hide = 0;
  // The world matrices follow from the copied locals under the new parent, children included.
  copy->UpdateMat(0);
}
