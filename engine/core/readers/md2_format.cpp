// The MD2 file's layout, read once for both readers, and the format's normal table.
#include "engine/core/readers/md2_format.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/readers/reader_jobs.h"
#include "engine/core/readers/reader_threads.h"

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

namespace {

// The normal table in the order the stores take it, (nz, ny, -nx, 0) an entry, and an entry for
// every byte past the table too, whose last value marks it: an index read from the file is looked
// up before it is checked, and the check is the look-up's mark.
struct StoreNormals {
  alignas(16) float v[256 * 4];
};
constexpr StoreNormals store_normals() {
  StoreNormals t{};
  for (int i = 0; i < 256; ++i) {
    float* e = &t.v[4 * i];
    if (i < kNormalCount) {
      e[0] = kNormals[3 * i + 2];
      e[1] = kNormals[3 * i + 1];
      e[2] = -kNormals[3 * i];
      e[3] = 0.0f;
    } else {
      e[0] = e[1] = e[2] = 0.0f;
      e[3] = -1.0f;  // past the table: the sign bit marks it
    }
  }
  return t;
}
constexpr StoreNormals kStoreNormals = store_normals();

// Where the processor has them, positions and normals sixteen at a time in 512-bit registers; the
// results are the same bit for bit on every road, each value made by the same operations in the
// same order, none fused (this file is compiled without contraction: AVX-512 has fused
// multiply-adds).
#if defined(__GNUC__) && defined(__x86_64__)
#define MD2_WIDE_ROWS 1

// The constants of one frame's positions: scale, translate, and for a turn its cells and f.
struct FrameTerms {
  float scale[3], translate[3];
  float cells[4][3];
  float f;
};

std::atomic<bool> g_wide_allowed{true};

bool wide_rows_here() {
  static const bool here = __builtin_cpu_supports("avx512f");
  return here && g_wide_allowed.load(std::memory_order_relaxed);
}

// Positions of the count rows (a multiple of 16) whose file positions follow one another from
// bytes on, at out. (GCC 12 takes the intrinsics' own undefined start values for uninitialised
// reads.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
template <bool Turn>
__attribute__((target("avx512f"))) void wide_positions(const FrameTerms& t, const std::uint8_t* bytes,
                                                       std::size_t count, float* out) {
  const __m512 sx = _mm512_set1_ps(t.scale[0]), sy = _mm512_set1_ps(t.scale[1]), sz = _mm512_set1_ps(t.scale[2]);
  const __m512 tx = _mm512_set1_ps(t.translate[0]), ty = _mm512_set1_ps(t.translate[1]),
               tz = _mm512_set1_ps(t.translate[2]);
  const __m512i low = _mm512_set1_epi32(0xFF), sign = _mm512_set1_epi32(std::int32_t(0x80000000u));
  __m512 m[4][3], f = sx;
  if (Turn) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = _mm512_set1_ps(t.cells[i][j]);
    f = _mm512_set1_ps(t.f);
  }
  // Output float i of the 48 is coordinate i % 3 of row i / 3: x and y picked from the first two
  // registers, then z put in its places.
  alignas(64) static constexpr std::int32_t kXY[3][16] = {
      {0, 16, 0, 1, 17, 0, 2, 18, 0, 3, 19, 0, 4, 20, 0, 5},
      {21, 0, 6, 22, 0, 7, 23, 0, 8, 24, 0, 9, 25, 0, 10, 26},
      {0, 11, 27, 0, 12, 28, 0, 13, 29, 0, 14, 30, 0, 15, 31, 0}};
  alignas(64) static constexpr std::int32_t kZ[3][16] = {
      {0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0},
      {0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0, 9, 0, 0},
      {10, 0, 0, 11, 0, 0, 12, 0, 0, 13, 0, 0, 14, 0, 0, 15}};
  static constexpr __mmask16 kZLanes[3] = {0x4924, 0x2492, 0x9249};
  __m512i xy[3], zi[3];
  for (int k = 0; k < 3; ++k) {
    xy[k] = _mm512_load_si512(kXY[k]);
    zi[k] = _mm512_load_si512(kZ[k]);
  }
  for (std::size_t r = 0; r < count; r += 16, bytes += 64, out += 48) {
    const __m512i w = _mm512_loadu_si512(bytes);
    __m512 x = _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(w, low)), sx), tx);
    __m512 y = _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(w, 8), low)), sy), ty);
    __m512 z =
        _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(w, 16), low)), sz), tz);
    const __m512 flipped = _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(z), sign));
    if (Turn) {
      __m512 o[3];
      for (int j = 0; j < 3; ++j) {
        __m512 sum = _mm512_add_ps(_mm512_mul_ps(m[0][j], x), _mm512_mul_ps(m[1][j], y));
        sum = _mm512_add_ps(sum, _mm512_mul_ps(m[2][j], flipped));
        o[j] = _mm512_mul_ps(_mm512_add_ps(sum, m[3][j]), f);
      }
      x = o[0];
      y = o[1];
      z = o[2];
    } else {
      z = flipped;
    }
    for (int k = 0; k < 3; ++k) {
      const __m512 part = _mm512_permutex2var_ps(x, xy[k], y);
      _mm512_storeu_ps(out + 16 * k, _mm512_mask_permutexvar_ps(part, kZLanes[k], zi[k], z));
    }
  }
}

