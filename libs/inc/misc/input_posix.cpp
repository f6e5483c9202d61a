// input_posix.cpp -- the native tree has no window system: no keys held, no cursor.
#include "libs/inc/misc/input.h"
#include <string.h>

namespace
{
// Gives the input layer neutral answers, so events can still be pushed and read, with modifier
// bits coming only from the flags passed in.
class NoInputSystem : public InputSystem
{
public:
  // The caller passes an uninitialised array, so it has to be filled even here.
  void readKeyboard(unsigned char state[256]) override { memset(state, 0, 256); }
  int translateKey(int, int, const unsigned char[256]) override { return 0; }
  bool keyHeld(int) override { return false; }
  void captureMouse(HWND) override {}
  void releaseMouse() override {}
  void moveCursor(HWND, int, int) override {}
  void screenToClient(HWND, int &, int &) override {}
  bool cursorPos(HWND, int &, int &) override { return false; }
  bool cursorOverClient(HWND) override { return false; }
};

NoInputSystem no_input_system;
} // namespace

InputSystem *input_system = &no_input_system;
