// The B3D model's building, shared by both readers: each chunk read in file order and turned into
// entities, surfaces, bones and keys through the layer's builder.
#include "engine/core/readers/b3d_model.h"

#include <algorithm>
#include <cmath>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/maths.h"

namespace b3d {

namespace {

// Key tables are sized by the ANIM chunk's frame count, which no byte count bounds; these keep a
// file's few bytes from asking for gigabytes.
constexpr std::int64_t kMaxAnimFrames = 65536;
constexpr std::int64_t kMaxKeySlots = std::int64_t(1) << 21;
constexpr int kCoordsSet1 = 0x10000;

// The file's rotation turned into the stored frame, as the rotation part of a matrix.
void node_rotation(float w, float x, float y, float z, Matrix& out) {
  out.LoadIdentity();
  QuatToMat(-w, x, y, -z, out);
}

}  // namespace

void PlaceTexture(Texture& t, const TextureEntry& e, double degrees_per_radian) {
  t.blend = e.blend;
  t.coords = e.coords;
  t.u_pos = e.u_pos;
  t.v_pos = e.v_pos;
  t.u_scale = e.u_scale;
  t.v_scale = e.v_scale;
  t.angle = static_cast<float>(double(e.rotation) * degrees_per_radian);
}

int Builder::NodeLevel() const { return nesting_ ? nesting_->Level() : -1; }

ModelReader::ModelReader(const std::uint8_t* bytes, std::size_t size, Builder& builder, bool phys_known,
                         Entity* parent)
    : in_(bytes, size), make_(builder), phys_known_(phys_known), parent_(parent) {
  make_.nesting_ = &nesting_;
}

Mesh* ModelReader::Run() {
  // The header is the readers' own to check; the chunks follow it.
  in_.Skip(kHeaderSize);
  while (!in_.AtEnd()) step();
  auto* root = dynamic_cast<Mesh*>(root_ent_);
  if (!root) throw FormatError("no mesh made");
  return root;
}

void ModelReader::choose_parent(int level, int old_level) {
  if (level > old_level) {
    parent_ent_ = level == 0 ? nullptr : last_ent_;
  } else if (level < old_level) {
    if (root_ent_ && level > 1) {
      Entity* e = root_ent_;
      for (int i = 0; i < level - 2; ++i)
        if (e->CountChildren() > 0) e = e->GetChild(e->CountChildren());
      if (e->CountChildren() > 0) parent_ent_ = e->GetChild(e->CountChildren());
    } else if (level == 1) {
      parent_ent_ = root_ent_;
    } else if (level == 0) {
      parent_ent_ = nullptr;
    }
  }
}

void ModelReader::step() {
  const std::string tag = in_.PeekTag();
  if (!IsKnownTag(tag, phys_known_)) {
    new_tag_.clear();
    in_.Skip(1);
    return;
  }
  const std::size_t start = in_.Pos();
  std::size_t bound = in_.Size();
  int level = 0;
  const bool node = tag == "NODE";
  if (node)
    level = nesting_.LevelFor(start, in_.Size(), bound);
  else
    bound = nesting_.BoundAt(start, in_.Size());
  make_.ChunkStart(start, node ? level > 0 : nesting_.BoundAt(start, SIZE_MAX) != SIZE_MAX);
  in_.SetLimit(in_.Size());
  chunk_ = ReadChunkHeader(in_, bound);
  if (node) {
    const int old_level = nesting_.Level();
    nesting_.Enter(level, chunk_.end);
    choose_parent(level, old_level);
  }
  prev_tag_ = new_tag_;
  new_tag_ = tag;

  // Every field and entry of the chunk lies inside it.
  in_.SetLimit(chunk_.end);
  switch (TagNumberOf(tag)) {
    case kTEXS: read_texs(); break;
    case kBRUS: read_brus(); break;
    case kNODE: read_node(); break;
    case kANIM: read_anim(); break;
    case kMESH: read_mesh(); break;
    case kVRTS: read_vrts(); break;
    case kTRIS: read_tris(); break;
    case kBONE: read_bone(); break;
    case kKEYS: read_keys(); break;
    default:
      // PHYS: its header is read and its content scanned byte by byte, as unknown bytes are.
      in_.SetLimit(in_.Size());
      if (!in_.AtEnd()) in_.Skip(1);
      break;
  }
  in_.SetLimit(in_.Size());
}

void ModelReader::read_texs() {
  while (!list_ends()) {
    TextureEntry e;
    e.file = in_.ReadString();
    e.flags_read = in_.ReadInt();
    e.blend = in_.ReadInt();
    e.u_pos = in_.ReadFloat();
    e.v_pos = in_.ReadFloat();
    e.u_scale = in_.ReadFloat();
    e.v_scale = in_.ReadFloat();
    e.rotation = in_.ReadFloat();
    e.coords = (e.flags_read & kCoordsSet1) ? 1 : 0;
    e.flags = e.coords ? e.flags_read - kCoordsSet1 : e.flags_read;
    e.index = int(tex_.size());
    tex_.push_back(make_.MakeTexture(e));
  }
}

void ModelReader::read_brus() {
  const int n_texs = in_.ReadInt();
  if (n_texs < 0) throw FormatError("negative brush texture count");
  // A chunk with the count alone holds no brush (exporters write it so); an entry needs room for
  // its texture slots.
  while (!list_ends()) {
    if (std::int64_t(n_texs) * 4 > std::int64_t(in_.Remaining())) throw FormatError("brush texture count past the chunk");
    Brush* b = make_.MakeBrush();
    brush_.push_back(b);
    b->no_texs = std::min(n_texs, Brush::kSlots);
    b->name = in_.ReadString();
    b->red = in_.ReadFloat();
    b->green = in_.ReadFloat();
    b->blue = in_.ReadFloat();
    b->alpha = in_.ReadFloat();
    b->shine = in_.ReadFloat();
    b->blend = in_.ReadInt();
    b->fx = in_.ReadInt();
    make_.BrushRead(*b, n_texs);
    for (int ix = 0; ix < n_texs; ++ix) {
      const int t = in_.ReadInt();
      // Slots past the eighth are read and dropped; an index past the table leaves the slot empty.
      if (ix >= Brush::kSlots || t < 0 || t >= int(tex_.size()) || !tex_[std::size_t(t)]) continue;
      Texture* tex = tex_[std::size_t(t)];
      b->tex[ix] = tex;
      b->cache_frame[ix] = tex->texture;
      make_.BrushSlot(*b, int(brush_.size()) - 1, ix, t);
    }
  }
}

void ModelReader::read_node() {
  node_.name = in_.ReadString();
  node_.px = in_.ReadFloat();
  node_.py = in_.ReadFloat();
  node_.pz = in_.ReadFloat();
  node_.sx = in_.ReadFloat();
  node_.sy = in_.ReadFloat();
  node_.sz = in_.ReadFloat();
  node_.qw = in_.ReadFloat();
  node_.qx = in_.ReadFloat();
  node_.qy = in_.ReadFloat();
  node_.qz = in_.ReadFloat();
  make_.NodeRead(node_.name, parent_ent_);
  // The node's sub-chunks follow its fields inside it; the loop reads them as its next steps.
  const std::string next = next_tag();
  if (next == "NODE" || next == "ANIM") entity_from_node();
}

// Position, scale, quaternion and the Euler angles and rotation matrix that go with it, set so
// that the entity's own matrix rebuild gives the matrix the file describes.
void ModelReader::set_node_fields(Entity* ent) const {
  ent->name = node_.name;
  ent->px = node_.px;
  ent->py = node_.py;
  ent->pz = node_.pz;
  ent->sx = node_.sx;
  ent->sy = node_.sy;
  ent->sz = node_.sz;
  ent->qw = node_.qw;
  ent->qx = node_.qx;
  ent->qy = node_.qy;
  ent->qz = node_.qz;
  node_rotation(node_.qw, node_.qx, node_.qy, node_.qz, ent->rotmat);
  // The angles are read off the matrix, so that turning by them gives the same rotation.
  ent->rx = ent->rotmat.GetPitch();
  ent->ry = ent->rotmat.GetYaw();
  ent->rz = ent->rotmat.GetRoll();
}

// Each entity is attached once: the root under the parent given to the load, a nested node under
// its parent node, and any other node (a second top-level one, or one whose parent node made
// nothing) beside the root.
void ModelReader::attach(Entity* ent) {
  if (ent != root_ent_ && nesting_.Level() > 0 && parent_ent_)
    make_.AddParent(*ent, parent_ent_);
  else
    make_.AddParent(*ent, parent_);
}

Mesh* ModelReader::entity_from_node() {
  Mesh* m = make_.MakeMesh();
  m->class_name = "Mesh";
  set_node_fields(m);
  make_.ListEntity(*m);
  last_ent_ = m;
  if (!root_ent_) root_ent_ = m;
  attach(m);
  make_.UpdateMat(*m);
  return m;
}

void ModelReader::check_brush(int index) const {
  if (index >= int(brush_.size())) throw FormatError("brush index past the brushes read");
}

void ModelReader::read_mesh() {
  mesh_brush_ = in_.ReadInt();
  check_brush(mesh_brush_);
  make_.MeshRead(mesh_brush_);
  in_.SetLimit(in_.Size());
  cur_mesh_ = entity_from_node();
  origins_.clear();
  share_room_.held.clear();
  bone_count_ = 0;
  have_vertices_ = false;
}

void ModelReader::read_vrts() {
  verts_ = VertexTable();
  all_vertices_copied_ = false;
  verts_.flags = in_.ReadInt();
  const int sets = in_.ReadInt(), size = in_.ReadInt();
  make_.VertexListStart(verts_.flags, sets, size);
  have_vertices_ = true;
  ReadVertexEntries(in_, phys_known_, sets, size, verts_, carry_);
  ranges_.AddList(verts_.Count());
  make_.VerticesRead(sets, verts_);
}

void ModelReader::read_tris() {
  const int b = in_.ReadInt();
  make_.TrianglesRead(b);
  if (!cur_mesh_ || !have_vertices_) throw FormatError("triangles before their mesh and vertices");
  check_brush(mesh_brush_);
  check_brush(b);
  if (!(group_open_ && prev_tag_ == "TRIS" && b == group_brush_)) {
    finish_group();
    group_open_ = true;
    group_brush_ = b;
    group_lo_ = verts_.Count();
    group_hi_ = -1;
  }
  ReadTriangleEntries(in_, phys_known_, verts_.Count(), group_tris_, group_lo_, group_hi_);
  if (mesh_brush_ >= 0) make_.PaintEntity(*cur_mesh_, mesh_brush_);
  if (next_tag() != "TRIS") {
    finish_group();
    if (!(verts_.flags & 1)) make_.UpdateNormals(*cur_mesh_);
  }
}

void ModelReader::finish_group() {
  if (!group_open_) return;
  build_group_surfaces();
  group_open_ = false;
  group_tris_.Clear();
}

// One surface of the group's brush holding the given file vertices in order; its triangles follow.
Surface* ModelReader::add_surface(const int* list, int first, std::size_t count, const VertexOrigin& origin) {
  Surface* s = make_.MakeSurface(*cur_mesh_, group_brush_);
  AppendVertices(*s, verts_, list, first, count);
  s->vmin = origin.lo;
  s->vmax = origin.hi;
  origins_.push_back(origin);
  return s;
}

// The group's triangles on the vertices from the lowest to the highest they use, as trimming
// leaves them; a range too large for 16-bit indices is shared out over several surfaces of the
// same brush, each taking triangles in file order while its vertices fit.
void ModelReader::build_group_surfaces() {
  const std::size_t triangles = group_tris_.Count();
  if (triangles == 0) {
    // No triangles: the surface keeps every vertex, as an untrimmed one does (those that fit);
    // a further one on the same vertex list keeps none, so that empty chunks cannot multiply it.
    const int count = all_vertices_copied_ ? 0 : std::min(verts_.Count(), Surface::kMaxVertices);
    all_vertices_copied_ = true;
    add_surface(nullptr, 0, std::size_t(count), VertexOrigin{0, count - 1});
    return;
  }
  const std::uint8_t* t = group_tris_.Bytes(joined_tris_);
  const int lo = group_lo_, hi = group_hi_;
  // A range far wider than the triangles' corners (a few triangles on far-apart vertices), or one
  // past what the load's ranges may hold, is built from the vertices used alone, so that few bytes
  // cannot ask for many vertices.
  const std::size_t span = std::size_t(hi - lo + 1);
  if (ranges_.Keep(span, triangles)) {
    Surface* s = add_surface(nullptr, lo, span, VertexOrigin{lo, hi});
    AppendTriangles(*s, t, triangles, -lo);
    return;
  }
  ShareOutGroup(t, triangles, lo, hi, share_room_, [&](GroupShare& share) {
    Surface* s = add_surface(share.vertices.data(), 0, share.vertices.size(), share.origin);
    AppendTriangles(*s, share.corners, share.triangles);
  });
}

void ModelReader::read_anim() {
  const int flags = in_.ReadInt();
  const int frames = in_.ReadInt();
  const float fps = in_.ReadFloat();
  make_.AnimRead(flags, frames, fps);
  if (frames < 0 || frames > kMaxAnimFrames) throw FormatError("animation frame count out of range");
  anim_frames_ = frames;
  if (!cur_mesh_) return;
  cur_mesh_->anim = 1;
  cur_mesh_->anim_seqs_first[0] = 0;
  cur_mesh_->anim_seqs_last[0] = anim_frames_;
  // Each surface gets one animated surface, whatever the number of ANIM chunks: a further chunk
  // only covers surfaces made since the last.
  for (std::size_t k = cur_mesh_->anim_surf_list.size(); k < cur_mesh_->surf_list.size(); ++k) {
    Surface* s = cur_mesh_->surf_list[k];
    Surface* a = make_.MakeAnimSurface(*cur_mesh_);
    a->no_verts = s->no_verts;
    a->vert_coords = s->vert_coords;
    const std::size_t n = std::size_t(s->no_verts) + 1;
    for (auto* bones : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no}) bones->assign(n, 0);
    for (auto* w : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4}) w->assign(n, 0.0f);
    a->vmin = s->vmin;
    a->vmax = s->vmax;
  }
}

