// What one command costs as the world around it grows: each row makes a world of n objects
// (1,000, 4,000 and 16,000) through the program's commands, then times a batch of the command
// among them, best of three batches, and reports microseconds a call (for a free of a parent, a
// child). A row whose figure grows with n has a walk or a rebuild of something the size of the
// world in it; docs/benchmarks.md keeps the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_window.h"
#include "engine/core/flat/flat.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/render/camera.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/registry/core_object.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/world/global3d.h"
#include "tools/3ds_writer/3ds_shapes.h"
#include "tools/3ds_writer/3ds_writer.h"

namespace bench {

namespace {

constexpr int kSizes[] = {1000, 4000, 16000};
constexpr int kBatch = 200;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A fixed scatter, the same in every run.
std::vector<int> scattered(int n, int seed) {
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  return order;
}

template <typename T>
std::vector<T> pick_scattered(const std::vector<T>& from, int count, int seed) {
  std::vector<T> picked;
  for (int i : scattered(int(from.size()), seed)) {
    if (int(picked.size()) == count) break;
    picked.push_back(from[i]);
  }
  return picked;
}

// The smallest image file the loaders take: a 2 x 2 BMP of 24-bit pixels, coloured by its number
// so that no two files are alike.
void write_bmp(const std::string& path, std::uint32_t number) {
  unsigned char file[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40,
                            0,   0,   0,  2, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24};
  file[34] = 16;  // the pixel bytes: two rows of 6 bytes, each padded to 8
  for (int i = 54; i < 70; ++i) file[i] = static_cast<unsigned char>(number >> (8 * (i % 3)));
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file, 1, sizeof file, f);
    std::fclose(f);
  }
}

// Files enough for the largest world and three batches past it, written once a run.
const std::vector<std::string>& texture_files() {
  static const std::vector<std::string> files = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("tarnel_growth_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> made;
    for (int i = 0; i < 16000 + 4 * kBatch; ++i) {
      made.push_back((dir / ("t" + std::to_string(i) + ".bmp")).string());
      write_bmp(made.back(), static_cast<std::uint32_t>(i) * 2654435761u);
    }
    return made;
  }();
  return files;
}

// A mesh with a cube's surface and four bones, two of them keyed, as an animated model has.
MeshH boned_mesh() {
  MeshH mesh = CreateCube();
  auto b1 = CreateBone(mesh, mesh);
  auto b2 = CreateBone(mesh, b1);
  CreateBone(mesh, b2);
  CreateBone(mesh, mesh);
  AddAnimSeq(mesh, 10);
  return mesh;
}

// Times three batches of work, each after its own set-up, and gives the best in seconds a unit.
double best_of_three(const std::function<void()>& prepare, const std::function<int()>& work) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    prepare();
    const auto start = Clock::now();
    const int units = work();
    best = std::min(best, seconds_since(start) / std::max(units, 1));
  }
  return best;
}

// Each row: a world of n, then the best batch's seconds a call. The world is cleared after.
using Row = double (*)(int n);

std::vector<Ent> many(int n, const std::function<Ent()>& make) {
  std::vector<Ent> made;
  made.reserve(n);
  for (int i = 0; i < n; ++i) made.push_back(make());
  return made;
}

// Frees a scattered batch of what make makes among n of them, the batch made again before each round;
// settle runs once the n are made.
double free_scattered(int n, const std::function<Ent()>& make, int seed = 7,
                      const std::function<void()>& settle = {}) {
  std::vector<Ent> world = many(n, make);
  if (settle) settle();
  int round = 0;
  std::vector<int> which;
  return best_of_three(
      [&] {
        // The batch freed last round is made again, at the end of the lists.
        for (int i : which) world[i] = make();
        which = pick_scattered(scattered(n, seed), kBatch, seed + round++);
      },
      [&] {
        for (int i : which) FreeEntity(world[i]);
        return kBatch;
      });
}

double copy_boned_mesh(int n) {
  MeshH source = boned_mesh();
  for (int i = 0; i < n; ++i) CopyEntity(source);
  return best_of_three([] {},
                       [&] {
                         for (int i = 0; i < kBatch; ++i) CopyEntity(source);
                         return kBatch;
                       });
}

double free_boned_copy(int n) {
  MeshH source = boned_mesh();
  return free_scattered(n, [&] { return CopyEntity(source); });
}

