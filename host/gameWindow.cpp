// gameWindow.cpp -- the main window's class and procedure, the fullscreen switch.
#include "host/gameWindow.h"
#include "host/appSettings.h"
#include "host/windowPlacement.h"
#include "render/d3d_render.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/input.h"

// Creates the main window, turns its messages into input events and device resets, and switches
// between windowed and fullscreen. app_instance has to be set and the class registered before
// create_main_window, which stores app_hwnd for set_fullscreen. The isFullscreen flag steers the
// rest: WM_SIZE resets the device only while windowed, and activation confines or frees the cursor
// only in fullscreen.
HINSTANCE app_instance;
HWND app_hwnd;
const char game_window_title[] = "Velmora 0.15 DEMO";

namespace
{
WindowedPlacement windowed; // remembered when the window went fullscreen

// The cast to short keeps the sign: a captured or second-monitor position can be negative, and a
// low word of 0xFFFB has to read as -5, not 65531.
int low_signed(LPARAM v) { return short(LOWORD(v)); }
int high_signed(LPARAM v) { return short(HIWORD(v)); }

void push_key(int type, WPARAM wparam, LPARAM lparam, int flags)
{
  // Bits 16 to 23 of lparam are the scan code. A key message carries no pointer position, hence
  // -1, -1.
  push_input_event(type, int(wparam), int((lparam >> 16) & 0xFF), flags, -1, -1);
}

void push_mouse(int type, int key, int flags, LPARAM lparam)
{
  push_input_event(type, key, 0, flags, low_signed(lparam), high_signed(lparam));
}
}

bool register_window_class()
{
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = main_window_proc;
  wc.hInstance = app_instance;
  wc.hIcon = LoadIconA(app_instance, "Icon");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "VelmoraWindow";
  return RegisterClassA(&wc) != 0;
}

void create_main_window()
{
  RECT work;
  // The work area leaves out the taskbar; if the query fails, the whole primary screen is used.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  IntRect c = centred_client_rect(IntRect{int(work.left), int(work.top), int(work.right), int(work.bottom)},
                                  app_window.width, app_window.height);
  RECT r = {c.left, c.top, c.right, c.bottom};
  // CreateWindowExA takes outer sizes, so the caption and borders are added around the wanted
  // client rectangle.
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW);
  if (isFullscreen)
  {
    app_hwnd = CreateWindowExA(WS_EX_TOPMOST, "VelmoraWindow", game_window_title, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0,
                               nullptr, nullptr, app_instance, nullptr);
    ShowWindow(app_hwnd, SW_SHOWNORMAL);
  }
  else
  {
    app_hwnd = CreateWindowExA(WS_EX_APPWINDOW, "VelmoraWindow", game_window_title, WS_OVERLAPPEDWINDOW, r.left, r.top,
                               app_window.width ? r.right - r.left : CW_USEDEFAULT,
                               app_window.height ? r.bottom - r.top : CW_USEDEFAULT, nullptr, nullptr, app_instance,
                               nullptr);
    // A width of 0 means none was asked for, so the window opens maximised and its real client
    // size is read back below.
    ShowWindow(app_hwnd, app_window.width ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
  }
  if (!app_hwnd)
    fatal("can't create the game window");
  RECT client;
  GetClientRect(app_hwnd, &client);
  if (!app_window.width)
    app_window.width = int(client.right);
  if (!app_window.height)
    app_window.height = int(client.bottom);
}

void clip_cursor_to_window(HWND hwnd)
{
  RECT r;
  // GetWindowRect and ClipCursor both work in screen coordinates, so nothing is converted.
  GetWindowRect(hwnd, &r);
  ClipCursor(&r);
}

