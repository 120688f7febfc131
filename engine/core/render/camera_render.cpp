// The camera render pass: set-up, lights, the render list rebuilt from the scene tree (culling,
// terrains, sprites and their batches, sort distances, draw order), drawing it, and its counters.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/motion/particles.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/material/shader.h"
#include "engine/core/render/sprite.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/special/terrain.h"

RenderList Camera::render_list;
std::uint64_t Camera::render_fill = 1;
std::vector<std::unique_ptr<SpriteBatchEntry>> Camera::sprite_batch;
Mesh* Camera::batch_mesh = nullptr;

namespace {

// Plain meshes and sprites draw through Mesh::Render; every other mesh class has a drawer of its own.
// The class is asked once, when the pass first draws the mesh; the answer is kept beside the
// surface list, which the draw reads anyway.
bool draws_itself(Mesh& mesh) {
  if (mesh.drawer == Mesh::Drawer::kUnknown) {
    const bool own = typeid(mesh) != typeid(Mesh) && typeid(mesh) != typeid(Sprite);
    mesh.drawer = own ? Mesh::Drawer::kOwn : Mesh::Drawer::kShared;
  }
  return mesh.drawer == Mesh::Drawer::kOwn;
}

// Asks for the parts of an entity that the walk and the draw read, one entity ahead: in a scene of
// many meshes the wait for each one's memory is what the walk and the draw loop spend most on.
void prefetch(const Entity* e) {
  __builtin_prefetch(e);
  __builtin_prefetch(&e->mat);
  __builtin_prefetch(&e->old_mat);
  __builtin_prefetch(&e->brush);
  __builtin_prefetch(&e->hide);
  __builtin_prefetch(&e->kinds);
}

// Asks for the lines the draw of a plain mesh reads, two meshes ahead: its world matrix, its
// brush's colours and first textures, and its surface list with the order it was listed by.
void prefetch_drawn(const Mesh* m) {
  __builtin_prefetch(&m->mat);
  __builtin_prefetch(&m->brush.alpha);
  __builtin_prefetch(&m->brush.tex[0]);
  __builtin_prefetch(&m->surf_list);
}

// One mesh ahead, the storage of its surface list, found on the line asked for a draw earlier: in
// a scene of many copies each list is a small allocation of its own, which the draw waited for.
void prefetch_drawn_surfaces(const Mesh* m) { __builtin_prefetch(m->surf_list.data()); }

Mesh* make_batch_mesh() {
  Mesh* mesh = Mesh::NewMesh();
  mesh->class_name = "Mesh";
  mesh->CreateSurface();
  return mesh;
}

// Where a mesh stands in the drawing order: positive orders first (highest first), then the
// opaque meshes of order 0, then the blended ones of order 0 (farthest first), then negative
// orders (highest first). A sort distance that is not a number counts as the farthest, so that
// the order is total.
struct SortKey {
  int group;  // 0 positive, 1 opaque, 2 blended, 3 negative
  int order;
  float distance;
};

SortKey key_of(const Mesh& m) {
  if (m.order > 0) return {0, m.order, 0};
  if (m.order < 0) return {3, m.order, 0};
  if (std::isnan(m.alpha_order)) return {2, 0, std::numeric_limits<float>::infinity()};
  return m.alpha_order <= 0 ? SortKey{1, 0, 0} : SortKey{2, 0, m.alpha_order};
}

// Whether a draws before b whichever of them was added first.
bool key_before(const SortKey& a, const SortKey& b) {
  if (a.group != b.group) return a.group < b.group;
  if (a.group == 2) return a.distance > b.distance;
  return a.group != 1 && a.order > b.order;
}

bool draws_before(const Mesh* a, const Mesh* b) { return key_before(key_of(*a), key_of(*b)); }

// Among meshes that tie, positive orders and opaque meshes draw newest first, blended and
// negative ones oldest first.
bool newest_first(const SortKey& k) { return k.group <= 1; }

// An entry's index in the array of walked entities, or none.
constexpr std::uint32_t kNoEntry = std::numeric_limits<std::uint32_t>::max();

struct Listed {
  Mesh* mesh;
  SortKey key;
  std::size_t added;    // the place in the walk
  std::uint32_t entry;  // the entry the mesh's listing is noted in; kNoEntry: the mesh itself
};

// The meshes of the walk, kept from pass to pass so that building the list allocates nothing
// once it has grown. The opaque meshes of order 0, most of any scene, draw newest first: the walk
// reversed, with no sort. Only the others are sorted.
std::vector<Mesh*> walked_opaque;
std::vector<Listed> walked_others;
std::size_t walked_count = 0;
// True while a walk runs: a mesh listed by a step of the walk itself (an octree lists its cells'
// meshes as it draws) joins the walked meshes, which become the list.
bool walking = false;

// An opaque mesh of the walk is listed at a place counted from the end of the opaque meshes (they
// draw the walk reversed), known once the walk is over: its place holds that count, marked so.
constexpr std::uint32_t kFromOpaqueEnd = 0x80000000u;
// Of the current fill: where the opaque meshes begin in render_list, and how many there are.
std::size_t opaque_first = 0, opaque_count = 0;

// Keeps the order a mesh is listed by beside its surface list, for its draw.
void note_order(Mesh* mesh) {
  if (mesh->listed_order != mesh->order) mesh->listed_order = mesh->order;
}

// Notes that mesh is put into render_list once more in the current fill, at place.
void note_listed(Mesh* mesh, std::uint32_t place) {
  Mesh::Listing& listing = mesh->listing;
  if (listing.fill != Camera::render_fill) {
    listing.fill = Camera::render_fill;
    listing.entries = 0;
  }
  ++listing.entries;
  listing.place = place;
}

void note_entry_listed(std::uint32_t entry, std::uint32_t place);

// Lists a mesh of the walk. A mesh that the walk reached through its entry in the array of walked
// entities is noted there rather than in the mesh, whose line then stays clean in a still scene.
[[gnu::always_inline]] inline void list_walked(Mesh* mesh, std::uint32_t entry = kNoEntry) {
  const SortKey key = key_of(*mesh);
  note_order(mesh);
  std::uint32_t place = 0;  // a sorted mesh's place is set once the others are sorted
  if (key.group == 1) {
    place = kFromOpaqueEnd | static_cast<std::uint32_t>(walked_opaque.size());
    walked_opaque.push_back(mesh);
  } else {
    walked_others.push_back({mesh, key, walked_count, entry});
  }
  if (entry != kNoEntry)
    note_entry_listed(entry, place);
  else
    note_listed(mesh, place);
  ++walked_count;
}

// One entity the walk of the scene tree visits, in the walk's order, with what a pass needs to
// decide without reading the entity whether it may be listed: its kinds, its own hidden mark (its
// ancestors are shown, else the walk would not reach it) and its world bounding sphere. A scan of
// many entries waits on memory, so an entry is kept small (112 bytes): padded to two whole cache
// lines, a frame among 64,000 cubes behind the camera took a fifth longer.
struct DrawEntry {
  Entity* ent = nullptr;  // null once freed
  float x = 0, y = 0, z = 0, radius = 0;
  // Where the mesh's surface list held its surfaces when the entry was last stepped: fetched
  // ahead without reading the entity (a stale address is only a wasted fetch).
  const void* surfaces = nullptr;
  unsigned char kinds = 0;
  bool hidden = false;
  // Taken through the whole step every pass: terrains and particle batches, whose steps do more
  // than cull.
  bool always = false;
  // An entity whose fields the program may write unseen: its hidden mark and what its sphere is
  // found from are read every pass, and its descendants are walked in the tree (the array holds
  // none of them).
  bool live = false;
  // The sphere holds for the entity's world matrix, bounds and cull radius as they are unless
  // its stale mark is set; false where the last step did not reach the frustum test.
  bool known = false;
  // Without children when the array was built: a child given or taken changes the tree's shape.
  bool childless = false;
  // Whether the pass that last walked the array listed the mesh through this entry, and where
  // (as a mesh's own listing holds it). Written only when they change: a still scene lists its
  // meshes at the same places pass after pass.
  bool listed = false;
  std::uint32_t place = 0;
  // The world matrix the sphere was found from: a matrix written straight into the entity, which
  // marks nothing, still renews the sphere.
  Matrix world;
};

// Beside each entry, the mesh's extents and cull radius and its lineage's scales its sphere was
// found from: an entity whose fields the program holds may have them written unseen, so they are
// compared. Apart from the entries, which every pass reads, because only those entities need them.
struct FoundFrom {
  float extents[7] = {};
  float lineage[3] = {};
};

// The walk as a flat array, rebuilt by the walk itself when the tree's shape changed.
std::vector<DrawEntry> drawn;
std::vector<FoundFrom> drawn_found;  // in step with drawn
std::uint64_t drawn_version = 0;
// The fill of render_list whose walk last went through the array: the entries' listings are of
// that fill.
std::uint64_t drawn_fill = 0;
// The entries a pass steps every time, in the walk's order: shown meshes, terrains, particle
// batches and entities whose fields the program holds. The others, hidden entities and those that
// draw nothing (pivots, cameras, lights), are stepped only when their stale mark is set: all their
// step does is keep their last placement, which holds until they are moved. Without this list a
// frame of 256 drawn cubes among 64,000 hidden ones read every hidden cube's world matrix.
std::vector<std::uint32_t> stepped;

// Whether an entry's step can only keep its entity's last placement: it lists nothing and
// updates nothing.
bool keeps_placement_only(const DrawEntry& e) {
  return !e.always && !e.live && e.known && (e.hidden || !(e.kinds & Entity::kMeshKind));
}

void note_entry_listed(std::uint32_t entry, std::uint32_t place) {
  DrawEntry& e = drawn[entry];
  if (!e.listed) e.listed = true;
  if (e.place != place) e.place = place;
}

// The entry of ent in the array, or null.
DrawEntry* entry_of(const Entity* ent) {
  if (ent->draw_gen != draw_marks::generation || ent->draw_slot >= drawn.size()) return nullptr;
  DrawEntry& e = drawn[ent->draw_slot];
  return e.ent == ent ? &e : nullptr;
}

Mesh* prepare_for_render(Entity* ent, Camera* cam, bool lineage_shown, DrawEntry* entry = nullptr);

// Keeps the entity's world position and matrix as its last ones. Written only where they differ:
// in a still scene the pass then reads them but leaves their cache lines clean.
void keep_last_placement(Entity& ent) {
  const float x = ent.EntityX(1), y = ent.EntityY(1), z = ent.EntityZ(1);
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  if (bits(ent.old_x) != bits(x) || bits(ent.old_y) != bits(y) || bits(ent.old_z) != bits(z)) {
    ent.old_x = x;
    ent.old_y = y;
    ent.old_z = z;
  }
  if (std::memcmp(ent.old_mat.grid, ent.mat.grid, sizeof ent.mat.grid) != 0) ent.old_mat.Overwrite(ent.mat);
}

// The step of the walk for one child and then its subtree; while the array is being built
// (record), the child's entry is added first.
void walk_child(Entity* child, Camera* cam, bool record);
// Inlined into the still scan, which takes them for most entries.
[[gnu::always_inline]] inline Mesh* prepare_inside(Mesh* mesh, unsigned char kinds, Camera* cam);

// The walk of the scene tree below ent, which is shown, as are its ancestors: parents before
// children, a hidden entity visited but not its descendants. By index, because the walk itself
// may add a top-level entity (a new particle batch joins the root's children), which it then
// visits too.
void walk_below(Entity* ent, Camera* cam, bool record = false) {
  for (std::size_t i = 0; i < ent->child_list.size(); ++i) {
    if (i + 1 < ent->child_list.size()) prefetch(ent->child_list[i + 1]);
    walk_child(ent->child_list[i], cam, record);
  }
}

void walk_child(Entity* child, Camera* cam, bool record) {
  DrawEntry* entry = nullptr;
  std::uint32_t slot = kNoEntry;
  if (record) {
    DrawEntry e;
    e.ent = child;
    e.kinds = child->kinds;
    e.hidden = child->hide == 1;
    e.always = child->kinds & (Entity::kTerrainKind | Entity::kParticleBatchKind);
    e.live = child->fields_shared;
    e.childless = child->child_list.empty();
    child->draw_gen = draw_marks::generation;
    slot = static_cast<std::uint32_t>(drawn.size());
    child->draw_slot = slot;
    drawn.push_back(e);
    drawn_found.emplace_back();
    if (e.live) {
      walk_child(child, cam, false);
      return;
    }
    entry = &drawn.back();
  }
  if (Mesh* mesh = prepare_for_render(child, cam, true, entry)) list_walked(mesh, slot);
  if (child->hide != 1) walk_below(child, cam, record);
}

// The walk built anew as the array of the entities it visits.
void walk_recording(Entity* root, Camera* cam) {
  if (++draw_marks::generation == 0) draw_marks::generation = 1;
  drawn.clear();
  drawn_found.clear();
  drawn_fill = Camera::render_fill;
  const std::uint64_t version = draw_marks::structure_version;
  walk_below(root, cam, true);
  draw_marks::stale.assign(drawn.size(), 0);
  stepped.clear();
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (!keeps_placement_only(drawn[i])) stepped.push_back(static_cast<std::uint32_t>(i));
  // A change of shape during the walk (a step that makes a particle batch) leaves the array for
  // the next pass to build again.
  drawn_version = version == draw_marks::structure_version ? version : 0;
}

// Of the entity of an entry some entries ahead, the lines a passing entry reads: its world matrix
// (compared with the kept one; an entity starts on a line, so the matrix fills one); and when the
// last pass listed it, so that it is likely inside the frustum again, its colour and blending, its
// order and sort distance, its surface list and the surfaces that list names, which the blend
// decision reads. An entry outside reads only its matrix.
constexpr std::size_t kEntityAhead = 8;

void prefetch_ahead(const DrawEntry* entries, const std::uint32_t* order, std::size_t count, std::size_t k) {
  if (k + kEntityAhead >= count) return;
  const DrawEntry& a = entries[order[k + kEntityAhead]];
  if (!a.ent) return;
  if (a.live) {
    // Its child list, hidden mark and scales; for a mesh its matrix, bounds and cull radius.
    if (!a.childless) __builtin_prefetch(a.ent);
    __builtin_prefetch(&a.ent->hide);
    if (!(a.kinds & Entity::kMeshKind)) return;
    const auto* m = static_cast<const Mesh*>(a.ent);
    __builtin_prefetch(&m->mat);
    __builtin_prefetch(&m->min_x);
    __builtin_prefetch(&m->cull_radius);
    if (!a.listed) return;
  }
  __builtin_prefetch(&a.ent->mat);
  if (!a.listed) return;
  const auto* m = static_cast<const Mesh*>(a.ent);  // only meshes are listed
  __builtin_prefetch(&m->brush.alpha);
  __builtin_prefetch(&m->order);
  __builtin_prefetch(&m->surf_list);  // the surface count's line too
  __builtin_prefetch(a.surfaces);
}

// Whether two matrices hold the same bits, compared four cells at a time.
bool same_bits(const Matrix& a, const Matrix& b) {
  using Bits = std::uint64_t __attribute__((vector_size(16)));
  Bits differ = {};
  for (int row = 0; row < 4; ++row) {
    Bits x, y;
    std::memcpy(&x, a.grid[row], sizeof x);
    std::memcpy(&y, b.grid[row], sizeof y);
    differ |= x ^ y;
  }
  return (differ[0] | differ[1]) == 0;
}

// The step of a stepped entry whose sphere holds: the mesh to list, or null. Only an entry inside
// the frustum reads its entity beyond the world matrix.
Mesh* step_known(DrawEntry& e, const Camera::SphereTest& planes, Camera* cam) {
  if (!same_bits(e.world, e.ent->mat)) return prepare_for_render(e.ent, cam, true, &e);
  if (e.hidden || !(e.kinds & Entity::kMeshKind)) return nullptr;
  if (planes.Depth(e.x, e.y, e.z, e.radius) == 0) return nullptr;
  auto* mesh = static_cast<Mesh*>(e.ent);
  if (mesh->brush.alpha == 0 || mesh->no_surfs == 0) return nullptr;
  return prepare_inside(mesh, e.kinds, cam);
}

// The step of a shown mesh whose fields the program holds: its sphere holds while its world
// matrix, bounds, cull radius and lineage's scales are those it was found from, all of which may
// have been written unseen and so are compared; the mesh to list, or null.
Mesh* step_live_mesh(DrawEntry& e, const FoundFrom& found, const Camera::SphereTest& planes, Camera* cam) {
  auto* mesh = static_cast<Mesh*>(e.ent);
  const float extents[7] = {mesh->min_x, mesh->min_y, mesh->min_z, mesh->max_x,
                            mesh->max_y, mesh->max_z, mesh->cull_radius};
  float scale[3];
  Camera::LineageScale(mesh, scale);
  if (!e.known || !same_bits(e.world, mesh->mat) || mesh->reset_bounds == 1 ||
      std::memcmp(found.extents, extents, sizeof extents) != 0 || std::memcmp(found.lineage, scale, sizeof scale) != 0)
    return prepare_for_render(mesh, cam, true, &e);
  if (planes.Depth(e.x, e.y, e.z, e.radius) == 0) return nullptr;
  if (mesh->brush.alpha == 0 || mesh->no_surfs == 0) return nullptr;
  return prepare_inside(mesh, e.kinds, cam);
}

// The step of an entity whose fields the program holds (its subtree is walked after it). Its
// hidden mark may have been written unseen, so it is read each pass; its world matrix is not when
// it draws nothing or is hidden: its last placement is then kept when a command moves it, which
// sets its stale mark.
// Kept out of the scan's loop, whose registers the entries of the core's own entities need.
[[gnu::noinline]] Mesh* step_live(DrawEntry& e, unsigned char& stale, const FoundFrom& found,
                                  const Camera::SphereTest& planes, Camera* cam) {
  Entity* const ent = e.ent;
  if (e.always || stale) {
    stale = 0;
    return prepare_for_render(ent, cam, true, &e);
  }
  if (ent->hide == 1 || !(e.kinds & Entity::kMeshKind)) return nullptr;
  return step_live_mesh(e, found, planes, cam);
}

// The walk from the array: an entry whose sphere holds is tested without reading its entity, and
// only the entities inside the frustum are read; the others take the whole step as the walk does.
// An entity that was not moved since it was last stepped keeps the last placement it was given.
// Kept out of line, so that a profile shows the scan apart from the rest of the list's build.
[[gnu::noinline]] void walk_drawn(Entity* root, Camera* cam) {
  const std::size_t top_level = root->child_list.size();
  const std::uint64_t version = draw_marks::structure_version;
  drawn_fill = Camera::render_fill;
  const Camera::SphereTest planes(cam->frustum);
  // Neither array changes its size during the scan: only a walk that builds the array does, and
  // walks do not nest.
  DrawEntry* const entries = drawn.data();
  unsigned char* const stale = draw_marks::stale.data();
  const std::uint32_t* const order = stepped.data();
  const std::size_t count = stepped.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t i = order[k];
    DrawEntry& e = entries[i];
    if (!e.ent) continue;  // freed during this pass
    prefetch_ahead(entries, order, count, k);
    Entity* const ent = e.ent;
    Mesh* listed;
    if (e.live) {
      listed = step_live(e, stale[i], drawn_found[i], planes, cam);
    } else if (e.always || !e.known || stale[i]) {
      stale[i] = 0;
      listed = prepare_for_render(ent, cam, true, &e);
    } else {
      listed = step_known(e, planes, cam);
    }
    if (listed)
      list_walked(listed, i);
    else if (e.listed)
      e.listed = false;
    // The array holds none of the descendants of an entity whose fields the program holds.
    if (e.live && !e.childless && ent->hide != 1) walk_below(ent, cam);
  }
  // The entries that only keep a placement, those of them moved since: their steps list nothing,
  // so their order among the others does not matter.
  const std::size_t all = drawn.size();
  for (std::size_t i = 0; i < all; ++i) {
    const void* const next = std::memchr(stale + i, 1, all - i);
    if (!next) break;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - stale);
    DrawEntry& e = entries[i];
    // An entry stepped every pass that a step of this one marked keeps its mark for the next.
    if (e.ent && !keeps_placement_only(e)) continue;
    stale[i] = 0;
    if (e.ent) prepare_for_render(e.ent, cam, true, &e);
  }
  if (draw_marks::structure_version == version) return;
  // A step made a top-level entity (a particle batch for its points): the walk would have visited
  // it after the others, and so it is here. The next pass builds the array again.
  for (std::size_t i = top_level; i < root->child_list.size(); ++i) walk_child(root->child_list[i], cam, false);
}

