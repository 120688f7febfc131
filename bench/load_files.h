// What the large-file load benchmarks share: a temporary folder that goes at exit, a baseline of
// reading a file's bytes alone, and a timed loop that sets the per-unit time and the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>
#include <string>
#include <utility>

namespace bench {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Path(const std::string& file) const { return dir_ + "/" + file; }

 private:
  std::string dir_;
};

// Writes the bytes to path; aborts when that fails, since no benchmark could mean anything then.
void WriteBytes(const std::string& path, const void* bytes, std::size_t size);

// The fastest of a few reads of the whole file into memory, in seconds: what any reader must pay.
double ReadBytesSeconds(const std::string& path);

// A baseline's name and its time in seconds.
using Baselines = std::vector<std::pair<std::string, double>>;

// Times load() alone in each iteration (release(result) runs untimed) and gives the benchmark that
// time. Sets "per_<unit>" (the time per unit, units per load) and "x_<name>" for each baseline (the
// mean load over the baseline's time). A load that gives nothing ends the benchmark with an error.
template <class Load, class Release>
void TimedLoads(benchmark::State& state, double units, const char* unit, const Baselines& baselines, Load load,
                Release release) {
  using Clock = std::chrono::steady_clock;
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    auto result = load();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result) {
      state.SkipWithError("the reader gave nothing");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    release(result);
  }
  state.counters[std::string("per_") + unit] =
      benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  for (const auto& [name, seconds] : baselines)
    if (state.iterations() > 0 && seconds > 0)
      state.counters["x_" + name] = total / double(state.iterations()) / seconds;
}

// Registers a load benchmark as the others are: milliseconds, at least a second, the loop's time.
void RegisterLoad(const std::string& name, void (*fn)(benchmark::State&));

}  // namespace bench
