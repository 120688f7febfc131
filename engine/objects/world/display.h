// Display opening: a current GL context made into the engine's display, with the window opened
// here when the program has no canvas of its own.
#pragma once

#include <string>

// Graphics flags with -1 standing for 62 (all buffers) and -2 for 30 (all but accumulation).
int DisplayFlags(int flags);
// The colour depth kept: 0 for a mode above 1 (taken unsigned), else depth or the desktop's for 0.
int DisplayDepth(int mode, int depth, int desktop_depth);
// The decimal number that leads a GL version string after blanks ("4.6.0 ..." gives 4.6); 0 for none.
float GLVersionNumber(const std::string& version);
// The debug-log line of a framebuffer status.
std::string FramebufferStatusLine(int status);

// Records the display in the world statics, opens a borderless window when usecanvas is 0 (none
// when it is not: the program's context is current), loads the GL entry points, sets the object
// layer's and the core's default GL state and reads the driver's capabilities.
void OpenDisplay3D(int width, int height, int depth, int mode, int rate, int flags, int usecanvas);
