// The object layer's OBJ reader: one pass over the model's lines as they are read, building child
// meshes, material surfaces and shared vertices through the handles as the lines come.
#include "engine/objects/readers/obj_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/files/file.h"
#include "engine/core/material/brush.h"
#include "engine/core/mesh/large_arrays.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/reader_threads.h"
#include "engine/core/readers/surface_append.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/readers/obj_lines.h"
#include "engine/objects/readers/obj_polygon.h"
#include "engine/objects/readers/obj_smooth.h"
#include "engine/objects/readers/obj_text.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"

std::string TOBJ::MeshPath, TOBJ::MaterialPath, TOBJ::TexturePath;
int TOBJ::override_texflags = 0;

namespace {

using obj::TFaceData;

void log_obj(const std::string& line) {
  if (TGlobal3D::Log_OBJ) platform::DebugLog(line);
}

// One key for every spelling of a file's path ("a/./b", "a/x/../b", through a link): its canonical
// path when it exists, else the path with its dots taken out.
std::string same_file_key(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  return ec ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

class ObjLoad {
 public:
  explicit ObjLoad(const std::shared_ptr<TEntity>& parent) : parent_(parent) {}
  ~ObjLoad();
  ObjLoad(const ObjLoad&) = delete;
  ObjLoad& operator=(const ObjLoad&) = delete;

  std::shared_ptr<TMesh> Run(platform::Stream& stream);

 private:
  // A surface's vertex arrays are written once the load is done (finish_surfaces), from a row a
  // vertex: the corner that made it, and what the triangles that use it would have written.
  struct Row {
    int vi, ti, ni;
    std::uint8_t marks;  // kNormalMark, kCoordMark: the vertex takes its normal, its coordinates
  };
  static constexpr std::uint8_t kNormalMark = 1, kCoordMark = 2;
  void apply(obj::ReadLines& read, std::span<const std::uint8_t> bytes);
  void line(std::string_view text);
  // A run of vertex, normal and coordinate lines: where each kind's values begin in the records, and
  // how many there are (by LineRecord's kinds).
  struct TableRun {
    std::size_t from[3] = {0, 0, 0}, count[3] = {0, 0, 0};
  };
  void tables(const obj::ReadLines& read, const TableRun& run);
  void mtllib(std::string_view text);
  void usemtl(std::string_view text);
  void faces(std::span<const obj::LineRecord> run, TFaceData* corners);
  bool cut(std::span<const TFaceData> face);
  // Where a face's triangles go: the surface, its vertex rows and its triangles' smoothing groups,
  // and the face's key in the vertex cache (corners of one key may share a vertex).
  struct Target {
    Surface* s;
    std::vector<Row>* rows;
    std::vector<std::int32_t>* groups;
    int smooth;
  };
  void triangle(Target& to, const TFaceData& a, const TFaceData& b, const TFaceData& c);
  Surface* next_surface();
  std::size_t built_at(Surface* s) const { return row_at_.at(s); }
  int add_vertex(const Target& to, const TFaceData& c, std::uint8_t marks);
  void finish_surfaces(bool on_threads);
  void fill(Surface& s, const std::vector<Row>& rows) const;
  std::shared_ptr<TSurface> new_surface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush);
  void log_statistics(int start) const;

  std::shared_ptr<TEntity> parent_;
  std::vector<std::shared_ptr<TObjMtl>> materials_;
  // Each name's first material in materials_: a name given again, in a library or in a later one,
  // keeps the material it was first given.
  std::unordered_map<std::string, std::shared_ptr<TObjMtl>> material_named_;
  std::unordered_set<std::string> libraries_;  // the material libraries read so far
  std::shared_ptr<TObjMtl> nameless_;
  std::vector<TObjVertex> verts_{1};
  std::vector<TObjNormal> normals_{1};
  std::vector<TObjTexCoord> coords_{1};
  int faces_ = 0, tris_ = 0, surfs_ = 0;
  std::shared_ptr<TMesh> root_, mesh_;
  std::vector<std::shared_ptr<TMesh>> meshes_;
  std::shared_ptr<TSurface> surf_;
  std::shared_ptr<TMesh> surf_mesh_;
  std::shared_ptr<TObjMtl> mtl_;
  obj::PolygonCutter cutter_;
  std::vector<obj::PolygonCutter::Point> polygon_;  // the face being cut
  std::string scratch_;             // the last text line that held carriage returns
  std::vector<Surface*> built_;     // every surface made, in order, to be finished at the end
  std::vector<std::vector<Row>> rows_;                // by surface in built_
  // By surface in built_: the smoothing group of each triangle, while no normal line is read.
  std::vector<std::vector<std::int32_t>> groups_;
  std::unordered_map<Surface*, std::size_t> row_at_;  // each surface's place in built_
  bool in_vertex_block_ = false, normals_read_ = false;
  std::int32_t smooth_ = 0;  // the smoothing group of the faces that follow (0: none, flat)
  bool succeeded_ = false;
};

// Surfaces hold copies of the materials' brushes, so the brushes go once the model is built. A
// load cut short by an exception takes what it built with it.
ObjLoad::~ObjLoad() {
  for (const auto& m : materials_)
    if (m->brush) m->brush->FreeBrush();
  if (!succeeded_ && root_) root_->FreeEntity();
}

int vertex_count(const std::vector<TObjVertex>& v) { return int(v.size()) - 1; }

// The stream's whole lines, in order, a block at a time: the stream is read into the buffers in
// turn, and a block's bytes stay as they are until the buffer comes round again (block k is in
// buffer k modulo their count). The start of a line that a block ends in waits at the next buffer's
// front for the rest, moved there as the next block is read, so that the buffer behind it is not
// touched before then. A line longer than the buffer grows it. The stream is bounded as a whole
// read bounds it.
class Blocks {
 public:
  Blocks(platform::Stream& stream, std::span<platform::RawBytes> buffers) : stream_(stream), buffers_(buffers) {
    if (stream.Size() - stream.Pos() > platform::kMaxStreamBytes) throw platform::StreamReadException();
  }

