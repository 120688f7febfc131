// The line a failed load puts on the debug log, "<command>: cannot load <file>: <reason>", and the
// reasons the commands find for it once the load has given nothing.
#pragma once

#include <string>
#include <string_view>

class Terrain;

namespace commands {

void LogFailedLoad(std::string_view command, const std::string& file, std::string_view reason);
// The reasons for a file that is not there, and for an image with no GL context to go into.
inline constexpr std::string_view kNoSuchFile = "no such file";
inline constexpr std::string_view kNoGLContext = "no GL context to make the texture in (no display open)";
// Why an image file gave no texture: not there, not read as an image, no GL context to make it in,
// or read yet not made one.
std::string ImageFailure(const std::string& file);
// Why a model file gave no mesh: not there, no reader switched on for it, or its reader refused it;
// animated for LoadAnimMesh, which has no X reader.
std::string ModelFailure(const std::string& file, bool animated);
// After a model load that gave a mesh: the failed-load line when the mesh is a stand-in, a cube for
// an X file the core reader does not read or an empty mesh for an OBJ file in UTF-16.
void ReportStandInModel(std::string_view command, const std::string& file, int surfaces, int children);
// After a load from a height image: when what it made is the default grid (size 128, every height
// 0) because the file did not load, the failed-load line, its reason followed by instead (what was
// made in its place); max_side is the longest shorter side a grid is made from.
void ReportDefaultHeights(std::string_view command, const std::string& file, const Terrain* made, int max_side,
                          std::string_view instead);

}  // namespace commands