// Keeps the four heaviest (bone, weight) pairs of the vertex in descending weight; a weight
// equal to one already there goes after it.
void ModelReader::insert_weight(int vertex, float weight, int bone_no) {
  const std::vector<Surface*>& anim = cur_mesh_->anim_surf_list;
  for (std::size_t k = 0; k < anim.size() && k < origins_.size(); ++k) {
    Surface* a = anim[k];
    const int d = origins_[k].Local(vertex, share_room_.held);
    if (d < 0 || d >= int(a->vert_weight1.size())) continue;
    const std::size_t i = std::size_t(d);
    BoneArray* b[4] = {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no};
    WeightArray* w[4] = {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4};
    int slot = 0;
    while (slot < 4 && !(weight > (*w[slot])[i])) ++slot;
    if (slot == 4) continue;
    for (int k = 3; k > slot; --k) {
      (*b[k])[i] = (*b[k - 1])[i];
      (*w[k])[i] = (*w[k - 1])[i];
    }
    (*b[slot])[i] = bone_no;
    (*w[slot])[i] = weight;
  }
}

void ModelReader::read_bone() {
  Bone* bone = make_.MakeBone();
  const int n = bone_count_ + 1;
  while (!list_ends()) {
    const int vertex = in_.ReadInt();
    const float weight = in_.ReadFloat();
    if (!cur_mesh_ || !have_vertices_ || vertex < 0 || vertex >= verts_.Count())
      throw FormatError("bone weight for a vertex that does not exist");
    if (!std::isfinite(weight)) throw FormatError("bone weight not a number");
    insert_weight(vertex, weight, n);
  }
  bone->class_name = "Bone";
  set_node_fields(bone);
  // The rest pose keeps the file's z turned, as the keys do.
  bone->n_px = node_.px;
  bone->n_py = node_.py;
  bone->n_pz = -node_.pz;
  bone->n_sx = node_.sx;
  bone->n_sy = node_.sy;
  bone->n_sz = node_.sz;
  bone->n_rx = bone->rx;
  bone->n_ry = bone->ry;
  bone->n_rz = bone->rz;
  bone->n_qw = node_.qw;
  bone->n_qx = node_.qx;
  bone->n_qy = node_.qy;
  bone->n_qz = node_.qz;

  key_slots_ += std::int64_t(anim_frames_) + 1;
  if (key_slots_ > kMaxKeySlots) throw FormatError("too many animation keys");
  AnimationKeys* keys = make_.MakeKeys(*bone);
  if (!keys) throw FormatError("no key record");
  AnimationKeys& k = *keys;
  k.frames = anim_frames_;
  const std::size_t slots = std::size_t(anim_frames_) + 1;
  k.flags.assign(slots, 0);
  for (auto* v : {&k.px, &k.py, &k.pz, &k.sx, &k.sy, &k.sz, &k.qw, &k.qx, &k.qy, &k.qz}) v->assign(slots, 0.0f);

  if (!root_ent_) root_ent_ = bone;
  attach(bone);
  // A bone's matrix is its rest pose in the space of the bones above it.
  Matrix m;
  node_rotation(bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz, m);
  m.grid[3][0] = bone->n_px;
  m.grid[3][1] = bone->n_py;
  m.grid[3][2] = bone->n_pz;
  if (auto* above = dynamic_cast<Bone*>(bone->parent)) m.Multiply2(above->mat);
  bone->mat.Overwrite(m);
  Matrix& inv = bone->inv_mat;
  inv.LoadIdentity();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) inv.grid[i][j] = m.grid[j][i];
    inv.grid[3][i] = -(m.grid[i][0] * m.grid[3][0] + m.grid[i][1] * m.grid[3][1] + m.grid[i][2] * m.grid[3][2]);
    inv.grid[i][3] = 0;
  }
  inv.grid[3][3] = 1;

  bone_ = bone;
  bone_mesh_ = cur_mesh_;
  bone_listed_ = false;
  bone_count_ = n;
  if (next_tag() != "KEYS") list_bone();
}

