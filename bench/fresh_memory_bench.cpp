// What a program pays the first time it makes its objects: a round of making and freeing pivots,
// cubes or brushes, through the core's flat functions and through the program's commands, each
// run in a process of its own started for it (every one on the same processor), so that the round
// finds the heap as a program's level does: fresh pages, no memory kept from before, and the C
// library's allocator as it comes (the benchmark program's own allocator settings are made after
// the fresh round has run, and its environment is passed on without the allocator's variables).
// Beside each first round: a warm round in the same process (the best of those after it; all in
// processor time), and the floor, a first round in a fresh process of plain new and delete of
// blocks of the byte sizes the round's objects have, written whole as a constructor writes them
// and kept in a vector as the round keeps its objects.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/flat/flat.h"
#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/world/global3d.h"

extern char** environ;

namespace bench {

namespace {

constexpr int kFreshSizes[] = {1000, 8000, 64000};
const char* const kFreshKinds[] = {"pivots", "cubes", "brushes"};
// Who makes the objects: the core's flat functions, the program's commands, and the plain-new
// floor of each.
const char* const kFreshWhos[] = {"floor_flat", "flat", "floor_handles", "handles"};
// Warm rounds after the first: three at least, and enough for 100,000 objects, so that a round of a
// thousand small objects is not one timer tick's worth.
int warm_rounds(int n) { return std::max(3, 100000 / n); }
// A handle and its reference counts share one block.
constexpr std::size_t kCountBytes = 16;

long page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Processor time of the process, the kernel's page faults included: on a shared machine the
// time a round waits for a processor would swamp what it costs.
double cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec * 1e-3;
}

template <typename Round>
FreshFigures measure(Round round, int n) {
  FreshFigures f;
  const long faults = page_faults();
  double start = cpu_us();
  round();
  f.first_us = (cpu_us() - start) / n;
  f.first_faults = double(page_faults() - faults) / n;
  const long warm_faults = page_faults();
  const int rounds = warm_rounds(n);
  for (int r = 0; r < rounds; ++r) {
    start = cpu_us();
    round();
    const double us = (cpu_us() - start) / n;
    if (r == 0 || us < f.warm_us) f.warm_us = us;
  }
  f.warm_faults = double(page_faults() - warm_faults) / (double(rounds) * n);
  return f;
}

// The floor's round: n objects, each a block of every size, freed in the order the kind's round
// frees its objects.
void plain_round(const std::string& kind, int n, const std::vector<std::size_t>& sizes) {
  std::vector<std::byte*> made;
  made.reserve(static_cast<std::size_t>(n) * sizes.size());
  for (int i = 0; i < n; ++i)
    for (std::size_t bytes : sizes) made.push_back(new std::byte[bytes]());
  benchmark::DoNotOptimize(made.data());
  if (kind == "brushes")
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete[] *it;
  else
    for (std::byte* block : made) delete[] block;
}

template <typename V>
std::size_t bytes_of(const V& array) {
  return array.capacity() * sizeof(typename V::value_type);
}

// The blocks of one object of the kind: the core's, and with handles the handles' a round makes.
std::vector<std::size_t> object_sizes(const std::string& kind, bool handles) {
  std::vector<std::size_t> sizes;
  if (kind == "pivots") {
    sizes = {sizeof(Pivot)};
    if (handles) sizes.push_back(sizeof(TPivot) + kCountBytes);
  } else if (kind == "brushes") {
    sizes = {sizeof(Brush)};
    if (handles) sizes.push_back(sizeof(TBrush) + kCountBytes);
  } else {
    // A cube's surface and arrays, read from one made for the purpose.
    Mesh* cube = CreateCube_(nullptr);
    const Surface* s = cube->surf_list.at(0);
    sizes = {sizeof(Mesh), bytes_of(cube->surf_list), sizeof(Surface), sizeof(Brush),
             bytes_of(s->vert_coords), bytes_of(s->vert_norm), bytes_of(s->vert_tex_coords0),
             bytes_of(s->vert_tex_coords1), bytes_of(s->vert_col), bytes_of(s->tris)};
    FreeEntity_(cube);
    std::erase(sizes, std::size_t{0});
    if (handles) {
      sizes.push_back(sizeof(TMesh) + kCountBytes);
      sizes.push_back(sizeof(TSurface) + kCountBytes);
    }
  }
  return sizes;
}

std::string fresh_name(const std::string& who, const std::string& kind, int n) {
  return "fresh/" + who + "/" + kind + "/" + std::to_string(n);
}

// The round description a fresh process is given for a figure.
std::string spec_of(const std::string& who, const std::string& kind, int n) {
  if (who.starts_with("floor_")) {
    std::string spec = "plain/" + kind + "/" + std::to_string(n) + "/";
    for (std::size_t bytes : object_sizes(kind, who == "floor_handles")) spec += std::to_string(bytes) + ",";
    spec.pop_back();
    return spec;
  }
  return who + "/" + kind + "/" + std::to_string(n);
}

// The environment a fresh process gets: the program's own, without the allocator's variables.
std::vector<char*> plain_environment() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MALLOC_", 7) != 0 && std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0) env.push_back(*e);
  env.push_back(nullptr);
  return env;
}

