// bench_launcher.cpp -- the software renderer and the launcher's screen: the cost of a frame.
#include "libs/inc/misc/config.h"
#include "launcher/settingsScreen.h"
#include <benchmark/benchmark.h>
#include <vector>

// The screen's outside world: no registry, no programs to start.
void read_config_settings(ConfigSettings &) {}
bool write_config_settings(const ConfigSettings &) { return true; }
void start_game_program() {}
void open_maker_site() {}

namespace
{

// An 8 by 8 font whose glyphs are 5 columns of half and full alpha.
GuiFont *make_font(SoftwareGuiRenderer &r)
{
  DynArray<uint32_t> px;
  px.resize(128 * 128);
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 128; x++)
      if (x % 8 < 5 && (x + y) % 3)
        px[y * 128 + x] = (x + y) % 2 ? 0xFFFFFFFF : 0x80FFFFFF;
  return r.addFont("bench.tga", 128, 128, px);
}

void BM_FillRect(benchmark::State &state)
{
  SoftwareGuiRenderer r;
  std::vector<uint32_t> px(640 * 480, 0xFF102030);
  r.setTarget(px.data(), 640 * 4, 640, 480);
  for (auto _ : state)
  {
    r.fillRect(0, 0, 640, 480, 0x80808080);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FillRect);

void BM_DrawText(benchmark::State &state)
{
  SoftwareGuiRenderer r;
  r.setFont(make_font(r));
  std::vector<uint32_t> px(640 * 480, 0);
  r.setTarget(px.data(), 640 * 4, 640, 480);
  const char *text = "Graphics quality: the quick brown fox jumps";
  int scale = int(state.range(0));
  for (auto _ : state)
  {
    r.drawText(text, -1, 320, 240, 0, 0, 0xFFCCCCCC, scale);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_DrawText)->Arg(1)->Arg(2)->Arg(8);

// One paint of the launcher: clear, then the whole tree, at the window size given.
void BM_LauncherFrame(benchmark::State &state)
{
  int w = int(state.range(0)), h = int(state.range(1));
  gui_renderer.setFont(make_font(gui_renderer));
  gui_unit_pixels = gui_renderer.fontHeight();
  register_std_behaviours();
  resize_screen_buffer(w, h);
  gui_screen = new GuiScreen(&gui_renderer, build_launcher_screen(), 40, 30);
  refresh_option_states();
  gui_renderer.setTarget(screen_buffer.dataPtr(), w * 4, w, h);
  for (auto _ : state)
  {
    gui_renderer.clear(0);
    gui_screen->draw();
    benchmark::DoNotOptimize(screen_buffer.dataPtr());
  }
  delete gui_screen;
  gui_screen = nullptr;
}
BENCHMARK(BM_LauncherFrame)->Args({640, 480})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

void BM_Relayout(benchmark::State &state)
{
  register_std_behaviours();
  resize_screen_buffer(640, 480);
  gui_screen = new GuiScreen(&gui_renderer, build_launcher_screen(), 40, 30);
  for (auto _ : state)
    gui_screen->relayout();
  delete gui_screen;
  gui_screen = nullptr;
}
BENCHMARK(BM_Relayout)->Unit(benchmark::kMicrosecond);

} // namespace
