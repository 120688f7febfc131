// Centring the pointer in the view, with a bound on the tries: a centre that cannot be reached (a
// view larger than the desktop, a window without the input focus) must not hang the program.
#pragma once

#include <functional>

// Jitters the pointer toward the view's centre until it reads back there; false when max_tries
// moves did not get it there.
bool CenterPointer(int view_width, int view_height, const std::function<void(int, int)>& move,
                   const std::function<void(int&, int&)>& read, int max_tries);
// The program's pointer, through the polled-input module.
bool CenterMouse(int view_width, int view_height);