  // The next block's bytes; false at the end of the stream.
  bool Next(std::span<const std::uint8_t>& block) {
    if (ended_) return false;
    if (moving_) {
      // Past the block before: its unfinished line goes to the next buffer's front.
      moving_ = false;
      const platform::RawBytes& done = buffers_[turn_];
      const std::size_t from = done_end_;
      turn_ = (turn_ + 1) % buffers_.size();
      platform::RawBytes& next = buffers_[turn_];
      if (next.size() < done.size()) next.resize(done.size());
      std::memmove(next.data(), done.data() + from, held_);
    }
    for (;;) {
      platform::RawBytes& buffer = buffers_[turn_];
      if (held_ == buffer.size()) buffer.resize(buffer.size() * 2);
      const std::int64_t n = stream_.Read(buffer.data() + held_, std::int64_t(buffer.size() - held_));
      if (n <= 0) break;
      total_ += n;
      if (total_ > platform::kMaxStreamBytes) throw platform::StreamReadException();
      const std::size_t have = held_ + std::size_t(n);
      std::size_t ended = have;  // just past the block's last line end
      while (ended > held_ && buffer[ended - 1] != '\n' && buffer[ended - 1] != 0) --ended;
      if (ended == held_) {
        held_ = have;
        continue;
      }
      block = std::span<const std::uint8_t>(buffer.data(), ended);
      held_ = have - ended;
      done_end_ = ended;
      moving_ = true;
      return true;
    }
    ended_ = true;
    if (held_ == 0) return false;
    block = std::span<const std::uint8_t>(buffers_[turn_].data(), held_);
    return true;
  }

