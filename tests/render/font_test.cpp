// font_test.cpp -- the debug font over the fake device, from synthetic "font.tga" files: load
// and its failures, text size and layout, the quads with their shadows, batching, the splash;
// and what draws with it, the error bar and the visual log.
#include "render/dynVBWriter.h"
#include "render/errorBar.h"
#include "render/font.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/tga.h"
#include "tests/libs/fatal_match.h"
#include "tests/render/fake_device.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
struct Vertex
{
  int x, y;
  uint32_t color;
  int u, v;
};

std::vector<Vertex> vertices_of(const std::vector<uint8_t> &bytes)
{
  std::vector<Vertex> r;
  for (size_t k = 0; k + 12 <= bytes.size(); k += 12)
  {
    int16_t s[2], t[2];
    uint32_t c;
    memcpy(s, &bytes[k], 4);
    memcpy(&c, &bytes[k + 4], 4);
    memcpy(t, &bytes[k + 8], 4);
    r.push_back({s[0], s[1], c, t[0], t[1]});
  }
  return r;
}

std::vector<Vertex> drawn()
{
  std::vector<Vertex> r;
  for (const FakeDraw &d : fake.draws)
  {
    std::vector<Vertex> v = vertices_of(d.vertices);
    r.insert(r.end(), v.begin(), v.end());
  }
  return r;
}

// A grid picture (rows top to bottom) where code c's cell has columns first..last inked.
struct GridFont
{
  int w, h;
  std::vector<uint32_t> pixels;
  GridFont(int width, int height) : w(width), h(height), pixels(size_t(width) * height, 0) {}
  void ink(int c, int first, int last)
  {
    int cw = w / 16, ch = h / 16;
    for (int r = 0; r < ch; r++)
      for (int x = first; x <= last; x++)
        pixels[size_t((c / 16) * ch + r) * w + (c % 16) * cw + x] = 0xFFFFFFFF;
  }
};

std::string data_dir()
{
  std::string d = std::string(::testing::TempDir()) + "font_test_data/";
  mkdir(d.c_str(), 0755);
  return d;
}

void write_font(const GridFont &f)
{
  std::string dir = data_dir();
  snprintf(app_path, sizeof app_path, "%s", dir.c_str());
  ASSERT_TRUE(save_tga((dir + "font.tga").c_str(), f.pixels.data(), f.w, f.h, f.w * 4));
}

// 8 by 8 cells: 'A' three columns wide (1..3), 'B' five (0..4), '|' one.
GridFont test_font()
{
  GridFont f(128, 128);
  f.ink('A', 1, 3);
  f.ink('B', 0, 4);
  f.ink('|', 2, 2);
  return f;
}

struct FontTest : ::testing::Test
{
  void SetUp() override
  {
    d3d_wd = 640;
    d3d_ht = 239;
    write_font(test_font());
    common_vb_writer.create(COMMON_VB_SIZE);
    init_font();
    text_state = {0, 0, 1};
    fake_reset();
  }
  void TearDown() override
  {
    close_font();
    common_vb_writer.release();
  }
};
} // namespace

