// TZantor2D: the bracket between the engine's 3D frame and the platform's 2D drawing on one GL
// context. The 2D state waits on the GL attribute and matrix stacks while the engine draws.
#pragma once

class TZantor2D {
 public:
  // 0 puts the saved 2D state back; 1 does so and sets up a pixel view of the display (y down);
  // any other mode does nothing.
  static int BeginDraw2D(int mode);
  // 0 and 1 save the 2D state and put back the engine's 3D defaults; any other mode does nothing.
  static int EndDraw2D(int mode);

  // The stacks take one level of 2D state at a time: a save while one is held, or a restore while
  // none is, does nothing, so unbalanced calls and a second display opening neither grow nor
  // underflow them.
  static void SaveState();
  static void RestoreState();
  static bool StateSaved();
};
