// Large arrays for the model readers: asking the system to back one with 2 MB pages, so that its
// first writes take one page fault for every 2 MB instead of one for every 4 KB.
#pragma once

#include <cstddef>

namespace large_arrays {

// Arrays smaller than this are left as they are.
constexpr std::size_t kHugeFrom = std::size_t(4) << 20;

// Asks for 2 MB pages over the 2 MB-aligned interior of the bytes from p, to be used as they are
// first written. Only from kHugeFrom bytes, and only where the system has them (Linux); a refusal,
// or pages already in use, leave the array as it is.
void AdviseHugePages(void* p, std::size_t bytes);

}  // namespace large_arrays
