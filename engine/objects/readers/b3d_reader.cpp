// The object layer's B3D reader. It reads what the core's reader reads, with the byte rules they
// share, and builds through the flat creators and the handles; a load that fails frees all it made.
#include "engine/core/files/file.h"
#include "engine/objects/readers/b3d_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/core/scene/maths.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "engine/core/readers/b3d_format.h"
#include "engine/core/readers/b3d_reader.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"

std::string TB3D::filepath;

namespace {

using b3d::ByteReader;
using b3d::FormatError;
using b3d::VertexOrigin;
using b3d::VertexTable;

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kCoordsSet1 = 0x10000;
constexpr int kMaxVersion = 99;
// As in the core's reader: the ANIM chunk's frame count sizes the key tables, and no byte count
// bounds it.
constexpr std::int64_t kMaxAnimFrames = 65536;
constexpr std::int64_t kMaxKeySlots = std::int64_t(1) << 21;

// Makes a folder current for the length of a read and puts the old one back on every way out.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::string& dir) : saved_(platform::CurrentDir()) {
    if (!dir.empty()) platform::ChangeDir(dir);
  }
  ~CurrentDirScope() { platform::ChangeDir(saved_); }
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;

 private:
  std::string saved_;
};

// The frame rate as a whole number, for the log; any value a file holds (a vast one, NaN) gives one.
std::string fps_text(float fps) {
  if (!(std::fabs(fps) < 2e9f)) return "0";
  return std::to_string(long(fps));
}

void log_b3d(const std::string& line) {
  if (TGlobal3D::Log_B3D) platform::DebugLog(line);
}

struct NodeValues {
  std::string name;
  float px = 0, py = 0, pz = 0;
  float sx = 1, sy = 1, sz = 1;
  float qw = 1, qx = 0, qy = 0, qz = 0;
};

using EntityHandle = std::shared_ptr<TEntity>;

class ObjectB3DLoad {
 public:
  ObjectB3DLoad(const platform::RawBytes& bytes, const EntityHandle& parent)
      : bytes_(bytes), in_(bytes.data(), bytes.size()), parent_(parent) {}
  ~ObjectB3DLoad();

  std::shared_ptr<TMesh> Run();
  // Whether the failure was the data ending before a chunk did.
  bool Truncated() const { return truncated_; }
  // Where the read stands and the tag of the chunk it reads.
  std::size_t Pos() const { return in_.Pos(); }
  const std::string& Tag() const { return new_tag_; }

 private:
  void step();
  void check_not_cut(std::size_t start);
  void choose_parent(int level, int old_level);
  void read_texs();
  void read_brus();
  void read_node();
  void read_mesh();
  void read_vrts();
  void read_tris();
  void read_anim();
  void read_bone();
  void read_keys();

  bool list_ends() const { return in_.Remaining() == 0 || in_.AtKnownTag(false); }
  std::string next_tag() {
    in_.SetLimit(in_.Size());
    return in_.PeekTag();
  }
  std::string indent() const;
  std::shared_ptr<TMesh> entity_from_node();
  void attach(const EntityHandle& ent);
  void set_node_fields(Entity* ent) const;
  std::shared_ptr<TBrush> brush_at(int index) const;
  void finish_group();
  Surface* add_surface(const int* list, int first, std::size_t count, VertexOrigin origin);
  void build_group_surfaces();
  void insert_weight(int vertex, float weight, int bone_no);
  void list_bone();
  void log_meshes() const;

  const platform::RawBytes& bytes_;
  ByteReader in_;
  EntityHandle parent_;
  b3d::NodeNesting nesting_;
  b3d::ChunkHeader chunk_;
  std::string new_tag_, prev_tag_;
  bool truncated_ = false;

  std::vector<std::shared_ptr<TTexture>> tex_;     // Null for a texture that did not load
  std::vector<std::shared_ptr<TTexture>> loaded_;  // one entry per load that gave a texture
  std::vector<std::shared_ptr<TBrush>> brush_;
  std::vector<EntityHandle> made_;

