// TSurface: binding a core surface's members, the array operations of the readers and the
// forwards of the surface commands.
#include "engine/objects/mesh/surface.h"

#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/registry/handle_log.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/world/free_after_draw.h"
#include "platform/debug_log.h"

namespace {

using Registry = HandleRegistry;

// Tests whether an id names one of the per-vertex float arrays. It is a plain range test, so it
// holds only while the ids from kSurface_vert_coords to kSurface_vert_col stay consecutive in the
// field id list, with no field of another type placed between them. The weight and bone tests
// below rest on the same rule.
bool vertex_array(int id) { return id >= kSurface_vert_coords && id <= kSurface_vert_col; }
bool weight_array(int id) { return id >= kSurface_vert_weight1 && id <= kSurface_vert_weight4; }
bool bone_array(int id) { return id >= kSurface_vert_bone1_no && id <= kSurface_vert_bone4_no; }
// Narrows an int to the core's byte flag by comparing first. A bare cast would keep only the low
// eight bits, so 256 would become 0 and read as unset; here it gives 1.
unsigned char flag(int v) { return static_cast<unsigned char>(v != 0); }

}  // namespace

TSurface::TSurface() { log_handle_new(" New TSurface"); }
TSurface::~TSurface() { log_handle_del(" Del TSurface"); }

// The array pointers are asked of the core on each call and not bound once in InitFields, so don't
// keep one across a call that may resize the array. Writing through a pointer bypasses the core:
// the writer has to report the change itself, as TMesh::TransformVertices does by setting
// reset_vbo and calling GeometryChanged.
float* TSurface::vert_coords() const { return SurfaceFieldFloatPtr(core_of(this), kSurface_vert_coords); }
float* TSurface::vert_norm() const { return SurfaceFieldFloatPtr(core_of(this), kSurface_vert_norm); }
float* TSurface::vert_tex_coords0() const { return SurfaceFieldFloatPtr(core_of(this), kSurface_vert_tex_coords0); }
float* TSurface::vert_tex_coords1() const { return SurfaceFieldFloatPtr(core_of(this), kSurface_vert_tex_coords1); }
float* TSurface::vert_col() const { return SurfaceFieldFloatPtr(core_of(this), kSurface_vert_col); }
unsigned short* TSurface::tris() const { return SurfaceFieldUShortPtr(core_of(this), kSurface_tris); }
// n counts from 1. The id is the first bone array's id less one plus n, so n = 1 gives
// kSurface_vert_bone1_no and n = 4 the id three above it. Any other n gives null. vert_weight
// follows the same scheme.
int* TSurface::vert_bone_no(int n) const {
  return n >= 1 && n <= 4 ? SurfaceFieldIntPtr(core_of(this), kSurface_vert_bone1_no - 1 + n) : nullptr;
}
float* TSurface::vert_weight(int n) const {
  return n >= 1 && n <= 4 ? SurfaceFieldFloatPtr(core_of(this), kSurface_vert_weight1 - 1 + n) : nullptr;
}

std::shared_ptr<TSurface> TSurface::wrap_like(Surface* address) { return CreateObject(address); }

// Keeps one handle per core surface: an address already in surf_map gets its existing handle back,
// and an entry holding a null handle is filled as if it were new. A null address returns null
// before the map is touched, so it never becomes a key.
std::shared_ptr<TSurface> TSurface::CreateObject(Surface* address) {
  if (!address) return nullptr;
  auto [entry, fresh] = Registry::surf_map.try_emplace(address);  // one search for the lookup and the entry
  if (!fresh && entry->second) return entry->second;
  auto h = make_handle<TSurface>();
  // The map holds the handle before InitFields runs, so a lookup of this address during binding
  // finds this handle instead of making a second one.
  entry->second = h;
  h->instance = address;
  h->InitFields();
  return h;
}

// Drops only the map's share of the handle; it lives on while others hold it. An address not in
// the map is ignored.
void TSurface::FreeObject(Surface* address) { Registry::surf_map.erase(address); }
std::shared_ptr<TSurface> TSurface::GetObject(Surface* address) { return find_handle<TSurface>(Registry::surf_map, address); }
Surface* TSurface::GetInstance(const std::shared_ptr<TSurface>& h) { return core_of(h); }
std::shared_ptr<TSurface> TSurface::LookupOrCreate(Surface* address) { return CreateObject(address); }

