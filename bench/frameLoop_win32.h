// frameLoop_win32.h -- what the frame benchmarks under Wine share: a window with the device on it,
// and the loop that paces frames as the game does (Windows messages, then the frame rendered on
// the turn before presented while the next one renders).
#pragma once
#include "render/d3d_render.h"
#include "libs/inc/misc/refTime.h"
#include <windows.h>

// A 1280x720 client area in an ordinary window, the device on it, the clock started.
inline bool open_bench_window(const char *title)
{
  RECT r = {0, 0, 1280, 720};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW);
  HWND window = CreateWindowExA(WS_EX_APPWINDOW, "STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  init_ref_time();
  return window && init_d3d(window, 1280, 720);
}

// Frames at time t until stop(frames presented so far) holds; returns the frames presented. The
// frame rendered last is not presented.
template <class Stop> int run_frames(float t, Stop stop)
{
  int frames = 0;
  bool pending = false;
  while (!stop(frames))
  {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&msg);
    if (pending)
    {
      present_frame();
      frames++;
    }
    pending = render_frame(t);
  }
  return frames;
}
