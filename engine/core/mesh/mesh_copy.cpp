// Mesh copies (sharing or deep), repeats that share surfaces, animation frames and the collision
// tree (baking vertex animation on the way), and collapsing a hierarchy into one mesh.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/motion/animation.h"
#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/scene/global.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"

namespace {

// A surface holding frame's vertex positions and the sizes a copy of it keeps.
Surface* frame_copy(const Surface& frame) {
  auto* s = new Surface;
  s->no_verts = frame.no_verts;
  s->vert_coords = frame.vert_coords;
  s->vert_array_size = frame.vert_array_size;
  s->tri_array_size = frame.tri_array_size;
  s->vmin = frame.vmin;
  s->vmax = frame.vmax;
  s->vbo_enabled = frame.vbo_enabled;
  s->reset_vbo = Surface::kAll;
  return s;
}

// The animation state a copy or a repeat takes from its source (anim_render aside).
void copy_animation(const Entity& src, Entity& dst) {
  dst.anim = src.anim;
  dst.anim_mode = src.anim_mode;
  dst.anim_time = src.anim_time;
  dst.anim_speed = src.anim_speed;
  dst.anim_seq = src.anim_seq;
  dst.anim_trans = src.anim_trans;
  dst.anim_dir = src.anim_dir;
  dst.anim_seqs_first = src.anim_seqs_first;
  dst.anim_seqs_last = src.anim_seqs_last;
  dst.no_seqs = src.no_seqs;
  dst.anim_update = src.anim_update;
  dst.anim_list = src.anim_list;
}

// Pairs each entity below src with its copy below copy, the two trees having the same shape.
void pair_copies(const Entity* src, const Entity* copy, std::unordered_map<const Entity*, Entity*>& pairs) {
  auto s = src->child_list.begin();
  auto c = copy->child_list.begin();
  for (; s != src->child_list.end() && c != copy->child_list.end(); ++s, ++c) {
    pairs.emplace(*s, *c);
    pair_copies(*s, *c, pairs);
  }
}

}  // namespace

void Mesh::CopyBonesOf(const Mesh& src, Mesh& copy) {
  std::unordered_map<const Entity*, Entity*> pairs;
  pair_copies(&src, &copy, pairs);
  copy.bones.clear();
  for (const Bone* bone : src.bones) {
    const auto it = pairs.find(bone);
    copy.ListBone(it == pairs.end() ? nullptr : dynamic_cast<Bone*>(it->second));
  }
}

void Mesh::copy_mesh_state(const Mesh& src) {
  brush = src.brush;  // the whole brush, GL blend factors included
  copy_animation(src, *this);
  anim_render = src.anim_render;
  if (anim_update != 0) animate_list.push_back(this);
  min_x = src.min_x;
  min_y = src.min_y;
  min_z = src.min_z;
  max_x = src.max_x;
  max_y = src.max_y;
  max_z = src.max_z;
  reset_bounds = src.reset_bounds;
  no_surfs = src.no_surfs;
  bounded_surfs = src.bounded_surfs;
  baked_front = src.baked_front;
}

void Mesh::copy_entity_part_without_children(Mesh* copy, Entity* parent_ent) {
  // The entity part copies children through their own CopyEntity; a deep copy has already made
  // its own copies of them, so the children are set aside meanwhile.
  EntityRegistry children{&Entity::child_place};
  children.swap(child_list);
  CopyEntityPart(copy, parent_ent);
  const std::vector<Entity*> added = child_list;  // the copy, when put under this
  for (Entity* e : added) {
    child_list.remove(e);
    children.push_back(e);
  }
  child_list.swap(children);
  draw_marks::structure_changed();
}

void Mesh::borrow_surfaces(Mesh* src) {
  surf_list = src->surf_list;
  for (Surface* s : surf_list) {
    share_surface(s);
    LinkSurface(s);
  }
  shared_surf = 1;
  counted_surfs = true;
  // A borrower lending on stays a borrower: it must not come to count as the surfaces' owner.
  if (src->shared_surf == 0) src->shared_surf = 2;
}

void Mesh::copy_anim_surfaces(const Mesh& src) {
  for (const Surface* frame : src.anim_surf_list) {
    Surface* s = frame_copy(*frame);
    s->vert_bone1_no = frame->vert_bone1_no;
    s->vert_bone2_no = frame->vert_bone2_no;
    s->vert_bone3_no = frame->vert_bone3_no;
    s->vert_bone4_no = frame->vert_bone4_no;
    s->vert_weight1 = frame->vert_weight1;
    s->vert_weight2 = frame->vert_weight2;
    s->vert_weight3 = frame->vert_weight3;
    s->vert_weight4 = frame->vert_weight4;
    anim_surf_list.push_back(s);
  }
  shared_anim_surf = 0;
  counted_anim_surfs = false;
}

Entity* Mesh::CopyEntity(Entity* parent_ent) {
  Mesh* copy = NewMesh();
  CopyEntityPart(copy, parent_ent);
  copy->copy_mesh_state(*this);
  copy->borrow_surfaces(this);
  copy->copy_anim_surfaces(*this);
  CopyBonesOf(*this, *copy);
  return copy;
}