// A copy freed and another made in its place, the freed copy's handle dropped by the program there
// and then, as a game recycling its animated characters does.
double drop_and_copy_boned(int n) {
  MeshH source = boned_mesh();
  std::vector<Ent> world = many(n, [&] { return CopyEntity(source); });
  int round = 0;
  std::vector<int> which;
  return best_of_three([&] { which = pick_scattered(scattered(n, 61), kBatch, 67 + round++); },
                       [&] {
                         for (int i : which) {
                           FreeEntity(world[i]);
                           world[i] = CopyEntity(source);
                         }
                         return kBatch;
                       });
}

double load_texture_new(int n) {
  const auto& files = texture_files();
  for (int i = 0; i < n; ++i) LoadTexture(files[i]);
  int next = n;
  return best_of_three([] {},
                       [&] {
                         for (int i = 0; i < kBatch; ++i) LoadTexture(files[next++]);
                         return kBatch;
                       });
}

double load_texture_cached(int n) {
  const auto& files = texture_files();
  for (int i = 0; i < n; ++i) LoadTexture(files[i]);
  int round = 0;
  std::vector<int> which;
  return best_of_three([&] { which = pick_scattered(scattered(n, 1), kBatch, 11 + round++); },
                       [&] {
                         for (int i : which) LoadTexture(files[i]);
                         return kBatch;
                       });
}

// Each file loaded once, or twice (the second load a cache hit, as when two models share a map).
double free_texture_loaded(int n, int loads) {
  const auto& files = texture_files();
  std::vector<Tex> loaded;
  for (int i = 0; i < n; ++i) loaded.push_back(LoadTexture(files[i]));
  for (int k = 1; k < loads; ++k)
    for (int i = 0; i < n; ++i) LoadTexture(files[i]);
  int round = 0;
  std::vector<int> which;
  return best_of_three([&] { which = scattered(n, 13 + round++); },
                       [&] {
                         int freed = 0;
                         for (int i : which) {
                           if (freed == kBatch) break;
                           if (!loaded[i]) continue;
                           FreeTexture(loaded[i]);
                           loaded[i] = nullptr;
                           ++freed;
                         }
                         return freed;
                       });
}
double free_texture(int n) { return free_texture_loaded(n, 1); }
double free_texture_loaded_twice(int n) { return free_texture_loaded(n, 2); }

double free_mesh_with_children(int n) {
  MeshH mesh;
  return best_of_three(
      [&] {
        mesh = CreateCube();
        for (int i = 0; i < n; ++i) CreatePivot(mesh);
      },
      [&] {
        FreeEntity(mesh);
        return n;
      });
}

double create_bone(int n) {
  MeshH mesh = CreateCube();
  for (int i = 0; i < n; ++i) CreateBone(mesh, mesh);
  return best_of_three([] {},
                       [&] {
                         for (int i = 0; i < kBatch; ++i) CreateBone(mesh, mesh);
                         return kBatch;
                       });
}

double free_bone(int n) {
  MeshH mesh = CreateCube();
  return free_scattered(n, [&] { return Ent(CreateBone(mesh, mesh)); });
}

double edit_shared_surface(int n) {
  MeshH mesh = CreateMesh();
  SurfH surf = CreateSurface(mesh);
  for (int i = 0; i < 3; ++i) AddVertex(surf, float(i), 0, float(i & 1));
  AddTriangle(surf, 0, 1, 2);
  for (int i = 0; i < n; ++i) CopyEntity(mesh);
  return best_of_three([] {},
                       [&] {
                         for (int i = 0; i < kBatch; ++i) {
                           const int v = AddVertex(surf, float(i), 1, 0);
                           VertexCoords(surf, v, float(i), 2, 0);
                           AddTriangle(surf, 0, 1, v);
                         }
                         return 3 * kBatch;
                       });
}

double free_pivot(int n) {
  return free_scattered(n, [] { return Ent(CreatePivot()); });
}
double free_cube(int n) {
  return free_scattered(n, [] { return Ent(CreateCube()); });
}
double free_camera(int n) {
  return free_scattered(n, [] { return Ent(CreateCamera()); });
}

double free_newest_camera(int n) {
  many(n, [] { return Ent(CreateCamera()); });
  std::vector<Ent> batch;
  return best_of_three([&] { batch = many(kBatch, [] { return Ent(CreateCamera()); }); },
                       [&] {
                         for (auto it = batch.rbegin(); it != batch.rend(); ++it) FreeEntity(*it);
                         return kBatch;
                       });
}

double free_terrain(int n) {
  return free_scattered(n, [] { return Ent(CreateTerrain(4)); });
}

double free_emitter(int n) {
  Ent particle = CreateSprite();
  auto make = [&] {
    EmitterH e = CreateParticleEmitter(particle);
    EmitterRate(e, 1);
    return Ent(e);
  };
  return free_scattered(n, make, 17, [] {
    for (int i = 0; i < 3; ++i) UpdateWorld();
  });
}

