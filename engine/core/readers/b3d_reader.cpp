// The core B3D reader, which builds a model straight from core objects, and vertex trimming.
// A load that fails for its input frees everything it made, so nothing half-built stays behind.
#include "engine/core/readers/b3d_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/large_arrays.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/maths.h"
#include "engine/core/readers/b3d_format.h"
#include "engine/core/files/file.h"

namespace {

using b3d::ByteReader;
using b3d::FormatError;
using b3d::VertexOrigin;
using b3d::VertexTable;

// 180 / pi in single precision, as the core's reader has always scaled texture rotations.
constexpr double kDegreesPerRadian = 57.29577791868205;
constexpr int kCoordsSet1 = 0x10000;
// Key tables are sized by the ANIM chunk's frame count, which no byte count bounds; these keep a
// file's few bytes from asking for gigabytes.
constexpr std::int64_t kMaxAnimFrames = 65536;
constexpr std::int64_t kMaxKeySlots = std::int64_t(1) << 21;

// The values of the last NODE chunk, which the MESH or BONE after it takes.
struct NodeValues {
  std::string name;
  float px = 0, py = 0, pz = 0;
  float sx = 1, sy = 1, sz = 1;
  float qw = 1, qx = 0, qy = 0, qz = 0;
};

class B3DLoad {
 public:
  B3DLoad(const std::uint8_t* bytes, std::size_t size, Entity* parent) : in_(bytes, size), parent_(parent) {}
  ~B3DLoad();

  // The model's root mesh; FormatError for input it cannot take.
  Mesh* Run();

 private:
  void step();
  void read_texs();
  void read_brus();
  void read_node();
  void read_mesh();
  void read_vrts();
  void read_tris();
  void read_anim();
  void read_bone();
  void read_keys();
  void skip_phys_or_unknown() { in_.Skip(1); }

  bool list_ends() const;
  Mesh* entity_from_node();
  void attach(Entity* ent);
  void set_node_fields(Entity* ent) const;
  const Brush* brush_at(int index) const;
  void finish_group();
  Surface* add_surface(const int* list, int first, std::size_t count, VertexOrigin origin);
  void build_group_surfaces();
  void insert_weight(int vertex, float weight, int bone_no);
  void list_bone();

  ByteReader in_;
  Entity* parent_;
  b3d::NodeNesting nesting_;
  b3d::ChunkHeader chunk_;
  std::string new_tag_, prev_tag_;

  std::vector<Texture*> tex_;  // null for a texture that did not load
  std::vector<Texture*> loaded_;  // one entry per load that gave a texture
  std::vector<std::unique_ptr<Brush>> brush_;
  std::vector<Entity*> made_;  // every entity made, in order

  Entity* parent_ent_ = nullptr;
  Entity* last_ent_ = nullptr;
  Entity* root_ent_ = nullptr;
  Mesh* cur_mesh_ = nullptr;
  Bone* bone_ = nullptr;
  Mesh* bone_mesh_ = nullptr;
  bool bone_listed_ = true;
  int bone_count_ = 0;
  int anim_frames_ = 0;
  std::int64_t key_slots_ = 0;
  int mesh_brush_ = -1;
  NodeValues node_;

  bool have_vertices_ = false;
  bool all_vertices_copied_ = false;  // a triangle-less surface has taken the vertex list
  VertexTable verts_;
  b3d::VertexCarry carry_;

  bool group_open_ = false;
  int group_brush_ = -1;
  b3d::TriangleList group_tris_;
  std::vector<std::uint8_t> joined_tris_;  // a group of several chunks' triangles in one run
  int group_lo_ = 0, group_hi_ = -1;  // the lowest and highest vertex the group's triangles use
  std::unordered_map<const Surface*, VertexOrigin> origins_;
  b3d::RangeBudget ranges_;
  std::vector<int> slots_;  // for ShareOutGroup

