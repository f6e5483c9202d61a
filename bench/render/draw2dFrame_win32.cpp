// draw2dFrame_win32.cpp -- the cost of a frame of 2D drawing under Wine, as a ratio in one run:
// 2,000 debug-text glyphs and 200 rounded boxes over a clear, against a frame that only clears
// and presents. The two kinds take turns in blocks of frames, so that the machine's load falls
// on both alike. Vsync is off: the frames run as fast as the device takes them.
// Usage: draw2d_frame.exe [ROUNDS]; the shaders and font.tga come from draw2d_data\ beside it.
#include "bench/frameLoop_win32.h"
#include "host/appSettings.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/distFont.h"
#include "render/dynVBWriter.h"
#include "render/font.h"
#include "render/renderHooks.h"
#include "render/uiPrimitives.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <windows.h>

namespace
{
const int W = 1280, H = 720;
const int block_frames = 30;
bool draw_2d;
std::string glyph_line; // 100 printable glyphs, no spaces

void draw_frame(float)
{
  clear_view(0xFF203040);
  if (!draw_2d)
    return;
  start_draw_text();
  for (int i = 0; i < 20; i++)
    draw_text(glyph_line.c_str(), -1, 8, 8 + i * 16, -1, -1, 0xFFE0E0E0);
  end_draw_text();
  gui_batch.clear();
  for (int i = 0; i < 200; i++)
  {
    float x = float(40 + (i % 20) * 60), y = float(40 + (i / 20) * 64);
    render_rounded_box(gui_batch, make4(x, y, x + 50, y + 40), make4(4, 4, 4, 4), 0xC0306090, 8, 2, 2, 0, 0x80000000,
                       3);
  }
  start_dist_font_render();
  gui_batch.render();
  end_dist_font_render();
}

// Seconds for block_frames presented frames of the current kind.
double run_block()
{
  int64_t start = get_ref_time();
  run_frames(0, [](int frames) { return frames >= block_frames; });
  return double(get_ref_time() - start) / double(get_ref_time_freq());
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
  int rounds = argc > 1 ? atoi(argv[1]) : 20;
  if (rounds < 1)
    rounds = 1;
  get_exe_path(app_path, sizeof app_path);
  strcat(app_path, "draw2d_data\\");
  CreateDirectoryA(make_full_path("cache"), nullptr);
  HWND window = CreateWindowExA(0, "STATIC", "draw2d frame", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  init_ref_time();
  app_use_vsync = false;
  if (!window || !init_d3d(window, W, H))
    return 1;
  load_shader_compiler();
  common_vb_writer.create(COMMON_VB_SIZE);
  init_font();
  text_state.scale = 1; // the 100-glyph lines fit the width
  init_rounded_box_render();
  for (int i = 0; i < 100; i++)
    glyph_line += char('!' + i % 94);
  render_hooks.draw_game_frame = draw_frame;

  std::vector<double> empty, full;
  for (int kind = 0; kind < 2; kind++) // warm-up: shaders compiled, buffers made
  {
    draw_2d = kind == 1;
    run_block();
  }
  for (int r = 0; r < rounds; r++)
  {
    draw_2d = false;
    empty.push_back(run_block() / block_frames);
    draw_2d = true;
    full.push_back(run_block() / block_frames);
  }
  double e = median(empty), f = median(full);
  printf("%dx%d, %d rounds of %d frames each, medians per frame:\n", d3d_wd, d3d_ht, rounds, block_frames);
  printf("  empty frame (clear, present): %.3f ms\n", e * 1000);
  printf("  2,000 debug-text glyphs and 200 rounded boxes: %.3f ms\n", f * 1000);
  printf("  ratio: %.2f\n", f / e);
  close_font();
  common_vb_writer.release();
  close_d3d();
  return 0;
}