double entity_pick_mode(int n) {
  std::vector<Ent> world = many(n, [] { return Ent(CreateCube()); });
  for (const Ent& e : world) EntityPickMode(e, 2);
  int round = 0;
  std::vector<Ent> batch;
  return best_of_three([&] { batch = pick_scattered(world, kBatch, 19 + round++); },
                       [&] {
                         for (const Ent& e : batch) EntityPickMode(e, 0);
                         for (const Ent& e : batch) EntityPickMode(e, 2);
                         return 2 * kBatch;
                       });
}

double entity_type(int n) {
  std::vector<Ent> world = many(n, [] { return Ent(CreateCube()); });
  for (const Ent& e : world) EntityType(e, 1);
  int round = 0;
  std::vector<Ent> batch;
  return best_of_three([&] { batch = pick_scattered(world, kBatch, 23 + round++); },
                       [&] {
                         for (const Ent& e : batch) EntityType(e, 2);
                         for (const Ent& e : batch) EntityType(e, 1);
                         return 2 * kBatch;
                       });
}

double free_typed_pickable(int n) {
  return free_scattered(n, [] {
    Ent e = CreateCube();
    EntityType(e, 1);
    EntityPickMode(e, 2);
    return e;
  });
}

double create_brush_after_free(int n) {
  std::vector<std::shared_ptr<TBrush>> world;
  for (int i = 0; i < n; ++i) world.push_back(CreateBrush());
  int round = 0;
  std::vector<int> which;
  return best_of_three([&] { which = pick_scattered(scattered(n, 3), kBatch, 29 + round++); },
                       [&] {
                         for (int i : which) {
                           FreeBrush(world[i]);
                           world[i] = CreateBrush();
                         }
                         return kBatch;
                       });
}

double animate(int n) {
  MeshH source = boned_mesh();
  std::vector<Ent> world = many(n, [&] { return CopyEntity(source); });
  int round = 0;
  std::vector<Ent> batch;
  return best_of_three([&] { batch = pick_scattered(world, kBatch, 31 + round++); },
                       [&] {
                         for (const Ent& e : batch) Animate(e, 1);
                         for (const Ent& e : batch) Animate(e, 0);
                         return 2 * kBatch;
                       });
}

double free_with_action(int n) {
  return free_scattered(n, [] {
    Ent e = CreatePivot();
    ActionMoveBy(e, 1, 0, 0, 0.01f);
    return e;
  });
}

// Each pivot held to the anchor by a constraint of its own; freeing one frees its constraint.
double free_constrained(int n) {
  Ent anchor = CreatePivot();
  return free_scattered(n, [&] {
    Ent e = CreatePivot();
    CreateConstraint(e, anchor, 1);
    return e;
  });
}

// Every pivot of the world freed through the flat interface from a particle's callback: the frees
// wait for the update's end and then run in turn, each among those still waiting.
std::vector<Entity*> flat_frees;
int free_through_flat(Entity*, int) {
  for (Entity* e : std::exchange(flat_frees, {})) FreeEntity_(e);
  return 0;
}

double free_flat_from_callback(int n) {
  Ent particle = CreateSprite();
  HideEntity(particle);
  EmitterH emitter = CreateParticleEmitter(particle);
  EmitterRate(emitter, 1);
  EmitterParticleLife(emitter, 0, 1000, 1);
  EmitterParticleFunction(emitter, &free_through_flat);
  UpdateWorld();
  UpdateWorld();
  std::vector<Ent> world;
  int round = 0;
  return best_of_three(
      [&] {
        world = many(n, [] { return Ent(CreatePivot()); });
        for (const Ent& e : pick_scattered(world, n, 41 + round++)) flat_frees.push_back(core_of(e));
      },
      [&] {
        UpdateWorld();
        return n - int(flat_frees.size());
      });
}

double entity_list_remove(int n) {
  std::vector<Ent> world = many(n, [] { return Ent(CreatePivot()); });
  int round = 0;
  std::vector<Ent> batch;
  std::vector<int> which;
  return best_of_three(
      [&] {
        // The pivots taken out last round are freed and made again.
        for (int i : which) {
          FreeEntity(world[i]);
          world[i] = CreatePivot();
        }
        which = pick_scattered(scattered(n, 9), kBatch, 37 + round++);
      },
      [&] {
        for (int i : which) EntityListRemove(world[i], HandleRegistry::entity_list, nullptr);
        return kBatch;
      });
}