  bool succeeded_ = false;
};

// On any way out but success, what the load made goes: the entities last made first (so children
// before their parents), then the loads of textures.
B3DLoad::~B3DLoad() {
  if (succeeded_) return;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) (*it)->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

Mesh* B3DLoad::Run() {
  // The header's tag, size and version are not tested: any file is scanned for chunks.
  in_.Skip(b3d::kHeaderSize);
  while (!in_.AtEnd()) step();
  auto* root = dynamic_cast<Mesh*>(root_ent_);
  if (!root) throw FormatError("no mesh made");
  succeeded_ = true;
  return root;
}

void B3DLoad::step() {
  const std::string tag = in_.PeekTag();
  if (!b3d::IsKnownTag(tag, true)) {
    new_tag_.clear();
    skip_phys_or_unknown();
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
  in_.SetLimit(in_.Size());
  chunk_ = b3d::ReadChunkHeader(in_, bound);
  if (node) {
    const int old_level = nesting_.Level();
    nesting_.Enter(level, chunk_.end);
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
  prev_tag_ = new_tag_;
  new_tag_ = tag;

  // Every field and entry of the chunk lies inside it.
  in_.SetLimit(chunk_.end);
  switch (b3d::TagNumberOf(tag)) {
    case b3d::kTEXS: read_texs(); break;
    case b3d::kBRUS: read_brus(); break;
    case b3d::kNODE: read_node(); break;
    case b3d::kANIM: read_anim(); break;
    case b3d::kMESH: read_mesh(); break;
    case b3d::kVRTS: read_vrts(); break;
    case b3d::kTRIS: read_tris(); break;
    case b3d::kBONE: read_bone(); break;
    case b3d::kKEYS: read_keys(); break;
    default:
      // PHYS: its header is read and its content scanned byte by byte, as unknown bytes are.
      in_.SetLimit(in_.Size());
      if (!in_.AtEnd()) skip_phys_or_unknown();
      break;
  }
  in_.SetLimit(in_.Size());
}

// An entry list ends at the chunk's end, or early where the next bytes spell a known tag.
bool B3DLoad::list_ends() const { return in_.Remaining() == 0 || in_.AtKnownTag(true); }

void B3DLoad::read_texs() {
  while (!list_ends()) {
    const std::string file = in_.ReadString();
    int flags = in_.ReadInt();
    const int blend = in_.ReadInt();
    const float u_pos = in_.ReadFloat(), v_pos = in_.ReadFloat();
    const float u_scale = in_.ReadFloat(), v_scale = in_.ReadFloat();
    const float rotation = in_.ReadFloat();

    std::unique_ptr<Texture> bare(Texture::NewTexture());
    bare->blend = blend;
    bare->coords = (flags & kCoordsSet1) ? 1 : 0;
    if (flags & kCoordsSet1) flags -= kCoordsSet1;
    bare->u_pos = u_pos;
    bare->v_pos = v_pos;
    bare->u_scale = u_scale;
    bare->v_scale = v_scale;
    bare->angle = static_cast<float>(double(rotation) * kDegreesPerRadian);
    // A file the texture loader cannot find or decode leaves the slot empty: a bare record in no
    // list would be one that no free could ever reach.
    Texture* tex = Texture::LoadTexture(file, flags, bare.get());
    if (tex) loaded_.push_back(tex);
    if (tex == bare.get()) bare.release();
    tex_.push_back(tex);
  }
}

void B3DLoad::read_brus() {
  const int n_texs = in_.ReadInt();
  if (n_texs < 0) throw FormatError("negative brush texture count");
  // A chunk with the count alone holds no brush (exporters write it so); an entry needs room for
  // its texture slots.
  while (!list_ends()) {
    if (std::int64_t(n_texs) * 4 > std::int64_t(in_.Remaining())) throw FormatError("brush texture count past the chunk");
    auto b = std::make_unique<Brush>();
    b->no_texs = std::min(n_texs, Brush::kSlots);
    b->name = in_.ReadString();
    b->red = in_.ReadFloat();
    b->green = in_.ReadFloat();
    b->blue = in_.ReadFloat();
    b->alpha = in_.ReadFloat();
    b->shine = in_.ReadFloat();
    b->blend = in_.ReadInt();
    b->fx = in_.ReadInt();
    for (int ix = 0; ix < n_texs; ++ix) {
      const int t = in_.ReadInt();
      // Slots past the eighth are read and dropped; an index past the table leaves the slot empty.
      if (ix >= Brush::kSlots || t < 0 || t >= int(tex_.size()) || !tex_[std::size_t(t)]) continue;
      Texture* tex = tex_[std::size_t(t)];
      b->tex[ix] = tex;
      b->cache_frame[ix] = tex->texture;
      if ((tex->flags & Texture::kAlpha) && b->blend == 1) b->fx |= 32;
    }
    brush_.push_back(std::move(b));
  }
}

void B3DLoad::read_node() {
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
  // The node's sub-chunks follow its fields inside it; the loop reads them as its next steps.
  in_.SetLimit(in_.Size());
  const std::string next = in_.PeekTag();
  if (next == "NODE" || next == "ANIM") entity_from_node();
}

// The file's rotation turned into the stored frame, as the rotation part of a matrix.
void node_rotation(float w, float x, float y, float z, Matrix& out) {
  out.LoadIdentity();
  QuatToMat(-w, x, y, -z, out);
}

// Position, scale, quaternion and the Euler angles and rotation matrix that go with it, set so
// that the entity's own matrix rebuild gives the matrix the file describes.
void B3DLoad::set_node_fields(Entity* ent) const {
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

// The root goes under the parent given to the load, a nested node under its parent node, and any
// other node (a second top-level one, or one whose parent node made nothing) beside the root.
void B3DLoad::attach(Entity* ent) {
  if (ent != root_ent_ && nesting_.Level() > 0 && parent_ent_)
    ent->AddParent(parent_ent_);
  else
    ent->AddParent(parent_);
}

Mesh* B3DLoad::entity_from_node() {
  Mesh* m = Mesh::NewMesh();
  made_.push_back(m);
  m->class_name = "Mesh";
  set_node_fields(m);
  Entity::entity_list.push_back(m);
  last_ent_ = m;
  if (!root_ent_) root_ent_ = m;
  attach(m);
  m->UpdateMat();
  return m;
}

const Brush* B3DLoad::brush_at(int index) const {
  if (index < 0) return nullptr;
  if (index >= int(brush_.size())) throw FormatError("brush index past the brushes read");
  return brush_[std::size_t(index)].get();
}

void B3DLoad::read_mesh() {
  mesh_brush_ = in_.ReadInt();
  brush_at(mesh_brush_);
  in_.SetLimit(in_.Size());
  cur_mesh_ = entity_from_node();
  bone_count_ = 0;
  have_vertices_ = false;
}

void B3DLoad::read_vrts() {
  verts_ = VertexTable();
  all_vertices_copied_ = false;
  verts_.flags = in_.ReadInt();
  const int sets = in_.ReadInt(), size = in_.ReadInt();
  have_vertices_ = true;
  b3d::ReadVertexEntries(in_, true, sets, size, verts_, carry_);
  ranges_.AddList(verts_.Count());
}

void B3DLoad::read_tris() {
  const int b = in_.ReadInt();
  if (!cur_mesh_ || !have_vertices_) throw FormatError("triangles before their mesh and vertices");
  const Brush* mesh_brush = brush_at(mesh_brush_);
  brush_at(b);
  if (!(group_open_ && prev_tag_ == "TRIS" && b == group_brush_)) {
    finish_group();
    group_open_ = true;
    group_brush_ = b;
    group_lo_ = verts_.Count();
    group_hi_ = -1;
  }
  b3d::ReadTriangleEntries(in_, true, verts_.Count(), group_tris_, group_lo_, group_hi_);
  if (mesh_brush) cur_mesh_->PaintEntity(*mesh_brush);
  in_.SetLimit(in_.Size());
  if (in_.PeekTag() != "TRIS") {
    finish_group();
    if (!(verts_.flags & 1)) cur_mesh_->UpdateNormals();
  }
}

void B3DLoad::finish_group() {
  if (!group_open_) return;
  build_group_surfaces();
  group_open_ = false;
  group_tris_.Clear();
}

// One surface of the group's brush holding the given file vertices in order.
Surface* B3DLoad::add_surface(const int* list, int first, std::size_t count, VertexOrigin origin) {
  Surface* s = cur_mesh_->CreateSurface(brush_at(group_brush_));
  b3d::AppendVertices(*s, verts_, list, first, count);
  s->vmin = origin.lo;
  s->vmax = origin.hi;
  origins_[s] = std::move(origin);
  return s;
}

// The group's triangles on the vertices from the lowest to the highest they use, as trimming
// leaves them; a range too large for 16-bit indices is shared out over several surfaces of the
// same brush, each taking triangles in file order while its vertices fit.
void B3DLoad::build_group_surfaces() {
  const std::size_t triangles = group_tris_.Count();
  if (triangles == 0) {
    // No triangles: the surface keeps every vertex, as an untrimmed one does (those that fit);
    // a further one on the same vertex list keeps none, so that empty chunks cannot multiply it.
    const int count = all_vertices_copied_ ? 0 : std::min(verts_.Count(), Surface::kMaxVertices);
    all_vertices_copied_ = true;
    add_surface(nullptr, 0, std::size_t(count), VertexOrigin{0, count - 1, {}});
    return;
  }
  const std::uint8_t* t = group_tris_.Bytes(joined_tris_);
  const int lo = group_lo_, hi = group_hi_;
  // A range far wider than the triangles' corners (a few triangles on far-apart vertices), or one
  // past what the load's ranges may hold, is built from the vertices used alone, so that few bytes
  // cannot ask for many vertices.
  const std::size_t span = std::size_t(hi - lo + 1);
  if (ranges_.Keep(span, triangles)) {
    Surface* s = add_surface(nullptr, lo, span, VertexOrigin{lo, hi, {}});
    b3d::AppendTriangles(*s, t, triangles, -lo);
    return;
  }
  b3d::ShareOutGroup(t, triangles, lo, hi, slots_, [&](b3d::GroupShare& share) {
    Surface* s = add_surface(share.vertices.data(), 0, share.vertices.size(), std::move(share.origin));
    b3d::AppendTriangles(*s, share.corners, share.triangles);
  });
}

void B3DLoad::read_anim() {
  in_.ReadInt();  // flags
  const int frames = in_.ReadInt();
  in_.ReadFloat();  // frames a second
  if (frames < 0 || frames > kMaxAnimFrames) throw FormatError("animation frame count out of range");
  anim_frames_ = frames;
  if (!cur_mesh_) return;
  cur_mesh_->anim = 1;
  cur_mesh_->anim_seqs_first[0] = 0;
  cur_mesh_->anim_seqs_last[0] = anim_frames_;
  // Each surface gets one animated surface, whatever the number of ANIM chunks: a further chunk
  // only covers surfaces made since the last.
  const std::vector<Surface*>& surfs = cur_mesh_->surf_list;
  for (std::size_t k = cur_mesh_->anim_surf_list.size(); k < surfs.size(); ++k) {
    Surface* s = surfs[k];
    Surface* a = Surface::NewSurface();
    cur_mesh_->anim_surf_list.push_back(a);
    a->no_verts = s->no_verts;
    a->vert_coords = s->vert_coords;
    const std::size_t n = std::size_t(s->no_verts) + 1;
    for (auto* bones : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no}) bones->assign(n, 0);
    for (auto* w : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4}) w->assign(n, 0.0f);
    a->vmin = s->vmin;
    a->vmax = s->vmax;
    const auto it = origins_.find(s);
    if (it != origins_.end()) origins_[a] = it->second;
  }
}

// Keeps the four heaviest (bone, weight) pairs of the vertex in descending weight; a weight
// equal to one already there goes after it.
void B3DLoad::insert_weight(int vertex, float weight, int bone_no) {
  for (Surface* a : cur_mesh_->anim_surf_list) {
    const auto it = origins_.find(a);
    if (it == origins_.end()) continue;
    const int d = it->second.Local(vertex);
    if (d < 0 || d >= int(a->vert_weight1.size())) continue;
    const std::size_t i = std::size_t(d);
    std::vector<int>* b[4] = {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no};
    VertexArray* w[4] = {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4};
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

void B3DLoad::read_bone() {
  Bone* bone = Bone::NewBone();
  made_.push_back(bone);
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
  bone->keys = new AnimationKeys;
  AnimationKeys& k = *bone->keys;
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
  in_.SetLimit(in_.Size());
  if (in_.PeekTag() != "KEYS") list_bone();
}

// The bone joins the entity list and its mesh's bones once, whichever chunk ends its keys.
void B3DLoad::list_bone() {
  if (!bone_ || bone_listed_) return;
  bone_listed_ = true;
  Entity::entity_list.push_back(bone_);
  if (bone_mesh_) bone_mesh_->ListBone(bone_);
  last_ent_ = bone_;
}

void B3DLoad::read_keys() {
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
  in_.SetLimit(in_.Size());
  if (in_.PeekTag() != "KEYS") list_bone();
}

// The file's bytes, as File::ReadAll reads them, into a buffer that a large file asks 2 MB pages
// for before the read first writes it.
bool read_whole(File* file, std::unique_ptr<std::uint8_t[]>& bytes, std::size_t& size) {
  const int n = File::FileSize(file);
  size = 0;
  if (n < 0) return false;
  bytes.reset(new std::uint8_t[std::size_t(n) + 1]);  // one spare byte, so an empty file has a buffer
  large_arrays::AdviseHugePages(bytes.get(), std::size_t(n));
  File::SeekFile(file, 0);
  if (n > 0 && File::ReadBlock(file, bytes.get(), 1, n) != n) return false;
  size = std::size_t(n);
  return true;
}

}  // namespace

Mesh* LoadB3DMesh(const std::string& file, Entity* parent_ent) {
  File* opened = File::ReadResourceFile(file);
  if (!opened) return nullptr;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  const bool read = read_whole(opened, bytes, size);
  File::CloseFile(opened);
  try {
    if (!read) throw FormatError("file not readable");
    B3DLoad load(bytes.get(), size, parent_ent);
    return load.Run();
  } catch (const FormatError&) {
    std::printf("Error: Can't Load File '%s'\n", file.c_str());
    std::fflush(stdout);
    return nullptr;
  }
}

void TrimVerts(Surface* surf) {
  if (!surf || surf->no_tris < 1) return;
  const int lo = surf->vmin, hi = surf->vmax;
  // Trimming must keep every triangle on its own vertices: a range outside the surface, or a
  // triangle using a vertex outside the range, leaves the surface as it is.
  if (lo < 0 || lo > hi || hi >= surf->no_verts) return;
  const size_t tri_count = std::min(size_t(surf->no_tris), surf->tris.size() / 3);
  for (size_t i = 0; i < tri_count * 3; ++i)
    if (surf->tris[i] < lo || surf->tris[i] > hi) return;

  const size_t first = size_t(lo), count = size_t(hi - lo + 1);
  auto keep = [&](VertexArray& array, size_t comps) {
    VertexArray kept(count * comps, 0.0f);
    const size_t from = first * comps;
    if (from < array.size())
      std::copy(array.begin() + long(from), array.begin() + long(std::min(array.size(), from + kept.size())),
                kept.begin());
    array.swap(kept);
  };
  keep(surf->vert_coords, 3);
  keep(surf->vert_col, 4);
  keep(surf->vert_norm, 3);
  keep(surf->vert_tex_coords0, 2);
  keep(surf->vert_tex_coords1, 2);
  for (size_t i = 0; i < tri_count * 3; ++i) surf->tris[i] = static_cast<std::uint16_t>(surf->tris[i] - lo);
  surf->no_verts = int(count);
  surf->reset_vbo = Surface::kAll;
}
