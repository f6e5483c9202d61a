// window_test.cpp -- the launcher's window procedure under Wine: messages become input events
// in client pixels, the wheel's screen point included.
#include "launcher/launcherWindow.h"
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/input.h"
#include "launcher/settingsScreen.h"
#include <gtest/gtest.h>

namespace
{

// Sends hand-made window messages to the launcher's window procedure and reads back the input
// events they produce. Each test gets its own window; setup ties the input code to it and empties
// the queue, so the first event read belongs to the test's first message. SendMessageA returns
// only after the procedure has run, which is why next() can be called straight after it without
// pumping messages. The icon test at the end uses no window.
struct LauncherWindow : ::testing::Test
{
  HWND w = nullptr;
  void SetUp() override
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = launcher_window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VelmoraLauncherWindowTest";
    // From the second test on, the name is already taken and this call fails; the window is then
    // made from the class registered before.
    RegisterClassA(&wc);
    w = CreateWindowExA(0, wc.lpszClassName, "launcher window test", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200,
                        nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    resize_screen_buffer(300, 200);
    base_hooks.input_area_width = [] { return screen_width; };
    base_hooks.input_area_height = [] { return screen_height; };
    init_input(w);
    clear_input();
  }
  void TearDown() override
  {
    DestroyWindow(w);
    clear_input();
  }
  InputEvent next()
  {
    InputEvent e = {};
    EXPECT_TRUE(getEvent(e));
    return e;
  }
};

TEST_F(LauncherWindow, WheelPointIsAClientPoint)
{
  POINT p = {10, 20};
  ClientToScreen(w, &p);
  ASSERT_NE(p.x, 10); // the window is not at the screen's origin
  // Wheel messages carry screen coordinates, unlike the other mouse messages: with the client area
  // at (100, 50) this sends (110, 70) and expects (10, 20). The delta -240 is two notches of 120.
  SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), MAKELPARAM(p.x, p.y));
  InputEvent e = next();
  EXPECT_EQ(e.type, INPUT_WHEEL);
  EXPECT_EQ(e.key, 0);
  EXPECT_EQ(e.wheel, -2);
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);
  SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  e = next();
  EXPECT_EQ(e.type, INPUT_MOUSE_MOVE);
  EXPECT_EQ(e.x, 30);
  EXPECT_EQ(e.y, 40);
}

TEST_F(LauncherWindow, KeysAndButtons)
{
  SendMessageA(w, WM_KEYDOWN, 'A', 1 | (0x1E << 16) | (1 << 30)); // auto-repeated
  InputEvent e = next();
  EXPECT_EQ(e.type, INPUT_KEY_DOWN);
  EXPECT_EQ(e.key, 'A');
  EXPECT_TRUE(e.mods & INPUT_MOD_REPEAT);
  SendMessageA(w, WM_SYSKEYUP, VK_MENU, 0x38 << 16);
  e = next();
  EXPECT_EQ(e.type, INPUT_KEY_UP);
  EXPECT_EQ(e.key, VK_MENU);
  SendMessageA(w, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 6));
  e = next();
  EXPECT_EQ(e.type, INPUT_BUTTON_DOWN);
  EXPECT_EQ(e.key, 2);
  EXPECT_EQ(e.x, 5);
  // A double-click message takes the place of a second press, so it has to arrive as a button-down
  // marked as repeated.
  SendMessageA(w, WM_MBUTTONDBLCLK, 0, MAKELPARAM(7, 8));
  e = next();
  EXPECT_EQ(e.type, INPUT_BUTTON_DOWN);
  EXPECT_EQ(e.key, 4);
  EXPECT_TRUE(e.mods & INPUT_MOD_REPEAT);
  SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  e = next();
  EXPECT_EQ(e.type, INPUT_BUTTON_UP);
  InputEvent none;
  EXPECT_FALSE(getEvent(none));
}

// The programs' icon resource, as the launcher's window class loads it.
TEST(LauncherIcon, ResourceNamedIcon)
{
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "Icon");
  ASSERT_TRUE(icon);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm;
  ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof(bm), &bm));
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
  // GetIconInfo creates both bitmaps for the caller, who must delete them; the icon from LoadIconA
  // is shared and is not destroyed.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

} // namespace