double entity_parent(int n) {
  std::vector<Ent> world = many(n, [] { return Ent(CreatePivot()); });
  int round = 0;
  std::vector<Ent> batch, parents;
  return best_of_three(
      [&] {
        batch = pick_scattered(world, kBatch, 41 + round);
        parents = pick_scattered(world, kBatch, 43 + round++);
      },
      [&] {
        for (int i = 0; i < kBatch; ++i)
          if (batch[i] != parents[i]) EntityParent(batch[i], parents[i]);
        for (const Ent& e : batch) EntityParent(e, nullptr);
        return 2 * kBatch;
      });
}

double free_copy_sharing_surface(int n) {
  MeshH source = CreateCube();
  return free_scattered(n, [&] { return CopyEntity(source); });
}

double create_pivot(int n) {
  many(n, [] { return Ent(CreatePivot()); });
  return best_of_three([] {},
                       [] {
                         for (int i = 0; i < kBatch; ++i) CreatePivot();
                         return kBatch;
                       });
}

double copy_cube(int n) {
  MeshH source = CreateCube();
  many(n, [&] { return CopyEntity(source); });
  return best_of_three([] {},
                       [&] {
                         for (int i = 0; i < kBatch; ++i) CopyEntity(source);
                         return kBatch;
                       });
}

// A pickable template copied among n of its copies (a wave of enemies spawned from one).
double copy_pickable_cube(int n) {
  MeshH source = CreateCube();
  EntityPickMode(source, 2);
  many(n, [&] { return CopyEntity(source); });
  return best_of_three([] {},
                       [&] {
                         for (int i = 0; i < kBatch; ++i) CopyEntity(source);
                         return kBatch;
                       });
}

double get_child(int n) {
  Ent parent = CreatePivot();
  for (int i = 0; i < n; ++i) CreatePivot(parent);
  int round = 0;
  std::vector<int> which;
  return best_of_three([&] { which = pick_scattered(scattered(n, 5), kBatch, 47 + round++); },
                       [&] {
                         for (int i : which) benchmark::DoNotOptimize(GetChild(parent, i + 1));
                         return kBatch;
                       });
}

double create_light_free(int n) {
  // Lights beyond the eighth are refused; the others of the world are pivots.
  many(n, [] { return Ent(CreatePivot()); });
  return best_of_three([] {},
                       [] {
                         for (int i = 0; i < kBatch; ++i) FreeEntity(CreateLight());
                         return kBatch;
                       });
}

// A city as a program files it: an octree of 2000 x 200 x 2000 half extents and its buildings
// filed at level 8 (cells 15.6 units across) at scattered ground places.
struct City {
  OcTreeH tree = CreateOcTree(2000, 200, 2000);
  std::mt19937 places{61};
  void file(const MeshH& building, bool block) {
    std::uniform_real_distribution<float> ground(-2000, 2000);
    const float x = ground(places), z = ground(places);
    if (block)
      OctreeBlock(tree, building, 8, x, 3, z, 0, 1e9f);
    else
      OctreeMesh(tree, building, 8, x, 3, z, 0, 1e9f);
  }
};

std::vector<MeshH> new_cubes(int count) {
  std::vector<MeshH> made(count);
  for (MeshH& m : made) m = CreateCube();
  return made;
}

// A batch of new cubes filed among n filed members, or as blocks, which leave the world's top
// level, beside n plain buildings standing there.
double file_among(int n, bool block) {
  City city;
  for (int i = 0; i < n; ++i) {
    MeshH building = CreateCube();
    if (!block) city.file(building, false);
  }
  std::vector<MeshH> batch;
  return best_of_three([&] { batch = new_cubes(kBatch); },
                       [&] {
                         for (const MeshH& m : batch) city.file(m, block);
                         return kBatch;
                       });
}
double octree_mesh(int n) { return file_among(n, false); }
double octree_block(int n) { return file_among(n, true); }

double free_filed_mesh(int n) {
  City city;
  return free_scattered(n, [&] {
    MeshH building = CreateCube();
    city.file(building, false);
    return Ent(building);
  });
}

// Picks among n pickable entities at a fixed scatter, about one in every 27 cubic units of a cube
// that grows with n, so that a pick near one meets the same crowd at every n: spheres and boxes
// are pivots, polygons copies of a cube. Each pick of a batch starts 3 units from one of them.
struct PickWorld {
  std::vector<Ent> targets;
  std::vector<std::array<float, 3>> at;
};