Mesh* Mesh::CopyMesh(Mesh* src, Entity* parent_ent) {
  if (!src) return nullptr;
  Mesh* copy = NewMesh();
  const std::vector<Entity*> children = src->child_list;
  for (Entity* child : children) {
    if (auto* mesh = dynamic_cast<Mesh*>(child))
      CopyMesh(mesh, copy);
    else
      child->CopyEntity(copy);
  }
  src->copy_entity_part_without_children(copy, parent_ent);
  copy->copy_mesh_state(*src);

  for (const Surface* from : src->surf_list) {
    auto* s = new Surface;
    s->no_verts = from->no_verts;
    s->no_tris = from->no_tris;
    s->vert_coords = from->vert_coords;
    s->vert_norm = from->vert_norm;
    s->vert_tex_coords0 = from->vert_tex_coords0;
    s->vert_tex_coords1 = from->vert_tex_coords1;
    s->vert_col = from->vert_col;
    s->tris = from->tris;
    s->vert_array_size = from->vert_array_size;
    s->tri_array_size = from->tri_array_size;
    s->vmin = from->vmin;
    s->vmax = from->vmax;
    s->vbo_enabled = from->vbo_enabled;
    s->brush->CopyMembers(*from->brush);
    s->reset_vbo = Surface::kAll;
    copy->surf_list.push_back(s);
    copy->LinkSurface(s);
  }
  copy->shared_surf = 0;
  copy->copy_anim_surfaces(*src);
  CopyBonesOf(*src, *copy);
  return copy;
}

Mesh* Mesh::RepeatMesh(Entity* parent_ent) {
  Mesh* r = CreateMesh(parent_ent);
  if (collision_type > 0 && collision_type < Global::kCollisionTypes)
    Global::collision_lists[collision_type].push_back(r);

  r->name = name;
  r->class_name = class_name;
  r->order = order;
  r->brush = brush;
  copy_animation(*this, *r);
  r->collision_type = collision_type;
  r->radius_x = radius_x;
  r->radius_y = radius_y;
  r->box_x = box_x;
  r->box_y = box_y;
  r->box_z = box_z;
  r->box_w = box_w;
  r->box_h = box_h;
  r->box_d = box_d;
  r->cull_radius = cull_radius;
  r->EntityPickMode(pick_mode, obscurer);  // through the command, which the picks' grids hear
  r->min_x = min_x;
  r->min_y = min_y;
  r->min_z = min_z;
  r->max_x = max_x;
  r->max_y = max_y;
  r->max_z = max_z;
  r->hide = 0;

  r->no_surfs = -1;
  r->borrow_surfaces(this);
  // Measured when first needed, from the surfaces this mesh numbers now.
  r->bounded_surfs = no_surfs >= 0 ? no_surfs : bounded_surfs;

  if (anim & ~64) {
    // Vertex animation is baked: one positions-only surface per animated surface and frame.
    const int first = anim_seqs_first.empty() ? 0 : anim_seqs_first[0];
    const int last = anim_seqs_last.empty() ? 0 : anim_seqs_last[0];
    std::vector<Surface*> baked;
    for (std::int64_t f = first; f <= last; ++f) {
      Animation::AnimateMesh(this, float(f), first, last);
      for (const Surface* frame : anim_surf_list) baked.push_back(frame_copy(*frame));
    }
    // The surfaces the frames were posed in are done with once the frames are baked.
    release_surfaces(anim_surf_list, HoldsSurfaces(anim_surf_list));
    anim_surf_list = baked;
    baked_front = 0;
    shared_anim_surf = 2;
    counted_anim_surfs = false;
    anim = 64;
    r->anim = 64;
  }
  r->anim_surf_list = anim_surf_list;
  r->baked_front = baked_front;
  for (Surface* s : r->anim_surf_list) share_surface(s);
  r->shared_anim_surf = 1;
  r->counted_anim_surfs = true;
  // Drawing positions from animated surfaces needs some to draw from.
  r->anim_render = (anim_mode != 0 && !r->anim_surf_list.empty()) ? 1 : 0;

  TreeCheck();
  r->tree_slot = lend_tree();
  r->follows_tree = true;
  r->tree_hold = r->tree_slot->tree;
  r->col_tree = r->tree_hold.get();
  r->reset_bounds = reset_bounds;
  return r;
}

Mesh* Mesh::CollapseChildren(Entity*, Entity* root, Mesh* target) {
  if (!root || !target) return target;
  for (int i = 1; i <= root->CountChildren(); ++i) {
    Entity* child = root->GetChild(i);
    auto* mesh = dynamic_cast<Mesh*>(child);
    if (mesh && mesh != target) append_geometry(*mesh, *target, &mesh->mat);
    CollapseChildren(root, child, target);
  }
  return target;
}

Mesh* Mesh::CollapseToNewMesh(Mesh* target) {
  if (!target) target = NewMesh();
  if (target != this) append_geometry(*this, *target, &mat);
  return CollapseChildren(this, this, target);
}
