// Flat functions of meshes, surfaces and brushes.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/motion/bone.h"
#include "engine/core/material/brush.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/maths.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/mesh_render.h"
#include "engine/core/material/shader.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/b3d_reader.h"
#include "engine/core/render/sprite.h"

namespace {

// Gives C callers meshes, surfaces and brushes, mainly by testing the pointers and forwarding the
// call. It also keeps the rule for who frees a surface: NewSurface_ and CopySurface_ mark their
// results as loose, and FreeSurface_ deletes a surface only if it has that mark, is not the shared
// sprite quad and is not held by a mesh. Surfaces, brushes and their freeing go through draw_hold,
// so a deletion need not happen during the call. The model loaders turn running out of memory into
// a null result.
bool lists(const std::vector<Surface*>& list, const Surface* surf) {
  for (const Surface* s : list)
    if (s == surf) return true;
  return false;
}

// A surface that a mesh lists is the mesh's to free; freeing it here would leave the mesh
// pointing at freed memory.
bool belongs_to_a_mesh(const Surface* surf) {
  // The count answers at once when it is above zero. Otherwise the entities are searched, which
  // takes time in proportion to their number and the length of their surface lists.
  if (surf->holders > 0) return true;
  // Entities that are not meshes give a null cast and are passed over. Both lists of a mesh have
  // to be searched, since a surface found in just one of them is still in use.
  for (const Entity* ent : Entity::entity_list)
    if (auto* mesh = dynamic_cast<const Mesh*>(ent))
      if (lists(mesh->surf_list, surf) || lists(mesh->anim_surf_list, surf)) return true;
  return false;
}

}  // namespace

