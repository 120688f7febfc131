// The MD2 file's layout, read once for both readers, and the format's normal table.
#include "engine/core/readers/md2_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace md2 {

constexpr float kNormals[kNormalCount * 3] = {
    -0.525731f, 0.000000f, 0.850651f, -0.442863f, 0.238856f, 0.864188f,
    -0.295242f, 0.000000f, 0.955423f, -0.309017f, 0.500000f, 0.809017f,
    -0.162460f, 0.262866f, 0.951056f, 0.000000f, 0.000000f, 1.000000f,
    0.000000f, 0.850651f, 0.525731f, -0.147621f, 0.716567f, 0.681718f,
    0.147621f, 0.716567f, 0.681718f, 0.000000f, 0.525731f, 0.850651f,
    0.309017f, 0.500000f, 0.809017f, 0.525731f, 0.000000f, 0.850651f,
    0.295242f, 0.000000f, 0.955423f, 0.442863f, 0.238856f, 0.864188f,
    0.162460f, 0.262866f, 0.951056f, -0.681718f, 0.147621f, 0.716567f,
    -0.809017f, 0.309017f, 0.500000f, -0.587785f, 0.425325f, 0.688191f,
    -0.850651f, 0.525731f, 0.000000f, -0.864188f, 0.442863f, 0.238856f,
    -0.716567f, 0.681718f, 0.147621f, -0.688191f, 0.587785f, 0.425325f,
    -0.500000f, 0.809017f, 0.309017f, -0.238856f, 0.864188f, 0.442863f,
    -0.425325f, 0.688191f, 0.587785f, -0.716567f, 0.681718f, -0.147621f,
    -0.500000f, 0.809017f, -0.309017f, -0.525731f, 0.850651f, 0.000000f,
    0.000000f, 0.850651f, -0.525731f, -0.238856f, 0.864188f, -0.442863f,
    0.000000f, 0.955423f, -0.295242f, -0.262866f, 0.951056f, -0.162460f,
    0.000000f, 1.000000f, 0.000000f, 0.000000f, 0.955423f, 0.295242f,
    -0.262866f, 0.951056f, 0.162460f, 0.238856f, 0.864188f, 0.442863f,
    0.262866f, 0.951056f, 0.162460f, 0.500000f, 0.809017f, 0.309017f,
    0.238856f, 0.864188f, -0.442863f, 0.262866f, 0.951056f, -0.162460f,
    0.500000f, 0.809017f, -0.309017f, 0.850651f, 0.525731f, 0.000000f,
    0.716567f, 0.681718f, 0.147621f, 0.716567f, 0.681718f, -0.147621f,
    0.525731f, 0.850651f, 0.000000f, 0.425325f, 0.688191f, 0.587785f,
    0.864188f, 0.442863f, 0.238856f, 0.688191f, 0.587785f, 0.425325f,
    0.809017f, 0.309017f, 0.500000f, 0.681718f, 0.147621f, 0.716567f,
    0.587785f, 0.425325f, 0.688191f, 0.955423f, 0.295242f, 0.000000f,
    1.000000f, 0.000000f, 0.000000f, 0.951056f, 0.162460f, 0.262866f,
    0.850651f, -0.525731f, 0.000000f, 0.955423f, -0.295242f, 0.000000f,
    0.864188f, -0.442863f, 0.238856f, 0.951056f, -0.162460f, 0.262866f,
    0.809017f, -0.309017f, 0.500000f, 0.681718f, -0.147621f, 0.716567f,
    0.850651f, 0.000000f, 0.525731f, 0.864188f, 0.442863f, -0.238856f,
    0.809017f, 0.309017f, -0.500000f, 0.951056f, 0.162460f, -0.262866f,
    0.525731f, 0.000000f, -0.850651f, 0.681718f, 0.147621f, -0.716567f,
    0.681718f, -0.147621f, -0.716567f, 0.850651f, 0.000000f, -0.525731f,
    0.809017f, -0.309017f, -0.500000f, 0.864188f, -0.442863f, -0.238856f,
    0.951056f, -0.162460f, -0.262866f, 0.147621f, 0.716567f, -0.681718f,
    0.309017f, 0.500000f, -0.809017f, 0.425325f, 0.688191f, -0.587785f,
    0.442863f, 0.238856f, -0.864188f, 0.587785f, 0.425325f, -0.688191f,
    0.688191f, 0.587785f, -0.425325f, -0.147621f, 0.716567f, -0.681718f,
    -0.309017f, 0.500000f, -0.809017f, 0.000000f, 0.525731f, -0.850651f,
    -0.525731f, 0.000000f, -0.850651f, -0.442863f, 0.238856f, -0.864188f,
    -0.295242f, 0.000000f, -0.955423f, -0.162460f, 0.262866f, -0.951056f,
    0.000000f, 0.000000f, -1.000000f, 0.295242f, 0.000000f, -0.955423f,
    0.162460f, 0.262866f, -0.951056f, -0.442863f, -0.238856f, -0.864188f,
    -0.309017f, -0.500000f, -0.809017f, -0.162460f, -0.262866f, -0.951056f,
    0.000000f, -0.850651f, -0.525731f, -0.147621f, -0.716567f, -0.681718f,
    0.147621f, -0.716567f, -0.681718f, 0.000000f, -0.525731f, -0.850651f,
    0.309017f, -0.500000f, -0.809017f, 0.442863f, -0.238856f, -0.864188f,
    0.162460f, -0.262866f, -0.951056f, 0.238856f, -0.864188f, -0.442863f,
    0.500000f, -0.809017f, -0.309017f, 0.425325f, -0.688191f, -0.587785f,
    0.716567f, -0.681718f, -0.147621f, 0.688191f, -0.587785f, -0.425325f,
    0.587785f, -0.425325f, -0.688191f, 0.000000f, -0.955423f, -0.295242f,
    0.000000f, -1.000000f, 0.000000f, 0.262866f, -0.951056f, -0.162460f,
    0.000000f, -0.850651f, 0.525731f, 0.000000f, -0.955423f, 0.295242f,
    0.238856f, -0.864188f, 0.442863f, 0.262866f, -0.951056f, 0.162460f,
    0.500000f, -0.809017f, 0.309017f, 0.716567f, -0.681718f, 0.147621f,
    0.525731f, -0.850651f, 0.000000f, -0.238856f, -0.864188f, -0.442863f,
    -0.500000f, -0.809017f, -0.309017f, -0.262866f, -0.951056f, -0.162460f,
    -0.850651f, -0.525731f, 0.000000f, -0.716567f, -0.681718f, -0.147621f,
    -0.716567f, -0.681718f, 0.147621f, -0.525731f, -0.850651f, 0.000000f,
    -0.500000f, -0.809017f, 0.309017f, -0.238856f, -0.864188f, 0.442863f,
    -0.262866f, -0.951056f, 0.162460f, -0.864188f, -0.442863f, 0.238856f,
    -0.809017f, -0.309017f, 0.500000f, -0.688191f, -0.587785f, 0.425325f,
    -0.681718f, -0.147621f, 0.716567f, -0.442863f, -0.238856f, 0.864188f,
    -0.587785f, -0.425325f, 0.688191f, -0.309017f, -0.500000f, 0.809017f,
    -0.147621f, -0.716567f, 0.681718f, -0.425325f, -0.688191f, 0.587785f,
    -0.162460f, -0.262866f, 0.951056f, 0.442863f, -0.238856f, 0.864188f,
    0.162460f, -0.262866f, 0.951056f, 0.309017f, -0.500000f, 0.809017f,
    0.147621f, -0.716567f, 0.681718f, 0.000000f, -0.525731f, 0.850651f,
    0.425325f, -0.688191f, 0.587785f, 0.587785f, -0.425325f, 0.688191f,
    0.688191f, -0.587785f, 0.425325f, -0.955423f, 0.295242f, 0.000000f,
    -0.951056f, 0.162460f, 0.262866f, -1.000000f, 0.000000f, 0.000000f,
    -0.850651f, 0.000000f, 0.525731f, -0.955423f, -0.295242f, 0.000000f,
    -0.951056f, -0.162460f, 0.262866f, -0.864188f, 0.442863f, -0.238856f,
    -0.951056f, 0.162460f, -0.262866f, -0.809017f, 0.309017f, -0.500000f,
    -0.864188f, -0.442863f, -0.238856f, -0.951056f, -0.162460f, -0.262866f,
    -0.809017f, -0.309017f, -0.500000f, -0.681718f, 0.147621f, -0.716567f,
    -0.681718f, -0.147621f, -0.716567f, -0.850651f, 0.000000f, -0.525731f,
    -0.688191f, 0.587785f, -0.425325f, -0.587785f, 0.425325f, -0.688191f,
    -0.425325f, 0.688191f, -0.587785f, -0.425325f, -0.688191f, -0.587785f,
    -0.587785f, -0.425325f, -0.688191f, -0.688191f, -0.587785f, -0.425325f,
};