 private:
  platform::Stream& stream_;
  std::span<platform::RawBytes> buffers_;
  std::size_t held_ = 0;      // the waiting start of a line, which holds no line end
  std::size_t turn_ = 0;      // the buffer being read into
  std::size_t done_end_ = 0;  // where the last block given ends in its buffer
  std::int64_t total_ = 0;
  bool moving_ = false;  // the waiting line is still behind the last block given
  bool ended_ = false;
};

// How many threads read the lines of a file of the given size: one below the readers' threshold.
int thread_count(std::int64_t size) {
  if (size < std::int64_t(reader_threads::kFromBytes)) return 1;
  return int(reader_threads::Most());
}

// One block's lines cut at line ends into pieces, each read on its own: a piece's failure waits in
// its place until the records before it are taken, so that a load fails as reading in the file's
// order would.
struct BlockPieces {
  explicit BlockPieces(std::size_t count) : parts(count), pieces(count), errors(count) {}

  void Cut(std::span<const std::uint8_t> bytes) {
    const std::size_t count = parts.size(), size = bytes.size();
    std::size_t from = 0;
    for (std::size_t k = 1; k <= count; ++k) {
      std::size_t to = k == count ? size : std::max(from, size / count * k);
      while (to > 0 && to < size && bytes[to - 1] != '\n' && bytes[to - 1] != 0) ++to;
      pieces[k - 1] = bytes.subspan(from, to - from);
      from = to;
    }
  }

