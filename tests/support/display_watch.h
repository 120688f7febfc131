// Reports a broken connection to the X server as a test failure with a message.
#pragma once

namespace gltest {

// Called once before the first window is opened.
void WatchDisplay();

}  // namespace gltest
