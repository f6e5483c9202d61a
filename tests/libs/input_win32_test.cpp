// input_win32_test.cpp -- the input queue fed by real window messages, sent and posted to a
// real window whose procedure forwards them as the programs' window procedures do.
#include <gtest/gtest.h>
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/input.h"
#include <windows.h>
#include <vector>

namespace
{
const int client_width = 200, client_height = 150;
// The input area equals the client area, so clamping ends at 199 and 149.
const int area_width = client_width, area_height = client_height;
const int window_x = 900, window_y = 500; // away from other tests' windows

LRESULT CALLBACK forward_input(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
  // The casts to short keep the sign. During a captured drag points can be negative, and LOWORD
  // alone would turn -30 into 65506.
  int x = short(LOWORD(lparam)), y = short(HIWORD(lparam));
  // Bits 16 to 23 of a key message hold the scan code.
  int scan = (lparam >> 16) & 0xFF;
  switch (msg)
  {
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    // Bit 30 tells that the key was already down, which makes this an auto-repeat, marked 0x40.
    // The -1, -1 stands for no mouse point.
    push_input_event(1, int(wparam), scan, (lparam & (1 << 30)) ? 0x40 : 0, -1, -1);
    // Returning here also keeps the system keys from DefWindowProc, which would otherwise act on
    // Alt combinations.
    return 0;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    push_input_event(2, int(wparam), scan, 0, -1, -1);
    return 0;
  case WM_MOUSEMOVE:
    push_input_event(5, 0, 0, 0, x, y);
    return 0;
  case WM_LBUTTONDOWN:
    push_input_event(3, 1, 0, 0, x, y);
    return 0;
  case WM_RBUTTONDOWN:
    push_input_event(3, 2, 0, 0, x, y);
    return 0;
  case WM_LBUTTONUP:
    push_input_event(4, 1, 0, 0, x, y);
    return 0;
  case WM_RBUTTONUP:
    push_input_event(4, 2, 0, 0, x, y);
    return 0;
  case WM_LBUTTONDBLCLK:
    // Windows sends this message in place of the second button-down, so it has to count as a press
    // too; 0x40 marks it as a double click.
    push_input_event(3, 1, 0, 0x40, x, y);
    return 0;
  case WM_MOUSEWHEEL:
    // The high word is a signed delta in units of 120 per notch: -240 gives -2. Unlike the other
    // mouse messages, the wheel carries a screen point, passed on unchanged.
    push_input_event(6, short(HIWORD(wparam)) / 120, 0, 0, x, y);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Dispatches what is waiting and returns at once when the queue is empty. Without TranslateMessage
// no WM_CHAR arises; characters come from push_input_event alone.
void pump()
{
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageA(&msg);
}

// Builds the lparam that forward_input takes apart: repeat count 1, scan code from bit 16,
// previous key state in bit 30.
LPARAM key_lparam(int scan, bool repeat) { return 1 | (scan << 16) | (repeat ? 1 << 30 : 0); }
// Each coordinate is cut to 16 bits; a negative one survives because the window procedure reads it
// back as a short.
LPARAM point(int x, int y) { return MAKELPARAM(x, y); }

struct WindowInput : testing::Test
{
  HWND window = nullptr;
  BYTE saved_keyboard[256];

  void SetUp() override
  {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = forward_input;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VelmoraInputTest";
    // Runs for each test. From the second on the class already exists and the call fails, which
    // does not matter because the first registration still holds.
    RegisterClassA(&wc);
    // Never activated: Wine without a window manager takes seconds to destroy an active window.
    window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, "VelmoraInputTest", "velmora input test", WS_POPUP,
                             window_x, window_y, client_width, client_height, nullptr, nullptr, wc.hInstance,
                             nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    pump();
    // Saved and then zeroed, so that a Shift or Caps Lock active on the machine cannot change the
    // characters and modifier bits the tests expect.
    GetKeyboardState(saved_keyboard);
    BYTE none[256] = {};
    SetKeyboardState(none);
    base_hooks.input_area_width = [] { return area_width; };
    base_hooks.input_area_height = [] { return area_height; };
    init_input(window);
    clear_input();
  }

  void TearDown() override
  {
    clear_input();
    SetKeyboardState(saved_keyboard);
    base_hooks = base_default_hooks();
    // TearDown also runs when the assertion in SetUp failed, and then there is no window.
    if (window)
      DestroyWindow(window);
    pump();
  }

  // Real mouse moves may arrive among posted messages once the cursor was warped.
  std::vector<InputEvent> events(bool with_moves = true)
  {
    std::vector<InputEvent> list;
    InputEvent e;
    while (getEvent(e))
      if (with_moves || e.type != 5)
        list.push_back(e);
    return list;
  }

  // Asks the system for the cursor, so the tests see where it really is and not what the input
  // layer believes.
  void client_cursor(int &x, int &y)
  {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    x = p.x;
    y = p.y;
  }
};
}

TEST_F(WindowInput, KeysThroughSentAndPostedMessages)
{
  // A sent message reaches the window procedure before the call returns; the posted ones wait for
  // pump, so the order stays press, repeat, release.
  SendMessageA(window, WM_KEYDOWN, 'A', key_lparam(0x1E, false));
  PostMessageA(window, WM_KEYDOWN, 'A', key_lparam(0x1E, true)); // auto-repeat
  // Bits 30 and 31 are both set, as in a real key release: the key was down and is going up.
  PostMessageA(window, WM_KEYUP, 'A', key_lparam(0x1E, false) | (3u << 30));
  pump();
  EXPECT_TRUE(keyDown('A'));
  EXPECT_TRUE(keyUp('A'));
  EXPECT_EQ(getKey(), 'A');
  std::vector<InputEvent> list = events(false);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].type, 1);
  EXPECT_EQ(list[0].key, 'A');
  EXPECT_EQ(list[0].mods, 0);
  EXPECT_EQ(list[0].ch, 'a'); // the layout's character
  EXPECT_EQ(list[1].mods, 0x40);
  EXPECT_EQ(list[2].type, 2);
  EXPECT_EQ(list[2].ch, 'a');

