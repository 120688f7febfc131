// Polled input: key state and key hits by the engine's key codes, the pointer relative to the canvas,
// the accumulated wheel, and moving the pointer. Every query first takes in the pending window events.
// Key codes: 8 Backspace, 9 Tab, 13 Enter, 27 Esc, 32 Space, 48-57 the digits, 65-90 the letters,
// 96-105 keypad 0-9, 106 keypad *, 107 keypad +, 109 keypad -, 110 keypad ., 111 keypad /.
#pragma once

namespace platform {

class Gadget;

// Makes the pointer queries read the given gadget's window; null reads the window that has the input
// focus (else the window of the current GL context, else the newest window).
void EnablePolledInput(Gadget* source = nullptr);

// Takes in the pending window events (keys, wheel, closing) without waiting.
void PollSystem();

// Presses of the key since the last KeyHit of that key; reading clears the count.
int KeyHit(int key);
// Whether the key is held now.
bool KeyDown(int key);
// Forgets all key hits and held keys.
void FlushKeys();

// Pointer position in pixels from the top-left corner of the source window's GL area.
int MouseX();
int MouseY();
// Wheel notches turned so far, up positive.
int MouseZ();

// Moves the pointer to (x, y) of the source window's GL area. Returns at once with whether the pointer
// now stands there: a target off the screen, or a window without the input focus (which GLFW does not
// move the pointer for), gives false instead of a wait.
bool MoveMouse(int x, int y);

// The engine's key code of a GLFW key, or -1 for keys without one.
int KeyCodeFromGlfw(int glfw_key);

// Held state without taking in events (for GLWindow::KeyDown).
bool KeyDownState(int key);

}  // namespace platform
