// The debug log, one sink for the engine's diagnostic lines: discarded unless a hook is installed.
// And the console: lines on standard output.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

using DebugLogHook = std::function<void(std::string_view line)>;

// Hands one line to the hook, if there is one.
void DebugLog(std::string_view line);
// Installs the hook (an empty one discards again) and returns the one it replaces.
DebugLogHook SetDebugLogHook(DebugLogHook hook);

// Writes the line and a line end to standard output and flushes it.
void Print(std::string_view line);

}  // namespace platform