  // With Shift held in the keyboard state, the character and the modifier bit follow it.
  BYTE keyboard[256] = {};
  // 0x80 marks Shift as held, 0x01 marks Caps Lock as toggled on; they give modifier bits 0x1 and
  // 0x8.
  keyboard[VK_SHIFT] = keyboard[VK_LSHIFT] = 0x80;
  keyboard[VK_CAPITAL] = 0x01;
  SetKeyboardState(keyboard);
  clear_input();
  SendMessageA(window, WM_KEYDOWN, 'B', key_lparam(0x30, false));
  list = events(false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].mods, 0x1 | 0x8);
  EXPECT_EQ(list[0].ch, 'b'); // Shift and Caps Lock cancel out
  EXPECT_EQ(getChar(), 'b');
}

TEST_F(WindowInput, DragOutsideClampsAndReleaseWarpsCursorBack)
{
  // The press takes the capture, so the points outside the 200 x 150 client area below belong to a
  // valid drag.
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, point(10, 20));
  EXPECT_EQ(GetCapture(), window);
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, point(-30, 40));
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, point(250, 170));
  SendMessageA(window, WM_LBUTTONUP, 0, point(260, 180));
  EXPECT_EQ(GetCapture(), nullptr);
  int cx, cy;
  client_cursor(cx, cy);
  // The release at (260, 180) clamps to (199, 149), and the system cursor is moved there.
  EXPECT_EQ(cx, client_width - 1);
  EXPECT_EQ(cy, client_height - 1);
  EXPECT_TRUE(keyDown(1));
  EXPECT_TRUE(keyUp(1));

  struct Expected
  {
    int type, key;
    float x, y;
  } expected[] = {{3, 1, 10, 20}, {5, 0, 0, 40}, {5, 0, 199, 149}, {4, 1, 199, 149}};
  std::vector<InputEvent> list = events();
  // Exact even with moves included: sent messages bypass the queue and nothing is pumped here, so
  // a move caused by the warp cannot have arrived.
  ASSERT_EQ(list.size(), 4u);
  for (int i = 0; i < 4; i++)
  {
    EXPECT_EQ(list[i].type, expected[i].type) << i;
    EXPECT_EQ(list[i].key, expected[i].key) << i;
    EXPECT_EQ(list[i].x, expected[i].x) << i;
    EXPECT_EQ(list[i].y, expected[i].y) << i;
  }
}

