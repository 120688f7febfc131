// The mesh and surface commands: the mesh creators, forwards to the mesh and surface handles, and
// the model-loading commands over the mesh-loader chain.
#include "engine/objects/commands/commands_call.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/readers/mesh_loader.h"
#include "engine/objects/tarnel.h"
#include "platform/stream.h"

using commands::call;
using commands::made_under;
using commands::set;

// Creates, edits and queries meshes and surfaces by forwarding to methods of their handle types,
// and loads models through a chain of readers. Creators that take a parent go through made_under.
// Edits mostly go through commands::set, and commands whose result is the point of the call go
// through commands::call. Geometry is built from the mesh down: a surface is created on a mesh,
// then vertices are added, then triangles that name those vertices by number. The loaders return a
// null handle on failure after logging a reason, so callers must test the result.
MeshH CreateMesh(const Ent& parent) { return made_under(parent, &TMesh::CreateMesh); }
MeshH CreateCube(const Ent& parent) { return made_under(parent, &TMesh::CreateCube); }
MeshH CreateQuad(const Ent& parent) { return made_under(parent, &TMesh::CreateQuad); }
MeshH CreateSphere(int segments, const Ent& parent) { return made_under(parent, &TMesh::CreateSphere, segments); }
MeshH CreateCylinder(int segments, int solid, const Ent& parent) {
  return made_under(parent, &TMesh::CreateCylinder, segments, solid);
}
MeshH CreateCone(int segments, int solid, const Ent& parent) {
  return made_under(parent, &TMesh::CreateCone, segments, solid);
}
MeshH CreatePlane(int divisions, const Ent& parent) { return made_under(parent, &TMesh::CreatePlane, divisions); }
// No parent is taken, so the type function is called directly. The order of a and b is kept, which
// matters for an operation such as subtraction.
MeshH MeshCSG(const MeshH& a, const MeshH& b, int method) { return TMesh::MeshCSG(a, b, method); }
MeshH NewMesh() { return TMesh::NewMesh(); }
// CopyMesh is a method of the source mesh, so the lambda joins the two helpers: made_under
// supplies the parent as p, and call runs the copy on mesh. The reference capture requires the
// lambda to run before this command returns.
MeshH CopyMesh(const MeshH& mesh, const Ent& parent) {
  return made_under(parent, [&mesh](const Ent& p) { return call(mesh, &TMesh::CopyMesh, p); });
}
MeshH RepeatMesh(const MeshH& mesh, const Ent& parent) {
  return made_under(parent, [&mesh](const Ent& p) { return call(mesh, &TMesh::RepeatMesh, p); });
}

// The method runs on the source and receives the destination as its argument, so the object in
// front is the one being read from.
int AddMesh(const MeshH& source, const MeshH& dest) { return set(source, &TMesh::AddMesh, dest); }
int FlipMesh(const MeshH& mesh) { return set(mesh, &TMesh::FlipMesh); }
int PaintMesh(const MeshH& mesh, const std::shared_ptr<TBrush>& brush) { return set(mesh, &TMesh::PaintMesh, brush); }
int FitMesh(const MeshH& mesh, float x, float y, float z, float width, float height, float depth, int uniform) {
  return set(mesh, &TMesh::FitMesh, x, y, z, width, height, depth, uniform);
}
int ScaleMesh(const MeshH& mesh, float x, float y, float z) { return set(mesh, &TMesh::ScaleMesh, x, y, z); }
// The angles are forwarded without a sign change; any conversion of pitch belongs to
// TMesh::RotateMesh.
int RotateMesh(const MeshH& mesh, float pitch, float yaw, float roll) {
  return set(mesh, &TMesh::RotateMesh, pitch, yaw, roll);
}
int PositionMesh(const MeshH& mesh, float x, float y, float z) { return set(mesh, &TMesh::PositionMesh, x, y, z); }
int UpdateNormals(const MeshH& mesh) { return set(mesh, &TMesh::UpdateNormals); }
int LightMesh(const MeshH& mesh, float red, float green, float blue, float range, float x, float y, float z) {
  return set(mesh, &TMesh::LightMesh, red, green, blue, range, x, y, z);
}
// The surface is given by number, not by handle, and vid is a vertex within that surface. Four
// bone and weight pairs are passed every time, and the weights are not normalised here: 0.5 and
// 0.25 arrive as 0.5 and 0.25.
int SkinMesh(const MeshH& mesh, int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3,
             float weight3, int bone4, float weight4) {
  return set(mesh, &TMesh::SkinMesh, surf_no, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4);
}
int PositionAnimMesh(const MeshH& mesh, float x, float y, float z) {
  return set(mesh, &TMesh::PositionAnimMesh, x, y, z);
}
int RotateAnimMesh(const MeshH& mesh, float pitch, float yaw, float roll) {
  return set(mesh, &TMesh::RotateAnimMesh, pitch, yaw, roll);
}
int ScaleAnimMesh(const MeshH& mesh, float x, float y, float z) { return set(mesh, &TMesh::ScaleAnimMesh, x, y, z); }

