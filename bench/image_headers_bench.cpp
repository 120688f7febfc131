// Small files that promise large images (as textures, through the pixmap chain and as a
// geosphere's heights), and models that name one file many times. Each hostile
// file is loaded beside a real file of its size in the same run: x_real is the hostile load's time
// over the real one's, rss_mb how far the process's peak memory rose in the benchmark. Claimed
// sides 1024, 4096 and 16384; repeated names 10, 100 and 1000.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tests/support/image_headers.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/load_files.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/special/geosphere.h"
#include "engine/objects/material/image_loader.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "platform/pixmap.h"
#include "tools/b3d_writer/b3d_shapes.h"
#include "tools/b3d_writer/b3d_writer.h"

namespace bench {

namespace {

using imagefiles::Bytes;
using imagefiles::Kind;
using Clock = std::chrono::steady_clock;

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

const TempFolder& folder() {
  static const TempFolder f("tarnel-bench-headers");
  return f;
}

std::string put(const std::string& name, const Bytes& bytes) {
  const std::string path = folder().Path(name);
  WriteBytes(path, bytes.data(), bytes.size());
  return path;
}

double seconds_of(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the hostile load in the loop; the real load's mean over a few rounds is the baseline.
void timed_beside(benchmark::State& state, const std::function<void()>& hostile, const std::function<void()>& real,
                  const std::string& hostile_file = "", const std::string& real_file = "") {
  std::error_code ec;
  if (!hostile_file.empty()) state.counters["hostile_bytes"] = double(std::filesystem::file_size(hostile_file, ec));
  if (!real_file.empty()) state.counters["real_bytes"] = double(std::filesystem::file_size(real_file, ec));
  const double rss_before = peak_rss_mb();
  double real_seconds = 0;
  constexpr int kRealRounds = 5;
  for (int i = 0; i < kRealRounds; ++i) real_seconds += seconds_of(real) / kRealRounds;
  double total = 0;
  for (auto _ : state) {
    const double s = seconds_of(hostile);
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["real_ms"] = real_seconds * 1e3;
  if (state.iterations() > 0 && real_seconds > 0) state.counters["x_real"] = total / double(state.iterations()) / real_seconds;
  state.counters["rss_mb"] = peak_rss_mb() - rss_before;
}

struct ImageCase {
  const char* what;
  std::function<Bytes(int side)> hostile;
  std::function<Bytes(int side)> real;  // a real file of about the hostile one's size
  const char* ending;
};

const std::vector<ImageCase>& image_cases() {
  static const std::vector<ImageCase> cases = {
      {"rle_tga", [](int side) { return imagefiles::RleTgaHeader(side, side); }, [](int) { return imagefiles::Real(Kind::kTgaRle, 1, 1); }, ".tga"},
      {"bmp", [](int side) { return imagefiles::BmpHeader(side, side); }, [](int) { return imagefiles::Real(Kind::kBmp, 2, 2); }, ".bmp"},
      {"jpeg", [](int side) { return imagefiles::JpegClaiming(side, side, false); },
       [](int) { return imagefiles::Real(Kind::kJpeg, 8, 8); }, ".jpg"},
      {"progressive_jpeg", [](int side) { return imagefiles::JpegClaiming(side, side, true); },
       [](int) { return imagefiles::Real(Kind::kJpeg, 8, 8); }, ".jpg"},
      // The real file is the one row the hostile header was made from.
      {"png_one_row", [](int side) { return imagefiles::PngOneRowClaiming(side, side); },
       [](int side) { return imagefiles::Real(Kind::kPng, side, 1); }, ".png"},
  };
  return cases;
}

void core_texture(const std::string& path) {
  if (Texture* t = LoadTexture_(path.c_str(), 1 + Texture::kCubeMap, nullptr)) t->FreeTexture();
}

void pixmap_chain(const std::string& path) { platform::LoadPixmap(path); }

// A file that does not load gives the plain sphere of grid 256, as the real file of a few pixels
// does not: the figure to read is the memory.
void core_geosphere(const std::string& path) {
  std::string file = path;
  Geosphere::LoadGeosphere(file, nullptr)->FreeEntity();
}

void images(benchmark::State& state, const ImageCase& c, int side, void (*load)(const std::string&)) {
  InitTextureLoaderChain();
  const std::string tag = std::string(c.what) + "_" + std::to_string(side);
  const std::string hostile = put("hostile_" + tag + c.ending, c.hostile(side));
  const std::string real = put("real_" + tag + c.ending, c.real(side));
  timed_beside(state, [&] { load(hostile); }, [&] { load(real); }, hostile, real);
}

// A 128-byte DDS of an unknown FourCC claiming side x side, loaded as a cube map, beside a real
// DXT1 DDS of 4 x 4 loaded the same way.
void dds_cube(benchmark::State& state, int side) {
  const std::string hostile = put("unknown_" + std::to_string(side) + ".dds", imagefiles::DdsHeader(side, side, "RGB1"));
  Bytes real = imagefiles::DdsHeader(4, 4, "DXT1");
  real.resize(real.size() + 8, 0x55);
  const std::string real_path = put("real_4.dds", real);
  timed_beside(state, [&] { core_texture(hostile); }, [&] { core_texture(real_path); }, hostile, real_path);
}

// A non-image file of 16 MB, and a B3D cube naming it n times, beside the same cube naming a
// real 4 x 4 PNG n times.
struct NamedModels {
  std::string hostile, real;
};

NamedModels named_models(int n) {
  static const std::string library = [] {
    Bytes b(16 << 20);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return put("library.so", b);
  }();
  static const std::string png = put("real4.png", imagefiles::Real(Kind::kPng, 4, 4));
  NamedModels out;
  for (const auto& [file, path] : {std::pair{"library.so", &out.hostile}, std::pair{"real4.png", &out.real}}) {
    b3dw::Model model = b3dw::Cube(file);
    for (int i = 1; i < n; ++i) model.textures.push_back(model.textures[0]);
    *path = put(std::string(file) + "_" + std::to_string(n) + ".b3d", b3dw::Write(model));
  }
  return out;
}

// Each round frees the textures it loaded, so that no round starts with more listed than the first.
void free_textures_since(std::size_t listed) {
  while (Texture::tex_list.size() > listed) Texture::tex_list.back()->FreeTexture();
}

void load_core(const std::string& path) {
  const std::size_t listed = Texture::tex_list.size();
  if (Mesh* mesh = LoadMesh_(path.c_str(), nullptr)) mesh->FreeEntity();
  free_textures_since(listed);
}

void load_objects(const std::string& path) {
  const std::size_t listed = HandleRegistry::tex_list.size();
  if (std::shared_ptr<TMesh> mesh = LoadMesh(path)) FreeEntity(mesh);
  while (HandleRegistry::tex_list.size() > listed) FreeTexture(HandleRegistry::tex_list.back());
}

void repeated_core(benchmark::State& state, int n) {
  const NamedModels m = named_models(n);
  const auto load = load_core;
  timed_beside(state, [&] { load(m.hostile); }, [&] { load(m.real); }, m.hostile, m.real);
}

void repeated_objects(benchmark::State& state, int n) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  TGlobal3D::Texture_Loader = 1;
  const NamedModels m = named_models(n);
  const auto load = load_objects;
  timed_beside(state, [&] { load(m.hostile); }, [&] { load(m.real); }, m.hostile, m.real);
}

// A B3D cube naming n different missing files, each looked up in another case in the model's
// folder of some hundred files, beside the cube naming a real PNG n times.
void missing_names(benchmark::State& state, int n) {
  for (int i = 0; i < 300; ++i) put("other_" + std::to_string(i) + ".dat", Bytes(4, 0));
  const NamedModels real = named_models(n);
  b3dw::Model model = b3dw::Cube("Missing_0.PNG");
  for (int i = 1; i < n; ++i) {
    model.textures.push_back(model.textures[0]);
    model.textures.back().file = "Missing_" + std::to_string(i) + ".PNG";
  }
  const std::string hostile = put("missing_" + std::to_string(n) + ".b3d", b3dw::Write(model));
  const auto load = load_core;
  timed_beside(state, [&] { load(hostile); }, [&] { load(real.real); }, hostile, real.real);
}

// An OBJ naming its one library of 100 materials in n spellings, beside one naming it n times
// alike.
void library_spellings(benchmark::State& state, int n) {
  InitEngineModule();
  TGlobal3D::InitGlobals();
  std::filesystem::create_directories(folder().Path("sub"));
  std::string mtl;
  for (int i = 0; i < 100; ++i) mtl += "newmtl m" + std::to_string(i) + "\nKd 1 0 0\n";
  put("lib.mtl", Bytes(mtl.begin(), mtl.end()));
  std::string spelt, alike;
  for (int i = 0; i < n; ++i) {
    std::string path = "lib.mtl";
    for (int k = 0, v = i; k < 12 && v > 0; ++k, v /= 2) path = (v % 2 ? "./" : "sub/../") + path;
    spelt += "mtllib " + path + "\n";
    alike += "mtllib lib.mtl\n";
  }
  const std::string faces = "v 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl m1\nf 1 2 3\n";
  spelt += faces;
  alike += faces;
  const std::string hostile = put("spelt_" + std::to_string(n) + ".obj", Bytes(spelt.begin(), spelt.end()));
  const std::string real = put("alike_" + std::to_string(n) + ".obj", Bytes(alike.begin(), alike.end()));
  const auto load = load_objects;
  timed_beside(state, [&] { load(hostile); }, [&] { load(real); }, hostile, real);
}

const bool registered = [] {
  auto add = [](const std::string& name, std::function<void(benchmark::State&)> fn) {
    benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  };
  for (int side : {1024, 4096, 16384}) {
    for (const ImageCase& c : image_cases()) {
      add("headers/" + std::string(c.what) + "/" + std::to_string(side) + "/core",
          [&c, side](benchmark::State& s) { images(s, c, side, core_texture); });
      add("headers/" + std::string(c.what) + "/" + std::to_string(side) + "/pixmap_chain",
          [&c, side](benchmark::State& s) { images(s, c, side, pixmap_chain); });
      add("headers/" + std::string(c.what) + "/" + std::to_string(side) + "/geosphere",
          [&c, side](benchmark::State& s) { images(s, c, side, core_geosphere); });
    }
    add("headers/dds_unknown_cube/" + std::to_string(side) + "/core", [side](benchmark::State& s) { dds_cube(s, side); });
  }
  for (int n : {10, 100, 1000}) {
    add("names/b3d_non_image/" + std::to_string(n) + "/core", [n](benchmark::State& s) { repeated_core(s, n); });
    add("names/b3d_non_image/" + std::to_string(n) + "/objects", [n](benchmark::State& s) { repeated_objects(s, n); });
    add("names/b3d_missing/" + std::to_string(n) + "/core", [n](benchmark::State& s) { missing_names(s, n); });
    add("names/obj_mtllib_spellings/" + std::to_string(n) + "/objects",
        [n](benchmark::State& s) { library_spellings(s, n); });
  }
  return true;
}();

}  // namespace

}  // namespace bench