TEST_F(FontTest, TextSize)
{
  struct Case
  {
    const char *text;
    int len;
    TextState state;
    int w, h;
  } cases[] = {
      {"", -1, {0, 0, 1}, 0, 0},
      {nullptr, 5, {0, 0, 1}, 0, 0},
      {"AB", 0, {0, 0, 1}, 0, 0},
      {"AB", -1, {0, 0, 1}, 4 + 6, 8},             // advance is ink width + 1
      {"AB\n", -1, {0, 0, 1}, 10, 8},              // the newline's step, no further line
      {"AB\nAB", -1, {0, 0, 1}, 10, 16},
      {"A\nAB\nB", -1, {3, 0, 1}, 10, 8 + 3 + 8 + 3 + 8},
      {" ", -1, {0, 0, 1}, 8 / 2 + 2, 8},          // an empty cell is half a cell plus one wide
      {"AB", -1, {0, 2, 2}, 4 * 2 + 2 + 6 * 2 + 2, 16},
      {"A\xC8", 2, {0, 0, 1}, 4 + 6, 8},           // code 200, an empty cell, read unsigned
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.text ? c.text : "null");
    text_state = c.state;
    int w = -1, h = -1;
    calc_text_size(c.text, c.len, w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST_F(FontTest, ScaleFollowsTheBackBufferHeight)
{
  for (auto hs : {std::pair<int, int>{239, 1}, {240, 1}, {480, 2}, {1080, 4}, {0, 1}})
  {
    d3d_ht = hs.first;
    update_font_scale();
    EXPECT_EQ(text_state.scale, hs.second) << hs.first;
  }
}

// Each glyph is its shadow quad, one pixel right and down in black of half the alpha, then the
// glyph; six vertices bottom-left, bottom-right, top-right; bottom-left, top-right, top-left.
TEST_F(FontTest, GlyphQuadsWithShadows)
{
  start_draw_text();
  draw_text("A", -1, 100, 50, -1, -1, 0xFF102030);
  end_draw_text();
  std::vector<Vertex> v = drawn();
  ASSERT_EQ(v.size(), 12u);
  int left = ('A' % 16) * 8 + 1, bottom = (15 - 'A' / 16) * 8;
  const Vertex expected[12] = {
      {101, 49, 0x7F000000, left, bottom},         {101 + 3, 49, 0x7F000000, left + 3, bottom},
      {101 + 3, 49 + 8, 0x7F000000, left + 3, bottom + 8}, {101, 49, 0x7F000000, left, bottom},
      {101 + 3, 49 + 8, 0x7F000000, left + 3, bottom + 8}, {101, 49 + 8, 0x7F000000, left, bottom + 8},
      {100, 50, 0xFF102030, left, bottom},         {100 + 3, 50, 0xFF102030, left + 3, bottom},
      {100 + 3, 58, 0xFF102030, left + 3, bottom + 8}, {100, 50, 0xFF102030, left, bottom},
      {100 + 3, 58, 0xFF102030, left + 3, bottom + 8}, {100, 58, 0xFF102030, left, bottom + 8},
  };
  for (int i = 0; i < 12; i++)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].x, expected[i].x);
    EXPECT_EQ(v[i].y, expected[i].y);
    EXPECT_EQ(v[i].color, expected[i].color);
    EXPECT_EQ(v[i].u, expected[i].u);
    EXPECT_EQ(v[i].v, expected[i].v);
  }
  // The run: the font's shader and texture, point filtering, its two constants, then restored.
  EXPECT_EQ(fake.draws[0].shader, get_font_batch_state()->shader);
  EXPECT_EQ(fake_calls("set_texture_filter"), (std::vector<std::string>{"set_texture_filter 0 0", "set_texture_filter 0 1"}));
  EXPECT_FLOAT_EQ(fake.vsConstants[16][0], 2.0f / 640);
  EXPECT_FLOAT_EQ(fake.vsConstants[16][3], 0.5f / 239 - 1);
  EXPECT_FLOAT_EQ(fake.vsConstants[17][0], 1.0f / 128);
  EXPECT_EQ(fake_calls("set_atest"), (std::vector<std::string>{"set_atest 1", "set_atest 0"}));
}

// Alignment, line by line: the pen starts at the block's top line and steps down.
TEST_F(FontTest, AlignmentPlacesTheBlock)
{
  struct Case
  {
    int alignX, alignY;
    int left, bottom; // of the glyph quad of the first 'A' of "AB\nA" at (100, 50)
  } cases[] = {
      {-1, -1, 100, 50 + 8},     // right of x and above y
      {1, 1, 100 - 10, 50 - 8},  // the top-right corner at (x, y)
      {0, 0, 100 - 5, 50 - 8 + 8},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.alignX);
    fake_reset();
    start_draw_text();
    draw_text("AB\nA", -1, 100, 50, c.alignX, c.alignY, 0xFFFFFFFF);
    end_draw_text();
    std::vector<Vertex> v = drawn();
    ASSERT_EQ(v.size(), 36u);
    EXPECT_EQ(v[6].x, c.left);
    EXPECT_EQ(v[6].y, c.bottom);
    // The second line's 'A' starts at the left again, one line lower.
    EXPECT_EQ(v[30].x, c.left);
    EXPECT_EQ(v[30].y, c.bottom - 8);
  }
}

