// emptyFrame_win32.cpp -- the frame rate's baseline: a 1280x720 window whose frames only clear
// and present, paced as the game paces them (the two-frame throttle), for frame_rate.sh.
// Usage: empty_frame.exe SECONDS; prints "empty frame: N frames in S s".
#include "render/d3d_render.h"
#include "render/renderHooks.h"
#include "libs/inc/misc/refTime.h"
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char **argv)
{
  int seconds = argc > 1 ? atoi(argv[1]) : 10;
  RECT r = {0, 0, 1280, 720};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW);
  HWND window = CreateWindowExA(WS_EX_APPWINDOW, "STATIC", "empty frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  init_ref_time();
  if (!window || !init_d3d(window, 1280, 720))
    return 1;
  render_hooks.draw_game_frame = [](float) { clear_view(0xFF203040); };
  int frames = 0;
  bool pending = false;
  int64_t start = get_ref_time(), end = start + int64_t(seconds) * get_ref_time_freq();
  while (get_ref_time() < end)
  {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&msg);
    if (pending)
    {
      present_frame();
      frames++;
    }
    pending = render_frame(0);
  }
  printf("empty frame: %d frames in %d s at %dx%d\n", frames, seconds, d3d_wd, d3d_ht);
  close_d3d();
  return 0;
}
