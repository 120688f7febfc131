// Stencil shadows: shadow objects and their triangle neighbours, volume building by silhouette
// extrusion, and the per-camera shadow pass with z-fail stencil counting.
#include "engine/core/render/shadow.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "engine/core/render/camera.h"
#include "engine/core/render/gl_state.h"
#include "engine/core/render/gl_state_arrays.h"
#include "engine/core/scene/freed_notice.h"
#include "engine/core/scene/global.h"
#include "engine/core/render/light.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/render/screen_quad.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/mesh/surface.h"

std::vector<ShadowObject*> ShadowObject::shadow_list;
float ShadowObject::VolumeLength = 1000;
char ShadowObject::top_caps = 1;
int ShadowObject::parallel = 0;
float ShadowObject::light_x = 0, ShadowObject::light_y = 0, ShadowObject::light_z = 0;
int ShadowObject::midStencilVal = 0;
float ShadowObject::ShadowRed = 0, ShadowObject::ShadowGreen = 0, ShadowObject::ShadowBlue = 0;
float ShadowObject::ShadowAlpha = 0.5f;
std::vector<ShadowObject*> ShadowObject::live;

namespace {

constexpr float kColourFactor = 1.0f / 255.0f;

bool same_point(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Edge e runs from corner e to corner e + 1 (mod 3). Edges match when they join the same two
// positions in opposite directions.
const float* edge_start(const ShadowTriangle& t, int e) { return t.corner[e]; }
const float* edge_end(const ShadowTriangle& t, int e) { return t.corner[(e + 1) % 3]; }
bool edges_match(const ShadowTriangle& a, int ea, const ShadowTriangle& b, int eb) {
  return same_point(edge_start(a, ea), edge_end(b, eb)) && same_point(edge_end(a, ea), edge_start(b, eb));
}

// A directed edge as bits, -0 folded into 0 so that positions that compare equal hash equal.
struct EdgeKey {
  std::uint32_t bits[6];
  bool operator==(const EdgeKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};
struct EdgeKeyHash {
  std::size_t operator()(const EdgeKey& k) const {
    std::size_t h = 1469598103934665603ull;
    for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
std::uint32_t float_bits(float f) {
  if (f == 0) f = 0;
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}
EdgeKey edge_key(const float* from, const float* to) {
  EdgeKey k;
  for (int i = 0; i < 3; ++i) {
    k.bits[i] = float_bits(from[i]);
    k.bits[3 + i] = float_bits(to[i]);
  }
  return k;
}

void to_world(const Mesh& caster, const float* in, float* out) {
  float x = in[0], y = in[1], z = in[2];
  caster.mat.TransformVec(x, y, z, 1);
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

float dot_to_light(const ShadowTriangle& t, const float* light) {
  const float* c0 = t.world[0];
  const float* c1 = t.world[1];
  const float* c2 = t.world[2];
  const float u[3] = {c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
  const float v[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
  const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  return (light[0] - c0[0]) * n[0] + (light[1] - c0[1]) * n[1] + (light[2] - c0[2]) * n[2];
}

// Appends groups of vertices and triangles to the volume mesh, starting a further surface when
// the current one cannot take a whole group: 16-bit indices reach 65536 vertices a surface.
class VolumeWriter {
 public:
  explicit VolumeWriter(Mesh& volume) : volume_(volume) {}

  void Add(const float* const* points, int count, const int (*tris)[3], int tri_count) {
    Surface* s = Current(count);
    const int base = s->no_verts;
    for (int i = 0; i < count; ++i) s->AddVertex(points[i][0], points[i][1], points[i][2], 0, 0);
    for (int t = 0; t < tri_count; ++t) s->AddTriangle(base + tris[t][0], base + tris[t][1], base + tris[t][2]);
  }

 private:
  Surface* Current(int count) {
    for (;;) {
      if (index_ >= volume_.surf_list.size()) volume_.CreateSurface();
      Surface* s = volume_.surf_list[index_];
      if (std::max(s->no_verts, 0) + count <= Surface::kMaxVertices) return s;
      ++index_;
    }
  }

  Mesh& volume_;
  std::size_t index_ = 0;
};

}  // namespace

ShadowObject* ShadowObject::CreateShadow(Mesh* caster, int is_static) {
  auto* so = new ShadowObject;
  live.push_back(so);
  Mesh* volume = Mesh::CreateMesh(nullptr);
  // In the entity registry, but never walked by a camera pass.
  Global::root_ent->child_list.remove(volume);
  draw_marks::structure_changed();
  volume->EntityBlend(0, 0);
  volume->EntityAlpha(0.2f, 0);
  volume->EntityColor(255, 0, 0, 0);
  volume->EntityFX(17, 0);
  so->ShadowMesh = volume;
  so->ShadowVolume = volume->CreateSurface();

  so->Parent = caster;
  so->Static = is_static ? 1 : 0;
  so->VCreated = 0;
  shadow_list.push_back(so);
  so->Init();
  return so;
}

// Out of every list first, so that freeing the volume mesh (which reports its own freeing) finds
// nothing of this object left to drop.
void ShadowObject::FreeShadow() {
  freed_notice::shadow_freed(this);
  std::erase(live, this);
  std::erase(shadow_list, this);
  Mesh* volume = ShadowMesh;
  ShadowMesh = nullptr;
  ShadowVolume = nullptr;
  Parent = nullptr;
  if (volume) volume->FreeEntity();
  if (shadow_list.empty()) Global::Shadows_enabled = 0;
  delete this;
}

void ShadowObject::ShadowColor(float red, float green, float blue, float alpha) {
  ShadowRed = red * kColourFactor;
  ShadowGreen = green * kColourFactor;
  ShadowBlue = blue * kColourFactor;
  ShadowAlpha = alpha * kColourFactor;
}

void ShadowObject::ShadowInit() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  midStencilVal = (bits - 1) ^ 2;
  glClearStencil(midStencilVal);
}

void ShadowObject::RemoveShadowfromMesh(Mesh* caster) {
  for (ShadowObject* so : shadow_list) {
    if (so->Parent == caster) {
      std::erase(shadow_list, so);
      return;
    }
  }
}

void ShadowObject::Init() {
  cnt_tris = -1;
  tris.clear();
  if (Parent) {
    for (int s = 1; s <= Parent->CountSurfaces(); ++s) {
      const Surface* surf = Parent->GetSurface(s);
      if (!surf) continue;
      for (int t = 0; t < surf->CountTriangles(); ++t) {
        if (!surf->TriangleWithin(t)) continue;  // it names a vertex the surface lacks: no face to cast
        auto rec = std::make_unique<ShadowTriangle>();
        rec->surf_index = s - 1;
        rec->tri_index = t;
        for (int k = 0; k < 3; ++k) {
          const int v = surf->TriangleVertex(t, k);
          rec->corner[k][0] = surf->VertexX(v);
          rec->corner[k][1] = surf->VertexY(v);
          rec->corner[k][2] = surf->VertexZ(v);
        }
        tris.push_back(std::move(rec));
        ++cnt_tris;
      }
    }
  }
  LinkNeighbours();
  InitShadow();
}

// Each record i against every later record j in order: j's edges in turn, each linked to the first
// free edge of i that matches it. Only records sharing a reversed edge with i can link, so those
// are found through a table of directed edges; the order of linking is that of the full search.
void ShadowObject::LinkNeighbours() {
  std::unordered_map<EdgeKey, std::vector<int>, EdgeKeyHash> by_edge;
  const int n = static_cast<int>(tris.size());
  for (int j = 0; j < n; ++j)
    for (int e = 0; e < 3; ++e) {
      std::vector<int>& holders = by_edge[edge_key(edge_start(*tris[j], e), edge_end(*tris[j], e))];
      if (holders.empty() || holders.back() != j) holders.push_back(j);
    }

  std::vector<int> candidates;
  for (int i = 0; i < n; ++i) {
    ShadowTriangle& a = *tris[i];
    candidates.clear();
    for (int e = 0; e < 3; ++e) {
      const auto it = by_edge.find(edge_key(edge_end(a, e), edge_start(a, e)));
      if (it == by_edge.end()) continue;
      for (int j : it->second)
        if (j > i) candidates.push_back(j);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int j : candidates) {
      ShadowTriangle& b = *tris[j];
      for (int eb = 0; eb < 3; ++eb) {
        if (b.neighbour_id[eb] != -1) continue;
        for (int ea = 0; ea < 3; ++ea) {
          if (a.neighbour_id[ea] == -1 && edges_match(a, ea, b, eb)) {
            a.neighbour_id[ea] = j;
            b.neighbour_id[eb] = i;
            break;
          }
        }
      }
    }
  }
}

void ShadowObject::InitShadow() {
  if (Global::Shadows_enabled == 0) {
    Global::Shadows_enabled = 1;
    ShadowInit();
  }
  const int n = static_cast<int>(tris.size());
  for (auto& rec : tris)
    for (int e = 0; e < 3; ++e) {
      const int id = rec->neighbour_id[e];
      if (id >= 0 && id < n) rec->neighbour[e] = tris[static_cast<std::size_t>(id)].get();
    }
}

void ShadowObject::UpdateAnim() {
  if (!Parent) return;
  for (auto& rec : tris) {
    const Surface* surf = Parent->GetSurface(rec->surf_index + 1);
    const std::size_t a = static_cast<std::size_t>(rec->surf_index);
    if (!surf || a >= Parent->anim_surf_list.size() || rec->tri_index >= surf->CountTriangles()) continue;
    const Surface* anim = Parent->anim_surf_list[a];
    for (int k = 0; k < 3; ++k) {
      const int v = surf->TriangleVertex(rec->tri_index, k);
      rec->corner[k][0] = anim->VertexX(v);
      rec->corner[k][1] = anim->VertexY(v);
      rec->corner[k][2] = anim->VertexZ(v);
    }
  }
}

void ShadowObject::UpdateCaster() {
  if (Static && VCreated) return;
  if (!Parent || !ShadowMesh) return;
  VCreated = 1;
  for (Surface* s : ShadowMesh->surf_list) s->ClearSurface(1, 1);
  if (Parent->anim != 0) UpdateAnim();

  const float light[3] = {light_x, light_y, light_z};
  for (auto& rec : tris) {
    for (int k = 0; k < 3; ++k) to_world(*Parent, rec->corner[k], rec->world[k]);
    rec->facing = dot_to_light(*rec, light) > 0 ? 1 : 0;
  }

  VolumeWriter out(*ShadowMesh);
  const int n = static_cast<int>(tris.size());
  for (auto& rec : tris) {
    if (rec->facing != 0) continue;
    const float* c[3] = {rec->world[0], rec->world[1], rec->world[2]};
    float far_storage[3][3];
    const float* f[3] = {far_storage[0], far_storage[1], far_storage[2]};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) far_storage[k][i] = c[k][i] + (c[k][i] - light[i]) * VolumeLength;

    for (int e = 0; e < 3; ++e) {
      const int id = rec->neighbour_id[e];
      const bool silhouette = id < 0 || id >= n || tris[static_cast<std::size_t>(id)]->facing == 1;
      if (!silhouette) continue;
      // Edge 2 is taken from corner 0 to corner 2, so its quad winds the other way.
      const int p = e == 2 ? 0 : e;
      const int q = e == 2 ? 2 : e + 1;
      const float* quad[4] = {c[p], c[q], f[p], f[q]};
      static constexpr int kForward[2][3] = {{0, 2, 3}, {0, 3, 1}};
      static constexpr int kBackward[2][3] = {{0, 3, 2}, {0, 1, 3}};
      out.Add(quad, 4, e == 2 ? kBackward : kForward, 2);
    }
    static constexpr int kOne[1][3] = {{0, 1, 2}};
    if (top_caps) out.Add(c, 3, kOne, 1);
    if (parallel == 0) {
      const float* far_cap[3] = {f[0], f[2], f[1]};
      out.Add(far_cap, 3, kOne, 1);
    }
  }
}

// The camera's clear flags are put back as they were: an overlay camera that clears nothing must
// not start clearing because shadows exist.
void ShadowObject::Update(Camera* cam) {
  if (!cam) return;
  // The volumes' own GL calls go past the draw's caches: they are forgotten on the way in and out.
  gl_state::forget_arrays();
  const char keep_colour = cam->cls_color, keep_depth = cam->cls_zbuffer;
  for (std::size_t l = 0; l < Light::light_list.size(); ++l) {
    Light* light = Light::light_list[l];
    if (light->hide == 1 || light->cast_shadow == 0) continue;
    const float scale = static_cast<float>(parallel + 1);
    light_x = scale * light->EntityX(1);
    light_y = scale * light->EntityY(1);
    light_z = scale * light->EntityZ(1);

    cam->cls_color = cam->cls_zbuffer = 0;
    cam->Update();
    const float range = 1.0f / light->Range;
    for (ShadowObject* so : shadow_list) {
      Mesh* caster = so->Parent;
      const float to_light = caster ? light->EntityDistance(caster) : 0;
      if (caster && so->ShadowMesh && caster->hide == 0 && to_light < range) {
        so->ShadowMesh->ResetBounds();
        so->ShadowMesh->GetBounds();
        VolumeLength = (cam->range_far - caster->EntityDistance(cam)) / (std::fabs(caster->cull_radius) + to_light);
        so->UpdateCaster();
        so->Render = 1;
      } else {
        so->Render = 0;
      }
    }
    cam->cls_color = cam->cls_zbuffer = 0;
    ShadowRenderWorldZFail();
  }
  cam->cls_color = keep_colour;
  cam->cls_zbuffer = keep_depth;
  gl_state::forget_arrays();
}

// The depth test is switched on for the counting: z-fail counts nothing without it, and an ordered
// mesh drawn last leaves it off.
void ShadowObject::ShadowRenderWorldZFail() {
  FixedFunction fixed;
  glEnable(GL_STENCIL_TEST);
  glClearStencil(midStencilVal);
  glClear(GL_STENCIL_BUFFER_BIT);

  glDepthMask(GL_FALSE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glStencilFunc(GL_ALWAYS, midStencilVal, ~0u);

  glStencilOp(GL_KEEP, GL_INCR_WRAP, GL_KEEP);
  glCullFace(GL_BACK);
  RenderVolume();
  glStencilOp(GL_KEEP, GL_DECR_WRAP, GL_KEEP);
  glCullFace(GL_FRONT);
  RenderVolume();

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glEnable(GL_DEPTH_TEST);
  glCullFace(GL_BACK);
  glStencilFunc(GL_NOTEQUAL, midStencilVal, 0xFFFFFF);

  screen_quad::begin();
  gl_state::set_blending(true);
  gl_state::set_blend_mode(1, 0, 0);
  glDisable(GL_DEPTH_TEST);
  screen_quad::draw_material(ShadowRed, ShadowGreen, ShadowBlue, ShadowAlpha);
  glEnable(GL_DEPTH_TEST);
  screen_quad::end();
  glCullFace(GL_BACK);
  glDisable(GL_STENCIL_TEST);
  // Blending was for the quad only; the next surface finds it off.
  gl_state::set_blending(false);
}

void ShadowObject::RenderVolume() {
  FixedFunction fixed;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, 4);
  for (ShadowObject* so : shadow_list)
    if (so->Render == 1 && so->ShadowMesh) mesh_update_shadow(so->ShadowMesh);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void ShadowObject::EntityFreed(Entity* ent) {
  std::vector<ShadowObject*> dropped;
  for (ShadowObject* so : live) {
    const bool volume = so->ShadowMesh == ent;
    if (volume) so->ShadowMesh = nullptr;  // already being freed: not freed twice
    if (volume || so->Parent == ent) dropped.push_back(so);
  }
  for (ShadowObject* so : dropped) so->FreeShadow();
}

void ShadowObject::FreeAll() {
  while (!live.empty()) live.front()->FreeShadow();
}
