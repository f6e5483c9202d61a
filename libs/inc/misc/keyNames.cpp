// keyNames.cpp -- the names of virtual-key codes; unnamed codes are "?".
#include "libs/inc/misc/input.h"

namespace
{
// Builds a table from key code to name at compile time, from which getKeyName answers. Names of
// consecutive codes share an array in code order, which set copies in from its first code; single
// codes are assigned directly. Every entry starts as "?", so a code without a name still yields a
// valid string.
constexpr const char *const buttons[] = {"Left Mouse Button", "Right Mouse Button", "?",
                                         "Middle Mouse Button"};
constexpr const char *const editing[] = {"Backspace", "Tab"};
constexpr const char *const modifiers[] = {"Shift", "Ctrl", "Alt", "Pause", "Caps Lock"};
constexpr const char *const moves[] = {"Page Up",    "Page Down", "End",         "Home",
                                       "Left Arrow", "Up Arrow",  "Right Arrow", "Down Arrow"};
constexpr const char *const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char *const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr const char *const windows[] = {"Left Win", "Right Win", "Application"};
// The "?" keeps the place of code 0x6C, so that "Subtract" lands on 0x6D; removing it would shift
// the names after it.
constexpr const char *const numpad[] = {
    "NumPad 0", "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 4", "NumPad 5", "NumPad 6", "NumPad 7",
    "NumPad 8", "NumPad 9", "Multiply", "Add",      "?",        "Subtract", "Decimal",  "Divide"};
constexpr const char *const functions[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                           "F7", "F8", "F9", "F10", "F11", "F12"};
constexpr const char *const locks[] = {"Num Lock", "Scroll Lock"};
constexpr const char *const punctuation[] = {"Semicolon", "Equals", "Comma", "Minus",
                                             "Period",    "Slash",  "Grave"};
constexpr const char *const brackets[] = {"Left bracket", "Backslash", "Right bracket", "Apostrophe"};

// Built at compile time, so a name is there before any constructor runs.
struct KeyNames
{
  // The initialiser lets the constructor be constexpr under standards before C++20, which require
  // each member to be initialised.
  const char *name[256] = {};

  // count must not exceed the length of names, and first + count must not exceed 256; an overrun
  // stops the build, as this runs at compile time. For example, set(0x70, functions, 12) fills
  // 0x70 to 0x7B.
  constexpr void set(int first, const char *const *names, int count)
  {
    for (int i = 0; i < count; i++)
      name[first + i] = names[i];
  }

  constexpr KeyNames()
  {
    for (const char *&n : name)
      n = "?";
    set(0x01, buttons, 4);
    set(0x08, editing, 2);
    name[0x0D] = "Enter";
    set(0x10, modifiers, 5);
    name[0x1B] = "Escape";
    name[0x20] = "Space";
    set(0x21, moves, 8);
    name[0x2D] = "Insert";
    name[0x2E] = "Delete";
    set(0x30, digits, 10);
    set(0x41, letters, 26);
    set(0x5B, windows, 3);
    set(0x60, numpad, 16);
    set(0x70, functions, 12);
    set(0x90, locks, 2);
    set(0xBA, punctuation, 7);
    set(0xDB, brackets, 4);
  }
};

constexpr KeyNames key_names;
} // namespace

// The cast sends negative codes to "?" as well. The result is a string literal, so callers may
// keep the pointer and must not free it.
const char *getKeyName(int key) { return unsigned(key) < 256 ? key_names.name[key] : "?"; }