namespace {

std::int32_t int_at(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

float float_at(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint16_t ushort_at(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Whether count records of record_size bytes from offset lie inside size bytes. An empty table is
// never read, so any offset will do for it.
bool fits(std::int32_t offset, std::int64_t count, std::int64_t record_size, std::size_t size) {
  if (count == 0) return true;
  return offset >= 0 && std::int64_t(offset) + count * record_size <= std::int64_t(size);
}

// Whether the header and the tables read (those that hold anything) each have bytes of their own.
// Tables that share bytes are not a file any exporter writes: frames read again as triangles and
// texture coordinates would let a small file ask for gigabytes of frame stores.
bool tables_apart(const Header& h, bool with_skins, std::int64_t frame_size) {
  struct Span {
    std::int64_t from, to;
  };
  std::vector<Span> spans{{0, std::int64_t(kHeaderSize)}};
  const auto add = [&](std::int32_t offset, std::int32_t count, std::int64_t record_size) {
    if (count > 0) spans.push_back({offset, offset + count * record_size});
  };
  if (with_skins) add(h.offset_skins, h.num_skins, kSkinSize);
  add(h.offset_st, h.num_st, kTexCoordSize);
  add(h.offset_tris, h.num_tris, kTriangleSize);
  add(h.offset_frames, h.num_frames, frame_size);
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].from < spans[i - 1].to) return false;
  return true;
}

// Fills the model's surface vertices and corners from its triangles; false when they come to more
// vertices than a surface holds.
bool SplitSeams(Model& m) {
  const std::size_t nv = std::size_t(m.header.num_vertices);
  m.vertex_position.resize(nv);
  for (std::size_t i = 0; i < nv; ++i) m.vertex_position[i] = int(i);
  m.vertex_st.assign(nv, -1);
  m.corners.resize(m.tris.size());
  // A coordinate is its (s, t) values, so that equal entries of the table make no seam.
  std::vector<std::uint32_t> coordinate(m.st.size());
  for (std::size_t i = 0; i < m.st.size(); ++i)
    coordinate[i] = std::uint32_t(std::uint16_t(m.st[i].s)) << 16 | std::uint16_t(m.st[i].t);
  std::unordered_map<std::uint64_t, int> extra;
  for (std::size_t i = 0; i < m.tris.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      const int p = m.tris[i].vertex[k], st = m.tris[i].st[k];
      int own = m.vertex_st[std::size_t(p)];
      if (own < 0) m.vertex_st[std::size_t(p)] = own = st;
      if (own == st || coordinate[std::size_t(own)] == coordinate[std::size_t(st)]) {
        m.corners[i][std::size_t(k)] = p;
        continue;
      }
      const std::uint64_t key = std::uint64_t(p) << 32 | coordinate[std::size_t(st)];
      const auto [it, fresh] = extra.try_emplace(key, int(m.vertex_position.size()));
      if (fresh) {
        if (m.vertex_position.size() >= std::size_t(kMaxVertices)) return false;
        m.vertex_position.push_back(p);
        m.vertex_st.push_back(st);
      }
      m.corners[i][std::size_t(k)] = it->second;
    }
  }
  return true;
}

}  // namespace

