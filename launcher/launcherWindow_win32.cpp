// launcherWindow_win32.cpp -- the launcher's window procedure, message loop and painting, and
// the platform's side of its commands.
#include "launcher/launcherWindow.h"
#include "launcher/settingsScreen.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <shellapi.h>
#include <stdio.h>
#include <windowsx.h>

// The maker's site; "Visit site" opens its games page.
static const char maker_site_url[] = "https://www.example.com/games/";

// WM_DESTROY only posts the quit message; this turns true when launcher_main_loop takes WM_QUIT
// from the queue.
bool launcher_quit = false;
// Follows WM_ACTIVATE: true while the window is active and not minimised.
static bool isAppActive = false;
static bool shouldHideMouse = false; // the launcher never hides the cursor

void start_game_program()
{
  // The exact program as its own quoted first argument: no folder name can split the command
  // line or read as an option.
  TempString<260> path = make_full_path("game.exe");
  // The longest path that fits 260 bytes has 259 characters; with two quotes and the terminator it
  // needs 262.
  char cmd[264];
  snprintf(cmd, sizeof(cmd), "\"%s\"", path.text);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi;
  if (CreateProcessA(path, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
  {
    // Closing the handles does not end the new process; it only gives up the launcher's hold on
    // it, since nothing here waits for it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

void open_maker_site() { ShellExecuteA(nullptr, "open", maker_site_url, nullptr, nullptr, SW_SHOWNORMAL); }

// BeginPaint and EndPaint run even while gui_screen is null, before start_launcher_ui and after
// launcher_shutdown: they mark the window as painted, and without them WM_PAINT would keep coming.
static void paint(HWND hwnd)
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (gui_screen)
  {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The buffer follows the client area here, not in WM_SIZE. The first paint finds 0 by 0 and
    // always gets in. The resize must precede relayout, which reads the new size through the
    // renderer's width and height.
    if (w != screen_width || h != screen_height)
    {
      resize_screen_buffer(w, h);
      gui_screen->relayout();
    }
    // Set on each paint because a resize may have moved the pixels. The pitch is in bytes: 640
    // pixels make 2560.
    gui_renderer.setTarget(screen_buffer.dataPtr(), screen_width * 4, screen_width, screen_height);
    gui_renderer.clear(0);
    gui_screen->draw();
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = screen_width;
    bmi.bmiHeader.biHeight = -screen_height; // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, DWORD(screen_width), DWORD(screen_height), 0, 0, 0, UINT(screen_height),
                      screen_buffer.dataPtr(), &bmi, DIB_RGB_COLORS);
  }
  EndPaint(hwnd, &ps);
}

// The coordinate macros keep the sign, so a point left of or above the origin stays negative;
// LOWORD would turn -1 into 65535.
static void push_mouse(int type, int button, int flags, LPARAM lparam)
{
  push_input_event(type, button, 0, flags, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
}

// Input is only queued here; launcher_main_loop has gui_screen process it once the message queue
// is empty. A case that returns 0 ends the message, one that breaks passes it on to
// DefWindowProcA.
LRESULT CALLBACK launcher_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
  int scan = int((lparam >> 16) & 0xFF);
  switch (msg)
  {
  case WM_DESTROY:
    isAppActive = false;
    PostQuitMessage(0);
    return 0;
  case WM_ACTIVATE: isAppActive = LOWORD(wparam) != 0 && HIWORD(wparam) == 0; return 0;
  case WM_CREATE:
  case WM_SIZE:
  // Nothing is erased, as paint covers the whole client area and a fill before it would flicker.
  case WM_ERASEBKGND: return 0;
  case WM_PAINT: paint(hwnd); return 0;
  case WM_SETCURSOR:
    if (isAppActive && LOWORD(lparam) == HTCLIENT && shouldHideMouse)
    {
      SetCursor(nullptr);
      return 0;
    }
    break;
  case WM_KEYUP:
  case WM_SYSKEYUP: push_input_event(INPUT_KEY_UP, int(wparam), scan, 0, -1, -1); return 0;
  case WM_SYSKEYDOWN:
    // DefWindowProcA turns this key into a close request, which leads to WM_DESTROY. Other Alt
    // combinations go on as plain key presses.
    if (wparam == VK_F4)
      break; // Alt+F4 closes
    [[fallthrough]];
  case WM_KEYDOWN:
    // Bit 30 tells that the key was already down, which marks auto-repeat.
    push_input_event(INPUT_KEY_DOWN, int(wparam), scan, (lparam & (1 << 30)) ? INPUT_MOD_REPEAT : 0, -1, -1);
    return 0;
  case WM_MOUSEMOVE: push_mouse(INPUT_MOUSE_MOVE, 0, 0, lparam); return 0;
  case WM_LBUTTONDOWN: SetFocus(hwnd), push_mouse(INPUT_BUTTON_DOWN, 1, 0, lparam); return 0;
  case WM_RBUTTONDOWN: SetFocus(hwnd), push_mouse(INPUT_BUTTON_DOWN, 2, 0, lparam); return 0;
  case WM_MBUTTONDOWN: SetFocus(hwnd), push_mouse(INPUT_BUTTON_DOWN, 4, 0, lparam); return 0;
  case WM_LBUTTONUP: push_mouse(INPUT_BUTTON_UP, 1, 0, lparam); return 0;
  case WM_RBUTTONUP: push_mouse(INPUT_BUTTON_UP, 2, 0, lparam); return 0;
  case WM_MBUTTONUP: push_mouse(INPUT_BUTTON_UP, 4, 0, lparam); return 0;
  case WM_LBUTTONDBLCLK: push_mouse(INPUT_BUTTON_DOWN, 1, INPUT_MOD_REPEAT, lparam); return 0;
  case WM_RBUTTONDBLCLK: push_mouse(INPUT_BUTTON_DOWN, 2, INPUT_MOD_REPEAT, lparam); return 0;
  case WM_MBUTTONDBLCLK: push_mouse(INPUT_BUTTON_DOWN, 4, INPUT_MOD_REPEAT, lparam); return 0;
  // The point comes in screen coordinates; the input layer makes it a client point.
  case WM_MOUSEWHEEL: push_mouse(INPUT_WHEEL, GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA, 0, lparam); return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void launcher_main_loop()
{
  // Clock ticks between redraws: at 1,000,000 ticks a second and 30 redraws, 33333.
  int64_t interval = int64_t(double(get_ref_time_freq()) / launcher_fps);
  int64_t last = get_ref_time();
  while (!launcher_quit)
  {
    bool input = false;
    MSG msg;
    // The whole queue is emptied before one processInput, so a burst of mouse moves costs a single
    // repaint.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      if (msg.message == WM_QUIT)
      {
        launcher_quit = true;
        break;
      }
      // The repaint asked for below comes back as WM_PAINT; counted as input, it would cause the
      // next one and the loop would never rest.
      if (msg.message != WM_PAINT)
        input = true;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (launcher_quit)
      break;
    update_mouse_over();
    int64_t now = get_ref_time();
    if (input || now - last >= interval)
    {
      gui_screen->processInput();
      // Only marks the window; the drawing happens when a later pass dispatches WM_PAINT.
      InvalidateRect(get_app_window(), nullptr, FALSE);
      last = now;
    }
    clear_input();
    // Sleep until the next message or the next redraw instead of spinning a core.
    int64_t left = last + interval - get_ref_time();
    // When the redraw is already due there is no wait. The added millisecond covers the lost
    // fraction: 33.3 ms left waits 34, so the loop does not wake just short of the deadline.
    if (left > 0)
      MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(get_time_msec(left)) + 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  clear_input();
}
