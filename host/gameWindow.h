// gameWindow.h -- the game's one main window: its class, its procedure (input into the input
// queue, activation, resizes, Alt+Enter), the fullscreen switch and cursor confinement.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <windows.h>

extern HINSTANCE app_instance;
extern HWND app_hwnd;
extern const char game_window_title[]; // "Velmora 0.15 DEMO"

// "VelmoraWindow"; false when it cannot be registered.
bool register_window_class();
// The window the settings ask for (app_window, isFullscreen), shown; a width or height not given
// is taken from its client area.
void create_main_window();
LRESULT CALLBACK main_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Resets the device into the mode and moves the window to match; windowed placement is kept
// across a fullscreen spell.
GAME_API void set_fullscreen(bool fullscreen);
void clip_cursor_to_window(HWND hwnd);
