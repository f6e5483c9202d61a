// emptyFrame_win32.cpp -- the frame rate's baseline: a 1280x720 window whose frames only clear
// and present, paced as the game paces them (the two-frame throttle), for frame_rate.sh.
// Usage: empty_frame.exe SECONDS; prints "empty frame: N frames in S s".
#include "bench/frameLoop_win32.h"
#include "render/renderHooks.h"
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
  int seconds = argc > 1 ? atoi(argv[1]) : 10;
  if (!open_bench_window("empty frame"))
    return 1;
  render_hooks.draw_game_frame = [](float) { clear_view(0xFF203040); };
  int64_t end = get_ref_time() + int64_t(seconds) * get_ref_time_freq();
  int frames = run_frames(0, [end](int) { return get_ref_time() >= end; });
  printf("empty frame: %d frames in %d s at %dx%d\n", frames, seconds, d3d_wd, d3d_ht);
  close_d3d();
  return 0;
}