TEST_F(FontTest, RectsBoxesAndBatches)
{
  start_draw_text();
  draw_box(10, 20, 30, 40, 0xFF00FF00);
  end_draw_text();
  std::vector<Vertex> v = drawn();
  ASSERT_EQ(v.size(), 24u);
  // Left, right, bottom, top edge: bottom-left and top-right corners of each.
  const int corners[4][4] = {{10, 20, 11, 40}, {30, 20, 31, 40}, {10, 20, 31, 21}, {11, 40, 30, 41}};
  for (int q = 0; q < 4; q++)
  {
    EXPECT_EQ(v[6 * q].x, corners[q][0]);
    EXPECT_EQ(v[6 * q].y, corners[q][1]);
    EXPECT_EQ(v[6 * q + 2].x, corners[q][2]);
    EXPECT_EQ(v[6 * q + 2].y, corners[q][3]);
    EXPECT_EQ(v[6 * q].u, -1);
    EXPECT_EQ(v[6 * q].v, -1);
  }
  // Batched: one 72-byte add per quad, every one with the text's box, drawn by the font state.
  RenderBatch b(4096);
  batch_text(b, "AB", -1, 0, 0, -1, -1, 0xFFFFFFFF);
  batch_rect(b, 0, 0, 5, 5, 0xFF000000);
  ASSERT_EQ(b.entries.size(), 1);
  EXPECT_EQ(b.entries[0].state, get_font_batch_state());
  int nodes = 0;
  for (RenderBatch::Node *n = b.entries[0].first; n; n = n->next, nodes++)
  {
    EXPECT_EQ(n->bytes, 72);
    EXPECT_EQ(n->prims, 2);
  }
  EXPECT_EQ(nodes, 5);
  float box[4];
  store4(box, b.entries[0].first->bbox);
  EXPECT_EQ(box[2], 10.0f);
  EXPECT_EQ(box[3], 8.0f);
  fake_reset();
  b.render();
  EXPECT_EQ(drawn().size(), 30u);
}

TEST_F(FontTest, Splash)
{
  // Progress 0: the black bar and an empty fill; -1: no bar.
  d3d_wd = 800;
  d3d_ht = 600;
  show_splash("A", 0);
  EXPECT_STREQ(splash_text, "A");
  EXPECT_EQ(fake_calls("present_splash_frame").size(), 1u);
  draw_basic_splash();
  EXPECT_EQ(fake_calls("clear_view_color"), (std::vector<std::string>{"clear_view_color FF000A28"}));
  EXPECT_EQ(fake_calls("set_back_buffer_rt").size(), 1u);
  std::vector<Vertex> v = drawn();
  ASSERT_EQ(v.size(), 24u); // the text's shadow and glyph, the bar, its fill
  EXPECT_EQ(v[6].x, 400 - 2);  // "A" centred at (width / 2, height / 4)
  EXPECT_EQ(v[6].y, 150 - 4);
  EXPECT_EQ(v[6].color, 0xFFFFFFFFu);
  int bw = 200, bx = 300, a = 8 * 3, by = 150 - a;
  EXPECT_EQ(v[12].x, bx);
  EXPECT_EQ(v[12].y, by);
  EXPECT_EQ(v[14].x, bx + bw);
  EXPECT_EQ(v[14].y, by + a / 2);
  EXPECT_EQ(v[12].color, 0xFF000000u);
  EXPECT_EQ(v[20].x, bx); // an empty fill
  EXPECT_EQ(v[18].color, 0xFF32960Au);
  fake_reset();
  splash_progress = 0.5f;
  draw_basic_splash();
  EXPECT_EQ(drawn()[20].x, bx + bw / 2);
  fake_reset();
  splash_progress = 7; // the fill stays inside the bar
  draw_basic_splash();
  EXPECT_EQ(drawn()[20].x, bx + bw);
  fake_reset();
  splash_progress = -1;
  draw_basic_splash();
  EXPECT_EQ(drawn().size(), 12u);
  // A text of 256 characters or more is cut to 255; null empties it.
  std::string longText(300, 'A');
  show_splash(longText.c_str(), -1);
  EXPECT_EQ(strlen(splash_text), 255u);
  show_splash(nullptr, -1);
  EXPECT_STREQ(splash_text, "");
}

TEST_F(FontTest, TextStateStack)
{
  text_state = {1, 2, 3};
  push_text_state();
  text_state = {0, 0, 7};
  pop_text_state();
  EXPECT_EQ(text_state.scale, 3);
  EXPECT_EQ(text_state.glyphGap, 2);
  EXPECT_FATAL(pop_text_state(), "num>0");
}

TEST_F(FontTest, DrawingOutsideTheTextBlockIsAnAssertion)
{
  EXPECT_FATAL(draw_text("A", -1, 0, 0, 0, 0, 0xFFFFFFFF), "drawing_text");
  EXPECT_FATAL(draw_rect(0, 0, 1, 1, 0xFFFFFFFF), "drawing_text");
}

TEST(FontLoad, Failures)
{
  d3d_ht = 480;
  std::string dir = data_dir();
  snprintf(app_path, sizeof app_path, "%s", dir.c_str());
  remove((dir + "font.tga").c_str());
  EXPECT_EXIT(init_font(), ::testing::ExitedWithCode(100), "can't load font.tga");
  write_font(GridFont(100, 96));
  EXPECT_EXIT(init_font(), ::testing::ExitedWithCode(100), "expected 16x16 font grid in font.tga, got 100x96 image");
  FILE *f = fopen((dir + "font.tga").c_str(), "wb");
  fputs("not a picture", f);
  fclose(f);
  EXPECT_EXIT(init_font(), ::testing::ExitedWithCode(100), "can't load font.tga");
  // A 16 by 16 picture gives one-pixel cells.
  GridFont tiny(16, 16);
  tiny.ink('A', 0, 0);
  write_font(tiny);
  common_vb_writer.create(COMMON_VB_SIZE);
  init_font();
  EXPECT_EQ(font_cell_height, 1);
  text_state = {0, 0, 1};
  int w, h;
  calc_text_size("AA", -1, w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 1);
  close_font();
  common_vb_writer.release();
}