void walk(Entity* ent, Camera* cam) {
  if (ent->Hidden()) return;
  // The pass clears the marks of entries it steps: an edit after it marks every mesh again.
  ++Mesh::bounds_taken;
  if (drawn_version != draw_marks::structure_version)
    walk_recording(ent, cam);
  else
    walk_drawn(ent, cam);
  ++Mesh::bounds_taken;
}

void add_to_sprite_batch(Sprite* sprite) {
  Texture* tex = sprite->brush.tex[0];
  const int blend = sprite->brush.blend, order = sprite->order;
  SpriteBatchEntry* entry = nullptr;
  for (auto& e : Camera::sprite_batch)
    if (e->tex == tex && e->blend == blend && e->order == order) entry = e.get();
  if (!entry) {
    auto made = std::make_unique<SpriteBatchEntry>();
    made->surf = std::make_unique<Surface>();
    made->tex = tex;
    made->blend = blend;
    made->order = order;
    entry = made.get();
    Camera::sprite_batch.push_back(std::move(made));
  }
  Camera::AddTransformedSpriteToSurface(sprite, entry->surf.get());
}

// Vertex no_verts of an array of comps floats a vertex, the array grown when it is too short.
float* next_vertex(VertexArray& array, int no_verts, std::size_t comps) {
  const std::size_t at = static_cast<std::size_t>(no_verts) * comps;
  if (array.size() < at + comps) array.resize(at + comps, 0.0f);
  return &array[at];
}