  EntityHandle parent_ent_, last_ent_, root_ent_;
  std::shared_ptr<TMesh> cur_mesh_, bone_mesh_;
  std::shared_ptr<TBone> bone_;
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

// The file's brushes only paint: meshes and surfaces hold copies. On a failure the entities go
// too, last made first so that children go before their parents, then the texture loads.
ObjectB3DLoad::~ObjectB3DLoad() {
  for (auto it = brush_.rbegin(); it != brush_.rend(); ++it) (*it)->FreeBrush();
  if (succeeded_) return;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if ((*it)->exists) (*it)->instance->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

std::shared_ptr<TMesh> ObjectB3DLoad::Run() {
  in_.Skip(b3d::kHeaderSize);
  while (!in_.AtEnd()) step();
  auto root = std::dynamic_pointer_cast<TMesh>(root_ent_);
  if (!root) throw FormatError("no mesh made");
  log_meshes();
  succeeded_ = true;
  return root;
}

std::string ObjectB3DLoad::indent() const {
  std::string s;
  for (int i = 0; i <= nesting_.Level(); ++i) s += "- ";
  return s;
}

// A chunk that no open chunk encloses and whose header or content runs past the data is a cut
// file, told apart from one whose chunks contradict each other (a child longer than its parent).
void ObjectB3DLoad::check_not_cut(std::size_t start) {
  if (in_.Size() - start < 8) {
    truncated_ = true;
    throw FormatError("chunk header cut short");
  }
  ByteReader size_field(bytes_.data(), bytes_.size());
  size_field.Skip(start + 4);
  const std::int32_t size = size_field.ReadInt();
  if (size >= 0 && std::uint64_t(size) > in_.Size() - start - 8) {
    truncated_ = true;
    throw FormatError("chunk cut short");
  }
}

void ObjectB3DLoad::choose_parent(int level, int old_level) {
  if (level > old_level) {
    parent_ent_ = level == 0 ? nullptr : last_ent_;
  } else if (level < old_level) {
    if (root_ent_ && level > 1) {
      Entity* e = root_ent_->instance;
      for (int i = 0; i < level - 2; ++i)
        if (e->CountChildren() > 0) e = e->GetChild(e->CountChildren());
      if (e->CountChildren() > 0) parent_ent_ = TEntity::GetObject(e->GetChild(e->CountChildren()));
    } else if (level == 1) {
      parent_ent_ = root_ent_;
    } else if (level == 0) {
      parent_ent_ = nullptr;
    }
  }
}

void ObjectB3DLoad::step() {
  const std::string tag = in_.PeekTag();
  if (!b3d::IsKnownTag(tag, false)) {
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
  const bool enclosed = node ? level > 0 : nesting_.BoundAt(start, SIZE_MAX) != SIZE_MAX;
  if (!enclosed) check_not_cut(start);
  in_.SetLimit(in_.Size());
  chunk_ = b3d::ReadChunkHeader(in_, bound);
  if (node) {
    const int old_level = nesting_.Level();
    nesting_.Enter(level, chunk_.end);
    choose_parent(level, old_level);
  }
  prev_tag_ = new_tag_;
  new_tag_ = tag;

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
    default: break;
  }
  in_.SetLimit(in_.Size());
}

void ObjectB3DLoad::read_texs() {
  while (!list_ends()) {
    const std::string file = in_.ReadString();
    int flags = in_.ReadInt();
    const int blend = in_.ReadInt();
    const float u_pos = in_.ReadFloat(), v_pos = in_.ReadFloat();
    const float u_scale = in_.ReadFloat(), v_scale = in_.ReadFloat();
    const float rotation = in_.ReadFloat();
    log_b3d(" " + indent() + "TEXS file=" + file + " flags=" + std::to_string(flags) +
            " blend=" + std::to_string(blend) + " tex_no=" + std::to_string(tex_.size()));

    const int coords = (flags & kCoordsSet1) ? 1 : 0;
    if (coords) flags -= kCoordsSet1;
    std::shared_ptr<TTexture> bare = TTexture::NewTexture();
    Texture* t = TTexture::GetInstance(bare);
    t->blend = blend;
    t->coords = coords;
    t->u_pos = u_pos;
    t->v_pos = v_pos;
    t->u_scale = u_scale;
    t->v_scale = v_scale;
    t->angle = static_cast<float>(double(rotation) * kDegreesPerRadian);
    // Only the bare file name is looked up, in the model's folder, which is current meanwhile,
    // as written or else in another case.
    const std::string name = File::MatchCase(platform::StripDir(file));
    std::shared_ptr<TTexture> tex = name.empty() ? nullptr : TTexture::LoadTexture(name, flags, bare);
    if (tex) loaded_.push_back(tex);
    // A bare record that no slot takes would be one that nothing could free.
    if (tex != bare) bare->FreeTexture();
    if (tex) log_b3d(" " + indent() + "TEXS tex_name=" + name + " flags=" + std::to_string(*tex->flags));
    tex_.push_back(tex);
  }
}

void ObjectB3DLoad::read_brus() {
  const int n_texs = in_.ReadInt();
  if (n_texs < 0) throw FormatError("negative brush texture count");
  // A chunk with the count alone holds no brush (exporters write it so); an entry needs room for
  // its texture slots.
  while (!list_ends()) {
    if (std::int64_t(n_texs) * 4 > std::int64_t(in_.Remaining())) throw FormatError("brush texture count past the chunk");
    std::shared_ptr<TBrush> h = TBrush::CreateBrush(255, 255, 255);
    brush_.push_back(h);
    Brush* b = TBrush::GetInstance(h);
    b->no_texs = std::min(n_texs, Brush::kSlots);
    b->name = in_.ReadString();
    b->red = in_.ReadFloat();
    b->green = in_.ReadFloat();
    b->blue = in_.ReadFloat();
    b->alpha = in_.ReadFloat();
    b->shine = in_.ReadFloat();
    b->blend = in_.ReadInt();
    b->fx = in_.ReadInt();
    log_b3d(" " + indent() + "BRUS name=" + b->name + " blend=" + std::to_string(b->blend) +
            " fx=" + std::to_string(b->fx) + " b_no_texs=" + std::to_string(n_texs));
    for (int ix = 0; ix < n_texs; ++ix) {
      const int t = in_.ReadInt();
      if (ix >= Brush::kSlots || t < 0 || t >= int(tex_.size()) || !tex_[std::size_t(t)]) continue;
      const std::shared_ptr<TTexture>& tex = tex_[std::size_t(t)];
      Texture* core_tex = TTexture::GetInstance(tex);
      b->tex[ix] = core_tex;
      b->cache_frame[ix] = core_tex->texture;
      h->tex[std::size_t(ix)] = tex;
      if ((core_tex->flags & Texture::kAlpha) && (b->fx & 16)) b->fx |= 32;
      log_b3d(" " + indent() + "BRUS brush_no=" + std::to_string(brush_.size() - 1) + " b_tex_id=" +
              std::to_string(t) + " ix=" + std::to_string(ix) + " flags=" + std::to_string(core_tex->flags));
    }
  }
}

void ObjectB3DLoad::read_node() {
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
  const std::string info = parent_ent_ ? std::string(" (parent= ") + parent_ent_->name() + ")" : std::string();
  log_b3d(" " + indent() + "NODE name=" + node_.name + info);
  const std::string next = next_tag();
  if (next == "NODE" || next == "ANIM") entity_from_node();
}

void node_rotation(float w, float x, float y, float z, Matrix& out) {
  out.LoadIdentity();
  QuatToMat(-w, x, y, -z, out);
}

// The fields are set so that the entity's own matrix rebuild gives the matrix the file describes.
void ObjectB3DLoad::set_node_fields(Entity* ent) const {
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
  ent->rx = ent->rotmat.GetPitch();
  ent->ry = ent->rotmat.GetYaw();
  ent->rz = ent->rotmat.GetRoll();
}

// Each entity is attached once: the root under the parent given to the load, a nested node under
// its parent node, any other beside the root.
void ObjectB3DLoad::attach(const EntityHandle& ent) {
  if (ent != root_ent_ && nesting_.Level() > 0 && parent_ent_)
    ent->AddParent(parent_ent_);
  else
    ent->AddParent(parent_);
}

std::shared_ptr<TMesh> ObjectB3DLoad::entity_from_node() {
  std::shared_ptr<TMesh> m = TMesh::NewMesh();
  made_.push_back(m);
  set_node_fields(m->instance);
  m->SetString(m->class_name(), "Mesh");
  m->EntityListAdd(HandleRegistry::entity_list, nullptr);
  last_ent_ = m;
  if (!root_ent_) root_ent_ = m;
  attach(m);
  m->UpdateMat(0);
  return m;
}

std::shared_ptr<TBrush> ObjectB3DLoad::brush_at(int index) const {
  if (index < 0) return nullptr;
  if (index >= int(brush_.size())) throw FormatError("brush index past the brushes read");
  return brush_[std::size_t(index)];
}

void ObjectB3DLoad::read_mesh() {
  mesh_brush_ = in_.ReadInt();
  brush_at(mesh_brush_);
  log_b3d(" " + indent() + "MESH brush_id=" + std::to_string(mesh_brush_));
  in_.SetLimit(in_.Size());
  cur_mesh_ = entity_from_node();
  bone_count_ = 0;
  have_vertices_ = false;
}

void ObjectB3DLoad::read_vrts() {
  verts_ = VertexTable();
  all_vertices_copied_ = false;
  verts_.flags = in_.ReadInt();
  const int sets = in_.ReadInt(), size = in_.ReadInt();
  log_b3d(" " + indent() + "VRTS flags=" + std::to_string(verts_.flags) + " tc_sets=" + std::to_string(sets) +
          " tc_size=" + std::to_string(size));
  have_vertices_ = true;
  b3d::ReadVertexEntries(in_, false, sets, size, verts_, carry_);
  ranges_.AddList(verts_.Count());
  if (!TGlobal3D::Log_B3D || verts_.Count() == 0) return;
  for (int set = 0; set < std::min(sets, 2); ++set) {
    const std::size_t uv = set == 0 ? VertexTable::kUV0 : VertexTable::kUV1;
    platform::DebugLog(" VRTS[0]: u=" + float_text(verts_.At(0, uv)) + " v=" + float_text(verts_.At(0, uv + 1)) + " cset=" +
                       std::to_string(set) + " nsets=" + std::to_string(sets));
  }
}

void ObjectB3DLoad::read_tris() {
  const int b = in_.ReadInt();
  log_b3d(" " + indent() + "TRIS tr_brush_id=" + std::to_string(b));
  if (!cur_mesh_ || !have_vertices_) throw FormatError("triangles before their mesh and vertices");
  const std::shared_ptr<TBrush> mesh_brush = brush_at(mesh_brush_);
  brush_at(b);
  if (!(group_open_ && prev_tag_ == "TRIS" && b == group_brush_)) {
    finish_group();
    group_open_ = true;
    group_brush_ = b;
    group_lo_ = verts_.Count();
    group_hi_ = -1;
  }
  b3d::ReadTriangleEntries(in_, false, verts_.Count(), group_tris_, group_lo_, group_hi_);
  if (mesh_brush) cur_mesh_->PaintEntity(mesh_brush);
  if (next_tag() != "TRIS") {
    finish_group();
    if (!(verts_.flags & 1)) cur_mesh_->UpdateNormals();
  }
}

void ObjectB3DLoad::finish_group() {
  if (!group_open_) return;
  build_group_surfaces();
  group_open_ = false;
  group_tris_.Clear();
}

// One surface of the group's brush holding the given file vertices in order; its triangles follow.
Surface* ObjectB3DLoad::add_surface(const int* list, int first, std::size_t count, VertexOrigin origin) {
  std::shared_ptr<TSurface> s = cur_mesh_->CreateSurface(brush_at(group_brush_));
  b3d::AppendVertices(*s->instance, verts_, list, first, count);
  *s->vmin = origin.lo;
  *s->vmax = origin.hi;
  origins_[s->instance] = std::move(origin);
  return s->instance;
}

// The group's triangles on the vertices from the lowest to the highest they use; a range too
// large for 16-bit indices is shared out over several surfaces of the same brush, each taking
// triangles in file order while its vertices fit.
void ObjectB3DLoad::build_group_surfaces() {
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

void ObjectB3DLoad::read_anim() {
  const int flags = in_.ReadInt();
  const int frames = in_.ReadInt();
  const float fps = in_.ReadFloat();
  log_b3d(" " + indent() + "ANIM flags=" + std::to_string(flags) + " frames=" + std::to_string(frames) +
          " fps=" + fps_text(fps));
  if (frames < 0 || frames > kMaxAnimFrames) throw FormatError("animation frame count out of range");
  anim_frames_ = frames;
  if (!cur_mesh_) return;
  Mesh* mesh = static_cast<Mesh*>(cur_mesh_->instance);
  *cur_mesh_->anim = 1;
  cur_mesh_->anim_seqs_first()[0] = 0;
  cur_mesh_->anim_seqs_last()[0] = anim_frames_;
  // Each surface gets one animated surface, whatever the number of ANIM chunks: a further chunk
  // only covers surfaces made since the last.
  const std::vector<Surface*> surfs(mesh->surf_list.begin(), mesh->surf_list.end());
  for (std::size_t k = mesh->anim_surf_list.size(); k < surfs.size(); ++k) {
    Surface* s = surfs[k];
    std::shared_ptr<TSurface> h = TSurface::NewSurface();
    cur_mesh_->MeshListAdd(cur_mesh_->anim_surf_list, h);
    Surface* a = h->instance;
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

void ObjectB3DLoad::insert_weight(int vertex, float weight, int bone_no) {
  for (Surface* a : static_cast<Mesh*>(cur_mesh_->instance)->anim_surf_list) {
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

void ObjectB3DLoad::read_bone() {
  std::shared_ptr<TBone> h = TBone::NewBone();
  made_.push_back(h);
  Bone* bone = static_cast<Bone*>(h->instance);
  const int n = bone_count_ + 1;
  while (!list_ends()) {
    const int vertex = in_.ReadInt();
    const float weight = in_.ReadFloat();
    if (!cur_mesh_ || !have_vertices_ || vertex < 0 || vertex >= verts_.Count())
      throw FormatError("bone weight for a vertex that does not exist");
    if (!std::isfinite(weight)) throw FormatError("bone weight not a number");
    insert_weight(vertex, weight, n);
  }
  h->SetString(h->class_name(), "Bone");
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
  h->keys = TAnimationKeys::Create(h);
  if (!h->keys || !bone->keys) throw FormatError("no key record");
  AnimationKeys& k = *bone->keys;
  k.frames = anim_frames_;
  const std::size_t slots = std::size_t(anim_frames_) + 1;
  k.flags.assign(slots, 0);
  for (auto* v : {&k.px, &k.py, &k.pz, &k.sx, &k.sy, &k.sz, &k.qw, &k.qx, &k.qy, &k.qz}) v->assign(slots, 0.0f);

  if (!root_ent_) root_ent_ = h;
  attach(h);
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

  bone_ = h;
  bone_mesh_ = cur_mesh_;
  bone_listed_ = false;
  bone_count_ = n;
  if (next_tag() != "KEYS") list_bone();
}

// The bone joins the entity list and its mesh's bones once, whichever chunk ends its keys.
void ObjectB3DLoad::list_bone() {
  if (!bone_ || bone_listed_) return;
  bone_listed_ = true;
  bone_->EntityListAdd(HandleRegistry::entity_list, nullptr);
  if (bone_mesh_) bone_mesh_->MeshListAdd(bone_mesh_->bones, bone_);
  last_ent_ = bone_;
}

void ObjectB3DLoad::read_keys() {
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
    AnimationKeys& k = *static_cast<Bone*>(bone_->instance)->keys;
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

void ObjectB3DLoad::log_meshes() const {
  if (!TGlobal3D::Log_B3D) return;
  for (const EntityHandle& e : made_) {
    auto* mesh = dynamic_cast<Mesh*>(e->instance);
    if (!mesh) continue;
    platform::DebugLog(std::string(" MESH name=") + e->name());
    for (Surface* s : mesh->surf_list)
      platform::DebugLog(" TRIS no_verts=" + std::to_string(s->no_verts) + " no_tris=" + std::to_string(s->no_tris));
  }
  platform::DebugLog("");
}

}  // namespace

std::shared_ptr<TMesh> TB3D::LoadAnimB3DFromStream(platform::Stream& stream, const std::string& url,
                                                   const std::shared_ptr<TEntity>& parent) {
  filepath = platform::ExtractDir(url);
  const std::size_t cut = url.find_last_of("/\\");
  const std::string dir = cut == std::string::npos ? url : url.substr(0, cut);
  CurrentDirScope in_model_folder(filepath);

  const platform::RawBytes bytes = platform::ReadAllRawBytes(stream);
  const std::string tag(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(4, bytes.size()));
  if (tag != "BB3D") {
    platform::DebugLog(" Invalid B3D file: " + dir);
    return nullptr;
  }
  if (bytes.size() < std::size_t(b3d::kHeaderSize)) throw platform::StreamReadException();
  ByteReader header(bytes.data(), bytes.size());
  header.Skip(8);
  const std::int32_t version = header.ReadInt();
  if (version > kMaxVersion) {
    platform::DebugLog(" Invalid B3D version: " + std::to_string(version));
    return nullptr;
  }
  log_b3d(" Dir=" + dir + " file.size=" + std::to_string(stream.Size()));

  ObjectB3DLoad load(bytes, parent);
  try {
    return load.Run();
  } catch (const FormatError& e) {
    log_b3d(std::string(" B3D load failed: ") + e.what() + (load.Tag().empty() ? "" : " in " + load.Tag()) +
            " at byte " + std::to_string(load.Pos()));
    if (load.Truncated()) throw platform::StreamReadException();
    return nullptr;
  }
}

std::shared_ptr<TMesh> TB3D::LoadAnimB3D(const std::string& url, const std::shared_ptr<TEntity>& parent) {
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::DebugLog(" Invalid B3D stream: " + url);
    return nullptr;
  }
  std::shared_ptr<TMesh> mesh = LoadAnimB3DFromStream(*stream, url, parent);
  stream->Close();
  return mesh;
}

int TB3D::TrimVerts(const std::shared_ptr<TSurface>& surf) {
  if (surf) ::TrimVerts(surf->instance);
  return 0;
}
