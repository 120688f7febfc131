// Benchmark names shared by the registrations and the table printed after the run.
#pragma once

#include <map>
#include <string>

namespace benchmark {
class State;
}

namespace bench {

// "render/<who>/<n>/all_in_view" or ".../half_outside".
std::string RenderBenchName(const std::string& who, int n, bool half_outside);
// "render/<who>/<n>/moving": all in view, a tenth of the cubes turned every frame.
std::string MovingBenchName(const std::string& who, int n);
// "scene/<what>/<who>".
std::string SceneBenchName(const std::string& what, const std::string& who);

// Frees every entity left in the world, for a row that makes and counts its own: an earlier row
// may leave some, and any world update leaves the collision step's own pivots.
void StartFromAnEmptyWorld();

// Opens every renderer's window and context once, so that each benchmark runs with the same
// windows and contexts alive: the software rasteriser's frame times depend on what else it has open.
void OpenEveryRenderer();

// The object layer's costs a program pays per object, against the floor of the core's flat functions
// before the layer starts; the table follows the run's others.
void PrintHandleTable(const std::map<std::string, double>& times);
// Runs the make-and-free rounds of spec ("flat/cubes/100000": alone, flat or handles; pivots, cubes
// or brushes; the count) for an instruction counter, which counts bench::counted_rounds; prints how
// many objects were counted. Gives the program's exit status.
int CountRounds(const std::string& spec);
// One round of making n objects of a kind ("pivots", "cubes" or "brushes") and freeing them again
// (pivots and cubes oldest first, brushes newest first), through the core's flat functions or
// through the program's commands.
void FlatRound(const std::string& kind, int n);
void HandleRound(const std::string& kind, int n);

// The first round of making and freeing in a process of its own, then the warm rounds after it (spec
// as "handles/cubes/8000": alone, flat or handles; or "plain/8000/<bytes>,<bytes>,..." for the
// plain-new floor), run before the benchmark program changes any allocator setting: prints its
// figures a line, gives the program's exit status.
int FreshRound(const std::string& spec);
// What a fresh process's rounds cost, in processor time and page faults an object.
struct FreshFigures {
  double first_us = 0;      // the first round
  double warm_us = 0;       // the best of the warm rounds after it
  double first_faults = 0;  // the first round
  double warm_faults = 0;   // the warm rounds
};
// A benchmark's iterations, each spec's rounds in a fresh process (this program run again with its
// environment less the allocator's variables), timed by the first round (first) or by the best
// warm round; gives the last process's figures (none when one failed, and the benchmark is skipped
// with the reason). A figure is run in kFreshProcesses processes, and their median stands for them.
inline constexpr int kFreshProcesses = 3;
FreshFigures TimeFreshRounds(benchmark::State& state, const std::string& spec, int n, bool first);
void PrintFreshMemoryTable(const std::map<std::string, double>& times);

}  // namespace bench