TEST_F(WindowInput, DoubleClickAndWheel)
{
  SendMessageA(window, WM_LBUTTONDBLCLK, 0, point(5, 6));
  SendMessageA(window, WM_LBUTTONUP, 0, point(5, 6));
  std::vector<InputEvent> list = events();
  ASSERT_EQ(list.size(), 2u);
  // A double click has no type of its own: it is a press with 0x40 set.
  EXPECT_EQ(list[0].type, 3);
  EXPECT_EQ(list[0].mods & 0x40, 0x40);

  // The popup has no border, so client (30, 40) is screen (930, 540).
  POINT screen = {30, 40};
  ClientToScreen(window, &screen);
  PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), point(screen.x, screen.y));
  PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), point(screen.x, screen.y));
  pump();
  // The deltas -2 and 1 add up, while each event keeps its own.
  EXPECT_EQ(getMouseWheel(), -1);
  std::vector<InputEvent> wheel = events(false);
  ASSERT_EQ(wheel.size(), 2u);
  EXPECT_EQ(wheel[0].type, 6);
  EXPECT_EQ(wheel[0].key, 0);
  EXPECT_EQ(wheel[0].wheel, -2);
  EXPECT_EQ(wheel[0].x, 30); // screen point made a client point
  EXPECT_EQ(wheel[0].y, 40);
  EXPECT_EQ(wheel[1].wheel, 1);
}

TEST_F(WindowInput, MouseOverFollowsTheCursor)
{
  POINT inside = {client_width / 2, client_height / 2};
  ClientToScreen(window, &inside);
  SetCursorPos(inside.x, inside.y);
  update_mouse_over();
  EXPECT_TRUE(isMouseOver());
  // 50 pixels left of and above the window's corner, so outside it.
  SetCursorPos(window_x - 50, window_y - 50);
  update_mouse_over();
  EXPECT_FALSE(isMouseOver());
  // A captured drag counts as over, wherever the cursor is.
  SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, point(1, 1));
  update_mouse_over();
  EXPECT_TRUE(isMouseOver());
  // Gives the capture back, which would otherwise still be held when the test ends.
  SendMessageA(window, WM_RBUTTONUP, 0, point(1, 1));
}

TEST_F(WindowInput, InitTakesTheCursorInClientPixels)
{
  POINT p = {7, 8};
  ClientToScreen(window, &p);
  SetCursorPos(p.x, p.y);
  // SetUp's init_input took the cursor wherever it was; a second call is needed to pick up the new
  // place.
  init_input(window);
  float x, y;
  getMousePos(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(get_app_window(), window);
}

TEST_F(WindowInput, SetMousePosMovesTheSystemCursor)
{
  setMousePos(33.7f, 44.2f);
  int cx, cy;
  client_cursor(cx, cy);
  EXPECT_EQ(cx, 33);
  EXPECT_EQ(cy, 44);
}

TEST_F(WindowInput, KeyStateIsTheLiveState)
{
  const BYTE vk = 0x97; // unassigned: no other window does anything with it
  EXPECT_FALSE(getKeyState(vk));
  keybd_event(vk, 0, 0, 0);
  // True without pumping a message: the state is asked from the system, not taken from queued
  // events.
  EXPECT_TRUE(getKeyState(vk));
  EXPECT_FALSE(getKeyState(256 + vk)); // would alias vk if it were passed on
  EXPECT_FALSE(getKeyState(-1));
  // The key is pressed system-wide, so it has to be released again or it would stay down after the
  // test.
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_FALSE(getKeyState(vk));
  pump();
}