Matrix StartTurn() {
  Matrix m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m.grid[row][col] = kStartTurn[row * 3 + col];
  return m;
}

namespace {

// The normal table as the stores take it, mirrored and turned as the positions are, and zeros for
// every byte past the table: an index read from the file is looked up before it is checked, so
// that the loops over a frame's vertices hold no branch.
struct StoreNormals {
  float v[256][3];
};

// A normal turns by the inverse transpose of the turn's linear part (f folded in), which is its
// cofactor matrix over its determinant; only the determinant's sign matters once the result is
// brought to unit length.
StoreNormals store_normals(const Matrix* turn, float f) {
  float a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // column j: the turned basis vector j
  if (turn)
    for (int j = 0; j < 3; ++j) {
      float e[3] = {0, 0, 0};
      e[j] = 1;
      turn->TransformVecBy(f, 0.0f, e[0], e[1], e[2]);
      for (int i = 0; i < 3; ++i) a[i][j] = e[i];
    }
  float cof[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      cof[i][j] = a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1];
    }
  const float det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
  const float sign = det < 0 ? -1.0f : 1.0f;
  StoreNormals t{};
  for (int n = 0; n < kNormalCount; ++n) {
    const float in[3] = {kNormals[3 * n], -kNormals[3 * n + 1], kNormals[3 * n + 2]};  // mirrored
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = sign * (cof[i][0] * in[0] + cof[i][1] * in[1] + cof[i][2] * in[2]);
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0)
      for (float& c : out) c /= length;
    t.v[n][0] = out[0];
    t.v[n][1] = out[1];
    t.v[n][2] = -out[2];
  }
  return t;
}

