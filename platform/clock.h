// The millisecond clock: a steady clock counted from the first call in this process.
#pragma once

namespace platform {

// Milliseconds since the clock was first read; never goes backwards.
int MilliSecs();

}  // namespace platform
