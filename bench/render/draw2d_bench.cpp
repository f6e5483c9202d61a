// draw2d_bench.cpp -- the 2D drawing's hot paths natively, over the tests' fake device with its
// recording off: 10,000 debug-text glyphs written into the shared writer, and 10,000
// distance-field glyphs added to a render batch, then walked; the build's own font assets.
#include "render/distFont.h"
#include "render/dynVBWriter.h"
#include "render/font.h"
#include "libs/inc/misc/paths.h"
#include "tests/render/fake_device.h"
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string>

namespace
{
const int glyphs_per_run = 10000;
const int line_glyphs = 100;

// One line of 100 printable glyphs, no spaces: every character is drawn.
std::string glyph_line()
{
  std::string line;
  for (int i = 0; i < line_glyphs; i++)
    line += char('!' + i % 94);
  return line;
}

void open_fake_device()
{
  static bool opened = false;
  if (opened)
    return;
  opened = true;
  snprintf(app_path, sizeof app_path, "%s", BENCH_DATA_DIR);
  fake.recording = false;
  common_vb_writer.create(COMMON_VB_SIZE);
}
} // namespace

// 100 lines of 100 glyphs at scale 1, each glyph with its shadow: two quads through the writer,
// which hands a full buffer to the draw callback every 455 glyphs or so.
static void BM_DebugTextGlyphs(benchmark::State &state)
{
  open_fake_device();
  init_font();
  std::string line = glyph_line();
  for (auto _ : state)
  {
    start_draw_text();
    for (int y = 0; y < glyphs_per_run / line_glyphs; y++)
      draw_text(line.c_str(), line_glyphs, 0, y * 4, -1, -1, 0xFFFFFFFF);
    end_draw_text();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * glyphs_per_run);
  close_font();
}
BENCHMARK(BM_DebugTextGlyphs);

// The GUI's distance-field font at 20 pixels: 100 texts of 100 glyphs added to a batch (one
// entry, as text of one state merges), then, with the argument 1, the batch walked and drawn.
static void BM_DistFontGlyphs(benchmark::State &state)
{
  open_fake_device();
  init_dist_fonts();
  DistFont font;
  if (!font.load("ui/dist_font.txt"))
  {
    state.SkipWithError("can't load ui/dist_font.txt");
    return;
  }
  std::string line = glyph_line();
  RenderBatch batch;
  const bool walk = state.range(0) != 0;
  for (auto _ : state)
  {
    batch.clear();
    for (int y = 0; y < glyphs_per_run / line_glyphs; y++)
    {
      vec4f rect = make4(0, float(y * 24), 2000, float(y * 24 + 24));
      font.renderText(batch, rect, 1 | 4, 0xFFFFFFFF, 20, line.c_str(), line_glyphs, 0, 0, 0, 0, 0, nullptr);
    }
    if (walk)
      batch.render();
    benchmark::DoNotOptimize(batch.entries.num);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * glyphs_per_run);
}
BENCHMARK(BM_DistFontGlyphs)->ArgName("walk")->Arg(0)->Arg(1);