// The normals of the count rows (a multiple of 16) whose file positions follow one another from
// bytes on, at out: four table entries (x, y, z and a fourth value) to a register, three of the
// four floats of each picked into three full registers a sixteen rows. Gives the largest normal
// index read.
__attribute__((target("avx512f"))) std::uint32_t wide_normals(const std::uint8_t* bytes, std::size_t count,
                                                              float* out) {
  const float* const table = kStoreNormals.v;
  alignas(64) static constexpr std::int32_t kPick[3][16] = {
      {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20},
      {5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25},
      {10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30}};
  const __m512i pick0 = _mm512_load_si512(kPick[0]), pick1 = _mm512_load_si512(kPick[1]),
                pick2 = _mm512_load_si512(kPick[2]);
  const auto entry = [table](std::uint8_t i) { return _mm_load_ps(table + 4 * std::size_t(i)); };
  // The entries of four rows whose bytes start at q.
  const auto four = [&entry](const std::uint8_t* q) __attribute__((target("avx512f"))) {
    __m512 r = _mm512_castps128_ps512(entry(q[3]));
    r = _mm512_insertf32x4(r, entry(q[7]), 1);
    r = _mm512_insertf32x4(r, entry(q[11]), 2);
    return _mm512_insertf32x4(r, entry(q[15]), 3);
  };
  __m512i most = _mm512_setzero_si512();
  for (std::size_t r = 0; r < count; r += 16, bytes += 64, out += 48) {
    most = _mm512_max_epu32(most, _mm512_srli_epi32(_mm512_loadu_si512(bytes), 24));
    const __m512 a = four(bytes), b = four(bytes + 16), c = four(bytes + 32), d = four(bytes + 48);
    _mm512_storeu_ps(out, _mm512_permutex2var_ps(a, pick0, b));
    _mm512_storeu_ps(out + 16, _mm512_permutex2var_ps(b, pick1, c));
    _mm512_storeu_ps(out + 32, _mm512_permutex2var_ps(c, pick2, d));
  }
  return _mm512_reduce_max_epu32(most);
}
#pragma GCC diagnostic pop
#endif

// The frame stores' rows: row r is surface vertex r % nv of frame r / nv, written from that frame's
// bytes alone, so that any run of rows can be written apart from the others. A run writes the
// floats of its rows and nothing else.
class Rows {
 public:
  Rows(const Model& m, const Matrix* turn)
      : m_(m), turn_(turn), f_(turn ? 1.0f / turn->ColumnSum() : 1.0f), nv_(m.vertex_position.size()),
        nfile_(std::size_t(m.header.num_vertices)) {
#if defined(MD2_WIDE_ROWS)
    wide_ = wide_rows_here();
#endif
    // The surface vertices past the file's positions (the seams' copies), each as the byte offset
    // of its position in a frame; the others are their positions in order.
    extra_at_.reserve(nv_ - nfile_);
    for (std::size_t v = nfile_; v < nv_; ++v) extra_at_.push_back(std::uint32_t(4 * m.vertex_position[v]));
  }

