// fatal_child.cpp -- a program that ends through fatal or quit_game, watched by fatal_test.
// Arguments: the way to end, then the window title (the error box's caption starts with it).
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/debug.h"
#include <windows.h>
#include <string.h>
#include <string>

namespace
{
const char *ending = "";

void close_systems()
{
  debug("closing...");
  if (strcmp(ending, "fatal_in_closing") == 0 || strcmp(ending, "fatal_in_quit") == 0)
    fatal("%s", "again from the closing routine");
  if (strcmp(ending, "quit_in_closing") == 0)
    quit_game(4);
  debug("closed all systems");
}

// A window of this program: while the error box is open its loop delivers our messages.
LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
  if (msg == WM_USER)
    fatal("fatal from window message %d", int(wparam));
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

struct ExitTimeDestructor
{
  ~ExitTimeDestructor()
  {
    if (strcmp(ending, "quit") == 0)
      debug("exit-time destructor");
  }
} exit_time_destructor;
}

int main(int argc, char **argv)
{
  if (argc < 3)
    return 2;
  ending = argv[1];
  static std::string title = argv[2];
  base_hooks.window_title = [] { return title.c_str(); };
  base_hooks.closing_routine = close_systems;

  if (strcmp(ending, "assert") == 0)
  {
    debug("assert at %s(%d)", __FILE__, __LINE__ + 1);
    G_ASSERT(argc == 1);
  }
  else if (strcmp(ending, "container") == 0)
  {
    DynArray<int> list;
    int v = 1;
    list.insert(1, 1, &v); // past the end
  }
  else if (strcmp(ending, "long") == 0)
    fatal("%s", std::string(5000, 'x').c_str());
  else if (strcmp(ending, "fatal_in_closing") == 0)
    fatal("first %s", "fatal");
  else if (strcmp(ending, "fatal_in_window") == 0)
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VelmoraFatalChild";
    RegisterClassA(&wc);
    CreateWindowA("VelmoraFatalChild", (title + " window").c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                  wc.hInstance, nullptr);
    fatal("first %s", "fatal");
  }
  else if (strcmp(ending, "quit") == 0 || strcmp(ending, "fatal_in_quit") == 0 ||
           strcmp(ending, "quit_in_closing") == 0)
    quit_game(3);
  else if (strcmp(ending, "error_message") == 0)
  {
    error_message("sky script failed");
    debug("after the box");
    return 7;
  }
  else if (strcmp(ending, "log") == 0)
  {
    debug("flushed %d", 7);
    debug_("no newline %d", 8);
    _exit(5); // no exit-time flush
  }
  return 1;
}
