// The camera render pass: set-up, lights, the render list rebuilt from the scene tree (culling,
// terrains, sprites and their batches, sort distances, draw order), drawing it, and its counters.
#include <cstddef>

#include "engine/core/camera.h"
#include "engine/core/gl_state.h"
#include "engine/core/global.h"
#include "engine/core/light.h"
#include "engine/core/mesh.h"
#include "engine/core/mesh_render.h"
#include "engine/core/particles.h"
#include "engine/core/pivot.h"
#include "engine/core/shader.h"
#include "engine/core/sprite.h"
#include "engine/core/surface.h"
#include "engine/core/terrain.h"

std::vector<Mesh*> Camera::render_list;
std::vector<std::unique_ptr<SpriteBatchEntry>> Camera::sprite_batch;
Mesh* Camera::batch_mesh = nullptr;

namespace {

// The batch mesh is in no registry, so a freed material is taken out of it here.
void forget_material(Shader* shader) {
  if (Camera::batch_mesh)
    for (Surface* s : Camera::batch_mesh->surf_list)
      if (s->ShaderMat == shader) s->ShaderMat = nullptr;
  for (auto& entry : Camera::sprite_batch)
    if (entry->surf->ShaderMat == shader) entry->surf->ShaderMat = nullptr;
}

Mesh* make_batch_mesh() {
  static const bool hooked = (Shader::free_hooks.push_back(&forget_material), true);
  (void)hooked;
  Mesh* mesh = Mesh::NewMesh();
  mesh->class_name = "Mesh";
  mesh->CreateSurface();
  return mesh;
}

// The walk of the scene tree: parents before children, a hidden entity visited but not its
// descendants. By index, because the walk itself may add a top-level entity (a new particle
// batch joins the root's children), which it then visits too.
void walk(Entity* ent, Camera* cam) {
  if (ent->Hidden()) return;
  for (std::size_t i = 0; i < ent->child_list.size(); ++i) {
    Entity* child = ent->child_list[i];
    Camera::UpdateEntityRender(child, cam);
    walk(child, cam);
  }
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
float* next_vertex(std::vector<float>& array, int no_verts, std::size_t comps) {
  const std::size_t at = static_cast<std::size_t>(no_verts) * comps;
  if (array.size() < at + comps) array.resize(at + comps, 0.0f);
  return &array[at];
}

void add_particle_point(Sprite* sprite) {
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(sprite->brush.tex[0], sprite->brush.blend, sprite->order);
  if (!batch || batch->surf_list.empty()) return;
  Surface* s = batch->surf_list.front();
  if (s->no_verts < 0) s->no_verts = 0;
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
  Update();

  Light::light_no = 0;
  for (Light* light : Light::light_list) light->Update();
  // The light updates enabled GL lights behind the cache, and whatever ran since the last pass
  // may have changed blending: every cached state is set afresh in this pass.
  gl_state::reset();

  BuildRenderList();

  gl_state::begin_unit_batch();
  for (std::size_t i = 0; i < render_list.size(); ++i) render_list[i]->Render();

  if (!batch_mesh) batch_mesh = make_batch_mesh();
  batch_mesh->Render();
  gl_state::end_unit_batch();

  sprite_batch.clear();
}

void Camera::BuildRenderList() {
  render_list.clear();
  walk(Global::root_ent, this);
}

void Camera::UpdateEntityRender(Entity* ent, Camera* cam) {
  ent->old_x = ent->EntityX(1);
  ent->old_y = ent->EntityY(1);
  ent->old_z = ent->EntityZ(1);
  ent->old_mat.Overwrite(ent->mat);

  auto* mesh = dynamic_cast<Mesh*>(ent);
  if (!mesh) {
    auto* terrain = dynamic_cast<Terrain*>(ent);
    if (terrain && !terrain->Hidden() && terrain->brush.alpha != 0) {
      terrain->eyepoint = cam;
      terrain->UpdateTerrain();
    }
    return;
  }

  if (mesh->Hidden() || mesh->brush.alpha == 0 || mesh->no_surfs == 0) return;
  mesh->GetBounds();
  // Culled only outside the frustum: a small mesh just beyond the near plane still draws.
  if (cam->EntityInFrustum(mesh) == 0) return;

  if (auto* sprite = dynamic_cast<Sprite*>(mesh)) {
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
        return;
      default:
        break;
    }
  }

  mesh->alpha_order = mesh_alpha(mesh) ? squared_distance(*cam, *mesh) : 0;
  RenderListAdd(mesh);
}

void Camera::RenderListAdd(Mesh* mesh) {
  std::vector<Mesh*>& list = render_list;
  const int g = mesh->order;
  const float f = mesh->alpha_order;
  auto insert_at = [&](std::size_t i) { list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), mesh); };

  if (g > 0 || (g == 0 && f <= 0)) {
    // Before the first entry, from the front, whose order is at most g.
    std::size_t i = 0;
    while (i < list.size() && list[i]->order > g) ++i;
    insert_at(i);
    return;
  }
  if (g == 0) {
    // Blended: from the back, past negative orders, after the first entry that is opaque or at
    // least as far. A positive order ends the search too, so a blended mesh never goes in front
    // of one.
    for (std::size_t i = list.size(); i-- > 0;) {
      const Mesh* e = list[i];
      if (e->order < 0) continue;
      if (e->order > 0 || e->alpha_order == 0 || e->alpha_order >= f) {
        insert_at(i + 1);
        return;
      }
    }
    insert_at(0);
    return;
  }
  // Negative: from the back, after the first entry whose order is at least g.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i]->order >= g) {
      insert_at(i + 1);
      return;
    }
  }
  insert_at(0);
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