  void Read(std::size_t k) {
    errors[k] = nullptr;
    try {
      obj::read_lines(pieces[k], parts[k]);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  }

  std::vector<obj::ReadLines> parts;
  std::vector<std::span<const std::uint8_t>> pieces;
  std::vector<std::exception_ptr> errors;  // by piece, for those that failed
};

std::shared_ptr<TMesh> ObjLoad::Run(platform::Stream& stream) {
  root_ = TMesh::NewMesh();
  root_->SetString(root_->name(), "ROOT");
  root_->SetString(root_->class_name(), "Mesh");
  root_->AddParent(parent_);
  root_->EntityListAdd(HandleRegistry::entity_list, nullptr);
  const int start = platform::MilliSecs();

  const int threads = thread_count(stream.Size() - stream.Pos());
  if (threads == 1) {
    constexpr std::size_t kBlock = std::size_t(1) << 16;
    platform::RawBytes buffer[1] = {platform::RawBytes(kBlock)};
    Blocks blocks(stream, buffer);
    obj::ReadLines read;
    for (std::span<const std::uint8_t> bytes; blocks.Next(bytes);) {
      obj::read_lines(bytes, read);
      apply(read, bytes);
    }
    finish_surfaces(false);
  } else {
    // A large file's blocks are read a piece a thread while this thread takes the records of the
    // block before, in the file's order, so the model is the same whatever the count. Meanwhile
    // the next block comes in from the stream, into the third buffer.
    const std::size_t count = std::size_t(threads - 1);
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    platform::RawBytes buffers[3] = {platform::RawBytes(kPiece * count), platform::RawBytes(kPiece * count),
                                     platform::RawBytes(kPiece * count)};
    // Fresh buffers are first written by the reads: large pages make that a fault every 2 MB.
    for (platform::RawBytes& b : buffers) large_arrays::AdviseHugePages(b.data(), b.size());
    Blocks blocks(stream, buffers);
    BlockPieces read[2] = {BlockPieces(count), BlockPieces(count)};
    const auto take = [&](BlockPieces& done) {
      for (std::size_t k = 0; k < count; ++k) {
        if (done.errors[k]) std::rethrow_exception(done.errors[k]);
        apply(done.parts[k], done.pieces[k]);
      }
    };
    std::span<const std::uint8_t> bytes;
    bool more = blocks.Next(bytes);
    for (std::size_t k = 0; more; ++k) {
      BlockPieces& now = read[k % 2];
      BlockPieces* const before = k > 0 ? &read[(k - 1) % 2] : nullptr;
      now.Cut(bytes);
      // Piece 0, on this thread, takes the block before; piece 1 reads the next block; the others
      // read this block's pieces.
      reader_threads::ParallelFor(count + 2, [&](std::size_t j) {
        if (j == 0) {
          if (before) take(*before);
        } else if (j == 1) {
          more = blocks.Next(bytes);
        } else {
          now.Read(j - 2);
        }
      });
      if (!more) take(now);
    }
    finish_surfaces(true);
  }
  log_statistics(start);

  // Without normals in the file, faces of no smoothing group are flat, as exporters mean them.
  if (!normals_read_) {
    log_obj("UpdateNormals()");
    for (std::size_t i = 0; i < built_.size(); ++i)
      if (built_[i]->no_tris > 0) obj::smooth_by_groups(*built_[i], groups_[i]);
  }
  succeeded_ = true;
  return root_;
}

// The records of a piece's lines, in order; bytes is the piece they were read from.
void ObjLoad::apply(obj::ReadLines& read, std::span<const std::uint8_t> bytes) {
  using obj::LineRecord;
  const std::size_t lines = read.lines.size();
  for (std::size_t i = 0; i < lines; ++i) {
    const LineRecord& r = read.lines[i];
    switch (r.kind) {
      case LineRecord::kVertex:
      case LineRecord::kNormal:
      case LineRecord::kCoord: {
        // The vertex, normal and coordinate lines up to the next line of another kind: each table
        // takes its own in order, whatever the order between them.
        TableRun run;
        std::size_t end = i;
        for (; end < lines && read.lines[end].kind <= LineRecord::kCoord; ++end) {
          const LineRecord& t = read.lines[end];
          if (run.count[t.kind]++ == 0) run.from[t.kind] = t.first;
        }
        tables(read, run);
        i = end - 1;
        break;
      }
      case LineRecord::kFace: {
        // The face lines up to the next line of another kind, together.
        std::size_t end = i + 1;
        while (end < lines && read.lines[end].kind == LineRecord::kFace) ++end;
        faces(std::span<const LineRecord>(read.lines.data() + i, end - i), read.corners.data());
        i = end - 1;
        break;
      }
      case LineRecord::kText: {
        std::size_t pos = 0;
        line(obj::next_line(bytes.subspan(r.first, r.count), pos, scratch_));
        break;
      }
    }
  }
}

// The lines read_lines keeps as text.
void ObjLoad::line(std::string_view text) {
  if (text.empty()) return;
  if (text[0] == '#') {
    if (TGlobal3D::Log_OBJ) log_obj(".OBJ Comment: " + std::string(text));
    return;
  }
  const auto key = [&](std::string_view keyword) { return obj::key_is(text, keyword); };
  using obj::from;
  switch (text[0] | 0x20) {
    case 'o':
      if (key("o ")) root_->SetString(root_->name(), std::string(from(text, 2)));
      break;
    case 'm':
      if (key("mtllib ")) mtllib(from(text, 7));
      break;
    case 'u':
      if (key("usemtl ")) usemtl(from(text, 7));
      break;
    case 's':
      if (key("s ")) smooth_ = obj::smoothing_group(from(text, 2));
      break;
    default:
      break;
  }
}

// Each table takes its own values of the run, in order, whatever the order between them. A vertex
// line after a face begins a further mesh.
void ObjLoad::tables(const obj::ReadLines& read, const TableRun& run) {
  using obj::LineRecord;
  if (run.count[LineRecord::kVertex] > 0) {
    if (!in_vertex_block_) {
      log_obj("--vertexnew ");
      mesh_ = TMesh::NewMesh();
      mesh_->SetString(mesh_->class_name(), "Mesh");
      mesh_->AddParent(root_);
      mesh_->EntityListAdd(HandleRegistry::entity_list, nullptr);
      meshes_.push_back(mesh_);
    }
    in_vertex_block_ = true;
  }
  const auto take = [&](auto& table, const auto& values, LineRecord::Kind kind) {
    const auto at = values.begin() + std::ptrdiff_t(run.from[kind]);
    table.insert(table.end(), at, at + std::ptrdiff_t(run.count[kind]));
  };
  take(verts_, read.verts, LineRecord::kVertex);
  take(normals_, read.normals, LineRecord::kNormal);
  take(coords_, read.coords, LineRecord::kCoord);
  if (run.count[LineRecord::kNormal] > 0) normals_read_ = true;
}

// A library is read once per load, however many lines name it and however they spell its path.
void ObjLoad::mtllib(std::string_view text) {
  const std::string path = File::MatchCase(obj::in_folder(TOBJ::MaterialPath, text));
  log_obj("mtllib: " + path);
  if (!libraries_.insert(same_file_key(path)).second) return;
  for (auto& m : TOBJ::ParseMTLLib(path)) {
    material_named_.emplace(m->name, m);
    materials_.push_back(std::move(m));
  }
}

std::shared_ptr<TSurface> ObjLoad::new_surface(const std::shared_ptr<TMesh>& mesh,
                                               const std::shared_ptr<TBrush>& brush) {
  std::shared_ptr<TSurface> s = mesh->CreateSurface(nullptr);
  if (brush) s->PaintSurface(brush);
  if (Surface* core = core_of(s)) {
    row_at_.emplace(core, built_.size());
    built_.push_back(core);
    rows_.emplace_back();
    groups_.emplace_back();
  }
  ++surfs_;
  return s;
}

// A material chosen before any vertex line has no mesh to hold its surface yet: the first face
// makes it.
void ObjLoad::usemtl(std::string_view text) {
  const std::string_view name = obj::trim(text);
  const auto named = material_named_.find(std::string(name));
  std::shared_ptr<TObjMtl> m = named != material_named_.end() ? named->second : mtl_;
  if (!m) return;
  if (!m->meshSurface) {
    if (mesh_) {
      log_obj("--mtlnew ");
      m->meshSurface = new_surface(mesh_, m->brush);
      m->surface_mesh = mesh_;
      log_obj("--use brush " + m->name);
    }
  } else {
    platform::DebugLog("--mtlmatch " + m->name);
  }
  surf_ = m->meshSurface;
  surf_mesh_ = m->surface_mesh;
  // A cache that does not cover the vertices read so far starts again, as large as needed at once.
  const int count = vertex_count(verts_);
  if (m->cache.size <= count) m->cache = TVertCache(m->cache.size + 16 * ((count - m->cache.size) / 16 + 1));
  mtl_ = m;
}

// Face lines one after the other: the mesh, the material and the tables' lengths stay as they are
// through them, and so does the surface until one fills up. corners holds every face's corners.
void ObjLoad::faces(std::span<const obj::LineRecord> run, TFaceData* corners) {
  const int faces_before = faces_;
  faces_ += int(run.size());
  in_vertex_block_ = false;
  // Before any vertex line there is no mesh to hold a surface, and no vertex a corner could name.
  if (!mesh_) return;
  if (!surf_) {
    log_obj("--no mtl ");
    if (!mtl_) {
      nameless_ = std::make_shared<TObjMtl>();
      mtl_ = nameless_;
    }
    surf_ = new_surface(mesh_, mtl_->brush);
    surf_mesh_ = mesh_;
  }
  // Most faces go on in the material's surface: the shared pointers are then left as they are.
  if (mtl_->meshSurface != surf_) mtl_->meshSurface = surf_;
  if (mtl_->surface_mesh != surf_mesh_) mtl_->surface_mesh = surf_mesh_;

  // Indices past their table name nothing: a texture or normal index is dropped, and a triangle
  // with a position that does not exist is not made.
  const int nv = vertex_count(verts_), nt = int(coords_.size()) - 1, nn = int(normals_.size()) - 1;
  Surface* s = core_of(surf_);
  const std::size_t at = s ? built_at(s) : 0;
  Target to{s, s ? &rows_[at] : nullptr, s ? &groups_[at] : nullptr, 0};
  for (std::size_t f = 0; f < run.size(); ++f) {
    const obj::LineRecord& r = run[f];
    const std::span<TFaceData> face(corners + r.first, r.count);
    // Until a normal line is read, the normals will come from the smoothing groups: a face's corners
    // share vertices only with faces of its own group, and those of a face of none (flat) with no
    // other face.
    if (!normals_read_) to.smooth = smooth_ > 0 ? smooth_ : -(faces_before + int(f) + 1);
    for (TFaceData& c : face) {
      if (c.vi > nv) c.vi = 0;
      if (c.ti > nt) c.ti = 0;
      if (c.ni > nn) c.ni = 0;
    }
    // The fan on the first corner, unless it would fold over a concave face.
    if (face.size() > 3 && cut(face)) {
      const std::vector<std::uint32_t>& t = cutter_.Triangles();
      for (std::size_t k = 0; k + 2 < t.size(); k += 3) triangle(to, face[t[k]], face[t[k + 1]], face[t[k + 2]]);
    } else {
      for (std::size_t k = 1; k + 1 < face.size(); ++k) triangle(to, face[0], face[k], face[k + 1]);
    }
  }
}

// Whether a face of four or more corners takes the cutter's triangles: a face with a corner of no
// position keeps the fan, whose triangles without that corner are made.
bool ObjLoad::cut(std::span<const TFaceData> face) {
  polygon_.clear();
  for (const TFaceData& c : face) {
    if (c.vi == 0) return false;
    const TObjVertex& p = verts_[std::size_t(c.vi)];
    polygon_.push_back({p.x, p.y, p.z});
  }
  return cutter_.Cut(polygon_);
}

// A surface holds at most the vertices a 16-bit index reaches: when a triangle's new vertices
// would not fit, the material goes on in a further surface of the same mesh and brush, where every
// corner is new.
Surface* ObjLoad::next_surface() {
  surf_ = new_surface(surf_mesh_, mtl_->brush);
  mtl_->meshSurface = surf_;
  mtl_->cache = TVertCache(mtl_->cache.size);
  return core_of(surf_);
}

// The triangle is built in the handle's surface itself, s: the handle calls would only pass it on.
// Its triangle row is written as AddTriangle writes it; its vertices' rows wait in rows.
void ObjLoad::triangle(Target& to, const TFaceData& a, const TFaceData& b, const TFaceData& c) {
  if (a.vi == 0 || b.vi == 0 || c.vi == 0 || !to.s) return;
  TVertCache& cache = mtl_->cache;
  // Each corner's cache look-up: a vertex made by a corner before it for the same position
  // changes what the cache says.
  const int key = to.smooth;
  int fa = cache.CheckVert(a.vi, a.ti, a.ni, key), fb = cache.CheckVert(b.vi, b.ti, b.ni, key),
      fc = cache.CheckVert(c.vi, c.ti, c.ni, key);
  if (to.s->no_verts + (fa <= 0) + (fb <= 0) + (fc <= 0) > Surface::kMaxVertices) {
    to.s = next_surface();
    if (!to.s) return;
    const std::size_t at = built_at(to.s);
    to.rows = &rows_[at];
    to.groups = &groups_[at];
    fa = fb = fc = 0;
  }
  Surface* const s = to.s;
  std::vector<Row>* const rows = to.rows;
  // Normals turn with the positions' z, so that they stay the faces' own; stored negated, the
  // turned z is the file's. A vertex found again takes its corner's normal and coordinates too:
  // those a vertex is given are always those of the corner that made it, so a mark says it all.
  const bool normals = normals_.size() > 1 && a.ni != 0, coords = coords_.size() > 1 && a.ti != 0;
  const auto marks_of = [&](const TFaceData& k) {
    return std::uint8_t((normals && k.ni != 0 ? kNormalMark : 0) | (coords && k.ti != 0 ? kCoordMark : 0));
  };
  // A vertex found takes the corner's marks, with its row, the first time they are new to it.
  const auto found = [&](const TFaceData& k, int f) {
    const std::uint8_t m = marks_of(k);
    std::uint8_t& kept = cache.Marks(k.vi);
    if ((m & ~kept) != 0) {
      kept |= m;
      if (std::size_t(f - 1) < rows->size()) (*rows)[std::size_t(f - 1)].marks |= m;
    }
    return f - 1;
  };
  const int va = fa > 0 ? found(a, fa) : add_vertex(to, a, marks_of(a));
  if (fa <= 0 && a.vi == b.vi) fb = cache.CheckVert(b.vi, b.ti, b.ni, key);
  const int vb = fb > 0 ? found(b, fb) : add_vertex(to, b, marks_of(b));
  if ((fa <= 0 && a.vi == c.vi) || (fb <= 0 && b.vi == c.vi)) fc = cache.CheckVert(c.vi, c.ti, c.ni, key);
  const int vc = fc > 0 ? found(c, fc) : add_vertex(to, c, marks_of(c));
  if (normals) s->reset_vbo |= Surface::kNormals;
  if (coords) s->reset_vbo |= Surface::kTexCoords;
  // AddTriangle(v0, v2, v1) stores its corners in reverse.
  ++s->no_tris;
  while (s->tri_array_size <= s->no_tris) s->tri_array_size *= 2;
  s->tris.push_back(std::uint16_t(vb));
  s->tris.push_back(std::uint16_t(vc));
  s->tris.push_back(std::uint16_t(va));
  s->reset_vbo |= Surface::kCoords | Surface::kTexCoords | Surface::kTris;
  if (!normals_read_) to.groups->push_back(smooth_);
  ++tris_;
}

// A new vertex for the corner's position, as AddVertex(x, y, -z) and VertexColor(r, g, b, 1) make
// it, with no normal or coordinates yet but those its marks give; one made again for a position
// with other texture or normal indices takes the position's colour as the first one did. Its row
// waits for finish_surfaces.
int ObjLoad::add_vertex(const Target& to, const TFaceData& c, std::uint8_t marks) {
  Surface& s = *to.s;
  std::vector<Row>& rows = *to.rows;
  // A surface that reaches a few thousand vertices gets room at once for as many rows as the
  // positions read so far (at most a full surface) and twice as many triangles, so that neither
  // array moves as it grows.
  constexpr int kRoomAt = 4096;
  if (s.no_verts == kRoomAt) {
    const std::size_t n =
        std::bit_ceil(std::size_t(std::clamp(vertex_count(verts_), kRoomAt, Surface::kMaxVertices)) + 1);
    rows.reserve(n);
    s.tris.reserve(n * 2 * 3);
  }
  const int v = s.no_verts++;
  while (s.vert_array_size <= s.no_verts) s.vert_array_size *= 2;
  rows.push_back(Row{c.vi, c.ti, c.ni, marks});
  s.reset_vbo |= Surface::kColors;
  mtl_->cache.SetCache(c.vi, v + 1, c.ti, c.ni, marks, to.smooth);
  return v;
}

// A surface's vertex arrays from its rows, each written once (the rows in a block at a time) into
// the room finish_surfaces reserved, then as long as its capacity, zero past its last vertex, as
// the surface's own growth leaves them.
void ObjLoad::fill(Surface& s, const std::vector<Row>& rows) const {
  readers::GrowArrays<VertexArray, 5> arrays = readers::VertexArrays(s, 0, rows.size());
  constexpr float k = Brush::kColourScale;
  arrays.Fill([&](std::size_t from, std::size_t count, float* const out[5]) {
    float *xyz = out[0], *norm = out[1], *col = out[2], *tex = out[3], *tex1 = out[4];
    for (std::size_t v = from; v < from + count; ++v, xyz += 3, norm += 3, col += 4, tex += 2, tex1 += 2) {
      const Row& r = rows[v];
      const TObjVertex& p = verts_[std::size_t(r.vi)];
      xyz[0] = p.x;
      xyz[1] = p.y;
      xyz[2] = p.z;
      col[0] = p.r * k;
      col[1] = p.g * k;
      col[2] = p.b * k;
      col[3] = 1.0f;
      const TObjNormal* const nr = r.marks & kNormalMark ? &normals_[std::size_t(r.ni)] : nullptr;
      norm[0] = nr ? nr->nx : 0.0f;
      norm[1] = nr ? nr->ny : 0.0f;
      norm[2] = nr ? nr->nz : 0.0f;
      const TObjTexCoord* const tc = r.marks & kCoordMark ? &coords_[std::size_t(r.ti)] : nullptr;
      tex[0] = tc ? tc->u : 0.0f;
      tex[1] = tc ? 1 - tc->v : 0.0f;
      tex1[0] = 0.0f;
      tex1[1] = 0.0f;
    }
  });
  const std::size_t cap = std::size_t(s.vert_array_size);
  s.vert_coords.resize(cap * 3);
  s.vert_norm.resize(cap * 3);
  s.vert_tex_coords0.resize(cap * 2);
  s.vert_tex_coords1.resize(cap * 2);
  s.vert_col.resize(cap * 4);
}

// Each surface's vertex arrays written from its rows, on the load's threads where it has them, and
// its triangle array as long as its capacity, zero past its last triangle. The room is taken here,
// by the loading thread, so that a load takes the storage the loads before it gave back.
void ObjLoad::finish_surfaces(bool on_threads) {
  for (Surface* s : built_) {
    if (s->no_verts <= 0) continue;
    const std::size_t cap = std::size_t(s->vert_array_size);
    s->vert_coords.reserve(cap * 3);
    s->vert_norm.reserve(cap * 3);
    s->vert_tex_coords0.reserve(cap * 2);
    s->vert_tex_coords1.reserve(cap * 2);
    s->vert_col.reserve(cap * 4);
  }
  const auto finish = [&](std::size_t i) {
    Surface* const s = built_[i];
    if (s->no_verts > 0) fill(*s, rows_[i]);
    std::vector<Row>().swap(rows_[i]);
    if (s->no_tris > 0) s->tris.resize(std::size_t(s->tri_array_size) * 3);
  };
  if (on_threads)
    reader_threads::ParallelFor(built_.size(), finish);
  else
    for (std::size_t i = 0; i < built_.size(); ++i) finish(i);
}

void ObjLoad::log_statistics(int start) const {
  if (!TGlobal3D::Log_OBJ) return;
  platform::DebugLog("VertexCount: " + std::to_string(vertex_count(verts_)));
  platform::DebugLog("NormalsCount: " + std::to_string(normals_.size() - 1));
  platform::DebugLog("TexCoordsCount: " + std::to_string(coords_.size() - 1));
  platform::DebugLog("Faces: " + std::to_string(faces_) + ", Tris: " + std::to_string(tris_));
  platform::DebugLog("Surfs: " + std::to_string(surfs_));
  for (const auto& m : meshes_)
    for (int j = 1; j <= m->CountSurfaces(); ++j) {
      const std::shared_ptr<TSurface> s = m->GetSurface(j);
      platform::DebugLog("surf id: " + std::to_string(j) + ", real no_verts: " + std::to_string(s->CountVertices()) +
                         ", no_tris: " + std::to_string(s->CountTriangles()));
    }
  platform::DebugLog("--------------------------");
  const int now = platform::MilliSecs();
  if (now != start) platform::DebugLog(float_text(float(now - start) * 0.001f) + " seconds for entire mesh");
}

}  // namespace

std::shared_ptr<TMesh> TOBJ::LoadOBJFromStream(platform::Stream& stream, const std::string& url,
                                               const std::shared_ptr<TEntity>& parent, int flags) {
  MaterialPath = platform::ExtractDir(url);
  TexturePath = MeshPath = MaterialPath;
  override_texflags = flags == -1 ? TGlobal3D::Texture_Flags : flags;
  const std::string file = platform::StripDir(url);
  std::shared_ptr<TMesh> result;
  if (!file.empty()) {
    ObjLoad load(parent);
    result = load.Run(stream);
  }
  if (!result) {
    platform::Print("Error: file not found - " + MeshPath + "/" + file);
    return nullptr;
  }
  log_obj("File: " + file);
  log_obj("MeshPath: " + MeshPath);
  log_obj("MaterialPath: " + MaterialPath);
  log_obj("TexturePath: " + TexturePath);
  return result;
}

std::shared_ptr<TMesh> TOBJ::LoadOBJ(const std::string& url, const std::shared_ptr<TEntity>& parent, int flags) {
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::Print("Error: invalid .OBJ stream - " + url);
    return nullptr;
  }
  std::shared_ptr<TMesh> result = LoadOBJFromStream(*stream, url, parent, flags);
  stream->Close();
  return result;
}