void set_fullscreen(bool fullscreen)
{
  int width = 0, height = 0; // windowed now: the device keeps its size
  // The flag still tells the old mode here. When leaving windowed mode, the placement has to be
  // read before the reset and the new style change it.
  if (!isFullscreen)
  {
    RECT client, rect;
    GetClientRect(app_hwnd, &client);
    GetWindowRect(app_hwnd, &rect);
    windowed.clientWidth = int(client.right);
    windowed.clientHeight = int(client.bottom);
    windowed.rect = IntRect{int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
    windowed.style = GetWindowLongA(app_hwnd, GWL_STYLE);
  }
  else
    windowed_device_size(windowed, d3d_wd, d3d_ht, width, height);

  resize_d3d(width, height, fullscreen, true);

  // From here on the window follows isFullscreen as it stands after the reset, not the argument.
  IntRect r = isFullscreen ? IntRect{0, 0, d3d_wd, d3d_ht} : windowed_rect(windowed, d3d_wd, d3d_ht);
  // A saved style of 0 means the window was never windowed before, as after a start in fullscreen,
  // so it gets an ordinary frame.
  LONG style = isFullscreen ? LONG(WS_POPUP | WS_VISIBLE) : LONG(windowed.style ? windowed.style : WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  LONG ex = GetWindowLongA(app_hwnd, GWL_EXSTYLE);
  SetWindowLongA(app_hwnd, GWL_STYLE, style);
  SetWindowLongA(app_hwnd, GWL_EXSTYLE, isFullscreen ? ex | WS_EX_TOPMOST : ex & ~WS_EX_TOPMOST);
  // SWP_FRAMECHANGED is needed for the styles set above to take effect on the frame, and the
  // HWND_TOPMOST pair is what really changes the stacking.
  SetWindowPos(app_hwnd, isFullscreen ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_FRAMECHANGED);
  if (isFullscreen)
    clip_cursor_to_window(app_hwnd);
  else
    ClipCursor(nullptr);
}

// A case that returns has dealt with its message; one that breaks leaves it to DefWindowProcA.
// Messages also arrive during CreateWindowExA, before app_hwnd is set.
LRESULT CALLBACK main_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
  switch (message)
  {
  case WM_CREATE:
    return 0;
  case WM_DESTROY:
    isAppActive = false;
    PostQuitMessage(0);
    return 0;
  case WM_SIZE:
    // A minimised window has no size to draw at; in fullscreen the device owns the size.
    if (wparam != SIZE_MINIMIZED && !isFullscreen)
      resize_d3d(LOWORD(lparam), HIWORD(lparam), false, false);
    return 0;
  case WM_ACTIVATE:
  {
    // The high word is non-zero for a minimised window, so activation in that state counts as
    // inactive.
    bool active = LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0;
    if (active != isAppActive)
    {
      isAppActive = active;
      if (isFullscreen && active)
        clip_cursor_to_window(hwnd);
      else if (isFullscreen)
        ClipCursor(nullptr);
    }
    return 0;
  }
  case WM_PAINT:
    // Without this the window stays invalid and Windows keeps sending WM_PAINT.
    ValidateRect(hwnd, nullptr);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_SETCURSOR:
    if (isAppActive && (LOWORD(lparam) == HTCLIENT || isFullscreen) && shouldHideMouse)
      SetCursor(nullptr);
    else
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return 0;
  case WM_KEYDOWN:
    // Bit 30 of lparam is set when the key was already down, which marks an auto-repeat.
    push_key(INPUT_KEY_DOWN, wparam, lparam, (lparam & (1 << 30)) ? INPUT_MOD_REPEAT : 0);
    return 0;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    push_key(INPUT_KEY_UP, wparam, lparam, 0);
    return 0;
  case WM_SYSKEYDOWN:
    if (wparam == VK_F4)
      break; // Alt+F4 closes the window
    if (wparam == VK_RETURN)
    {
      set_fullscreen(!isFullscreen);
      return 0;
    }
    push_key(INPUT_KEY_DOWN, wparam, lparam, (lparam & (1 << 30)) ? INPUT_MOD_REPEAT : 0);
    return 0;
  case WM_MOUSEMOVE:
    push_mouse(INPUT_MOUSE_MOVE, 0, 0, lparam);
    return 0;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    SetFocus(hwnd);
    // Left, right and middle become 1, 2 and 4, the same numbers as on release.
    push_mouse(INPUT_BUTTON_DOWN, message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 4, 0, lparam);
    return 0;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    push_mouse(INPUT_BUTTON_UP, message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 2 : 4, 0, lparam);
    return 0;
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDBLCLK:
    push_mouse(INPUT_BUTTON_DOWN, message == WM_LBUTTONDBLCLK ? 1 : message == WM_RBUTTONDBLCLK ? 2 : 4,
               INPUT_MOD_REPEAT, lparam);
    return 0;
  // The signed high word counts in units of WHEEL_DELTA, which is 120: 240 gives 2 and -120 gives
  // -1.
  case WM_MOUSEWHEEL:
    // Delivered in screen coordinates; the input layer brings them into the client area.
    push_input_event(INPUT_WHEEL, short(HIWORD(wparam)) / WHEEL_DELTA, 0, 0, low_signed(lparam), high_signed(lparam));
    return 0;
  default:
    break;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}
