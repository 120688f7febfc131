// The MD2 file's layout, read once for both readers, and the format's normal table.
#include "engine/core/readers/md2_format.h"

#include <cstring>
#include <unordered_map>

#include "engine/core/readers/grow_arrays.h"

namespace md2 {

const float kNormals[kNormalCount * 3] = {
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

// Fills the model's surface vertices and corners from its triangles; false when they come to more
// vertices than a surface holds.
bool SplitSeams(Model& m) {
  const std::size_t nv = std::size_t(m.header.num_vertices);
  m.vertex_position.resize(nv);
  for (std::size_t i = 0; i < nv; ++i) m.vertex_position[i] = int(i);
  m.vertex_st.assign(nv, -1);
  m.corners.resize(m.tris.size());
  // A coordinate is its (s, t) values, so that equal entries of the table make no seam.
  const auto coordinate = [&](int st) {
    return std::uint32_t(std::uint16_t(m.st[std::size_t(st)].s)) << 16 | std::uint16_t(m.st[std::size_t(st)].t);
  };
  std::unordered_map<std::uint64_t, int> extra;
  for (std::size_t i = 0; i < m.tris.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      const int p = m.tris[i].vertex[k], st = m.tris[i].st[k];
      int& own = m.vertex_st[std::size_t(p)];
      if (own < 0) own = st;
      if (coordinate(own) == coordinate(st)) {
        m.corners[i][std::size_t(k)] = p;
        continue;
      }
      const std::uint64_t key = std::uint64_t(p) << 32 | coordinate(st);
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

void WriteFrameStores(const Model& m, const Matrix* turn, std::vector<float>& pos, std::vector<float>& nrm) {
  const std::size_t nv = m.vertex_position.size(), rows = m.frames.size() * nv;
  if (rows == 0) {
    pos.assign(nv * 3, 0.0f);
    nrm.assign(nv * 3, 0.0f);
    return;
  }
  const float f = turn ? 1.0f / turn->ColumnSum() : 1.0f;
  readers::GrowArrays<float, 2> arrays({{{&pos, 3}, {&nrm, 3}}}, 0, rows);
  arrays.Fill([&](std::size_t from, std::size_t count, float* const out[2]) {
    std::size_t k = from / nv, v = from % nv;
    float* p = out[0];
    float* n = out[1];
    for (std::size_t r = 0; r < count; ++r, p += 3, n += 3) {
      const Frame& frame = m.frames[k];
      const std::size_t i = std::size_t(m.vertex_position[v]);
      std::array<float, 3> at = frame.Position(i);
      if (turn) turn->TransformVecBy(f, 1.0f, at[0], at[1], at[2]);
      const float* t = &kNormals[3 * std::size_t(frame.verts[i].normal)];
      p[0] = at[0];
      p[1] = at[1];
      p[2] = -at[2];
      n[0] = t[2];
      n[1] = t[1];
      n[2] = -t[0];
      if (++v == nv) {
        v = 0;
        ++k;
      }
    }
  });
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

  out.frames.resize(std::size_t(h.num_frames));
  for (std::size_t k = 0; k < out.frames.size(); ++k) {
    const std::uint8_t* p = data + h.offset_frames + k * std::size_t(frame_size);
    Frame& f = out.frames[k];
    for (int i = 0; i < 3; ++i) {
      f.scale[i] = float_at(p + 4 * i);
      f.translate[i] = float_at(p + 12 + 4 * i);
    }
    f.name.assign(reinterpret_cast<const char*>(p + 24), kFrameNameSize);
    f.verts.resize(std::size_t(h.num_vertices));
    const std::uint8_t* v = p + kFrameHeadSize;
    for (FrameVertex& fv : f.verts) {
      fv.p[0] = v[0];
      fv.p[1] = v[1];
      fv.p[2] = v[2];
      fv.normal = v[3];
      if (fv.normal >= kNormalCount) return Problem::kInvalid;
      v += 4;
    }
  }
  return Problem::kNone;
}

}  // namespace md2