PickWorld pick_world(int n, int mode) {
  MeshH source = CreateCube();
  const float side = 3 * std::cbrt(float(n));
  std::mt19937 rng(61);
  std::uniform_real_distribution<float> place(-side / 2, side / 2);
  PickWorld w;
  for (int i = 0; i < n; ++i) {
    Ent e = mode == 2 ? CopyEntity(source) : Ent(CreatePivot());
    w.at.push_back({place(rng), place(rng), place(rng)});
    PositionEntity(e, w.at.back()[0], w.at.back()[1], w.at.back()[2]);
    EntityRadius(e, 0.5f);
    EntityPickMode(e, mode);
    w.targets.push_back(e);
  }
  FreeEntity(source);
  return w;
}

// A batch of picks each from beside a scattered target, by pick: its start and its aim.
double picks_near(int n, int mode, const std::function<void(const std::array<float, 3>&, const Ent&)>& pick) {
  const PickWorld w = pick_world(n, mode);
  int round = 0;
  std::vector<int> which;
  return best_of_three([&] { which = pick_scattered(scattered(n, 67), kBatch, 71 + round++); },
                       [&] {
                         for (int i : which) pick(w.at[i], w.targets[i]);
                         return kBatch;
                       });
}

double line_pick_near(int n, int mode) {
  return picks_near(n, mode, [](const std::array<float, 3>& p, const Ent&) {
    benchmark::DoNotOptimize(LinePick(p[0] - 3, p[1] + 0.2f, p[2] + 0.1f, 6, 0, 0));
  });
}
double pick_line_near_sphere(int n) { return line_pick_near(n, 1); }
double pick_line_near_cube(int n) { return line_pick_near(n, 2); }
double pick_line_near_box(int n) { return line_pick_near(n, 3); }

double pick_line_miss_polygons(int n) {
  return picks_near(n, 2, [](const std::array<float, 3>& p, const Ent&) {
    benchmark::DoNotOptimize(LinePick(p[0] - 1, p[1] + 2.5f, p[2], 2, 0, 0));
  });
}

// Fifty line picks a frame after every sphere moved (towers aiming among moving units): the
// first pick after the moves sorts the pickables again, a share of each pick.
double pick_line_after_moves(int n) {
  PickWorld w = pick_world(n, 1);
  int round = 0;
  std::vector<int> which;
  constexpr int kPicksAFrame = 50;
  return best_of_three(
      [&] {
        const float shift = round % 2 ? 0.3f : -0.3f;
        for (std::size_t i = 0; i < w.targets.size(); ++i) {
          w.at[i][0] += shift;
          PositionEntity(w.targets[i], w.at[i][0], w.at[i][1], w.at[i][2]);
        }
        which = pick_scattered(scattered(n, 83), kPicksAFrame, 89 + round++);
      },
      [&] {
        for (int i : which) {
          const auto& p = w.at[i];
          benchmark::DoNotOptimize(LinePick(p[0] - 3, p[1] + 0.2f, p[2] + 0.1f, 6, 0, 0));
        }
        return kPicksAFrame;
      });
}

// A pickable cube repeated, then a line pick beside a scattered sphere, again and again (a
// spawner among picking towers): each repeat joins the picks' grids as it is made. Through the
// flat interface, whose RepeatMesh costs the same at every size.
double pick_line_after_repeat(int n) {
  const PickWorld w = pick_world(n, 1);
  Mesh* source = CreateCube_(nullptr);
  EntityPickMode_(source, 2, 1);
  HideEntity_(source);
  int round = 0;
  std::vector<int> which;
  const double seconds =
      best_of_three([&] { which = pick_scattered(scattered(n, 97), kBatch, 101 + round++); },
                    [&] {
                      for (int i : which) {
                        const auto& p = w.at[i];
                        PositionEntity_(RepeatMesh_(source, nullptr), p[0] + 40, p[1], p[2], 0);
                        benchmark::DoNotOptimize(LinePick_(p[0] - 3, p[1] + 0.2f, p[2] + 0.1f, 6, 0, 0, 0));
                      }
                      return kBatch;
                    });
  FreeEntity_(source);
  return seconds;
}

// EntityPick, CameraPick and EntityVisible from an entity of no pick mode placed beside the
// target and turned to it.
double picks_from_beside(int n, int mode, const Ent& eye, const std::function<void(const Ent&)>& pick) {
  return picks_near(n, mode, [&](const std::array<float, 3>& p, const Ent& target) {
    PositionEntity(eye, p[0] - 3, p[1] + 0.2f, p[2] + 0.1f);
    PointEntity(eye, target);
    pick(target);
  });
}

double entity_pick_near(int n, int mode) {
  Ent eye = CreatePivot();
  return picks_from_beside(n, mode, eye, [&](const Ent&) { benchmark::DoNotOptimize(EntityPick(eye, 6)); });
}
double pick_entity_spheres(int n) { return entity_pick_near(n, 1); }
double pick_entity_polygons(int n) { return entity_pick_near(n, 2); }

