// Process services on glibc.
#include "platform/system.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

// Reads heap use from glibc's mallinfo2, and ends the process without running destructors or
// atexit handlers.
std::int64_t MemoryInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

void End() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace platform
