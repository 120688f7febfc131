// The benchmark program: runs what is registered, reports as Google Benchmark does, then prints
// one table of the ratios of our figures to the peer engine's and to the bare-GL floor.
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene/global.h"

namespace bench {

std::string RenderBenchName(const std::string& who, int n, bool half_outside) {
  return "render/" + who + "/" + std::to_string(n) + (half_outside ? "/half_outside" : "/all_in_view");
}

std::string MovingBenchName(const std::string& who, int n) { return "render/" + who + "/" + std::to_string(n) + "/moving"; }

std::string SceneBenchName(const std::string& what, const std::string& who) { return "scene/" + what + "/" + who; }

void StartFromAnEmptyWorld() { Global::ClearWorld(1, 0, 0); }

namespace {

// The console report, and each benchmark's time (in its own unit) kept by name.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the benchmark; it is reported after the runs.
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failed.push_back(run.run_name.function_name + ": " + run.error_message);
        continue;
      }
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
        for (const auto& [counter, value] : run.counters) times[run.run_name.function_name + "#" + counter] = value;
      }
    }
  }
  std::map<std::string, double> times;
  std::vector<std::string> failed;  // the rows that did not run, with why
};

void print_cell(double value) {
  if (value > 0)
    std::printf(" %10.3f", value);
  else
    std::printf(" %10s", "-");
}

void print_row(const std::string& label, double ours, double peer, double raw) {
  std::printf("%-34s", label.c_str());
  print_cell(ours);
  print_cell(peer);
  print_cell(raw);
  print_cell(ours > 0 && peer > 0 ? ours / peer : 0);
  print_cell(ours > 0 && raw > 0 ? ours / raw : 0);
  std::printf("\n");
}

void print_table(const std::map<std::string, double>& times) {
  auto get = [&times](const std::string& name) {
    auto it = times.find(name);
    return it == times.end() ? 0.0 : it->second;
  };
  std::printf("\n%-34s %10s %10s %10s %10s %10s\n", "frame time (ms), 256 x 256", "ours", "peer", "raw",
              "ours/peer", "ours/raw");
  for (bool half : {false, true})
    for (int n : {100, 1000, 10000}) {
      const std::string label = std::to_string(n) + (half ? " cubes, half outside" : " cubes, all in view");
      print_row(label, get(RenderBenchName("ours", n, half)), get(RenderBenchName("peer", n, half)),
                get(RenderBenchName("raw", n, half)));
    }
  for (int n : {100, 1000, 10000})
    print_row(std::to_string(n) + " cubes, a tenth turning", get(MovingBenchName("ours", n)), 0,
              get(MovingBenchName("raw", n)));
  std::printf("\n%-34s %10s %10s %10s %10s %10s\n", "scene without drawing (us)", "ours", "peer", "raw",
              "ours/peer", "ours/raw");
  const std::pair<const char*, const char*> scene_rows[] = {
      {"world_matrices", "world matrices, 10000-entity tree"},
      {"render_list_all_in_view", "render list, 10000 all in view"},
      {"render_list_half_outside", "render list, 10000 half outside"},
  };
  for (const auto& [what, label] : scene_rows)
    print_row(label, get(SceneBenchName(what, "ours")), get(SceneBenchName(what, "peer")),
              get(SceneBenchName(what, "raw")));
  std::printf("\n%-34s %10s %10s %10s %10s %10s\n", "making and freeing (ms)", "ours", "peer", "raw",
              "ours/peer", "ours/raw");
  const double plain = get(SceneBenchName("free_plain_objects", "raw"));
  print_row("100000 pivots, freed one by one", get(SceneBenchName("free_one_by_one", "ours")), 0, plain);
  print_row("100000 pivots, ClearWorld", get(SceneBenchName("clear_world", "ours")), 0, plain);
  std::printf("\n%-34s %10s %10s %10s %10s %10s\n", "one emitter update (us)", "ours", "peer", "raw",
              "ours/peer", "ours/raw");
  const double particles = get(SceneBenchName("particles_update", "ours"));
  print_row("10000 particles", particles, 0, get(SceneBenchName("particles_update_plain", "raw")));
  std::printf("%-34s %10.4f\n", "  per particle (us)", particles / 10000);
  std::printf("\n%-34s %10s %10s %10s %10s %10s\n", "1000 sphere moves (us)", "ours", "peer", "raw",
              "ours/peer", "ours/raw");
  const double moves = get(SceneBenchName("collide_1000_spheres_100k_tris", "ours"));
  const double every = get(SceneBenchName("collide_every_triangle_1k_tris", "raw"));
  print_row("100k-triangle tree, slide", moves, 0, every);
  print_row("100k-triangle tree, query only", get(SceneBenchName("collide_tree_query_100k_tris", "ours")), 0, every);
  std::printf("%-34s %10.4f\n", "  per sphere move (us)", moves / 1000);
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  // A fresh process's first round sees the allocator as any program does.
  if (argc == 3 && std::string(argv[1]) == "--fresh_round") return bench::FreshRound(argv[2]);
  // The software GL driver allocates and frees its command blocks every frame. With the allocator's
  // moving thresholds, whether those come back as fresh pages (a page fault each) depends on what
  // the process freed before, which made the same frame cost ten times more in one run than in the
  // next. Freed memory is kept in the process instead, the same for every renderer.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  if (argc == 3 && std::string(argv[1]) == "--count_rounds") return bench::CountRounds(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::OpenEveryRenderer();
  bench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bench::print_table(reporter.times);
  bench::PrintHandleTable(reporter.times);
  bench::PrintFreshMemoryTable(reporter.times);
  // A row that did not run leaves a hole in the tables: the run fails, naming each.
  for (const std::string& row : reporter.failed) std::fprintf(stderr, "benchmark row did not run: %s\n", row.c_str());
  return reporter.failed.empty() ? 0 : 1;
}