void add_particle_point(Sprite* sprite) {
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(sprite->brush.tex[0], sprite->brush.blend, sprite->order);
  if (!batch || batch->surf_list.empty()) return;
  Surface* s = batch->surf_list.front();
  if (s->no_verts < 0) s->no_verts = 0;
  // A batch that is not drawn (hidden) never ages its points: they stop at a surface's limit.
  if (s->no_verts >= Surface::kMaxVertices) return;
  float* pos = next_vertex(s->vert_coords, s->no_verts, 3);
  for (int k = 0; k < 3; ++k) pos[k] = sprite->mat.grid[3][k];  // already the stored frame
  float* col = next_vertex(s->vert_col, s->no_verts, 4);
  col[0] = sprite->brush.red;
  col[1] = sprite->brush.green;
  col[2] = sprite->brush.blue;
  col[3] = sprite->brush.alpha;
  ++s->no_verts;
}

float squared_distance(const Entity& a, const Entity& b) {
  float sum = 0;
  for (int k = 0; k < 3; ++k) {
    const float d = a.mat.grid[3][k] - b.mat.grid[3][k];
    sum += d * d;
  }
  return sum;
}

// The surfaces the counters count: those with at least one vertex and one triangle.
template <typename Add>
void each_rendered_surface(Add add) {
  for (const Mesh* mesh : Camera::render_list)
    for (const Surface* s : mesh->surf_list)
      if (s->no_verts > 0 && s->no_tris > 0) add(*s);
}

}  // namespace