TEST(ErrorBar, SetAppendAndClear)
{
  set_error_message(nullptr);
  EXPECT_FALSE(has_error_message());
  // Appending while none is set gives exactly the text; len 0 or a null text change nothing.
  append_error_message("first", -1);
  EXPECT_STREQ(error_message_text.data, "first");
  append_error_message("xyz", 0);
  append_error_message(nullptr, 5);
  append_error_message("", -1);
  EXPECT_STREQ(error_message_text.data, "first");
  append_error_message("second line", 6);
  EXPECT_STREQ(error_message_text.data, "first\nsecond");
  // A len beyond the text stops at its terminating zero: the heap block is just the text.
  char *text = (char *)malloc(4);
  memcpy(text, "abc", 4);
  append_error_message(text, 100);
  free(text);
  EXPECT_STREQ(error_message_text.data, "first\nsecond\nabc");
  ::testing::internal::CaptureStdout();
  set_error_message("Error in world script:\nboom");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR MESSAGE SET: Error in world script:\nboom\n");
  EXPECT_TRUE(has_error_message());
  set_error_message("");
  EXPECT_FALSE(has_error_message());
  EXPECT_EQ(error_message_text.size(), 0);
}

TEST(VisualLog, NewestHundredLinesOf127Characters)
{
  clear_visual_log();
  for (int i = 0; i < 101; i++)
    visual_log("line %d", i);
  ASSERT_EQ(visual_log_lines.size(), 100);
  EXPECT_STREQ(visual_log_lines[0], "line 1") << "the 101st line drops the first";
  EXPECT_STREQ(visual_log_lines.last(), "line 100");
  std::string longLine(300, 'x');
  visual_log("%s!", longLine.c_str());
  EXPECT_EQ(strlen(visual_log_lines.last()), 127u);
  EXPECT_EQ(visual_log_lines.size(), 100);
  clear_visual_log();
  EXPECT_EQ(visual_log_lines.size(), 0);
  EXPECT_EQ(visual_log_lines.capacity, 0);
}

// The bar over the top 12 cell heights, the message centred hanging down from one cell below
// the top at scale 2, its first line at the top; the text state restored after.
TEST_F(FontTest, ErrorBarAndVisualLogDraw)
{
  d3d_wd = 640;
  d3d_ht = 480;
  set_error_message("A\nA\nA");
  text_state = {0, 0, 1};
  start_draw_text();
  draw_error_message();
  end_draw_text();
  EXPECT_EQ(text_state.scale, 1);
  std::vector<Vertex> v = drawn();
  ASSERT_EQ(v.size(), 6u + 3 * 12);
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[0].y, 480 - 12 * 8);
  EXPECT_EQ(v[2].x, 640);
  EXPECT_EQ(v[2].y, 480);
  EXPECT_EQ(v[0].color, 0xCC660000u);
  // Each line 16 pixels high at scale 2: the first glyph's quad from 480 - 8 - 16 up to 480 - 8.
  EXPECT_EQ(v[6 + 6].y, 480 - 8 - 16);
  EXPECT_EQ(v[6 + 8].y, 480 - 8);
  EXPECT_EQ(v[6 + 6].x, 320 - 4);
  EXPECT_EQ(v[6 + 6].color, 0xFFFFEE00u);
  EXPECT_EQ(v[6 + 24 + 6].y, 480 - 8 - 48) << "the third line lowest";
  set_error_message(nullptr);
  fake_reset();
  start_draw_text();
  draw_error_message();
  end_draw_text();
  EXPECT_TRUE(drawn().empty());
  // The visual log: the newest line lowest, one line step above the bottom edge.
  clear_visual_log();
  visual_log("A");
  visual_log("AA");
  fake_reset();
  start_draw_text();
  draw_visual_log();
  end_draw_text();
  v = drawn();
  ASSERT_EQ(v.size(), 3u * 12);
  EXPECT_EQ(v[6].x, 16);
  EXPECT_EQ(v[6].y, 2 * 16) << "the oldest line two steps up";
  EXPECT_EQ(v[18].y, 16);
  EXPECT_EQ(v[18].color, 0xFFFFFFFFu);
  clear_visual_log();
}
