// keyCodes.h -- the virtual-key codes the game's controls test, with the values Windows gives
// them, so the controls build and test in both trees. Letters and digits are their capitals'
// character codes ('W', '1').
#pragma once

enum
{
  VKEY_LBUTTON = 0x01,
  VKEY_RBUTTON = 0x02,
  VKEY_MBUTTON = 0x04,
  VKEY_SHIFT = 0x10,
  VKEY_CONTROL = 0x11,
  VKEY_ESCAPE = 0x1B,
  VKEY_SPACE = 0x20,
  VKEY_PRIOR = 0x21, // Page Up
  VKEY_NEXT = 0x22,  // Page Down
  VKEY_END = 0x23,
  VKEY_HOME = 0x24,
  VKEY_LEFT = 0x25,
  VKEY_UP = 0x26,
  VKEY_RIGHT = 0x27,
  VKEY_DOWN = 0x28,
  VKEY_SNAPSHOT = 0x2C, // PrintScreen
  VKEY_F1 = 0x70,
  VKEY_F3 = 0x72,
  VKEY_F5 = 0x74,
  VKEY_F6 = 0x75,
  VKEY_F9 = 0x78,
  VKEY_F12 = 0x7B,
};