  // Writes rows from to to - 1 of both stores at pos and nrm, where row from goes; false when a
  // normal index read is past the table.
  bool Write(std::size_t from, std::size_t to, float* pos, float* nrm) const {
    bool ok = true;
    const float* const limit = nrm + 3 * (to - from);
    for (std::size_t r = from; r < to;) {
      const std::size_t k = r / nv_, v0 = r % nv_, v1 = std::min(nv_, v0 + (to - r));
      const Frame& fr = m_.frames[k];
      if (turn_)
        positions<true>(fr, v0, v1, pos + 3 * (r - from));
      else
        positions<false>(fr, v0, v1, pos + 3 * (r - from));
      ok &= normals(fr, v0, v1, nrm + 3 * (r - from), limit);
      r += v1 - v0;
    }
    return ok;
  }

 private:
  // Surface vertex v's bytes in a frame.
  const std::uint8_t* bytes(const Frame& fr, std::size_t v) const {
    return fr.verts + (v < nfile_ ? 4 * v : extra_at_[v - nfile_]);
  }

  // One row's position as scalars.
  template <bool Turn>
  void position(const Frame& fr, const std::uint8_t* q, float* out) const {
    float x = q[0] * fr.scale[0] + fr.translate[0];
    float y = q[1] * fr.scale[1] + fr.translate[1];
    float z = q[2] * fr.scale[2] + fr.translate[2];
    if (Turn) turn_->TransformVecBy(f_, 1.0f, x, y, z);
    out[0] = x;
    out[1] = y;
    out[2] = -z;
  }

  // Rows v0 to v1 - 1 of a frame, the first at out.
  template <bool Turn>
  void positions(const Frame& fr, std::size_t v0, std::size_t v1, float* out) const {
    std::size_t v = v0;
#if defined(MD2_WIDE_ROWS)
    if (wide_ && v0 < nfile_) {
      const std::size_t count = (std::min(v1, nfile_) - v0) / 16 * 16;
      FrameTerms t;
      for (int i = 0; i < 3; ++i) {
        t.scale[i] = fr.scale[i];
        t.translate[i] = fr.translate[i];
      }
      if (Turn) {
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 3; ++j) t.cells[i][j] = turn_->grid[i][j];
        t.f = f_;
      }
      wide_positions<Turn>(t, fr.verts + 4 * v0, count, out);
      v += count;
      out += 3 * count;
    }
#endif
#if defined(__SSE2__)
    // Four file positions in a row at a time, each coordinate of the four in a register of its
    // own; every value is worked out with the operations the scalar row uses, in its order.
    const __m128 sx = _mm_set1_ps(fr.scale[0]), sy = _mm_set1_ps(fr.scale[1]), sz = _mm_set1_ps(fr.scale[2]);
    const __m128 tx = _mm_set1_ps(fr.translate[0]), ty = _mm_set1_ps(fr.translate[1]),
                 tz = _mm_set1_ps(fr.translate[2]);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128i low = _mm_set1_epi32(0xFF);
    __m128 m[4][3], f = sign;
    if (Turn) {
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = _mm_set1_ps(turn_->grid[i][j]);
      f = _mm_set1_ps(f_);
    }
    for (const std::size_t end = std::min(v1, nfile_); v + 4 <= end; v += 4, out += 12) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fr.verts + 4 * v));
      const __m128 bx = _mm_cvtepi32_ps(_mm_and_si128(w, low));
      const __m128 by = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(w, 8), low));
      const __m128 bz = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(w, 16), low));
      __m128 x = _mm_add_ps(_mm_mul_ps(bx, sx), tx);
      __m128 y = _mm_add_ps(_mm_mul_ps(by, sy), ty);
      __m128 z = _mm_add_ps(_mm_mul_ps(bz, sz), tz);
      if (Turn) {
        // TransformVecBy of (x, y, z): z mirrored in, each sum in its order, times f; the stored
        // z is the third sum itself, its two negations cancelling.
        const __m128 zi = _mm_xor_ps(z, sign);
        __m128 o[3];
        for (int j = 0; j < 3; ++j) {
          __m128 sum = _mm_add_ps(_mm_mul_ps(m[0][j], x), _mm_mul_ps(m[1][j], y));
          sum = _mm_add_ps(sum, _mm_mul_ps(m[2][j], zi));
          o[j] = _mm_mul_ps(_mm_add_ps(sum, m[3][j]), f);
        }
        x = o[0];
        y = o[1];
        z = o[2];
      } else {
        z = _mm_xor_ps(z, sign);
      }
      // (x0 y0 z0 x1) (y1 z1 x2 y2) (z2 x3 y3 z3).
      const __m128 xy_lo = _mm_unpacklo_ps(x, y), xy_hi = _mm_unpackhi_ps(x, y);
      const __m128 zx = _mm_shuffle_ps(z, xy_lo, _MM_SHUFFLE(2, 2, 0, 0));
      const __m128 yz = _mm_shuffle_ps(xy_lo, z, _MM_SHUFFLE(1, 1, 3, 3));
      const __m128 xz = _mm_shuffle_ps(xy_hi, z, _MM_SHUFFLE(3, 2, 3, 2));
      _mm_storeu_ps(out, _mm_shuffle_ps(xy_lo, zx, _MM_SHUFFLE(2, 0, 1, 0)));
      _mm_storeu_ps(out + 4, _mm_shuffle_ps(yz, xy_hi, _MM_SHUFFLE(1, 0, 2, 0)));
      _mm_storeu_ps(out + 8, _mm_shuffle_ps(xz, xz, _MM_SHUFFLE(3, 1, 0, 2)));
    }
