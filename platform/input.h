// Polled input: key state and key hits by the engine's key codes, mouse buttons, the pointer relative
// to the canvas, the accumulated wheel, and moving the pointer. Every query first takes in the pending
// window events.
// Key codes (virtual-key codes):
//   8 Backspace, 9 Tab, 13 Enter (either), 19 Pause, 20 Caps Lock, 27 Esc, 32 Space,
//   33 Page Up, 34 Page Down, 35 End, 36 Home, 37 Left, 38 Up, 39 Right, 40 Down,
//   44 Print Screen, 45 Insert, 46 Delete, 48-57 the digits, 65-90 the letters,
//   91 left Windows, 92 right Windows, 93 Menu,
//   96-105 keypad 0-9, 106 keypad *, 107 keypad +, 109 keypad -, 110 keypad ., 111 keypad /,
//   112-123 F1-F12 (124-135 F13-F24), 144 Num Lock, 145 Scroll Lock,
//   16 Shift, 17 Ctrl, 18 Alt (either side), 160/161 left/right Shift, 162/163 left/right Ctrl,
//   164/165 left/right Alt,
//   186 ;  187 =  188 ,  189 -  190 .  191 /  192 `  219 [  220 \  221 ]  222 '  226 the key beside
//   left Shift on 102-key keyboards (US layout names; the codes follow the key's place).
// Mouse buttons: 1 left, 2 right, 3 middle.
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
// Whether the key is held now, or was pressed since this key was last asked about: a tap that
// began and ended between two queries reads as down once.
bool KeyDown(int key);
// Forgets all key hits and held keys.
void FlushKeys();

// Presses of the mouse button (1 left, 2 right, 3 middle) since its last MouseHit; reading clears it.
int MouseHit(int button);
// Whether the mouse button is held now, or was pressed since this button was last asked about: a
// click that began and ended between two queries reads as down once.
bool MouseDown(int button);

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

// KeyDown without taking in events (for GLWindow::KeyDown).
bool KeyDownState(int key);

}  // namespace platform
