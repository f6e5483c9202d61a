// gameWindow_test.cpp -- the game's window under Wine, through its own window procedure, started
// fullscreen as WinMain starts it with "-fullscr": leaving fullscreen without a remembered
// placement, resizes only while windowed and not minimised, Alt+Enter into fullscreen and back,
// input events with client coordinates for the wheel, activation; the keys every mode shares;
// and the whole closing sequence run when nothing was started. The tests run in their order: the
// first leaves fullscreen.
#include "host/appSettings.h"
#include "host/gameModes.h"
#include "host/gameSystems.h"
#include "host/gameWindow.h"
#include "render/d3d_render.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/paths.h"
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

namespace
{
const int W = 320, H = 240;

// The closing sequence first, before anything has started: each step copes.
class ClosingFirst : public ::testing::Environment
{
public:
  void SetUp() override
  {
    testing::internal::CaptureStdout();
    close_all_systems();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("closing...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("closed all systems\n"), std::string::npos) << log;

    app_instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(register_window_class());
    isFullscreen = true;
    app_hwnd = CreateWindowExA(WS_EX_TOPMOST, "VelmoraWindow", game_window_title, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0,
                               nullptr, nullptr, app_instance, nullptr);
    ASSERT_TRUE(app_hwnd);
    ShowWindow(app_hwnd, SW_SHOWNORMAL);
    init_input(app_hwnd);
    ASSERT_TRUE(init_d3d(app_hwnd, W, H));
  }
};
testing::Environment *const window_env = testing::AddGlobalTestEnvironment(new ClosingFirst);

LRESULT send(UINT message, WPARAM wparam, LPARAM lparam) { return SendMessageA(app_hwnd, message, wparam, lparam); }

InputEvent next_event()
{
  InputEvent e = {};
  EXPECT_TRUE(getEvent(e));
  return e;
}

RECT window_rect()
{
  RECT r;
  GetWindowRect(app_hwnd, &r);
  return r;
}
}

// Started fullscreen, nothing remembered: the device goes to half the screen and the window to
// (0, 0) at that size, captioned and visible; the device then follows the client area inside.
TEST(GameWindow, LeavingFullscreenWithoutAPlacement)
{
  ASSERT_TRUE(isFullscreen);
  int fullW = d3d_wd, fullH = d3d_ht;
  set_fullscreen(false);
  EXPECT_FALSE(isFullscreen);
  RECT back = window_rect(), client;
  EXPECT_EQ(back.left, 0);
  EXPECT_EQ(back.top, 0);
  EXPECT_EQ(back.right, fullW / 2);
  EXPECT_EQ(back.bottom, fullH / 2);
  GetClientRect(app_hwnd, &client);
  EXPECT_EQ(d3d_wd, client.right);
  EXPECT_EQ(d3d_ht, client.bottom);
  LONG style = GetWindowLongA(app_hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_FALSE(GetWindowLongA(app_hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(app_hwnd, nullptr, 40, 60, W + 16, H + 39, SWP_NOZORDER);
}

// The device follows the client size, except while minimised or fullscreen.
TEST(GameWindow, ResizesOnlyWhenWindowedAndShown)
{
  isFullscreen = false;
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  EXPECT_EQ(d3d_wd, 300);
  EXPECT_EQ(d3d_ht, 200);
  send(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
  EXPECT_EQ(d3d_wd, 300) << "a minimised window keeps its device";
  isFullscreen = true;
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100));
  EXPECT_EQ(d3d_wd, 300) << "in fullscreen the device owns the size";
  isFullscreen = false;
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(W, H));
  EXPECT_EQ(d3d_wd, W);
}

// Alt+Enter goes fullscreen over the whole screen and back to the window where it was; Alt+F4 is
// left to the system; any other Alt key is a key-down event.
TEST(GameWindow, AltEnterTogglesFullscreen)
{
  RECT before = window_rect(), client;
  GetClientRect(app_hwnd, &client);
  send(WM_SYSKEYDOWN, VK_RETURN, 1 | (0x1C << 16) | (1 << 29));
  EXPECT_TRUE(isFullscreen);
  RECT full = window_rect();
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.top, 0);
  EXPECT_EQ(full.right, d3d_wd);
  EXPECT_EQ(full.bottom, d3d_ht);
  EXPECT_TRUE(GetWindowLongA(app_hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindowLongA(app_hwnd, GWL_STYLE) & WS_POPUP, WS_POPUP);

  send(WM_SYSKEYDOWN, VK_RETURN, 1 | (0x1C << 16) | (1 << 29));
  EXPECT_FALSE(isFullscreen);
  RECT back = window_rect();
  EXPECT_EQ(back.left, before.left);
  EXPECT_EQ(back.top, before.top);
  EXPECT_EQ(back.right, before.right);
  EXPECT_EQ(back.bottom, before.bottom);
  EXPECT_EQ(d3d_wd, client.right) << "the device back at the remembered client size";
  EXPECT_EQ(d3d_ht, client.bottom);
  EXPECT_FALSE(GetWindowLongA(app_hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongA(app_hwnd, GWL_STYLE) & WS_CAPTION);

  clear_input();
  send(WM_SYSKEYDOWN, 'X', 1 | (0x2D << 16) | (1 << 29));
  InputEvent e = next_event();
  EXPECT_EQ(e.type, INPUT_KEY_DOWN);
  EXPECT_EQ(e.key, 'X');
}

// Keys carry their scan code and the repeat flag; mouse events their client point; the wheel,
// delivered in screen coordinates, arrives in client coordinates too.
TEST(GameWindow, InputEvents)
{
  clear_input();
  send(WM_KEYDOWN, 'W', 1 | (0x11 << 16));
  send(WM_KEYDOWN, 'W', 1 | (0x11 << 16) | (1 << 30));
  send(WM_KEYUP, 'W', 1 | (0x11 << 16) | (3u << 30));
  send(WM_RBUTTONDOWN, 0, MAKELPARAM(30, 40));
  send(WM_RBUTTONUP, 0, MAKELPARAM(30, 40));
  send(WM_LBUTTONDBLCLK, 0, MAKELPARAM(12, 13));
  POINT origin = {0, 0};
  ClientToScreen(app_hwnd, &origin);
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-240))), MAKELPARAM(origin.x + 50, origin.y + 60));

  InputEvent e = next_event();
  EXPECT_EQ(e.type, INPUT_KEY_DOWN);
  EXPECT_EQ(e.key, 'W');
  EXPECT_FALSE(e.mods & INPUT_MOD_REPEAT);
  e = next_event();
  EXPECT_TRUE(e.mods & INPUT_MOD_REPEAT) << "a key already down";
  EXPECT_EQ(next_event().type, INPUT_KEY_UP);
  e = next_event();
  EXPECT_EQ(e.type, INPUT_BUTTON_DOWN);
  EXPECT_EQ(e.key, 2);
  EXPECT_EQ(e.x, 30);
  EXPECT_EQ(e.y, 40);
  EXPECT_EQ(next_event().type, INPUT_BUTTON_UP);
  e = next_event();
  EXPECT_EQ(e.type, INPUT_BUTTON_DOWN);
  EXPECT_EQ(e.key, 1);
  EXPECT_TRUE(e.mods & INPUT_MOD_REPEAT) << "a double click";
  e = next_event();
  EXPECT_EQ(e.type, INPUT_WHEEL);
  EXPECT_EQ(e.wheel, -2);
  EXPECT_EQ(e.x, 50) << "client coordinates";
  EXPECT_EQ(e.y, 60);
  EXPECT_TRUE(keyDown('W'));
  clear_input();
}

