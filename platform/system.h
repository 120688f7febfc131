// The runtime's process services: the memory the program has in use, and ending the process.
#pragma once

#include <cstdint>

namespace platform {

// Bytes of heap memory in use (small blocks and mapped ones); 0 when the allocator does not say (as
// under a sanitizer's allocator).
std::int64_t MemoryInUse();

// Ends the process at once with exit code 0, flushing standard output; nothing else is freed.
[[noreturn]] void End();

}  // namespace platform
