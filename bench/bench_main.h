// Benchmark names shared by the registrations and the table printed after the run.
#pragma once

#include <map>
#include <string>

namespace bench {

// "render/<who>/<n>/all_in_view" or ".../half_outside".
std::string RenderBenchName(const std::string& who, int n, bool half_outside);
// "render/<who>/<n>/moving": all in view, a tenth of the cubes turned every frame.
std::string MovingBenchName(const std::string& who, int n);
// "scene/<what>/<who>".
std::string SceneBenchName(const std::string& what, const std::string& who);

// Opens every renderer's window and context once, so that each benchmark runs with the same
// windows and contexts alive: the software rasteriser's frame times depend on what else it has open.
void OpenEveryRenderer();

// The object layer's costs a program pays per object: the floor (the core's flat functions before
// the layer starts) is measured before any benchmark runs; the table follows the run's others.
void MeasureBeforeTheObjectLayer();
void PrintHandleTable(const std::map<std::string, double>& times);

}  // namespace bench
