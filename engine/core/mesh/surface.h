// Surface: one drawable piece of a mesh: growable vertex arrays, 16-bit triangles, its own brush,
// an optional shader material and the six GL buffer objects it is drawn from.
//
// Storage is in the GL-side frame: vertex z and normal z are stored negated and every triangle's
// indices are stored in reverse order; every operation converts, so callers see the engine frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/material/material_slot.h"
#include "engine/core/mesh/vertex_array.h"
#include "engine/core/scene/kept_blocks.h"

class Brush;
class Mesh;

// What an edit of a surface reaches of a mesh that lists it: the mesh, or null once it is freed.
struct MeshLink {
  Mesh* mesh = nullptr;
};

class Surface {
 public:
  // 16-bit indices address at most this many vertices; AddVertex refuses to go beyond it.
  static constexpr int kMaxVertices = 65536;

  // Dirty bits of reset_vbo.
  static constexpr int kCoords = 1, kTexCoords = 2, kNormals = 4, kColors = 8, kTris = 16, kAll = -1;

  // Members in accessor order.
  int no_verts = 0;
  int no_tris = 0;
  VertexArray vert_coords;              // x, y, -z
  VertexArray vert_norm;                // nx, ny, -nz
  VertexArray vert_tex_coords0;         // u, v
  VertexArray vert_tex_coords1;         // u, v; or u, v, w once UpdateTexCoords has filled it
  VertexArray vert_col;                 // red, green, blue, alpha, all 0-1
  IndexArray tris;                      // c, b, a for the triangle given as a, b, c
  BoneArray vert_bone1_no, vert_bone2_no, vert_bone3_no, vert_bone4_no;
  WeightArray vert_weight1, vert_weight2, vert_weight3, vert_weight4;
  Brush* brush;                 // owned; never in the brush registry
  MaterialSlot ShaderMat;       // not owned; emptied when the material is freed
  unsigned int vbo_id[6] = {};  // coordinates, texture set 0, texture set 1, normals, colours, indices
  int vert_array_size = 1;
  int tri_array_size = 1;
  int vmin = 1000000;
  int vmax = 0;
  int vbo_enabled;
  int reset_vbo = kAll;
  int alpha_enable = 0;

  // Outside the accessor numbering: the number of meshes holding this surface once a copy or a
  // repeat has borrowed it (0 while only its own mesh holds it). The last holder freed deletes it,
  // so a borrower may outlive the mesh it borrowed from.
  int holders = 0;
  // Outside the numbering too: how many vertices (indices for the index buffer) each buffer object
  // was last filled with; 0 while it has not been.
  std::size_t vbo_items[6] = {};
  // Outside the accessor numbering: 1 for a surface made on its own by the flat interface
  // (NewSurface_, CopySurface_) that no mesh has taken since; only such a surface may be freed on
  // its own. Every other one is in use by whatever made it (a mesh, the sprites' shared quad).
  bool loose = false;
  // Outside the numbering too: the meshes that list the surface, whose bounds every edit of its
  // vertices marks for recomputing (one mark a mesh; the vertices are walked at the next use).
  std::shared_ptr<MeshLink> mesh_link;                    // the mesh that listed it first
  std::vector<std::shared_ptr<MeshLink>> more_mesh_links;  // copies and repeats listing it too
  std::size_t mesh_links_swept_at = 8;  // more_mesh_links' size at which freed meshes' go next
  // Mesh::bounds_taken when an edit last marked every listing mesh: while no mesh has taken its
  // bounds since (and no mesh came to list the surface), they are all still marked, and an edit
  // marks only the first again.
  std::uint64_t links_marked_at = 0;

  // Surfaces are made and freed in crowds: their memory is kept for the next ones (kept_blocks.h).
  static void* operator new(std::size_t size) { return kept_blocks::take(size); }
  static void operator delete(void* p, std::size_t size) { kept_blocks::give(p, size); }

  Surface();
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // A surface that belongs to no mesh.
  static Surface* NewSurface();
  // A mesh now lists the surface; and the vertices changed, so every listing mesh's bounds are stale.
  void AddMeshLink(const std::shared_ptr<MeshLink>& link);
  // No mesh lists the surface any more (it is a surface of no mesh again).
  void DropMeshLinks();
  void GeometryChanged();

  // A skinned surface (one with bone numbers) holds a bone number and a weight in each of its four
  // slots for every vertex, whatever made it or grew its vertices since: the arrays are grown to the
  // vertex count (new entries 0) here, which AddVertex and every hand-out of the arrays call. The
  // weight4 of a surface without bone numbers is a vertex-animated surface's key-frame list, and stays.
  void KeepSkinInStep();