void Camera::Render() {
  const draw_hold::Scope drawing;
  Update();

  Light::light_no = 0;
  for (Light* light : Light::light_list) light->Update();
  // The light updates enabled GL lights behind the cache, and whatever ran since the last pass
  // may have changed blending or texturing: every cached state is set afresh in this pass.
  gl_state::reset();
  gl_state::forget_units();
  // The view the update loaded stays on the modelview for the pass: draws load their model
  // matrices onto it.
  gl_state::set_view(mod_mat);

  BuildRenderList();

  gl_state::begin_unit_batch();
  for (std::size_t i = 0; i < render_list.size() && i < 2; ++i) prefetch_drawn(render_list[i]);
  if (!render_list.empty()) prefetch_drawn_surfaces(render_list[0]);
  for (std::size_t i = 0; i < render_list.size(); ++i) {
    Mesh* mesh = render_list[i];
    if (i + 2 < render_list.size()) prefetch_drawn(render_list[i + 2]);
    if (i + 1 < render_list.size()) prefetch_drawn_surfaces(render_list[i + 1]);
    if (!draws_itself(*mesh)) {
      // Called by name: the call then reads nothing of the mesh's class. Every mesh of the list
      // was listed in this pass, by the order it still has.
      mesh->DrawWithOrder(mesh->listed_order);
      continue;
    }
    // A mesh class with a drawer of its own sets GL state behind the caches' back.
    gl_state::forget_arrays();
    mesh->Render();
    gl_state::forget_arrays();
  }

  if (!batch_mesh) batch_mesh = make_batch_mesh();
  batch_mesh->Render();
  gl_state::end_unit_batch();
  gl_state::forget_view();

  sprite_batch.clear();
}

