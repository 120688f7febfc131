// The flat grids the large-file load benchmarks read: square patches of cells, two triangles a
// cell, laid side by side, and the same patches as one B3D mesh for the baseline load.
#pragma once

#include <string>

#include "tools/b3d_writer/b3d_writer.h"

namespace bench {

struct GridPatches {
  int across = 1;  // patches along x, and as many along z
  int cells = 1;   // cells along each side of a patch
  int Vertices() const { return across * across * (cells + 1) * (cells + 1); }
  double Triangles() const { return 2.0 * across * across * cells * cells; }
};

// Corner (i, j) of patch p: its place in the patch's vertex list, and its position on the floor.
inline int GridCorner(const GridPatches& g, int i, int j) { return j * (g.cells + 1) + i; }
inline float GridX(const GridPatches& g, int p, int i) { return float((p % g.across) * g.cells + i); }
inline float GridZ(const GridPatches& g, int p, int j) { return float((p / g.across) * g.cells + j); }

// Every patch in one mesh of one surface.
b3dw::Model GridModelB3D(const GridPatches& g);

// The fastest of three loads of the B3D file of the same patches through the core's reader, in
// seconds; the file is written to path and left there.
double B3DLoadSeconds(const GridPatches& g, const std::string& path);

}  // namespace bench
