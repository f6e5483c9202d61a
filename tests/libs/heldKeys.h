// heldKeys.h -- a window system for tests whose keys and mouse buttons are held as the test sets
// them, with no cursor and no mouse capture.
#pragma once
#include "libs/inc/misc/input.h"

class HeldKeysInput : public InputSystem
{
public:
  bool held[256] = {};

  void readKeyboard(unsigned char state[256]) override
  {
    for (int i = 0; i < 256; i++)
      state[i] = held[i] ? 0x80 : 0;
  }
  int translateKey(int, int, const unsigned char[256]) override { return 0; }
  bool keyHeld(int key) override { return key >= 0 && key < 256 && held[key]; }
  void captureMouse(HWND) override {}
  void releaseMouse() override {}
  void moveCursor(HWND, int, int) override {}
  void screenToClient(HWND, int &, int &) override {}
  bool cursorPos(HWND, int &, int &) override { return false; }
  bool cursorOverClient(HWND) override { return false; }
};