// One row's normal from its vertex bytes q; gives the normal index read.
std::uint8_t write_normal(const StoreNormals& normals, const std::uint8_t* q, float* out) {
  const float* t = normals.v[q[3]];
  out[0] = t[0];
  out[1] = t[1];
  out[2] = t[2];
  return q[3];
}

// A frame's rows at pos and nrm: the file's positions in order, then the seams' copies, each
// mirrored into our axes and stored, (x, -y, -z). Gives the largest normal index read. The frame's
// terms are copied into locals, so that the compiler need not read them again after every store.
std::uint8_t write_frame(const Model& m, const Frame& fr, const StoreNormals& normals, float* pos, float* nrm) {
  const std::size_t nfile = std::size_t(m.header.num_vertices), nv = m.vertex_position.size();
  const float sx = fr.scale[0], sy = fr.scale[1], sz = fr.scale[2];
  const float tx = fr.translate[0], ty = fr.translate[1], tz = fr.translate[2];
  const auto position = [&](const std::uint8_t* q, float* out) {
    out[0] = q[0] * sx + tx;
    out[1] = -(q[1] * sy + ty);
    out[2] = -(q[2] * sz + tz);
  };
  const std::uint8_t* const verts = fr.verts;
  std::uint8_t most = 0;
  for (std::size_t v = 0; v < nfile; ++v) position(verts + 4 * v, pos + 3 * v);
  for (std::size_t v = 0; v < nfile; ++v) most = std::max(most, write_normal(normals, verts + 4 * v, nrm + 3 * v));
  for (std::size_t v = nfile; v < nv; ++v) {
    const std::uint8_t* q = verts + 4 * std::size_t(m.vertex_position[v]);
    position(q, pos + 3 * v);
    most = std::max(most, write_normal(normals, q, nrm + 3 * v));
  }
  return most;
}

// Rows stored as (x, y, -z) become the point (x, y, z) passed through the turn, stored again. A pass of its own over rows already written, so that the compiler vectorises it: in
// the loop that reads the frame's bytes it would have to spread each byte over three lanes, and
// does not. The turn is copied into a local, so that the stores cannot be taken to change it.
void turn_rows(const Matrix& turn, float f, float* pos, std::size_t rows) {
  const Matrix t = turn;
  for (std::size_t v = 0; v < rows; ++v) {
    float* const o = pos + 3 * v;
    float x = o[0], y = o[1], z = -o[2];
    t.TransformVecBy(f, 1.0f, x, y, z);
    o[0] = x;
    o[1] = y;
    o[2] = -z;
  }
}

void fill(const Fill& fill) {
  if (fill.value == 0.0f && !std::signbit(fill.value)) {
    fill.values->resize(fill.count);
    return;
  }
  float* const out = GrowUnwritten(*fill.values, fill.count);
  std::fill(out, out + fill.count, fill.value);
}

// The frames' heads, each frame's vertices left where they lie in data.
void read_frames(const std::uint8_t* data, Model& out) {
  const Header& h = out.header;
  const std::size_t frame_size = kFrameHeadSize + 4 * std::size_t(h.num_vertices);
  for (std::size_t k = 0; k < out.frames.size(); ++k) {
    const std::uint8_t* p = data + h.offset_frames + k * frame_size;
    Frame& f = out.frames[k];
    for (int i = 0; i < 3; ++i) {
      f.scale[i] = float_at(p + 4 * i);
      f.translate[i] = float_at(p + 12 + 4 * i);
    }
    f.name = std::string_view(reinterpret_cast<const char*>(p + 24), kFrameNameSize);
    f.verts = p + kFrameHeadSize;
  }
}

}  // namespace