// Through a camera at one face of the world looking across it, drawn once: each pick's line runs
// from the near plane to the far one, 1,000 units, slanted through the whole world.
double pick_camera_polygons(int n) {
  const PickWorld w = pick_world(n, 2);
  auto cam = CreateCamera();
  CameraViewport(cam, 0, 0, 640, 480);
  PositionEntity(cam, 0, 0, -1.5f * std::cbrt(float(n)) - 3);
  RenderWorld();
  std::mt19937 rng(79);
  std::uniform_real_distribution<float> across(0, 640), down(0, 480);
  std::vector<std::array<float, 2>> points;
  return best_of_three(
      [&] {
        points.clear();
        for (int i = 0; i < kBatch; ++i) points.push_back({across(rng), down(rng)});
      },
      [&] {
        for (const auto& p : points) benchmark::DoNotOptimize(CameraPick(cam, p[0], p[1]));
        return kBatch;
      });
}

double pick_entity_visible_polygons(int n) {
  Ent eye = CreatePivot();
  return picks_from_beside(n, 2, eye, [&](const Ent& target) { benchmark::DoNotOptimize(EntityVisible(eye, target)); });
}

// A world update of n movers colliding with one another (sphere against sphere, stop), about one
// in every 27 cubic units, of which one in fifty stands at a position or has a radius that is not
// a number, endless or 1e30: seconds an update.
double update_world_wild_movers(int n) {
  const float side = 3 * std::cbrt(float(n));
  std::mt19937 rng(73);
  std::uniform_real_distribution<float> place(-side / 2, side / 2), step(-0.6f, 0.6f);
  const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f};
  std::vector<Ent> movers;
  std::vector<std::array<float, 6>> moves;
  for (int i = 0; i < n; ++i) {
    Ent e = CreatePivot();
    std::array<float, 6> m{place(rng), place(rng), place(rng)};
    for (int a = 0; a < 3; ++a) m[3 + a] = m[a] + step(rng);
    EntityRadius(e, 0.5f);
    if (i % 50 == 7) {
      const float w = wild[(i / 50) % 3];
      if ((i / 150) % 2 == 0) {
        m = {w, 0, 0, w, 0, 0};
      } else {
        EntityRadius(e, w);
      }
    }
    EntityType(e, 1);
    movers.push_back(e);
    moves.push_back(m);
  }
  Collisions(1, 1, 1, 1);
  return best_of_three(
      [&] {
        for (std::size_t i = 0; i < movers.size(); ++i) {
          PositionEntity(movers[i], moves[i][0], moves[i][1], moves[i][2], 1);
          ResetEntity(movers[i]);
          PositionEntity(movers[i], moves[i][3], moves[i][4], moves[i][5], 1);
        }
      },
      [] {
        UpdateWorld();
        return 1;
      });
}

// A frame of 256 cubes in view among n entities that draw nothing: hidden cubes, cubes behind the
// camera or pivots; microseconds a frame a drawn cube. Made through the flat interface, whose
// entities hand no field to the program, or through handles, which hold every entity's fields.
enum class Undrawn { kHidden, kBehind, kPivots };
constexpr int kDrawnCubes = 256;

// The commands a world is made with, on core entities.
struct Maker {
  Entity* (*cube)(Entity* master);  // a copy of master, or master itself when null
  Entity* (*pivot)();
  void (*hide)(Entity*);
  void (*place)(Entity*, float x, float y, float z);
  void (*scale)(Entity*, float s);
};

const Maker kFlat = {
    [](Entity* master) { return master ? CopyEntity_(master, nullptr) : static_cast<Entity*>(CreateCube_(nullptr)); },
    [] { return static_cast<Entity*>(CreatePivot_(nullptr)); },
    [](Entity* e) { HideEntity_(e); },
    [](Entity* e, float x, float y, float z) { PositionEntity_(e, x, y, z, 0); },
    [](Entity* e, float s) { ScaleEntity_(e, s, s, s, 0); },
};

Ent handle(Entity* e) { return TEntity::GetObject(e); }
const Maker kHandles = {
    [](Entity* master) { return core_of(master ? CopyEntity(handle(master)) : Ent(CreateCube())); },
    [] { return core_of(Ent(CreatePivot())); },
    [](Entity* e) { HideEntity(handle(e)); },
    [](Entity* e, float x, float y, float z) { PositionEntity(handle(e), x, y, z); },
    [](Entity* e, float s) { ScaleEntity(handle(e), s, s, s); },
};

