// The debug-log hook and console printing.
#include "platform/debug_log.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {

// A function-local static is built on first use, so a line logged during another file's static
// initialisation already finds a constructed, empty hook.
DebugLogHook& hook() {
  static DebugLogHook h;
  return h;
}

}  // namespace

void DebugLog(std::string_view line) {
  if (hook()) hook()(line);
}

DebugLogHook SetDebugLogHook(DebugLogHook h) { return std::exchange(hook(), std::move(h)); }

void Print(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace platform