bool WriteFrameStores(const Model& m, const Matrix* turn, VertexArray& pos, VertexArray& nrm,
                      std::initializer_list<Fill> fills) {
  const std::size_t nv = m.vertex_position.size(), rows = m.frames.size() * nv;
  for (VertexArray* a : {&pos, &nrm}) {
    a->clear();
    a->reserve(std::max<std::size_t>(rows, nv) * 3);
  }
  for (const Fill& f : fills) {
    f.values->clear();
    f.values->reserve(f.count);
  }
  bool ok = true;
  if (rows == 0) {
    pos.resize(nv * 3);
    nrm.resize(nv * 3);
  } else {
    // Each store's memory is written once, where the rows go, with nothing zero-filled first.
    float* const p = GrowUnwritten(pos, rows * 3);
    float* const n = GrowUnwritten(nrm, rows * 3);
    const float f = turn ? 1.0f / turn->ColumnSum() : 1.0f;
    const StoreNormals normals = store_normals(turn, f);
    std::uint8_t most = 0;
    for (std::size_t k = 0; k < m.frames.size(); ++k) {
      const std::size_t at = 3 * k * nv;
      most = std::max(most, write_frame(m, m.frames[k], normals, p + at, n + at));
      if (turn) turn_rows(*turn, f, p + at, nv);
    }
    ok = most < kNormalCount;
  }
  for (const Fill& f : fills) fill(f);
  return ok;
}

Problem Parse(const std::uint8_t* data, std::size_t size, bool with_skins, Model& out) {
  out = Model{};
  if (size < kHeaderSize) return Problem::kTruncated;
  std::int32_t fields[17];
  for (int i = 0; i < 17; ++i) fields[i] = int_at(data + 4 * i);
  Header& h = out.header;
  std::memcpy(&h, fields, sizeof fields);
  static_assert(sizeof(Header) == sizeof fields, "the header is the file's 17 integers");

  if (h.num_skins < 0 || h.num_vertices < 0 || h.num_st < 0 || h.num_tris < 0 || h.num_frames < 0)
    return Problem::kInvalid;
  if (h.num_vertices > kMaxVertices) return Problem::kInvalid;
  // A zero skin size would make every texture coordinate infinite.
  if (h.num_st > 0 && (h.skinwidth == 0 || h.skinheight == 0)) return Problem::kInvalid;

  const std::int64_t frame_size = std::int64_t(kFrameHeadSize) + 4 * std::int64_t(h.num_vertices);
  if ((with_skins && !fits(h.offset_skins, h.num_skins, kSkinSize, size)) ||
      !fits(h.offset_st, h.num_st, kTexCoordSize, size) || !fits(h.offset_tris, h.num_tris, kTriangleSize, size) ||
      !fits(h.offset_frames, h.num_frames, frame_size, size))
    return Problem::kTruncated;
  if (!tables_apart(h, with_skins, frame_size)) return Problem::kInvalid;

  if (with_skins) {
    out.skins.reserve(std::size_t(h.num_skins));
    for (std::int32_t i = 0; i < h.num_skins; ++i) {
      const char* p = reinterpret_cast<const char*>(data + h.offset_skins + std::size_t(i) * kSkinSize);
      out.skins.emplace_back(p, strnlen(p, kSkinSize));
    }
  }

  out.st.resize(std::size_t(h.num_st));
  for (std::size_t i = 0; i < out.st.size(); ++i) {
    const std::uint8_t* p = data + h.offset_st + i * kTexCoordSize;
    out.st[i].s = std::int16_t(ushort_at(p));
    out.st[i].t = std::int16_t(ushort_at(p + 2));
  }

  out.tris.resize(std::size_t(h.num_tris));
  for (std::size_t i = 0; i < out.tris.size(); ++i) {
    const std::uint8_t* p = data + h.offset_tris + i * kTriangleSize;
    Triangle& t = out.tris[i];
    for (int k = 0; k < 3; ++k) {
      t.vertex[k] = ushort_at(p + 2 * k);
      t.st[k] = ushort_at(p + 6 + 2 * k);
      if (t.vertex[k] >= h.num_vertices || t.st[k] >= h.num_st) return Problem::kInvalid;
    }
  }

  if (!SplitSeams(out)) return Problem::kInvalid;
  if (std::uint64_t(h.num_frames) * out.vertex_position.size() > kMostRowsPerFileByte * size)
    return Problem::kTooLarge;

  out.frames.resize(std::size_t(h.num_frames));
  read_frames(data, out);
  return Problem::kNone;
}

}  // namespace md2
