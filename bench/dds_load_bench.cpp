// Reading large DDS images through the core's reader: 4096 x 4096 DXT1 and DXT5 with their full
// mip chains, and a 32-bit uncompressed one with its chain, as they lie and flipped. The figure is
// the time per texel of the level chain, read against reading the file's bytes alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "bench/load_files.h"
#include "engine/core/readers/dds.h"

namespace bench {

namespace {

constexpr int kSide = 4096;
constexpr int kLevels = 13;  // 4096 down to 1

enum class Kind { kDXT1, kDXT5, kBGRA32 };

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

std::size_t level_bytes(Kind kind, int side) {
  if (kind == Kind::kBGRA32) return std::size_t(side) * std::size_t(side) * 4;
  const std::size_t blocks = std::size_t((side + 3) / 4) * std::size_t((side + 3) / 4);
  return blocks * (kind == Kind::kDXT1 ? 8 : 16);
}

double chain_texels() {
  double texels = 0;
  for (int l = 0, side = kSide; l < kLevels; ++l, side = side > 1 ? side / 2 : 1) texels += double(side) * side;
  return texels;
}

// The header (flags: caps, height, width, pixel format, mip count) and every level, filled with
// a pattern that is neither all zeros nor the same in every block.
std::vector<std::uint8_t> dds_file(Kind kind) {
  std::vector<std::uint8_t> bytes(128);
  std::memcpy(bytes.data(), "DDS ", 4);
  put_u32(bytes, 4, 124);
  put_u32(bytes, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
  put_u32(bytes, 12, kSide);
  put_u32(bytes, 16, kSide);
  put_u32(bytes, 20, std::uint32_t(level_bytes(kind, kSide)));
  put_u32(bytes, 28, kLevels);
  put_u32(bytes, 76, 32);
  if (kind == Kind::kBGRA32) {
    put_u32(bytes, 80, 0x40 | 0x1);
    put_u32(bytes, 88, 32);
    put_u32(bytes, 92, 0xff0000);
    put_u32(bytes, 96, 0xff00);
    put_u32(bytes, 100, 0xff);
    put_u32(bytes, 104, 0xff000000);
  } else {
    put_u32(bytes, 80, 0x4);
    std::memcpy(bytes.data() + 84, kind == Kind::kDXT1 ? "DXT1" : "DXT5", 4);
  }
  put_u32(bytes, 108, 0x1000 | 0x8 | 0x400000);
  for (int l = 0, side = kSide; l < kLevels; ++l, side = side > 1 ? side / 2 : 1) {
    const std::size_t start = bytes.size();
    bytes.resize(start + level_bytes(kind, side));
    for (std::size_t i = start; i < bytes.size(); ++i) bytes[i] = std::uint8_t((i * 2654435761u) >> 13);
  }
  return bytes;
}

struct Fixture {
  TempFolder folder{"tarnel-bench-dds"};
  std::string dxt1 = folder.Path("dxt1.dds"), dxt5 = folder.Path("dxt5.dds"), bgra = folder.Path("bgra32.dds");
  double dxt1_bytes = 0, dxt5_bytes = 0, bgra_bytes = 0;
  Fixture() {
    for (const auto& [kind, path, seconds] :
         {std::tuple{Kind::kDXT1, &dxt1, &dxt1_bytes}, std::tuple{Kind::kDXT5, &dxt5, &dxt5_bytes},
          std::tuple{Kind::kBGRA32, &bgra, &bgra_bytes}}) {
      const std::vector<std::uint8_t> bytes = dds_file(kind);
      WriteBytes(*path, bytes.data(), bytes.size());
      *seconds = ReadBytesSeconds(*path);
    }
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void read_dds(benchmark::State& state, const std::string& path, double bytes_seconds, int flip) {
  TimedLoads(
      state, chain_texels(), "texel", {{"file_bytes", bytes_seconds}},
      [&] { return DDS::LoadDDS(path, flip, nullptr); }, [](DDS* image) { DDS::FreeDDS(image, 1); });
}

const bool registered = [] {
  RegisterLoad("load/dds_4096_dxt1_mips/core", [](benchmark::State& s) {
    read_dds(s, fixture().dxt1, fixture().dxt1_bytes, 0);
  });
  RegisterLoad("load/dds_4096_dxt1_mips/core_flipped", [](benchmark::State& s) {
    read_dds(s, fixture().dxt1, fixture().dxt1_bytes, 1);
  });
  RegisterLoad("load/dds_4096_dxt5_mips/core_flipped", [](benchmark::State& s) {
    read_dds(s, fixture().dxt5, fixture().dxt5_bytes, 1);
  });
  RegisterLoad("load/dds_4096_bgra32_mips/core", [](benchmark::State& s) {
    read_dds(s, fixture().bgra, fixture().bgra_bytes, 0);
  });
  RegisterLoad("load/dds_4096_bgra32_mips/core_flipped", [](benchmark::State& s) {
    read_dds(s, fixture().bgra, fixture().bgra_bytes, 1);
  });
  return true;
}();

}  // namespace

}  // namespace bench