// The processor every fresh process runs on: the last one the program may use. On this virtual
// machine one process's figures moved by up to a half from one processor to the next (100,000
// pivot handles over the core alone 2.6-3.4, 100,000 brushes 2.7-3.8, in three runs of the
// make-and-free table; 2.5 and 2.4-2.7 in three with every process on one), so the roads compared
// all run on the same one.
int fresh_cpu() {
  static const int cpu = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    for (int c = CPU_SETSIZE - 1; c >= 0; --c)
      if (CPU_ISSET(c, &allowed)) return c;
    return -1;
  }();
  return cpu;
}

// Runs this program again for one fresh round; false when it could not run or said nothing.
bool RunFreshRound(const std::string& spec, FreshFigures& f) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = "tarnel_bench", flag = "--fresh_round", arg = spec;
  char* argv[] = {program.data(), flag.data(), arg.data(), nullptr};
  std::vector<char*> env = plain_environment();
  pid_t child = 0;
  // The child takes the spawning thread's processors; this thread's own are put back after.
  cpu_set_t own, one;
  CPU_ZERO(&one);
  const bool pinned = fresh_cpu() >= 0 && sched_getaffinity(0, sizeof own, &own) == 0;
  if (pinned) {
    CPU_SET(fresh_cpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  const int failed = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, env.data());
  if (pinned) sched_setaffinity(0, sizeof own, &own);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; !failed && (got = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  close(out[0]);
  int status = 0;
  if (failed || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::istringstream line(said);
  return static_cast<bool>(line >> f.first_us >> f.warm_us >> f.first_faults >> f.warm_faults);
}

void fresh_figure(benchmark::State& state, const std::string& who, const std::string& kind, int n) {
  const FreshFigures f = TimeFreshRounds(state, spec_of(who, kind, n), n, true);
  state.counters["first_us"] = f.first_us;
  state.counters["warm_us"] = f.warm_us;
  state.counters["faults"] = f.first_faults;
  state.counters["warm_faults"] = f.warm_faults;
}

const bool registered = [] {
  for (const char* kind : kFreshKinds)
    for (int n : kFreshSizes)
      for (const char* who : kFreshWhos) {
        const std::string k = kind, w = who;
        benchmark::RegisterBenchmark(fresh_name(who, kind, n).c_str(),
                                     [=](benchmark::State& s) { fresh_figure(s, w, k, n); })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kFreshProcesses)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
      }
  return true;
}();

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  return parts;
}

}  // namespace

FreshFigures TimeFreshRounds(benchmark::State& state, const std::string& spec, int n, bool first) {
  FreshFigures f;
  for (auto _ : state) {
    if (!RunFreshRound(spec, f)) {
      state.SkipWithError("the round's process failed");
      return {};
    }
    state.SetIterationTime((first ? f.first_us : f.warm_us) * n * 1e-6);
  }
  return f;
}

int FreshRound(const std::string& spec) {
  const std::vector<std::string> part = split(spec, '/');
  if (part.size() < 3) return 1;
  const std::string who = part[0], kind = part[1];
  const int n = std::stoi(part[2]);
  FreshFigures f;
  if (who == "plain") {
    if (part.size() != 4) return 1;
    std::vector<std::size_t> sizes;
    for (const std::string& bytes : split(part[3], ',')) sizes.push_back(std::stoul(bytes));
    f = measure([&] { plain_round(kind, n, sizes); }, n);
  } else if (who == "alone") {
    f = measure([&] { FlatRound(kind, n); }, n);
  } else {
    InitEngineModule();
    TGlobal3D::InitGlobals();
    if (who == "flat")
      f = measure([&] { FlatRound(kind, n); }, n);
    else
      f = measure([&] { HandleRound(kind, n); }, n);
  }
  std::printf("%.4f %.4f %.4f %.4f\n", f.first_us, f.warm_us, f.first_faults, f.warm_faults);
  return 0;
}

void PrintFreshMemoryTable(const std::map<std::string, double>& times) {
  auto get = [&](const std::string& name, const char* what) {
    auto it = times.find(name + "#" + what);
    return it == times.end() ? 0.0 : it->second;
  };
  bool any = false;
  for (const auto& [name, value] : times) any = any || name.starts_with("fresh/");
  if (!any) return;
  std::printf("\n%-22s %9s %9s %9s %9s %9s %9s %9s %9s\n", "us an object", "floor 1st", "flr warm", "first",
              "warm", "1st/floor", "flr flts", "1st flts", "wrm flts");
  for (const char* road : {"flat", "handles"}) {
    std::printf("through the %s\n", road == std::string("flat") ? "flat functions" : "handles");
    const std::string floor = std::string("floor_") + road;
    for (const char* kind : kFreshKinds)
      for (int n : kFreshSizes) {
        const std::string ours = fresh_name(road, kind, n), plain = fresh_name(floor, kind, n);
        const double floor_us = get(plain, "first_us"), first = get(ours, "first_us");
        const std::string label = std::to_string(n) + " " + kind;
        std::printf("%-22s %9.3f %9.3f %9.3f %9.3f %9.2f %9.3f %9.3f %9.3f\n", label.c_str(), floor_us,
                    get(plain, "warm_us"), first, get(ours, "warm_us"), floor_us > 0 ? first / floor_us : 0,
                    get(plain, "faults"), get(ours, "faults"), get(ours, "warm_faults"));
      }
  }
}

}  // namespace bench