  // Building. AddVertex returns the new vertex's index, or -1 when the surface is full.
  int AddVertex(float x, float y, float z, float u = 0, float v = 0, float w = 0);
  // Returns the new triangle count; 0, adding nothing, when a corner is not one of the vertices.
  int AddTriangle(int a, int b, int c);
  void ClearSurface(std::uint8_t clear_verts, std::uint8_t clear_tris);
  void RemoveTri(int tri);

  // Vertex writes and reads; an index outside the surface writes nothing and reads 0.
  void VertexCoords(int vid, float x, float y, float z);
  void VertexNormal(int vid, float nx, float ny, float nz);
  void VertexColor(int vid, float r, float g, float b, float a);
  void VertexTexCoords(int vid, float u, float v, float w, int coord_set);
  float VertexX(int vid) const;
  float VertexY(int vid) const;
  float VertexZ(int vid) const;
  float VertexNX(int vid) const;
  float VertexNY(int vid) const;
  float VertexNZ(int vid) const;
  float VertexRed(int vid) const;
  float VertexGreen(int vid) const;
  float VertexBlue(int vid) const;
  float VertexAlpha(int vid) const;
  float VertexU(int vid, int coord_set) const;
  float VertexV(int vid, int coord_set) const;
  float VertexW(int vid, int coord_set) const;
  int CountVertices() const { return no_verts; }
  int CountTriangles() const { return no_tris; }
  // The vertex given to AddTriangle as a, b or c (corner 0, 1, 2); 0 for any other corner.
  int TriangleVertex(int tri, int corner) const;
  // Whether the triangle's corners are all vertices the surface holds, positions and all. One
  // written by hand into tris, or left when the vertices were cleared under it, may name one it
  // lacks; whatever reads the vertices of triangles passes such a triangle over.
  bool TriangleWithin(int tri) const;
  // The unnormalised normal (b - a) x (c - a) of the triangle, engine frame.
  float TriangleNX(int tri) const;
  float TriangleNY(int tri) const;
  float TriangleNZ(int tri) const;

  // Brush and vertex colours (the colour setters change vertex colours, not the brush).
  void PaintSurface(const Brush* bru);
  Brush* GetSurfaceBrush() const;  // a new registered brush
  void SurfaceColor(float r, float g, float b, float a);
  void SurfaceColor(float r, float g, float b);
  void SurfaceRed(float r);
  void SurfaceGreen(float g);
  void SurfaceBlue(float b);
  void SurfaceAlpha(float a);

  // Derived data and buffers; UpdateVBO and FreeVBO need a current GL context.
  void UpdateNormals();
  void UpdateTexCoords();
  void UpdateVBO();
  void FreeVBO();
  // The one rule of every draw that reads a buffer object: buffer (an index into vbo_id) is read
  // only when it holds items vertices (indices for buffer 5); otherwise the array itself is.
  // Defined here: every draw of a surface from buffers asks it for each array.
  bool BufferHolds(int buffer, std::size_t items) const {
    return buffer >= 0 && buffer < 6 && vbo_id[buffer] != 0 && vbo_items[buffer] >= items;
  }
  // The dirty bits of the buffers filled with fewer vertices or indices than the surface now has
  // (adding vertices marks no buffer): a draw refills them. Kept beside the draw's hot code.
  [[gnu::hot]] int OutgrownBuffers() const;
  Surface* Copy() const;

  // The indices a draw reads (three a triangle counted, as far as the array holds them) and the
  // vertices they reach (the highest index + 1; 0 without indices).
  struct IndexRange {
    std::size_t count = 0;
    std::size_t reach = 0;
  };
  // Kept, and found again once the triangles changed: a new count, or the triangle mark (16) of
  // reset_vbo that every change of the indices sets, in place through a handed-out pointer as
  // much as by a command (a buffer refill that takes the mark forgets the range too).
  [[gnu::hot]] const IndexRange& DrawnIndices();

 private:
  void grow_vertices();
  void grow_triangles();
  // Address of vertex vid's first component in an array of comps floats a vertex, or null.
  float* vertex_slot(VertexArray& array, int vid, int comps);
  const float* vertex_slot(const VertexArray& array, int vid, int comps) const;
  void set_all_colors(int first, int count, const float* values);

  IndexRange drawn_indices_;
  bool drawn_indices_known_ = false;
};