double frame_among(int n, Undrawn undrawn, const Maker& make) {
  CameraRange(CreateCamera(), 1, 1000);
  Entity* master = make.cube(nullptr);
  make.hide(master);
  for (int i = 0; i < n; ++i) {
    const float x = float(i % 100) - 50, y = float((i / 100) % 100) - 50;
    if (undrawn == Undrawn::kPivots) {
      make.place(make.pivot(), x, y, 60);
      continue;
    }
    Entity* cube = make.cube(master);
    make.place(cube, x, y, undrawn == Undrawn::kBehind ? -60.0f : 60.0f);
    if (undrawn == Undrawn::kHidden) make.hide(cube);
  }
  for (int i = 0; i < kDrawnCubes; ++i) {
    Entity* cube = make.cube(master);
    make.place(cube, float(i % 16) * 2 - 15, float(i / 16) * 2 - 15, 40);
    make.scale(cube, 0.5f);
  }
  // The first frame builds what the pass keeps of a still scene.
  RenderWorld();
  RenderWorld();
  return best_of_three([] {},
                       [] {
                         for (int i = 0; i < 5; ++i) RenderWorld();
                         return 5 * kDrawnCubes;
                       });
}

double render_among_hidden(int n) { return frame_among(n, Undrawn::kHidden, kFlat); }
double render_among_behind(int n) { return frame_among(n, Undrawn::kBehind, kFlat); }
double render_among_pivots(int n) { return frame_among(n, Undrawn::kPivots, kFlat); }
double render_among_hidden_handles(int n) { return frame_among(n, Undrawn::kHidden, kHandles); }
double render_among_behind_handles(int n) { return frame_among(n, Undrawn::kBehind, kHandles); }
double render_among_pivots_handles(int n) { return frame_among(n, Undrawn::kPivots, kHandles); }

// The totals a program meets: 16,000 of them made, then all freed in scattered order; seconds each.
double make_and_free(const std::function<Ent()>& make, const char* made_name, benchmark::State& state) {
  const auto start = Clock::now();
  std::vector<Ent> world = many(16000, make);
  const double made = seconds_since(start);
  const auto freeing = Clock::now();
  for (int i : scattered(16000, 53)) FreeEntity(world[i]);
  const double freed = seconds_since(freeing);
  state.counters[made_name] = made;
  state.counters["s_to_free"] = freed;
  return made + freed;
}

double total_boned_copies(benchmark::State& state) {
  MeshH source = boned_mesh();
  return make_and_free([&] { return CopyEntity(source); }, "s_to_copy", state);
}

double total_texture_files(benchmark::State& state) {
  const auto& files = texture_files();
  const auto start = Clock::now();
  std::vector<Tex> loaded;
  for (int i = 0; i < 16000; ++i) loaded.push_back(LoadTexture(files[i]));
  const double made = seconds_since(start);
  const auto freeing = Clock::now();
  for (int i : scattered(16000, 59)) FreeTexture(loaded[i]);
  const double freed = seconds_since(freeing);
  state.counters["s_to_load"] = made;
  state.counters["s_to_free"] = freed;
  return made + freed;
}

bool open_world(benchmark::State& state) {
  static std::unique_ptr<platform::GLWindow> window = OpenBenchWindow(0);
  if (!window) {
    state.SkipWithError("no GL window");
    return false;
  }
  window->MakeCurrent();
  InitEngineModule();
  TGlobal3D::InitGlobals();
  return true;
}

void run_total(benchmark::State& state, double (*total)(benchmark::State&)) {
  if (!open_world(state)) return;
  for (auto _ : state) {
    state.SetIterationTime(total(state));
    ClearWorld(1, 1, 1);
  }
}

void run_row(benchmark::State& state, Row row) {
  if (!open_world(state)) return;
  const int n = int(state.range(0));
  double per_call = 0;
  for (auto _ : state) {
    per_call = row(n);
    state.SetIterationTime(per_call);
    ClearWorld(1, 1, 1);
  }
  state.counters["us_a_call"] = per_call * 1e6;
}

// A 3DS file of n faces, each in a smoothing group word of its own, all meeting at one point (a
// flat fan around one vertex, or a stack on three vertices at one place), loaded whole: a call is
// a load, whose smoothing work at that point grows with n.
double load_3ds_smoothing(const m3dsw::Object& object) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tarnel_growth_" + std::to_string(::getpid()) + "_" + object.name + ".3ds");
  m3dsw::Model model;
  model.objects = {object};
  m3dsw::WriteFile(m3dsw::Write(model), path.string());
  const double seconds = best_of_three([] {},
                                       [&] {
                                         FreeEntity(LoadMesh(path.string()));
                                         return 1;
                                       });
  std::filesystem::remove(path);
  return seconds;
}