int CountSurfaces(const MeshH& mesh) { return call(mesh, &TMesh::CountSurfaces); }
// The index goes through unshifted, so TMesh::GetSurface sets its base and its answer for one out
// of range.
SurfH GetSurface(const MeshH& mesh, int index) { return call(mesh, &TMesh::GetSurface, index); }
SurfH FindSurface(const MeshH& mesh, const std::shared_ptr<TBrush>& brush) {
  return call(mesh, &TMesh::FindSurface, brush);
}
float MeshWidth(const MeshH& mesh) { return call(mesh, &TMesh::MeshWidth); }
float MeshHeight(const MeshH& mesh) { return call(mesh, &TMesh::MeshHeight); }
float MeshDepth(const MeshH& mesh) { return call(mesh, &TMesh::MeshDepth); }
int MeshesIntersect(const MeshH& mesh, const MeshH& other) { return call(mesh, &TMesh::MeshesIntersect, other); }

// This changes the mesh but uses call and not set, because the new surface's handle has to reach
// the caller.
SurfH CreateSurface(const MeshH& mesh, const std::shared_ptr<TBrush>& brush) { return call(mesh, &TMesh::CreateSurface, brush); }
// The surface is made without a mesh; MeshSurfaceListAdd can put it in a mesh's list later.
SurfH NewSurface() { return TSurface::NewSurface(); }
// The method is named plain Copy, unlike its neighbours, which share their command's name.
SurfH CopySurface(const SurfH& surf) { return call(surf, &TSurface::Copy); }
int FreeSurface(const SurfH& surf) { return call(surf, &TSurface::FreeSurface); }
int ClearSurface(const SurfH& surf, int clear_verts, int clear_tris) {
  return set(surf, &TSurface::ClearSurface, clear_verts, clear_tris);
}
int PaintSurface(const SurfH& surf, const std::shared_ptr<TBrush>& brush) {
  return set(surf, &TSurface::PaintSurface, brush);
}
std::shared_ptr<TBrush> GetSurfaceBrush(const SurfH& surf) { return call(surf, &TSurface::GetSurfaceBrush); }
// call is used so that the method's int comes back: it is the vertex number that AddTriangle and
// the Vertex commands take as input.
int AddVertex(const SurfH& surf, float x, float y, float z, float u, float v, float w) {
  return call(surf, &TSurface::AddVertex, x, y, z, u, v, w);
}
int AddTriangle(const SurfH& surf, int v0, int v1, int v2) { return call(surf, &TSurface::AddTriangle, v0, v1, v2); }
int CountVertices(const SurfH& surf) { return call(surf, &TSurface::CountVertices); }
int CountTriangles(const SurfH& surf) { return call(surf, &TSurface::CountTriangles); }
// Turns a triangle and one of its corners into a vertex number, which can then be given to VertexX
// and the other vertex getters.
int TriangleVertex(const SurfH& surf, int tri, int corner) { return call(surf, &TSurface::TriangleVertex, tri, corner); }
int VertexCoords(const SurfH& surf, int vid, float x, float y, float z) {
  return set(surf, &TSurface::VertexCoords, vid, x, y, z);
}
int VertexNormal(const SurfH& surf, int vid, float nx, float ny, float nz) {
  return set(surf, &TSurface::VertexNormal, vid, nx, ny, nz);
}
// The four channels are forwarded as given, with no scaling or clamping at this level.
int VertexColor(const SurfH& surf, int vid, float red, float green, float blue, float alpha) {
  return set(surf, &TSurface::VertexColor, vid, red, green, blue, alpha);
}
int VertexTexCoords(const SurfH& surf, int vid, float u, float v, float w, int coord_set) {
  return set(surf, &TSurface::VertexTexCoords, vid, u, v, w, coord_set);
}
int UpdateTexCoords(const SurfH& surf) { return set(surf, &TSurface::UpdateTexCoords); }
float VertexX(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexX, vid); }
float VertexY(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexY, vid); }
float VertexZ(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexZ, vid); }
float VertexNX(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexNX, vid); }
float VertexNY(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexNY, vid); }
float VertexNZ(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexNZ, vid); }
float VertexRed(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexRed, vid); }
float VertexGreen(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexGreen, vid); }
float VertexBlue(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexBlue, vid); }
float VertexAlpha(const SurfH& surf, int vid) { return call(surf, &TSurface::VertexAlpha, vid); }
float VertexU(const SurfH& surf, int vid, int coord_set) { return call(surf, &TSurface::VertexU, vid, coord_set); }
float VertexV(const SurfH& surf, int vid, int coord_set) { return call(surf, &TSurface::VertexV, vid, coord_set); }
float VertexW(const SurfH& surf, int vid, int coord_set) { return call(surf, &TSurface::VertexW, vid, coord_set); }