TEST(GameWindow, Activation)
{
  send(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(isAppActive);
  send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_FALSE(isAppActive) << "minimised";
  send(WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_TRUE(isAppActive);
  send(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_FALSE(isAppActive);
}

// The keys every mode shares, while the window is active: F1 the statistics, F5 the post-effects,
// F6 anti-aliasing, Shift+F5 (not F5) the land shadows, stepping within 0..2 whatever they held.
namespace
{
class HeldKeys : public InputSystem
{
public:
  bool shift = false;
  void readKeyboard(unsigned char state[256]) override { memset(state, 0, 256); }
  int translateKey(int, int, const unsigned char[256]) override { return 0; }
  bool keyHeld(int key) override { return key == VK_SHIFT && shift; }
  void captureMouse(HWND) override {}
  void releaseMouse() override {}
  void moveCursor(HWND, int, int) override {}
  void screenToClient(HWND, int &, int &) override {}
  bool cursorPos(HWND, int &, int &) override { return false; }
  bool cursorOverClient(HWND) override { return false; }
};

void press(int key)
{
  clear_input();
  push_input_event(INPUT_KEY_DOWN, key, 0, 0, -1, -1);
  common_keys();
}
}

TEST(CommonKeys, TogglesAndLandShadows)
{
  HeldKeys keys;
  InputSystem *saved = input_system;
  input_system = &keys;
  isAppActive = true;
  show_fps = use_postfx = use_ppaa = false;
  press(VK_F1);
  EXPECT_TRUE(show_fps);
  press(VK_F6);
  EXPECT_TRUE(use_ppaa);
  land_shadow_quality = 2;
  press(VK_F5);
  EXPECT_TRUE(use_postfx);
  EXPECT_EQ(land_shadow_quality, 2);

  keys.shift = true;
  struct Case
  {
    int before, after;
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {7, 0}, {-3, 1}};
  for (const Case &c : cases)
  {
    land_shadow_quality = c.before;
    press(VK_F5);
    EXPECT_EQ(land_shadow_quality, c.after) << c.before;
  }
  EXPECT_TRUE(use_postfx) << "Shift+F5 leaves the post-effects";

  isAppActive = false;
  press(VK_F1);
  EXPECT_TRUE(show_fps) << "nothing while the window is inactive";
  input_system = saved;
  clear_input();
}