void TSurface::InitFields() {
  // A handle whose object is gone has nothing to bind.
  if (!instance) return;
  bind_each(*this, instance, kSurfaceIntFields, &SurfaceFieldIntPtr);
  vbo_id = SurfaceFieldUIntPtr(instance, kSurface_vbo_id);
  // The surface's own brush gets its handle here, and PaintSurface later refreshes that same
  // handle.
  brush = TBrush::LookupOrCreateOwned(SurfaceFieldBrushPtr(instance, kSurface_brush));
  ShaderMat = TShader::GetObject(SurfaceFieldShaderPtr(instance, kSurface_ShaderMat));
  exists = 1;
}

// Only the per-vertex arrays can be copied this way. A weight array's id gives null here, although
// the resize and add calls below accept it.
float* TSurface::SurfaceFloatArrayCopy(int id, const std::shared_ptr<TSurface>& other) {
  if (!vertex_array(id)) return nullptr;
  return SurfaceFieldFloatArrayCopy(core_of(this), id, GetInstance(other));
}

int* TSurface::SurfaceIntArrayResize(int id, int n) {
  return bone_array(id) ? SurfaceFieldIntArrayResize(core_of(this), id, n) : nullptr;
}

float* TSurface::SurfaceFloatArrayResize(int id, int n) {
  return vertex_array(id) || weight_array(id) ? SurfaceFieldFloatArrayResize(core_of(this), id, n) : nullptr;
}

// Returns 0 whether or not the id was accepted, so a caller can't tell that a value was dropped.
int TSurface::SurfaceFloatArrayAdd(int id, float value) {
  if (vertex_array(id) || weight_array(id)) SurfaceFieldFloatArrayAdd(core_of(this), id, value);
  return 0;
}

std::shared_ptr<TSurface> TSurface::NewSurface() { return CreateObject(NewSurface_()); }
std::shared_ptr<TSurface> TSurface::Create() { return NewSurface(); }

int TSurface::FreeSurface() {
  // When free_after_draw takes the call, nothing is freed now; it is given this same method to run
  // later. The exists test makes a repeated call on a handle already gone do nothing.
  if (exists && free_after_draw(this, &TSurface::FreeSurface)) return 0;
  // The core refuses a surface that a mesh holds; when it does free one, its notice takes this
  // handle off the handle side.
  if (exists) FreeSurface_(core_of(this));
  return 0;
}

int TSurface::UpdateTexCoords() {
  UpdateTexCoords_(core_of(this));
  return 0;
}

std::shared_ptr<TBrush> TSurface::GetSurfaceBrush() { return TBrush::LookupOrCreate(GetSurfaceBrush_(core_of(this))); }

// An entity that is null or not a mesh gives null.
std::shared_ptr<TSurface> TSurface::CreateSurface(const std::shared_ptr<TEntity>& mesh, const std::shared_ptr<TBrush>& b) {
  auto m = std::dynamic_pointer_cast<TMesh>(mesh);
  return m ? m->CreateSurface(b) : nullptr;
}

int TSurface::PaintSurface(const std::shared_ptr<TBrush>& b) {
  PaintSurface_(core_of(this), TBrush::GetInstance(b));
  // The core has just repainted the brush under its handle, so the handle binds its members again.
  if (brush) brush->InitFields();
  return 0;
}