double load_3ds_smoothing_fan(int n) { return load_3ds_smoothing(m3dsw::SmoothingFan(n)); }
double load_3ds_smoothing_stack(int n) { return load_3ds_smoothing(m3dsw::SmoothingStack(n)); }

const bool registered = [] {
  const std::pair<const char*, Row> rows[] = {
      {"copy_boned_mesh", copy_boned_mesh},
      {"free_boned_copy", free_boned_copy},
      {"load_texture_new", load_texture_new},
      {"load_texture_cached", load_texture_cached},
      {"free_texture", free_texture},
      {"free_texture_loaded_twice", free_texture_loaded_twice},
      {"free_mesh_a_child", free_mesh_with_children},
      {"create_bone", create_bone},
      {"free_bone", free_bone},
      {"edit_shared_surface", edit_shared_surface},
      {"free_pivot", free_pivot},
      {"free_cube", free_cube},
      {"free_camera", free_camera},
      {"free_newest_camera", free_newest_camera},
      {"free_terrain", free_terrain},
      {"free_emitter", free_emitter},
      {"entity_pick_mode", entity_pick_mode},
      {"entity_type", entity_type},
      {"free_typed_pickable", free_typed_pickable},
      {"create_brush_after_free", create_brush_after_free},
      {"animate", animate},
      {"free_with_action", free_with_action},
      {"free_constrained", free_constrained},
      {"free_flat_from_callback", free_flat_from_callback},
      {"entity_list_remove", entity_list_remove},
      {"entity_parent", entity_parent},
      {"free_copy_sharing_surface", free_copy_sharing_surface},
      {"create_pivot", create_pivot},
      {"copy_cube", copy_cube},
      {"copy_pickable_cube", copy_pickable_cube},
      {"get_child", get_child},
      {"create_free_light", create_light_free},
      {"octree_mesh", octree_mesh},
      {"octree_block", octree_block},
      {"octree_free_member", free_filed_mesh},
      {"load_3ds_smoothing_fan", load_3ds_smoothing_fan},
      {"load_3ds_smoothing_stack", load_3ds_smoothing_stack},
      {"update_world_wild_movers", update_world_wild_movers},
      {"pick_line_near_sphere", pick_line_near_sphere},
      {"pick_line_near_cube", pick_line_near_cube},
      {"pick_line_miss_polygons", pick_line_miss_polygons},
      {"pick_line_near_box", pick_line_near_box},
      {"pick_entity_spheres", pick_entity_spheres},
      {"pick_entity_polygons", pick_entity_polygons},
      {"pick_camera_polygons", pick_camera_polygons},
      {"pick_entity_visible_polygons", pick_entity_visible_polygons},
      {"pick_line_after_moves", pick_line_after_moves},
      {"render_among_hidden", render_among_hidden},
      {"render_among_behind", render_among_behind},
      {"render_among_pivots", render_among_pivots},
      {"render_among_hidden_handles", render_among_hidden_handles},
      {"render_among_behind_handles", render_among_behind_handles},
      {"render_among_pivots_handles", render_among_pivots_handles},
      {"drop_and_copy_boned", drop_and_copy_boned},
      {"pick_line_after_repeat", pick_line_after_repeat},
  };
  // Octrees are filled with tens of thousands of meshes (a city's buildings), picks meet tens of
  // thousands of pickables, a frame walks the whole world, and crowds of copies are dropped and
  // made again: their rows go further.
  auto sizes_of = [](const std::string& name) {
    std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
    for (const char* far : {"octree_", "pick_", "render_among_", "drop_and_copy_"})
      if (name.rfind(far, 0) == 0) sizes.push_back(64000);
    return sizes;
  };
  for (const auto& [name, row] : rows) {
    auto* b = benchmark::RegisterBenchmark((std::string("growth/") + name).c_str(),
                                           [row = row](benchmark::State& state) { run_row(state, row); });
    for (int n : sizes_of(name)) b->Arg(n);
    b->Unit(benchmark::kMicrosecond)->Iterations(1)->UseManualTime();
  }
  benchmark::RegisterBenchmark("growth_total/boned_copies_16000",
                               [](benchmark::State& state) { run_total(state, total_boned_copies); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("growth_total/texture_files_16000",
                               [](benchmark::State& state) { run_total(state, total_texture_files); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseManualTime();
  return true;
}();

}  // namespace

}  // namespace bench