#endif
    for (; v < v1; ++v, out += 3) position<Turn>(fr, bytes(fr, v), out);
  }

  // The same for the normals, nothing written at or past limit; false when an index is past the
  // table.
  bool normals(const Frame& fr, std::size_t v0, std::size_t v1, float* out, const float* limit) const {
    const float* const table = kStoreNormals.v;
    std::size_t v = v0;
    std::uint8_t most = 0;
#if defined(MD2_WIDE_ROWS)
    if (wide_ && v0 < nfile_) {
      const std::size_t count = (std::min(v1, nfile_) - v0) / 16 * 16;
      if (count > 0 && wide_normals(fr.verts + 4 * v0, count, out) >= std::uint32_t(kNormalCount)) most = 255;
      v += count;
      out += 3 * count;
    }
#endif
#if defined(__SSE2__)
    // Four rows at a time, a store of four floats a row, each row's fourth overwritten by the next
    // one's first: the last row of the four only when the floats after it may be written.
    __m128i bytes_most = _mm_setzero_si128();
    const auto entry = [&](std::uint8_t i) { return _mm_load_ps(table + 4 * std::size_t(i)); };
    for (const std::size_t end = std::min(v1, nfile_); v + 4 <= end; v += 4, out += 12) {
      const std::uint8_t* q = fr.verts + 4 * v;
      bytes_most = _mm_max_epu8(bytes_most, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
      _mm_storeu_ps(out, entry(q[3]));
      _mm_storeu_ps(out + 3, entry(q[7]));
      _mm_storeu_ps(out + 6, entry(q[11]));
      const __m128 last = entry(q[15]);
      if (out + 13 <= limit) {
        _mm_storeu_ps(out + 9, last);
      } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 9), last);
        _mm_store_ss(out + 11, _mm_movehl_ps(last, last));
      }
    }
    // The normal index is each vertex's fourth byte.
    alignas(16) std::uint8_t lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bytes_most);
    for (int i = 3; i < 16; i += 4) most = std::max(most, lanes[i]);
#endif
    for (; v < v1; ++v, out += 3) {
      const std::uint8_t i = bytes(fr, v)[3];
      most = std::max(most, i);
      const float* t = table + 4 * std::size_t(i);
      out[0] = t[0];
      out[1] = t[1];
      out[2] = t[2];
    }
    return most < kNormalCount;
  }

  const Model& m_;
  const Matrix* turn_;
  float f_;
  std::size_t nv_, nfile_;
  bool wide_ = false;
  std::vector<std::uint32_t> extra_at_;
};

void fill(const Fill& fill) {
  if (fill.value == 0.0f && !std::signbit(fill.value)) {
    fill.values->resize(fill.count);
    return;
  }
  float* const out = GrowUnwritten(*fill.values, fill.count);
  std::fill(out, out + fill.count, fill.value);
}

// Rows worked a piece at most, and pieces a thread at least for a smaller model.
constexpr std::size_t kPieceRows = std::size_t(1) << 13;
constexpr std::size_t kPiecesAThread = 4;
// How long a thread waits for another's step before it sleeps.
constexpr int kSpinMicroseconds = 300;

}  // namespace