int TSurface::ClearSurface(int clear_verts, int clear_tris) {
  ClearSurface_(core_of(this), flag(clear_verts), flag(clear_tris));
  return 0;
}
// Returns the core's result. TMesh::UpdatePlane counts on vertices being numbered from 0 in the
// order added after a clear: with 2 divisions, row 1, column 2 is vertex 1 * 3 + 2 = 5.
int TSurface::AddVertex(float x, float y, float z, float u, float v, float w) {
  return AddVertex_(core_of(this), x, y, z, u, v, w);
}
// A result of 0 from a live surface means the triangle was refused, for example corners 0, 1, 3 on
// a surface of 3 vertices, and it is logged. A handle with no core surface returns without a log
// line.
int TSurface::AddTriangle(int v0, int v1, int v2) {
  Surface* surf = core_of(this);
  const int count = AddTriangle_(surf, v0, v1, v2);
  if (surf && count == 0)
    platform::DebugLog(" AddTriangle: not a triangle of the surface's " + std::to_string(CountVertices_(surf)) +
                       " vertices: " + std::to_string(v0) + ", " + std::to_string(v1) + ", " + std::to_string(v2));
  return count;
}
int TSurface::CountVertices() { return CountVertices_(core_of(this)); }
int TSurface::CountTriangles() { return CountTriangles_(core_of(this)); }
// This setter and those below return 0 whatever the core did with the index.
int TSurface::VertexCoords(int vid, float x, float y, float z) {
  VertexCoords_(core_of(this), vid, x, y, z);
  return 0;
}
int TSurface::VertexColor(int vid, float red, float green, float blue, float alpha) {
  VertexColor_(core_of(this), vid, red, green, blue, alpha);
  return 0;
}
int TSurface::VertexNormal(int vid, float nx, float ny, float nz) {
  VertexNormal_(core_of(this), vid, nx, ny, nz);
  return 0;
}
int TSurface::VertexTexCoords(int vid, float u, float v, float w, int coord_set) {
  VertexTexCoords_(core_of(this), vid, u, v, w, coord_set);
  return 0;
}
float TSurface::VertexX(int vid) { return VertexX_(core_of(this), vid); }
float TSurface::VertexY(int vid) { return VertexY_(core_of(this), vid); }
float TSurface::VertexZ(int vid) { return VertexZ_(core_of(this), vid); }
float TSurface::VertexRed(int vid) { return VertexRed_(core_of(this), vid); }
float TSurface::VertexGreen(int vid) { return VertexGreen_(core_of(this), vid); }
float TSurface::VertexBlue(int vid) { return VertexBlue_(core_of(this), vid); }
float TSurface::VertexAlpha(int vid) { return VertexAlpha_(core_of(this), vid); }
float TSurface::VertexNX(int vid) { return VertexNX_(core_of(this), vid); }
float TSurface::VertexNY(int vid) { return VertexNY_(core_of(this), vid); }
float TSurface::VertexNZ(int vid) { return VertexNZ_(core_of(this), vid); }
float TSurface::VertexU(int vid, int coord_set) { return VertexU_(core_of(this), vid, coord_set); }
float TSurface::VertexV(int vid, int coord_set) { return VertexV_(core_of(this), vid, coord_set); }
float TSurface::VertexW(int vid, int coord_set) { return VertexW_(core_of(this), vid, coord_set); }
// Triangles and corners count from 0, and the result is a vertex index that VertexX and the other
// readers take.
int TSurface::TriangleVertex(int tri, int corner) { return TriangleVertex_(core_of(this), tri, corner); }
// The copy gets its own handle but is not put on a mesh's list here; TMesh::CollapseAnimMesh adds
// it and raises no_surfs itself. If the core returns no copy, the result is null.
std::shared_ptr<TSurface> TSurface::Copy() { return wrap_like(CopySurface_(core_of(this))); }
// The core works these normals out; TMesh::UpdateVerticesNormals is a separate calculation that
// writes through VertexNormal.
int TSurface::UpdateNormals() {
  SurfaceUpdateNormals_(core_of(this));
  return 0;
}
float TSurface::TriangleNX(int tri) { return TriangleNX_(core_of(this), tri); }
float TSurface::TriangleNY(int tri) { return TriangleNY_(core_of(this), tri); }
float TSurface::TriangleNZ(int tri) { return TriangleNZ_(core_of(this), tri); }
int TSurface::UpdateVBO() {
  UpdateVBO_(core_of(this));
  return 0;
}
int TSurface::FreeVBO() {
  FreeVBO_(core_of(this));
  return 0;
}
int TSurface::RemoveTri(int tri) {
  RemoveTri_(core_of(this), tri);
  return 0;
}
int TSurface::SurfaceColor(float red, float green, float blue, float alpha) {
  SurfaceColor_(core_of(this), red, green, blue, alpha);
  return 0;
}
int TSurface::SurfaceRed(float red) {
  SurfaceRed_(core_of(this), red);
  return 0;
}
int TSurface::SurfaceGreen(float green) {
  SurfaceGreen_(core_of(this), green);
  return 0;
}
int TSurface::SurfaceBlue(float blue) {
  SurfaceBlue_(core_of(this), blue);
  return 0;
}
int TSurface::SurfaceAlpha(float alpha) {
  SurfaceAlpha_(core_of(this), alpha);
  return 0;
}