namespace {

void list_other(const Listed& listed) {
  const auto place = static_cast<std::uint32_t>(Camera::render_list.size());
  if (listed.entry != kNoEntry)
    note_entry_listed(listed.entry, place);
  else
    listed.mesh->listing.place = place;
  Camera::render_list.push_back(listed.mesh);
}

}  // namespace

void Camera::BuildRenderList() {
  // The order of adding the walked meshes one by one, found by one sort instead of an insertion
  // into the list per mesh. With the place in the walk breaking ties the order is total, so an
  // unstable sort in place gives it (and allocates nothing).
  render_list.clear();
  ++render_fill;
  opaque_first = opaque_count = 0;
  walked_opaque.clear();
  walked_others.clear();
  walked_count = 0;
  struct Walking {
    Walking() { walking = true; }
    ~Walking() { walking = false; }
  } during;
  walk(Global::root_ent, this);
  std::sort(walked_others.begin(), walked_others.end(), [](const Listed& a, const Listed& b) {
    if (key_before(a.key, b.key)) return true;
    if (key_before(b.key, a.key)) return false;
    return newest_first(a.key) ? a.added > b.added : a.added < b.added;
  });
  // Positive orders, then the opaque meshes, then the blended ones and negative orders.
  // Each mesh was noted as listed when the walk listed it; the opaque ones know their place from
  // the end of the opaque meshes, the others are given theirs here.
  auto other = walked_others.begin();
  for (; other != walked_others.end() && other->key.group == 0; ++other) list_other(*other);
  opaque_first = render_list.size();
  opaque_count = walked_opaque.size();
  render_list.insert(render_list.end(), walked_opaque.rbegin(), walked_opaque.rend());
  for (; other != walked_others.end(); ++other) list_other(*other);
}

