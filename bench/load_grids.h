// The flat grids the large-file load benchmarks read: square patches of cells, two triangles a
// cell, laid side by side, as one B3D mesh (also for the baseline load) and as 3DS objects; and
// the animated MD2 sheet.
#pragma once

#include <string>

#include "tools/3ds_writer/3ds_writer.h"
#include "tools/b3d_writer/b3d_writer.h"
#include "tools/md2_writer/md2_writer.h"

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

// The same patches as a 3DS model, one object each (an object holds at most 65535 vertices).
m3dsw::Model GridModel3DS(const GridPatches& g);

// An MD2 sheet of across x along vertices, two triangles a cell, that rises and falls over its
// frames.
md2w::Model SheetModelMD2(int across, int along, int frames);

// The fastest of three loads of the B3D file of the same patches through the core's reader, in
// seconds; the file is written to path and left there.
double B3DLoadSeconds(const GridPatches& g, const std::string& path);

}  // namespace bench
