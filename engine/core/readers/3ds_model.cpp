// The flat 3DS walk's model building, the same for the core reader and the object layer's static
// reader; the builder makes the meshes, surfaces, brushes and textures of its own layer.
#include "engine/core/readers/3ds_model.h"

#include <algorithm>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/surface_append.h"

namespace m3ds {

namespace {

// Each of count faces of from, three new vertices on s (a corner's position and first texture
// coordinates) and the triangle of the three, as AddVertex and AddTriangle take them one by one
// and with the arrays that these leave (each spanning the vertex capacity, zero past the last
// vertex), each array grown once. s has room for them all.
void append_corners(Surface& s, const Surface& from, const int* faces, std::size_t count) {
  if (count == 0) return;
  if (s.no_verts < 0) s.no_verts = 0;
  const std::size_t first = std::size_t(s.no_verts), n = first + 3 * count;
  s.no_verts = int(n);
  while (std::size_t(s.vert_array_size) <= n) s.vert_array_size *= 2;
  const std::size_t capacity = std::max(std::size_t(s.vert_array_size), s.vert_coords.size() / 3);
  readers::GrowArrays<VertexArray, 5> arrays = readers::VertexArrays(s, first, 3 * count, capacity);
  arrays.Fill([&](std::size_t row, std::size_t rows, float* const out[5]) {
    for (std::size_t i = 0; i < rows; ++i) {
      const std::size_t corner = row + i;
      const int v = from.TriangleVertex(faces[corner / 3], int(corner % 3));
      out[0][i * 3] = from.VertexX(v);
      out[0][i * 3 + 1] = from.VertexY(v);
      out[0][i * 3 + 2] = -from.VertexZ(v);
      out[3][i * 2] = from.VertexU(v, 0);
      out[3][i * 2 + 1] = from.VertexV(v, 0);
    }
    std::fill(out[1], out[1] + rows * 3, 0.0f);
    std::fill(out[2], out[2] + rows * 4, 1.0f);
    std::fill(out[4], out[4] + rows * 2, 0.0f);
  });
  s.vert_coords.resize(capacity * 3);
  s.vert_norm.resize(capacity * 3);
  s.vert_col.resize(capacity * 4);
  s.vert_tex_coords0.resize(capacity * 2);
  s.vert_tex_coords1.resize(capacity * 2);
  readers::AppendTriangles(s, count, [first](std::size_t t, int k) { return int(first + 3 * t) + k; });
}

}  // namespace

void FlatModel::Finish() {
  close_trimesh();
  finish_.Run();
}

void FlatModel::ObjectBlock(const std::string& name) {
  make_.ObjectRead(name);
  object_name_ = name;
}

// The faces that material groups took leave the triangle mesh before the builder closes it.
void FlatModel::close_trimesh() {
  if (!surface_) return;
  if (smoothed_) {
    hand_over_groups();
  } else {
    RemoveTriangles(surface_, moved_);
  }
  moved_.clear();
  tri_groups_.clear();
  group_faces_.clear();
  smoothed_ = false;
  face_base_ = face_count_ = 0;
  make_.CloseTriMesh(*surface_, finish_, smoothing_);
  surface_ = nullptr;
}

// Each surface of the triangle mesh takes the groups of its faces: the group surfaces those of
// the faces they took, the triangle mesh's own those of the faces left to it.
void FlatModel::hand_over_groups() {
  for (const auto& [s, faces] : group_faces_) {
    std::vector<std::uint32_t> groups;
    groups.reserve(faces.size());
    for (const int f : faces) groups.push_back(tri_groups_[std::size_t(f)]);
    smoothing_.Add(s, groups);
  }
  RemoveTriangles(surface_, moved_, &tri_groups_);
  if (surface_->no_tris > 0) smoothing_.Add(surface_, tri_groups_);
}

void FlatModel::TriMesh() {
  const bool had = surface_ != nullptr;
  close_trimesh();
  make_.TriMeshRead(had);
  surface_ = make_.MakeTriMesh(object_name());
}

void FlatModel::VertexList(const ListBytes& xyz) {
  make_.VertexListRead(xyz.count);
  if (!surface_) return;
  if (!readers::AppendPositions(*surface_, xyz.bytes, xyz.count, rules_.mirror_z))
    throw FormatError("too many vertices in one mesh");
}

void FlatModel::FaceList(const ListBytes& faces) {
  make_.FaceListRead(faces.count);
  if (!surface_) return;
  face_base_ = std::size_t(std::max(surface_->no_tris, 0));
  AppendFaces(*surface_, faces, rules_.mirror_z);
  face_count_ = std::size_t(std::max(surface_->no_tris, 0)) - face_base_;
  tri_groups_.resize(face_base_ + face_count_, ~std::uint32_t(0));
}

// A list met where no face list of the open triangle mesh came before it has no faces to give
// groups to.
void FlatModel::SmoothList(const ListBytes& words) {
  if (!surface_ || face_count_ == 0 || face_base_ + face_count_ > tri_groups_.size()) return;
  const std::size_t n = std::min(words.count, face_count_);
  for (std::size_t i = 0; i < n; ++i) {
    tri_groups_[face_base_ + i] = readers::LittleU32(words.bytes + 4 * i);
  }
  smoothed_ = true;
}

void FlatModel::MapList(const ListBytes& uv) {
  make_.MapListRead(uv.count);
  if (surface_) SetMapCoords(*surface_, uv);
}

// The first brush of the name, or -1. A brush named since the lookups last read the names is
// found as well as any other.
int FlatModel::find_brush(const std::string& name) {
  for (; named_ < brushes_.size(); ++named_) by_name_.try_emplace(brushes_[named_]->name, int(named_));
  const auto named = by_name_.find(name);
  return named == by_name_.end() ? -1 : named->second;
}

bool FlatModel::untextured(int brush) const {
  const Brush* b = brushes_[std::size_t(brush)];
  return !b->tex[0] && !b->tex[1];
}

// The group's faces, each on three vertices of its own, go to new surfaces of the material; a
// further surface starts whenever one is full.
void FlatModel::FaceMatList(const FaceGroup& group) {
  make_.GroupRead(group.material);
  const int brush = find_brush(group.material);
  if (brush < 0 || !surface_) return;
  for (const int f : group.faces)
    if (f >= surface_->no_tris) throw FormatError("material group names a face that does not exist");
  // A material without a texture shows its own diffuse colour.
  if (const auto& own = diffuse_[std::size_t(brush)]; own && untextured(brush)) make_.BrushColor(brush, own->data());
  Surface* s = make_.MakeGroupSurface(object_name(), true);
  const std::size_t count = group.faces.size();
  for (std::size_t next = 0; next < count;) {
    if (s->no_verts + 3 > Surface::kMaxVertices) s = make_.MakeGroupSurface(object_name(), false);
    const std::size_t room = std::size_t(Surface::kMaxVertices - std::max(s->no_verts, 0)) / 3;
    const std::size_t run = std::min(room, count - next);
    append_corners(*s, *surface_, group.faces.data() + next, run);
    if (group_faces_.empty() || group_faces_.back().first != s) group_faces_.push_back({s, {}});
    group_faces_.back().second.insert(group_faces_.back().second.end(), group.faces.begin() + long(next),
                                      group.faces.begin() + long(next + run));
    next += run;
  }
  moved_.insert(moved_.end(), group.faces.begin(), group.faces.end());
  make_.PaintGroup(brush);
}

void FlatModel::MatBlock() {
  brush_ = int(brushes_.size());
  brushes_.push_back(make_.MakeBrush());
  diffuse_.emplace_back();
}

void FlatModel::MatName(const std::string& name) {
  make_.MaterialNamed(name);
  if (brush_ < 0) return;
  brushes_[std::size_t(brush_)]->name = name;
  // The lookups have seen this brush under its old name: they read every name again.
  if (named_ == brushes_.size()) {
    by_name_.clear();
    named_ = 0;
  }
}

void FlatModel::Diffuse(std::uint16_t id, const std::uint8_t rgb[3]) {
  make_.DiffuseRead(id, rgb);
  std::copy(rgb, rgb + 3, rgb_);
  if (brush_ >= 0) diffuse_[std::size_t(brush_)] = std::array<std::uint8_t, 3>{rgb[0], rgb[1], rgb[2]};
}

void FlatModel::MapFile(const std::string& file) {
  Texture* tex = make_.LoadMap(file);
  if (tex) {
    texture_ = tex;
    if (brush_ >= 0) make_.BrushTexture(brush_, layer_ == kTextureMap2 ? 1 : 0);
  } else if (rules_.failed_map_clears) {
    texture_ = nullptr;
  }
  if (brush_ >= 0 && untextured(brush_)) make_.BrushColor(brush_, rgb_);
}

void FlatModel::MapParam(std::uint16_t id, float value) {
  make_.MapParamRead(id, value);
  if (!texture_) return;
  switch (id) {
    case kMapVScale: texture_->v_scale = value; break;
    case kMapUScale: texture_->u_scale = value; break;
    case kMapUOffset: texture_->u_pos = value; break;
    case kMapVOffset: texture_->v_pos = value; break;
    default: texture_->angle = value; break;
  }
}

}  // namespace m3ds