// The work of a FrameStoreWriter on several threads. Every thread runs Run: it takes the sizing
// steps (each store grown to its size, each fill) one at a time while any is left, then waits for
// both stores to be sized and the frames to be there, and takes pieces of rows while any is left.
// A step is taken by a thread that runs it at once, and the frames come from the thread that made
// the writer, which runs Run itself once they have: so the wait ends whichever threads come.
class FrameStoreWriter::Shared {
 public:
  Shared(const Model& m, const Matrix* turn, std::size_t rows, std::size_t threads, VertexArray& pos, VertexArray& nrm,
         std::initializer_list<Fill> fills)
      : m_(m), turn_(turn), rows_(rows), pos_(pos), nrm_(nrm), fills_(fills),
        piece_rows_(std::clamp<std::size_t>(rows / (threads * kPiecesAThread), 1, kPieceRows)),
        pieces_((rows + piece_rows_ - 1) / piece_rows_), piece_ok_(pieces_, 1) {}

  void Run() {
    for (std::size_t step; (step = next_step_.fetch_add(1)) < 2 + fills_.size();) {
      try {
        if (step < 2)
          GrowUnwritten(step == 0 ? pos_ : nrm_, rows_ * 3);
        else
          fill(fills_[step - 2]);
      } catch (...) {
        Stop();
        if (step < 2) sized();
        throw;
      }
      if (step < 2) sized();
    }
    // What is waited for is under way on a thread that runs: a short spin, then a sleep until it
    // is done.
    wait_for([&] { return sized_.load(std::memory_order_acquire) >= 2 && go_.load(std::memory_order_acquire); });
    if (stopped_.load()) return;
    const Rows writer(m_, turn_);
    float* const pos = pos_.data();
    float* const nrm = nrm_.data();
    for (std::size_t k; (k = next_piece_.fetch_add(1)) < pieces_;) {
      const std::size_t from = k * piece_rows_;
      piece_ok_[k] = writer.Write(from, std::min(rows_, from + piece_rows_), pos + 3 * from, nrm + 3 * from);
      if (written_.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces_) wake();
    }
  }

  // Waits, spinning first, until every piece is written or no piece is to be.
  void WaitForPieces() {
    wait_for([&] { return written_.load(std::memory_order_acquire) >= pieces_ || stopped_.load(); });
  }

  // The frames are there: the pieces may be written.
  void Go() {
    go_.store(true, std::memory_order_release);
    wake();
  }
  // No piece is to be written.
  void Stop() {
    stopped_.store(true);
    Go();
  }

  bool NormalsOk() const { return std::find(piece_ok_.begin(), piece_ok_.end(), 0) == piece_ok_.end(); }

 private:
  void sized() {
    sized_.fetch_add(1, std::memory_order_release);
    wake();
  }

  // Wakes the threads asleep in wait_for, if any.
  void wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sleepers_ > 0) woken_.notify_all();
  }

  template <class Done>
  void wait_for(const Done& done) {
    // A sleeping thread takes long to wake on some machines (tens of microseconds in a virtual
    // one): the wait spins first, handing the processor on between looks, for about as long as
    // the steps waited for take.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleepers_;
      woken_.wait(lock, done);
      --sleepers_;
      return;
    }
  }

  const Model& m_;
  const Matrix* turn_;
  const std::size_t rows_;
  VertexArray& pos_;
  VertexArray& nrm_;
  const std::vector<Fill> fills_;
  const std::size_t piece_rows_, pieces_;
  std::vector<char> piece_ok_;
  std::atomic<std::size_t> next_step_{0}, next_piece_{0}, written_{0};
  std::atomic<int> sized_{0};
  std::atomic<bool> go_{false}, stopped_{false};
  std::mutex mutex_;
  std::condition_variable woken_;
  int sleepers_ = 0;  // under mutex_
};

namespace {
std::atomic<std::size_t> g_threads_from{0}, g_thread_rows{0};
}  // namespace

bool AllowWidePositions(bool allowed) {
#if defined(MD2_WIDE_ROWS)
  g_wide_allowed.store(allowed, std::memory_order_relaxed);
  return allowed && wide_rows_here();
#else
  (void)allowed;
  return false;
#endif
}

void SetThreadRows(std::size_t from_rows, std::size_t rows_a_thread) {
  g_threads_from.store(from_rows, std::memory_order_relaxed);
  g_thread_rows.store(rows_a_thread, std::memory_order_relaxed);
}

std::size_t ThreadsFor(std::size_t rows) {
  const std::size_t from = g_threads_from.load(std::memory_order_relaxed),
                    each = g_thread_rows.load(std::memory_order_relaxed);
  if (rows < (from ? from : kThreadsFromRows)) return 1;
  return std::min<std::size_t>(reader_threads::Most(), std::max<std::size_t>(2, rows / (each ? each : kThreadRows)));
}