namespace {

// The entry that lists mesh in the current fill, or null.
const DrawEntry* listing_entry(const Mesh& mesh) {
  const DrawEntry* e = entry_of(&mesh);
  return e && e->listed && drawn_fill == Camera::render_fill ? e : nullptr;
}

// The render_list index a place names, given whether it is of the current fill.
std::size_t place_in_list(std::uint32_t place, bool current) {
  if (!(place & kFromOpaqueEnd)) return place;
  const std::size_t from_end = place & ~kFromOpaqueEnd;
  // An opaque place of an earlier fill, or of a list since changed, names no entry.
  if (!current || from_end >= opaque_count) return Camera::render_list.size();
  return opaque_first + opaque_count - 1 - from_end;
}

}  // namespace

std::size_t Camera::ListedPlace(const Mesh& mesh) {
  if (const DrawEntry* e = listing_entry(mesh)) return place_in_list(e->place, true);
  return place_in_list(mesh.listing.place, mesh.listing.fill == render_fill);
}

void Camera::DropListed(Mesh* mesh) {
  const bool by_entry = listing_entry(*mesh) != nullptr;
  const Mesh::Listing& own = mesh->listing;
  if (!by_entry && own.fill == 0) return;
  // One listed once in the current fill is found at its place (frees leave holes, which keep
  // the places until the list is next read); any other, or one whose entry moved since, is
  // searched for.
  const int entries = (by_entry ? 1 : 0) + (own.fill == render_fill ? own.entries : 0);
  const bool once = entries == 1 && (own.fill == 0 || own.fill == render_fill);
  const std::size_t place = ListedPlace(*mesh);
  mesh->listing.fill = 0;
  if (once && render_list.drop_at(place, mesh)) return;
  render_list.erase(mesh);
}