// The bone joins the entity list and its mesh's bones once, whichever chunk ends its keys.
void ModelReader::list_bone() {
  if (!bone_ || bone_listed_) return;
  bone_listed_ = true;
  make_.ListBone(*bone_, bone_mesh_);
  last_ent_ = bone_;
}

void ModelReader::read_keys() {
  const int flags = in_.ReadInt();
  while (!list_ends()) {
    const int frame = in_.ReadInt();
    float p[3] = {0, 0, 0}, s[3] = {0, 0, 0}, q[4] = {0, 0, 0, 0};
    if (flags & 1)
      for (float& v : p) v = in_.ReadFloat();
    if (flags & 2)
      for (float& v : s) v = in_.ReadFloat();
    if (flags & 4)
      for (float& v : q) v = in_.ReadFloat();
    if (!bone_) continue;
    AnimationKeys& k = *bone_->keys;
    if (frame < 0 || frame >= int(k.flags.size())) throw FormatError("key frame past the animation");
    const std::size_t f = std::size_t(frame);
    // The chunks' flags add up; flags beyond the three kinds must not overflow the sum.
    k.flags[f] = int(unsigned(k.flags[f]) + unsigned(flags));
    if (flags & 1) {
      k.px[f] = p[0];
      k.py[f] = p[1];
      k.pz[f] = -p[2];
    }
    if (flags & 2) {
      k.sx[f] = s[0];
      k.sy[f] = s[1];
      k.sz[f] = s[2];
    }
    if (flags & 4) {
      k.qw[f] = -q[0];
      k.qx[f] = q[1];
      k.qy[f] = q[2];
      k.qz[f] = -q[3];
    }
  }
  if (next_tag() != "KEYS") list_bone();
}

}  // namespace b3d