FrameStoreWriter::FrameStoreWriter(const Model& m, const Matrix* turn, VertexArray& pos, VertexArray& nrm,
                                   std::initializer_list<Fill> fills)
    : m_(m), turn_(turn), pos_(pos), nrm_(nrm), fills_(fills) {
  const std::size_t nv = m.vertex_position.size();
  rows_ = m.frames.size() * nv;
  // Each array's room is taken on this thread, whichever threads write it.
  for (VertexArray* a : {&pos, &nrm}) {
    a->clear();
    a->reserve(std::max<std::size_t>(rows_, nv) * 3);
  }
  for (const Fill& f : fills_) {
    f.values->clear();
    f.values->reserve(f.count);
  }
  const std::size_t threads = ThreadsFor(rows_);
  if (rows_ == 0 || threads <= 1) return;
  shared_ = std::make_unique<Shared>(m, turn, rows_, threads, pos, nrm, fills);
  jobs_ = std::make_unique<reader_jobs::Jobs>(threads);
  try {
    for (std::size_t k = 1; k < threads; ++k) jobs_->Add([s = shared_.get()] { s->Run(); });
  } catch (...) {
    shared_->Stop();
    jobs_->Drain();
    throw;
  }
}

FrameStoreWriter::~FrameStoreWriter() {
  if (!jobs_) return;
  shared_->Stop();
  jobs_->Drain();
}

bool FrameStoreWriter::Write() {
  const std::size_t nv = m_.vertex_position.size();
  if (rows_ == 0) {
    pos_.resize(nv * 3);
    nrm_.resize(nv * 3);
    for (const Fill& f : fills_) fill(f);
    return true;
  }
  if (!jobs_) {
    // Each store's memory is written once, where the rows go, with nothing zero-filled first.
    const Rows writer(m_, turn_);
    float* const pos = GrowUnwritten(pos_, rows_ * 3);
    float* const nrm = GrowUnwritten(nrm_, rows_ * 3);
    const bool ok = writer.Write(0, rows_, pos, nrm);
    for (const Fill& f : fills_) fill(f);
    return ok;
  }
  shared_->Go();
  try {
    shared_->Run();
    // The last pieces are written by threads that run: waited for here, spinning, rather than in
    // the pool's sleep.
    shared_->WaitForPieces();
  } catch (...) {
    shared_->Stop();
    jobs_->Drain();
    jobs_.reset();
    throw;
  }
  jobs_->Finish();
  jobs_.reset();
  return shared_->NormalsOk();
}

bool WriteFrameStores(const Model& m, const Matrix* turn, VertexArray& pos, VertexArray& nrm,
                      std::initializer_list<Fill> fills) {
  return FrameStoreWriter(m, turn, pos, nrm, fills).Write();
}

std::size_t HeadSize(const std::uint8_t* data, std::size_t size, bool with_skins) {
  if (size < kHeaderSize) return size;
  Header h;
  std::memcpy(&h, data, sizeof h);
  std::int64_t head = std::int64_t(kHeaderSize);
  const auto table = [&](std::int32_t offset, std::int32_t count, std::int64_t record) {
    if (count == 0) return true;
    if (offset < 0 || count < 0) return false;
    head = std::max(head, std::int64_t(offset) + count * record);
    return true;
  };
  if (!table(h.offset_st, h.num_st, kTexCoordSize) || !table(h.offset_tris, h.num_tris, kTriangleSize) ||
      (with_skins && !table(h.offset_skins, h.num_skins, kSkinSize)))
    return size;
  // The frames are what comes later: only when they lie past every other table.
  if (h.num_frames <= 0 || h.offset_frames < head || head > std::int64_t(size)) return size;
  return std::size_t(head);
}

Problem Parse(const std::uint8_t* data, std::size_t size, bool with_skins, Model& out) {
  const Problem problem = ParseHead(data, size, with_skins, out);
  if (problem == Problem::kNone) ParseFrames(data, out);
  return problem;
}

void ParseFrames(const std::uint8_t* data, Model& out) {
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

Problem ParseHead(const std::uint8_t* data, std::size_t size, bool with_skins, Model& out) {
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

  out.frames.resize(std::size_t(h.num_frames));  // read by ParseFrames
  return Problem::kNone;
}

}  // namespace md2