void Camera::UpdateEntityRender(Entity* ent, Camera* cam) {
  if (Mesh* mesh = prepare_for_render(ent, cam, false)) RenderListAdd(mesh);
}

namespace {

// The per-entity step of the walk: the last position kept, terrains updated, the mesh culled,
// sprites turned and batched, the sort distance set; the mesh to list, or null. lineage_shown
// says that no ancestor of ent is hidden, so that only its own mark counts.
Mesh* prepare_for_render(Entity* ent, Camera* cam, bool lineage_shown, DrawEntry* entry) {
  keep_last_placement(*ent);
  if (entry) {
    entry->known = false;
    entry->world.Overwrite(ent->mat);
  }
  const bool hidden = lineage_shown ? ent->hide == 1 : ent->Hidden() != 0;

  if (!(ent->kinds & Entity::kMeshKind)) {
    if (ent->kinds & Entity::kTerrainKind) {
      auto* terrain = static_cast<Terrain*>(ent);
      if (!hidden && terrain->brush.alpha != 0) {
        terrain->eyepoint = cam;
        terrain->UpdateTerrain();
      }
    }
    // Beyond keeping its last placement the step does nothing for it until it moves.
    if (entry) entry->known = true;
    return nullptr;
  }

  auto* mesh = static_cast<Mesh*>(ent);
  if (hidden) {
    // A change of the mark changes the tree's shape, except one written unseen into an entity
    // whose fields the program holds: that one's sphere is taken when it is next shown.
    if (entry) entry->known = !entry->live;
    return nullptr;
  }
  // Without a colour or surfaces the mesh is not tested, and either may change unmarked: the
  // step is taken again next pass.
  if (mesh->brush.alpha == 0 || mesh->no_surfs == 0) return nullptr;
  mesh->GetBounds();
  // Culled only outside the frustum: a small mesh just beyond the near plane still draws. A
  // particle batch is not: its points arrive during this very walk, after its bounds were taken.
  if (!(mesh->kinds & Entity::kParticleBatchKind)) {
    const float depth = cam->EntityInFrustum(mesh);
    if (entry) {
      // The sphere the test just took, kept for the passes until the mesh is moved or reshaped.
      const Mesh::CullSphere& c = mesh->cull_sphere;
      entry->x = c.x;
      entry->y = c.y;
      entry->z = c.z;
      entry->radius = std::fabs(mesh->cull_radius) * c.scale;
      FoundFrom& found = drawn_found[static_cast<std::size_t>(entry - drawn.data())];
      std::memcpy(found.extents, c.extents, sizeof found.extents);
      std::memcpy(found.lineage, c.lineage_scale, sizeof found.lineage);
      entry->surfaces = mesh->surf_list.data();
      entry->known = true;
    }
    if (depth == 0) return nullptr;
  }
  return prepare_inside(mesh, mesh->kinds, cam);
}

// A visible sprite turned, batched or made a point by its render mode; false when it is not
// listed.
[[gnu::noinline]] bool prepare_sprite(Sprite* sprite, Camera* cam) {
  switch (sprite->render_mode) {
    case 1:
      cam->UpdateSprite(sprite);
      break;
    case 2:
      cam->UpdateSprite(sprite);
      add_to_sprite_batch(sprite);
      break;
    case 3:
      add_particle_point(sprite);
      return false;
    default:
      break;
  }
  return true;
}

// The rest of the step for a shown mesh inside the frustum: sprites turned and batched, the sort
// distance set; the mesh to list, or null. kinds are the mesh's, as its entry keeps them.
inline Mesh* prepare_inside(Mesh* mesh, unsigned char kinds, Camera* cam) {
  if ((kinds & Entity::kSpriteKind) && !prepare_sprite(static_cast<Sprite*>(mesh), cam)) return nullptr;
  // Written only when it differs: in a still scene the line stays clean.
  const float sort_distance = mesh_alpha(mesh) ? squared_distance(*cam, *mesh) : 0;
  if (std::bit_cast<std::uint32_t>(mesh->alpha_order) != std::bit_cast<std::uint32_t>(sort_distance))
    mesh->alpha_order = sort_distance;
  return mesh;
}

}  // namespace

