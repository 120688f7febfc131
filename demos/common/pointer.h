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

// The turn a pointer position asks for: pitch (1 - 2 y / height) x 180 + offset, yaw x / width x 360
// + offset, both in floating point (integer halves would lock the controls).
float PointerPitch(float y, int view_height, float offset);
float PointerYaw(float x, int view_width, float offset);