int MeshSurfaceListAdd(const MeshH& mesh, const SurfH& surf, int animated) {
  // The alive test must come first, because the list is read out of the mesh before MeshListAdd is
  // entered. Any nonzero animated value, such as -1 or 2, selects anim_surf_list; 0 selects
  // surf_list.
  if (alive(mesh)) mesh->MeshListAdd(animated != 0 ? mesh->anim_surf_list : mesh->surf_list, surf);
  return 0;
}

// The first loader that accepts the extension wins, so the order of the chain decides when two
// accept the same one. The extension is tested exactly as given, with no change of case. The
// result points at the loader in the chain itself, so the caller must not delete it.
TMeshLoader* FindMeshLoader(const std::string& extension) {
  for (TMeshLoader* loader = TMeshLoader::Head(); loader; loader = loader->_succ)
    if (loader->CanLoadMesh(extension)) return loader;
  // Reached when the chain is empty or no loader accepts the extension.
  return nullptr;
}

std::shared_ptr<TMesh> LoadAnimMesh(const std::string& url, const Ent& parent, int flags) {
  // The member pointer tells ReadChain which loader method to try, and is what makes this an
  // animated load; LoadMesh differs only there, in its log name and in the flag given to
  // ModelFailure.
  std::shared_ptr<TMesh> mesh = made_under(
      parent, [&](const Ent& p) { return TMeshLoader::ReadChain(url, p, flags, &TMeshLoader::LoadAnimMesh); });
  if (!mesh) commands::LogFailedLoad("LoadAnimMesh", url, commands::ModelFailure(url, true));
  else commands::ReportStandInModel("LoadAnimMesh", url, mesh->CountSurfaces(), mesh->CountChildren());
  return mesh;
}

std::shared_ptr<TMesh> LoadMesh(const std::string& url, const Ent& parent, int flags) {
  std::shared_ptr<TMesh> mesh = made_under(
      parent, [&](const Ent& p) { return TMeshLoader::ReadChain(url, p, flags, &TMeshLoader::LoadMesh); });
  // The false marks a plain load, where LoadAnimMesh passes true, so that the reason fits the kind
  // of load attempted.
  if (!mesh) commands::LogFailedLoad("LoadMesh", url, commands::ModelFailure(url, false));
  else commands::ReportStandInModel("LoadMesh", url, mesh->CountSurfaces(), mesh->CountChildren());
  return mesh;
}

// The loader chain is bypassed: ReadMD2File is called whatever the extension, and there are no
// flags to pass.
std::shared_ptr<TMesh> LoadMD2(const std::string& url, const Ent& parent) {
  std::shared_ptr<TMesh> mesh = made_under(parent, &ReadMD2File, url);
  if (!mesh) {
    // The stream is opened here only to choose the message. If it opens, the file exists and its
    // contents are to blame; a file that cannot be opened is reported as missing.
    commands::LogFailedLoad("LoadMD2", url,
                            platform::ReadStream(url) ? "not a valid MD2 file, or damaged or cut short" : "no such file");
  }
  return mesh;
}
