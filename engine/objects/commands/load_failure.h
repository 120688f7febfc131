// The line a failed load puts on the debug log, "<command>: cannot load <file>: <reason>", and the
// reasons the commands find for it once the load has given nothing.
#pragma once

#include <string>
#include <string_view>

namespace commands {

void LogFailedLoad(std::string_view command, const std::string& file, std::string_view reason);
// Why an image file gave no texture: not there, not read as an image, or read yet not made one.
std::string ImageFailure(const std::string& file);
// Why a model file gave no mesh: not there, no reader switched on for it, or its reader refused it.
std::string ModelFailure(const std::string& file);
// Why a height image gave only the flat default grid, or "" when it is an image that gives one;
// max_side is the longest shorter side the grid is made from.
std::string HeightImageFailure(const std::string& file, int max_side);

}  // namespace commands
