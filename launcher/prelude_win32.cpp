// prelude_win32.cpp -- the launcher's entry point: data folder, clock, window, UI, loop.
#include "libs/inc/misc/rnd.h" // before <windows.h>, whose near macro it would meet
#include "launcher/launcherWindow.h"
#include "launcher/preludeWiring.h"
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include "launcher/settingsScreen.h"

// Starts the launcher, runs it until its window closes and then tears it down. The hooks are
// filled first because the window title is read from them, and the clock must run before it seeds
// the random numbers and times the start-up. The window exists before the UI does, so its early
// messages find no gui_screen, which the painting allows for. Start and Quit leave the program
// from inside the message loop.
static const int CLIENT_W = 640, CLIENT_H = 480;
static const DWORD WINDOW_STYLE = 0x03CF0000; // overlapped window, maximised, clip children
static const DWORD WINDOW_EX_STYLE = 0x00040000; // application window

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
  wire_prelude();
  if (!get_exe_path(app_path, sizeof(app_path)))
    app_path[0] = 0;
  debug("app path: '%s'", app_path);
  init_ref_time();
  game_rnd_seed = uint64_t(get_ref_time());
  int64_t start = get_ref_time();

  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = launcher_window_proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "Icon");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "VelmoraLauncherWindow";
  if (!RegisterClassA(&wc))
    return 0;

  RECT work;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r;
  // Centres the client area in the work area: 1920 pixels of width leave 1280 free, so left is
  // 640.
  r.left = work.left + (work.right - CLIENT_W - work.left) / 2;
  r.top = work.top + (work.bottom - CLIENT_H - work.top) / 2;
  r.right = r.left + CLIENT_W;
  r.bottom = r.top + CLIENT_H;
  // Grows the rectangle by the frame and caption, so that the client area itself gets 640 by 480.
  AdjustWindowRectEx(&r, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE);
  debug("wr: %d %d %d %d", int(r.left), int(r.top), int(r.right), int(r.bottom));

  HWND window = CreateWindowExA(WINDOW_EX_STYLE, wc.lpszClassName, base_hooks.window_title(), WINDOW_STYLE, r.left,
                                r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  // The style has the maximised bit; SW_SHOWNORMAL brings the window back to the rectangle
  // computed above.
  ShowWindow(window, SW_SHOWNORMAL);
  init_input(window);
  start_launcher_ui();
  debug("total start-up time: %d ms", get_time_msec(get_ref_time() - start));
  launcher_main_loop();
  launcher_shutdown();
  return 0;
}
