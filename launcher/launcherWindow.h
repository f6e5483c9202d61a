// launcherWindow.h -- the launcher's window: its procedure, message loop and painting.
#pragma once
#include <windows.h>

extern bool launcher_quit; // set by the quit message

LRESULT CALLBACK launcher_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Until the quit message: messages, then input and a repaint on input or every 1/launcher_fps s.
void launcher_main_loop();