extern "C" {

Mesh* CreateMesh_(Entity* parent) { return Mesh::CreateMesh(parent); }
Mesh* CreateCube_(Entity* parent) { return Mesh::CreateCube(parent); }
Mesh* CreateQuad_(Entity* parent) { return Mesh::CreateQuad(parent); }
Mesh* CreateSphere_(int segments, Entity* parent) { return Mesh::CreateSphere(segments, parent); }
Mesh* CreateCylinder_(int segments, unsigned char solid, Entity* parent) {
  return Mesh::CreateCylinder(segments, solid, parent);
}
Mesh* CreateCone_(int segments, unsigned char solid, Entity* parent) {
  return Mesh::CreateCone(segments, solid, parent);
}
Mesh* CreatePlane_(int divisions, Entity* parent) { return Mesh::CreatePlane(divisions, parent); }
Mesh* NewMesh_(void) { return Mesh::NewMesh(); }
// Memory that runs out while a model is read is that load's failure; the program goes on.
Mesh* LoadMesh_(const char* file, Entity* parent) {
  try {
    // A null result stands for a missing file name as well as for a load that failed, so the
    // caller can't tell these apart. Only bad_alloc is caught here, and other exceptions are not
    // turned into a result.
    return file ? Mesh::LoadMesh(file, parent) : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
Mesh* LoadAnimMesh_(const char* file, Entity* parent) {
  try {
    // The same rule as in LoadMesh_: running out of memory ends as a null result and does not let
    // the exception cross into a C caller.
    return file ? Mesh::LoadAnimMesh(file, parent) : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
Mesh* CopyMesh_(Mesh* mesh, Entity* parent) { return mesh ? Mesh::CopyMesh(mesh, parent) : nullptr; }
Mesh* RepeatMesh_(Mesh* mesh, Entity* parent) { return mesh ? mesh->RepeatMesh(parent) : nullptr; }
// The source comes first and the method is called on it with the destination as argument. This is
// the reverse of MatrixOverwrite_, which names its destination first.
void AddMesh_(Mesh* src, Mesh* dest) {
  if (src && dest) src->AddMesh(dest);
}
void FlipMesh_(Mesh* mesh) {
  if (mesh) mesh->FlipMesh();
}
void UpdateNormals_(Mesh* mesh) {
  if (mesh) mesh->UpdateNormals();
}
void GetBounds_(Mesh* mesh) {
  if (mesh) mesh->GetBounds();
}
void TreeCheck_(Mesh* mesh) {
  if (mesh) mesh->TreeCheck();
}
void UpdateShadow_(Mesh* mesh) {
  // This and Alpha_ call free functions that take the mesh, not methods of Mesh, so look for their
  // code with the mesh rendering.
  if (mesh) mesh_update_shadow(mesh);
}
void PaintMesh_(Mesh* mesh, Brush* brush) {
  if (mesh && brush) mesh->PaintMesh(brush);
}
// A null material is passed on, so it counts as a value here, while PaintMesh_ skips the call when
// its brush is null.
void ShadeMesh_(Mesh* mesh, Shader* material) {
  if (mesh) mesh->ShadeMesh(material);
}
void FitMesh_(Mesh* mesh, float x, float y, float z, float w, float h, float d, unsigned char uniform) {
  if (mesh) mesh->FitMesh(x, y, z, w, h, d, uniform);
}
void ScaleMesh_(Mesh* mesh, float x, float y, float z) {
  if (mesh) mesh->ScaleMesh(x, y, z);
}
void RotateMesh_(Mesh* mesh, float pitch, float yaw, float roll) {
  if (mesh) mesh->RotateMesh(pitch, yaw, roll);
}
void PositionMesh_(Mesh* mesh, float x, float y, float z) {
  if (mesh) mesh->PositionMesh(x, y, z);
}
float MeshWidth_(Mesh* mesh) { return mesh ? mesh->MeshWidth() : 0; }
float MeshHeight_(Mesh* mesh) { return mesh ? mesh->MeshHeight() : 0; }
float MeshDepth_(Mesh* mesh) { return mesh ? mesh->MeshDepth() : 0; }
int Alpha_(Mesh* mesh) { return mesh ? mesh_alpha(mesh) : 0; }
// The surfaces GetSurface_ numbers and the mesh draws: a repeat's are those it borrows, though
// its no_surfs of -1 keeps the numbered mesh operations off them.
int CountSurfaces_(Mesh* mesh) { return mesh ? static_cast<int>(mesh->surf_list.size()) : 0; }
Surface* GetSurface_(Mesh* mesh, int index) { return mesh ? mesh->GetSurface(index) : nullptr; }
// The brush is optional as far as this function is concerned: null is handed on to the mesh. The
// new surface is not marked as loose here, as one from NewSurface_ is.
Surface* CreateSurface_(Mesh* mesh, Brush* brush) { return mesh ? mesh->CreateSurface(brush) : nullptr; }
int MeshesIntersect_(Mesh* mesh, Mesh* other) { return mesh && other ? mesh->MeshesIntersect(other) : 0; }
void LightMesh_(Mesh* mesh, float red, float green, float blue, float range, float x, float y, float z) {
  if (mesh) mesh->LightMesh(red, green, blue, range, x, y, z);
}
void MeshColor_(Mesh* mesh, float red, float green, float blue, float alpha) {
  if (mesh) mesh->MeshColor(red, green, blue, alpha);
}
void MeshRed_(Mesh* mesh, float red) {
  if (mesh) mesh->MeshRed(red);
}
void MeshGreen_(Mesh* mesh, float green) {
  if (mesh) mesh->MeshGreen(green);
}
void MeshBlue_(Mesh* mesh, float blue) {
  if (mesh) mesh->MeshBlue(blue);
}
void MeshAlpha_(Mesh* mesh, float alpha) {
  if (mesh) mesh->MeshAlpha(alpha);
}
// Takes up to four pairs of a bone number and its weight for one vertex, vid, of the surface
// numbered surf_no. The numbers are forwarded unchecked.
void SkinMesh_(Mesh* mesh, int surf_no, int vid, int b1, float w1, int b2, float w2, int b3, float w3, int b4,
               float w4) {
  if (mesh) mesh->SkinMesh(surf_no, vid, b1, w1, b2, w2, b3, w3, b4, w4);
}
Bone* CreateBone_(Mesh* mesh, Entity* parent) { return mesh ? mesh->CreateBone(parent) : nullptr; }
void CopyBonesList_(Entity* ent, void* bones) {
  // The list crosses the interface as an untyped pointer, and the cast can't verify it. It must
  // really point to a std::vector of Bone pointers, made by C++ code with the same library, or the
  // behaviour is undefined.
  if (ent && bones) Mesh::CopyBonesList(ent, *static_cast<std::vector<Bone*>*>(bones));
}
// None of the three pointers is tested, so null values reach the static method as given.
// CollapseToNewMesh_ does test its mesh, because it calls a method on it.
Mesh* CollapseChildren_(Entity* ent, Entity* root, Mesh* target) { return Mesh::CollapseChildren(ent, root, target); }
Mesh* CollapseToNewMesh_(Mesh* mesh, Mesh* target) { return mesh ? mesh->CollapseToNewMesh(target) : nullptr; }
void TransformMesh_(Mesh* mesh, float* matrix) {
  if (!mesh || !matrix) return;
  Matrix m;
  // Copies 16 floats from the caller in the memory order of grid, as for the matrices of entities.
  // The array must be at least that long.
  std::memcpy(m.grid, matrix, sizeof m.grid);
  mesh->TransformMesh(m);
}
Mesh* MeshCSG_(Mesh* mesh, Mesh* other, int method) { return mesh && other ? mesh->MeshCSG(other, method) : nullptr; }
void MeshRender_(Mesh* mesh) {
  // The scope must be opened before Render and is held by a local, so it lasts until the function
  // returns and also ends properly if Render throws. As an unnamed temporary it would end at once
  // and not cover the drawing.
  const draw_hold::Scope drawing;
  if (mesh) mesh->Render();
}

Surface* NewSurface_(void) {
  Surface* surf = Surface::NewSurface();
  // Marks the surface as one that the program made by itself. Without the mark FreeSurface_ would
  // refuse it, so every function that hands out a surface for the program to free has to set it.
  surf->loose = true;
  return surf;
}
int AddVertex_(Surface* surf, float x, float y, float z, float u, float v, float w) {
  return surf ? surf->AddVertex(x, y, z, u, v, w) : 0;
}
// The three corners are passed on in the order given, and a null surface gives 0.
int AddTriangle_(Surface* surf, int v0, int v1, int v2) { return surf ? surf->AddTriangle(v0, v1, v2) : 0; }
void ClearSurface_(Surface* surf, unsigned char clear_verts, unsigned char clear_tris) {
  if (surf) surf->ClearSurface(clear_verts, clear_tris);
}
int CountVertices_(Surface* surf) { return surf ? surf->CountVertices() : 0; }
int CountTriangles_(Surface* surf) { return surf ? surf->CountTriangles() : 0; }
void VertexCoords_(Surface* surf, int vid, float x, float y, float z) {
  if (surf) surf->VertexCoords(vid, x, y, z);
}
void VertexNormal_(Surface* surf, int vid, float nx, float ny, float nz) {
  if (surf) surf->VertexNormal(vid, nx, ny, nz);
}
void VertexColor_(Surface* surf, int vid, float red, float green, float blue, float alpha) {
  if (surf) surf->VertexColor(vid, red, green, blue, alpha);
}
void VertexTexCoords_(Surface* surf, int vid, float u, float v, float w, int coord_set) {
  if (surf) surf->VertexTexCoords(vid, u, v, w, coord_set);
}
// A null surface reads as 0 here and in the other vertex and triangle queries, which is also a
// possible real value. The vertex number is forwarded as it is, so keep it below CountVertices_.
float VertexX_(Surface* surf, int vid) { return surf ? surf->VertexX(vid) : 0; }
float VertexY_(Surface* surf, int vid) { return surf ? surf->VertexY(vid) : 0; }
float VertexZ_(Surface* surf, int vid) { return surf ? surf->VertexZ(vid) : 0; }
float VertexNX_(Surface* surf, int vid) { return surf ? surf->VertexNX(vid) : 0; }
float VertexNY_(Surface* surf, int vid) { return surf ? surf->VertexNY(vid) : 0; }
float VertexNZ_(Surface* surf, int vid) { return surf ? surf->VertexNZ(vid) : 0; }
float VertexRed_(Surface* surf, int vid) { return surf ? surf->VertexRed(vid) : 0; }
float VertexGreen_(Surface* surf, int vid) { return surf ? surf->VertexGreen(vid) : 0; }
float VertexBlue_(Surface* surf, int vid) { return surf ? surf->VertexBlue(vid) : 0; }
float VertexAlpha_(Surface* surf, int vid) { return surf ? surf->VertexAlpha(vid) : 0; }
float VertexU_(Surface* surf, int vid, int coord_set) { return surf ? surf->VertexU(vid, coord_set) : 0; }
float VertexV_(Surface* surf, int vid, int coord_set) { return surf ? surf->VertexV(vid, coord_set) : 0; }
float VertexW_(Surface* surf, int vid, int coord_set) { return surf ? surf->VertexW(vid, coord_set) : 0; }
int TriangleVertex_(Surface* surf, int tri, int corner) { return surf ? surf->TriangleVertex(tri, corner) : 0; }
float TriangleNX_(Surface* surf, int tri) { return surf ? surf->TriangleNX(tri) : 0; }
float TriangleNY_(Surface* surf, int tri) { return surf ? surf->TriangleNY(tri) : 0; }
float TriangleNZ_(Surface* surf, int tri) { return surf ? surf->TriangleNZ(tri) : 0; }
void PaintSurface_(Surface* surf, Brush* brush) {
  if (surf && brush) surf->PaintSurface(brush);
}
Brush* GetSurfaceBrush_(Surface* surf) { return surf ? surf->GetSurfaceBrush() : nullptr; }
void SurfaceColor_(Surface* surf, float red, float green, float blue, float alpha) {
  if (surf) surf->SurfaceColor(red, green, blue, alpha);
}
void SurfaceRed_(Surface* surf, float red) {
  if (surf) surf->SurfaceRed(red);
}
void SurfaceGreen_(Surface* surf, float green) {
  if (surf) surf->SurfaceGreen(green);
}
void SurfaceBlue_(Surface* surf, float blue) {
  if (surf) surf->SurfaceBlue(blue);
}
void SurfaceAlpha_(Surface* surf, float alpha) {
  if (surf) surf->SurfaceAlpha(alpha);
}
void SurfaceUpdateNormals_(Surface* surf) {
  if (surf) surf->UpdateNormals();
}
void UpdateTexCoords_(Surface* surf) {
  if (surf) surf->UpdateTexCoords();
}
void UpdateVBO_(Surface* surf) {
  if (surf) surf->UpdateVBO();
}
void FreeVBO_(Surface* surf) {
  if (surf) surf->FreeVBO();
}
void RemoveTri_(Surface* surf, int tri) {
  if (surf) surf->RemoveTri(tri);
}
Surface* CopySurface_(Surface* surf) {
  Surface* copy = surf ? surf->Copy() : nullptr;
  // A copy is a surface of its own that no mesh was given here, so it gets the same mark as a new
  // one and can be freed with FreeSurface_. Copying null gives null, which is why the mark is set
  // only after a test.
  if (copy) copy->loose = true;
  return copy;
}
void FreeSurface_(Surface* surf) {
  if (!surf) return;
  // The tests are inside the callable, so they judge the surface as it is when the freeing runs.
  // Between the request and that moment a mesh may have taken the surface, and a test made earlier
  // would miss this.
  draw_hold::free_later(surf, [surf] {
    // A refusal is silent and leaves the surface untouched. The loose mark is tested first because
    // it is cheapest, and the search through the entities comes last. The quad in
    // Sprite::quad_surface is kept whatever its mark says, as Sprite still refers to it.
    if (!surf->loose || surf == Sprite::quad_surface || belongs_to_a_mesh(surf)) return;
    delete surf;
  });
}
void ShadeSurface_(Surface* surf, Shader* material) {
  // The material the surface held before is not freed: materials are shared.
  if (surf) surf->ShaderMat = material;
}
void TrimVerts_(Surface* surf) {
  // Calls the free function TrimVerts, whose name lacks the underscore, so this is not a call to
  // itself.
  if (surf) TrimVerts(surf);
}

Brush* CreateBrush_(float red, float green, float blue) { return Brush::CreateBrush(red, green, blue); }
Brush* LoadBrush_(const char* file, int flags, float u_scale, float v_scale) {
  return file ? Brush::LoadBrush(file, flags, u_scale, v_scale) : nullptr;
}
Brush* CopyBrush_(Brush* brush) { return brush ? brush->Copy() : nullptr; }
void FreeBrush_(Brush* brush) {
  // The lambda keeps a copy of the pointer for when draw_hold runs it. The brush is released
  // through its own FreeBrush method, not by a delete here, as happens for a surface.
  if (brush) draw_hold::free_later(brush, [brush] { brush->FreeBrush(); });
}
void BrushColor_(Brush* brush, float red, float green, float blue) {
  if (brush) brush->BrushColor(red, green, blue);
}
void BrushAlpha_(Brush* brush, float alpha) {
  if (brush) brush->BrushAlpha(alpha);
}
void BrushShininess_(Brush* brush, float shine) {
  if (brush) brush->BrushShininess(shine);
}
void BrushBlend_(Brush* brush, int blend) {
  if (brush) brush->BrushBlend(blend);
}
void BrushFX_(Brush* brush, int fx) {
  if (brush) brush->BrushFX(fx);
}
void BrushTexture_(Brush* brush, Texture* tex, int frame, int index) {
  if (brush) brush->BrushTexture(tex, frame, index);
}
Texture* GetBrushTexture_(Brush* brush, int index) { return brush ? brush->GetBrushTexture(index) : nullptr; }
// Neither brush is tested here. Both go to the static method as they are, so null is a value it
// receives, not a reason to skip the comparison.
int CompareBrushes_(Brush* brush, Brush* other) { return Brush::CompareBrushes(brush, other); }
void BrushGLColor_(Brush* brush, float red, float green, float blue, float alpha) {
  if (!brush) return;
  // The four values are written straight into the fields, without going through BrushColor or
  // BrushAlpha, so they are stored exactly as given: 0.5 stays 0.5.
  brush->red = red;
  brush->green = green;
  brush->blue = blue;
  brush->alpha = alpha;
}
void BrushGLBlendFunc_(Brush* brush, int src, int dest) {
  if (!brush) return;
  brush->gl_blend_src = src;
  brush->gl_blend_dst = dest;
  // Called last, so both blend factors are already stored when the brush handles the change of
  // blend mode. A later BrushBlend_ call does not pass through here and takes just a mode, no
  // factors.
  brush->BrushBlend(6);
}

}  // extern "C"