void Camera::RenderListAdd(Mesh* mesh) {
  if (walking) {
    list_walked(mesh);
    return;
  }
  // The list is in drawing order, so the place is found by a binary search: before the meshes
  // that tie with this one when the newest of a tie draws first, else after them.
  const auto at = newest_first(key_of(*mesh)) ? std::lower_bound(render_list.begin(), render_list.end(), mesh, draws_before)
                                      : std::upper_bound(render_list.begin(), render_list.end(), mesh, draws_before);
  const std::size_t from = static_cast<std::size_t>(at - render_list.begin());
  note_order(mesh);
  note_listed(mesh, static_cast<std::uint32_t>(from));
  render_list.insert(at, mesh);
  for (std::size_t i = from; i < render_list.size(); ++i) render_list[i]->listing.place = static_cast<std::uint32_t>(i);
}

void Camera::DropDrawEntry(Entity* ent) {
  if (ent->draw_gen == draw_marks::generation && ent->draw_slot < drawn.size() && drawn[ent->draw_slot].ent == ent)
    drawn[ent->draw_slot].ent = nullptr;
}

int Camera::CountRenderedTriangles() {
  int n = 0;
  each_rendered_surface([&n](const Surface& s) { n += s.no_tris; });
  return n;
}

int Camera::CountRenderedVertices() {
  int n = 0;
  each_rendered_surface([&n](const Surface& s) { n += s.no_verts; });
  return n;
}

int Camera::CountRenderedSurfaces() {
  int n = 0;
  each_rendered_surface([&n](const Surface&) { ++n; });
  return n;
}

void Camera::AddTransformedSpriteToSurface(Sprite* sprite, Surface* surf) {
  if (surf->no_verts < 0) surf->no_verts = 0;
  if (surf->no_verts > Surface::kMaxVertices - 4) return;  // a full surface takes no further quad

  const Matrix& m = sprite->mat_sp;
  const float* x = m.grid[0];
  const float* y = m.grid[1];
  const float* t = m.grid[3];
  const float sx[4] = {-1, -1, 1, 1}, sy[4] = {-1, 1, 1, -1};
  const Surface* quad = sprite->surf_list.empty() ? nullptr : sprite->surf_list.front();
  const Brush& b = sprite->brush;

  const int base = surf->no_verts;
  for (int i = 0; i < 4; ++i) {
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = t[k] + sx[i] * x[k] + sy[i] * y[k];
    // The render matrix is in the stored frame; AddVertex takes the engine frame.
    const int v = surf->AddVertex(p[0], p[1], -p[2], 0, 0);
    if (quad) surf->VertexTexCoords(v, quad->VertexU(i, 0), quad->VertexV(i, 0), 0, 0);
    if ((b.fx & 2) && quad)
      surf->VertexColor(v, quad->VertexRed(i), quad->VertexGreen(i), quad->VertexBlue(i),
                        (b.fx & 0x20) ? quad->VertexAlpha(i) : b.alpha);
    else
      surf->VertexColor(v, b.red * 255.0f, b.green * 255.0f, b.blue * 255.0f, b.alpha);
  }
  surf->AddTriangle(base, base + 1, base + 2);
  surf->AddTriangle(base, base + 2, base + 3);
}
