// TSurface: the handle over a core surface: its counts and buffer state bound once, its vertex,
// triangle and bone arrays read through the core on each use, and the surface commands.
#pragma once

#include <memory>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"

class Surface;
class TBrush;
class TShader;

class TSurface {
 public:
  int* no_verts = nullptr;
  int* no_tris = nullptr;
  std::shared_ptr<TBrush> brush;     // the surface's own brush
  std::shared_ptr<TShader> ShaderMat;  // its material, or Null
  unsigned int* vbo_id = nullptr;    // the six buffer names
  int *vert_array_size = nullptr, *tri_array_size = nullptr, *vmin = nullptr, *vmax = nullptr;
  int *vbo_enabled = nullptr, *reset_vbo = nullptr, *alpha_enable = nullptr;
  Surface* instance = nullptr;
  int exists = 0;

  // The arrays move when they grow, so each is fetched from the core when it is asked for.
  float* vert_coords() const;  // 3 floats a vertex, z stored negated
  float* vert_norm() const;
  float* vert_tex_coords0() const;
  float* vert_tex_coords1() const;
  float* vert_col() const;  // 4 floats a vertex
  unsigned short* tris() const;
  // A skinned surface's (one with bone numbers) are handed out holding a value for every vertex;
  // a surface without bone numbers has none (null), but for a vertex-animated one's key frames in
  // vert_weight(4).
  int* vert_bone_no(int n) const;     // n 1 to 4
  float* vert_weight(int n) const;    // n 1 to 4

  TSurface();
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;
  virtual ~TSurface();

  static std::shared_ptr<TSurface> CreateObject(Surface* instance);
  static void FreeObject(Surface* instance);
  static std::shared_ptr<TSurface> GetObject(Surface* instance);
  static Surface* GetInstance(const std::shared_ptr<TSurface>& h);
  // The map's handle for the surface, or a new one over it.
  static std::shared_ptr<TSurface> LookupOrCreate(Surface* instance);
  void InitFields();
  virtual int DebugFields(int debug_subobjects, int debug_base_types);

  // Array operations by field id for the readers; other ids do nothing and give null.
  float* SurfaceFloatArrayCopy(int id, const std::shared_ptr<TSurface>& other);
  int* SurfaceIntArrayResize(int id, int n);
  float* SurfaceFloatArrayResize(int id, int n);
  int SurfaceFloatArrayAdd(int id, float value);

  static std::shared_ptr<TSurface> NewSurface();
  static std::shared_ptr<TSurface> Create();
  // Frees a surface of no mesh; one that a mesh holds stays, with its handle live.
  int FreeSurface();
  int UpdateTexCoords();
  std::shared_ptr<TBrush> GetSurfaceBrush();
  static std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<class TEntity>& mesh,
                                                 const std::shared_ptr<TBrush>& b = nullptr);
  int PaintSurface(const std::shared_ptr<TBrush>& b);
  int ClearSurface(int clear_verts = 1, int clear_tris = 1);
  int AddVertex(float x, float y, float z, float u = 0, float v = 0, float w = 0);
  int AddTriangle(int v0, int v1, int v2);
  int CountVertices();
  int CountTriangles();
  int VertexCoords(int vid, float x, float y, float z);
  int VertexColor(int vid, float red, float green, float blue, float alpha = 1);
  int VertexNormal(int vid, float nx, float ny, float nz);
  int VertexTexCoords(int vid, float u, float v, float w = 0, int coord_set = 0);
  float VertexX(int vid);
  float VertexY(int vid);
  float VertexZ(int vid);
  float VertexRed(int vid);
  float VertexGreen(int vid);
  float VertexBlue(int vid);
  float VertexAlpha(int vid);
  float VertexNX(int vid);
  float VertexNY(int vid);
  float VertexNZ(int vid);
  float VertexU(int vid, int coord_set = 0);
  float VertexV(int vid, int coord_set = 0);
  float VertexW(int vid, int coord_set = 0);
  int TriangleVertex(int tri, int corner);
  // A copy of no mesh, with a handle of the receiver's type.
  std::shared_ptr<TSurface> Copy();
  int UpdateNormals();
  float TriangleNX(int tri);
  float TriangleNY(int tri);
  float TriangleNZ(int tri);
  int UpdateVBO();
  int FreeVBO();
  int RemoveTri(int tri);
  int SurfaceColor(float red, float green, float blue, float alpha = 1);
  int SurfaceRed(float red);
  int SurfaceGreen(float green);
  int SurfaceBlue(float blue);
  int SurfaceAlpha(float alpha);

 protected:
  // Makes a new handle of the receiver's type over a core surface.
  virtual std::shared_ptr<TSurface> wrap_like(Surface* instance);
};

// The counts and marks a surface handle binds, in field id order.
constexpr FieldBinding<TSurface, int> kSurfaceIntFields[] = {
    FIELD_BINDING(Surface, no_verts),       FIELD_BINDING(Surface, no_tris),   FIELD_BINDING(Surface, vert_array_size),
    FIELD_BINDING(Surface, tri_array_size), FIELD_BINDING(Surface, vmin),      FIELD_BINDING(Surface, vmax),
    FIELD_BINDING(Surface, vbo_enabled),    FIELD_BINDING(Surface, reset_vbo), FIELD_BINDING(Surface, alpha_enable)};
