// input_win32.cpp -- the input layer's window system on Windows.
#include "libs/inc/misc/input.h"
#include <windows.h>

namespace
{
// Carries out the input layer's requests with Win32 calls, converting between the client
// coordinates that layer works in and the screen coordinates of the system cursor.
class Win32InputSystem : public InputSystem
{
public:
  void readKeyboard(unsigned char state[256]) override
  {
    // On failure the caller still gets a defined state, with no key held or toggled.
    if (!GetKeyboardState(state))
      ZeroMemory(state, 256);
  }

  int translateKey(int key, int scan, const unsigned char state[256]) override
  {
    WCHAR chars[4];
    int n = ToUnicode(UINT(key), UINT(scan), state, chars, 4, 0);
    // A dead key gives a negative count and is treated like no character; of a longer result only
    // the first UTF-16 unit is kept.
    return n > 0 ? chars[0] : 0;
  }

  // Only the high bit says the key is down now.
  bool keyHeld(int key) override { return (GetAsyncKeyState(key) & 0x8000) != 0; }
  void captureMouse(HWND window) override { SetCapture(window); }
  void releaseMouse() override { ReleaseCapture(); }

  void moveCursor(HWND window, int x, int y) override
  {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
  }

  void screenToClient(HWND window, int &x, int &y) override
  {
    POINT p = {x, y};
    ScreenToClient(window, &p);
    x = p.x;
    y = p.y;
  }

  bool cursorPos(HWND window, int &x, int &y) override
  {
    POINT p;
    if (!GetCursorPos(&p) || !ScreenToClient(window, &p))
      return false;
    x = p.x;
    y = p.y;
    return true;
  }

  bool cursorOverClient(HWND window) override
  {
    POINT p;
    RECT r;
    if (!GetCursorPos(&p) || !GetClientRect(window, &r))
      return false;
    // The client rectangle starts at (0, 0), so it is moved to its screen position before the
    // cursor is tested against it.
    POINT corner = {0, 0};
    ClientToScreen(window, &corner);
    OffsetRect(&r, corner.x, corner.y);
    return PtInRect(&r, p) && WindowFromPoint(p) == window;
  }
};

Win32InputSystem win32_input_system;
} // namespace

InputSystem *input_system = &win32_input_system;
