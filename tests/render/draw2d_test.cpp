// draw2d_test.cpp -- the 2D drawing on Wine's Direct3D 9 with the game's own shaders compiled by
// our d3dcompiler_43.dll and the build's own font and icon assets, read back from the back
// buffer: debug text with its shadow, the error bar and the splash, distance-field text and
// icons, rounded boxes, UI images, debug shapes through a set transform. Each picture is also saved as shots/<name>.png beside
// the test program, to be looked at.
#include "render/d3d_shaders.h"
#include "render/debugVis.h"
#include "render/distFont.h"
#include "render/dynVBWriter.h"
#include "render/errorBar.h"
#include "render/font.h"
#include "render/uiPrimitives.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/tga.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace
{
const int W = 320, H = 240;

std::string read_source(const std::string &path)
{
  std::string text;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f)
    return text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  fclose(f);
  return text;
}

// A data file of the game, copied from the source tree or the built data folder into the test's.
void copy_data(const char *name, const char *from)
{
  std::string text = read_source(std::string(from) + name);
  ASSERT_FALSE(text.empty()) << name;
  write_data_file(name, text.data(), text.size());
}

// 8 by 8 cells; 'A' a solid block four columns wide.
void write_block_font()
{
  std::vector<uint32_t> pic(128 * 128, 0);
  for (int r = 0; r < 8; r++)
    for (int x = 0; x < 4; x++)
      pic[size_t(('A' / 16) * 8 + r) * 128 + ('A' % 16) * 8 + x] = 0xFFFFFFFF;
  ASSERT_TRUE(save_tga(make_full_path("font.tga"), pic.data(), 128, 128, 128 * 4));
}

struct DeviceEnv : ::testing::Environment
{
  void SetUp() override
  {
    open_test_device(W, H);
    load_shader_compiler();
    for (const char *f : {"screen2d.h", "distfield.h", "font.sh", "distfont.sh", "disticon.sh", "uiImage.sh",
                          "roundedBox.sh", "debug_vis.sh"})
      copy_data(f, DATA_SOURCE_DIR);
    CreateDirectoryA(make_full_path("ui"), nullptr);
    for (const char *f : {"ui/dist_font.txt", "ui/dist_font.dds", "ui/ui_icons.txt", "ui/ui_icons.dds"})
      copy_data(f, BUILT_DATA_DIR);
    common_vb_writer.create(COMMON_VB_SIZE);
    init_dist_fonts();
    init_dist_icons();
    init_rounded_box_render();
    init_ui_image_render();
    init_debug_vis();
  }
  void TearDown() override
  {
    common_vb_writer.release();
    close_d3d();
  }
};
::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new DeviceEnv);

// The back buffer after draw() ran inside a scene over a clear of background.
std::vector<uint32_t> frame(uint32_t background, void (*draw)(), const char *shot)
{
  set_back_buffer_rt();
  d3d->BeginScene();
  clear_view_color(background);
  draw();
  d3d->EndScene();
  int w, h;
  std::vector<uint32_t> p = read_pixels(nullptr, w, h);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  CreateDirectoryA("shots", nullptr);
  std::vector<uint8_t> rgba(p.size() * 4);
  for (size_t i = 0; i < p.size(); i++)
  {
    rgba[4 * i] = uint8_t(p[i] >> 16);
    rgba[4 * i + 1] = uint8_t(p[i] >> 8);
    rgba[4 * i + 2] = uint8_t(p[i]);
    rgba[4 * i + 3] = 255;
  }
  stbi_write_png((std::string("shots/") + shot + ".png").c_str(), w, h, 4, rgba.data(), w * 4);
  return p;
}

// Pixel (x, y) in the debug font's coordinates: origin bottom-left, y upward.
uint32_t at_bottom_left(const std::vector<uint32_t> &p, int x, int y) { return p[size_t(H - 1 - y) * W + x] & 0xFFFFFF; }

bool close_to(uint32_t a, uint32_t b, int tolerance)
{
  for (int s = 0; s < 24; s += 8)
    if (abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tolerance)
      return false;
  return true;
}
} // namespace

TEST(DebugText, GlyphAndShadowAtTheirPixels)
{
  write_block_font();
  init_font();
  ASSERT_EQ(text_state.scale, 1);
  std::vector<uint32_t> p = frame(0xFF204060, [] {
    start_draw_text();
    draw_text("A", -1, 100, 50, -1, -1, 0xFFFF8000);
    end_draw_text();
  }, "debug_text_block");
  // The glyph fills x 100..103, y 50..57 in its colour.
  for (int y = 50; y < 58; y++)
    for (int x = 100; x < 104; x++)
      ASSERT_EQ(at_bottom_left(p, x, y), 0xFF8000u) << x << "," << y;
  // Its shadow shows one pixel right and down: black at half alpha over the background.
  uint32_t shade = 0x102030;
  EXPECT_TRUE(close_to(at_bottom_left(p, 104, 52), shade, 2)) << std::hex << at_bottom_left(p, 104, 52);
  EXPECT_TRUE(close_to(at_bottom_left(p, 102, 49), shade, 2)) << std::hex << at_bottom_left(p, 102, 49);
  // Around them the background.
  for (auto xy : {std::pair<int, int>{99, 50}, {105, 52}, {102, 58}, {102, 48}, {100, 49}})
    EXPECT_EQ(at_bottom_left(p, xy.first, xy.second), 0x204060u) << xy.first << "," << xy.second;
  close_font();
}

// Pixel (x, y) in the GUI's coordinates: origin top-left, y downward.
uint32_t at(const std::vector<uint32_t> &p, int x, int y) { return p[size_t(y) * W + x] & 0xFFFFFF; }

int brightness(uint32_t c) { return int((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3; }

// Draws the GUI batch inside the distance-field bracket; fill adds to the cleared batch.
std::vector<uint32_t> gui_frame(uint32_t background, void (*fill)(), const char *shot)
{
  static void (*current)();
  current = fill;
  return frame(background, [] {
    start_dist_font_render();
    gui_batch.clear();
    current();
    gui_batch.render();
    end_dist_font_render();
  }, shot);
}

TEST(DistanceFieldText, GlyphsInkTheirBoxAndNothingElse)
{
  ASSERT_TRUE(default_font.load("ui/dist_font.txt"));
  ASSERT_NE(default_font.state, nullptr);
  std::vector<uint32_t> p = gui_frame(0xFF102040, [] {
    default_font.renderText(gui_batch, make4(20, 20, 300, 100), 5, 0xFFFFFFFF, 48, "Velmora", -1, 0, 0, 0, 0, 0, nullptr);
  }, "dist_text");
  int n;
  vec4f box = default_font.calcTextBox("Velmora", -1, &n);
  float b[4];
  store4(b, box);
  float s = 48.0f / float(default_font.size);
  int x1 = 20 + int((b[2] - b[0]) * s), y1 = 20 + int((b[3] - b[1]) * s);
  int bright = 0, other = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
    {
      bool inBox = x >= 18 && x <= x1 + 2 && y >= 18 && y <= y1 + 2;
      uint32_t c = at(p, x, y);
      if (inBox)
        bright += brightness(c) > 200;
      else
        other += c != 0x102040;
    }
  int area = (x1 - 20) * (y1 - 20);
  EXPECT_GT(bright, area / 10) << "white ink in the text's box";
  EXPECT_LT(bright, area * 2 / 3);
  EXPECT_EQ(other, 0) << "nothing outside the text's box";
}

// The packed shadow: offset down and right, in the second colour, under the text.
TEST(DistanceFieldText, ShadowInTheSecondColour)
{
  ASSERT_TRUE(default_font.load("ui/dist_font.txt"));
  std::vector<uint32_t> p = gui_frame(0xFFC0C0C0, [] {
    default_font.renderText(gui_batch, make4(20, 20, 300, 100), 5, 0xFFFFFFFF, 48, "Velmora", -1, 0, 6, 6, 3,
                            0xC0000000, nullptr);
  }, "dist_text_shadow");
  int dark = 0, white = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
    {
      dark += brightness(at(p, x, y)) < 100;
      white += brightness(at(p, x, y)) > 240;
    }
  EXPECT_GT(dark, 200);
  EXPECT_GT(white, 200);
}

TEST(DistanceFieldIcons, LayersInTheirColours)
{
  ASSERT_TRUE(ui_icons.load("ui/ui_icons.txt"));
  dot_icon = ui_icons.getIconId("dot");
  ASSERT_GE(dot_icon, 0);
  std::vector<uint32_t> p = gui_frame(0xFF000000, [] {
    // The dot at twice its size: outline red, highlight green, centre blue, no shadow.
    ui_icons.renderIcon(gui_batch, make4(200, 150, 1, 0), 2, dot_icon, 0, 0, 0, 0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                        0, 0, nullptr);
    for (int i = 0; i < 12; i++)
      ui_icons.renderIcon(gui_batch, make4(float(20 + 26 * i), 210, 1, 0), 0.7f, i, 0, 1.5f, 1.5f, 1, 0xFFE0B040,
                          0xFFFFF0C0, 0xFF805020, 0xFF4080FF, 0xA0000000, nullptr);
  }, "dist_icons");
  EXPECT_TRUE(close_to(at(p, 200, 150), 0x0000FF, 24)) << std::hex << at(p, 200, 150);
  EXPECT_TRUE(close_to(at(p, 216, 150), 0xFF0000, 24)) << std::hex << at(p, 216, 150);
  EXPECT_TRUE(close_to(at(p, 188, 138), 0x00FF00, 24)) << std::hex << at(p, 188, 138);
  EXPECT_EQ(at(p, 230, 150), 0u);
  EXPECT_EQ(at(p, 200, 178), 0u);
}

TEST(UiPrimitives, RoundedBoxAndImage)
{
  static Texture *tex = create_managed_texture(8, 8);
  int pitch;
  uint32_t *texels = (uint32_t *)lock_texture(tex, pitch, false);
  ASSERT_NE(texels, nullptr);
  const uint32_t quadrant[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      texels[y * pitch / 4 + x] = quadrant[(y / 4) * 2 + x / 4];
  unlock_texture(tex);
  static StdRenderBatchState image;
  init_ui_image_state(image, tex, nullptr);
  std::vector<uint32_t> p = gui_frame(0xFF303030, [] {
    render_rounded_box(gui_batch, make4(40, 40, 140, 90), zero4(), 0xFF00C000, 10, 0, 0, 0, 0xFF00C000, -1);
    render_rounded_box(gui_batch, make4(40, 120, 140, 170), make4(12, 12, 12, 12), 0xFFFFFFFF, 6, 4, 4, 0, 0xC0000000, 3);
    render_ui_image(gui_batch, image, make4(200, 40, 280, 120), 0xFFFFFFFF, make4(0, 0, 1, 1));
  }, "ui_primitives");
  // The solid box: filled inside, its corner rounded off, the background around it.
  EXPECT_EQ(at(p, 90, 65), 0x00C000u);
  EXPECT_EQ(at(p, 41, 65), 0x00C000u);
  EXPECT_EQ(at(p, 40, 40), 0x303030u);
  EXPECT_EQ(at(p, 139, 89), 0x303030u);
  EXPECT_EQ(at(p, 36, 65), 0x303030u);
  // The banded box: its colour A deep inside, darker toward its sides; its halo below the box.
  EXPECT_EQ(at(p, 90, 145), 0xFFFFFFu);
  EXPECT_LT(brightness(at(p, 42, 145)), brightness(at(p, 60, 145)));
  EXPECT_LT(brightness(at(p, 142, 172)), 0x30);
  // The image: each quadrant of the texture in its quarter.
  EXPECT_EQ(at(p, 215, 55), 0xFF0000u);
  EXPECT_EQ(at(p, 265, 55), 0x00FF00u);
  EXPECT_EQ(at(p, 215, 105), 0x0000FFu);
  EXPECT_EQ(at(p, 265, 105), 0xFFFFFFu);
  release_texture(tex);
}

TEST(DebugShapes, ThroughTheSetTransform)
{
  std::vector<uint32_t> p = frame(0xFF000000, [] {
    // World x, y in back-buffer pixels (y downward) to clip space, as rows for row vectors.
    const float tm[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 0, 0, -1, 1, 0.5f, 1};
    set_vs_constants(0, tm, 4);
    set_zenable(false);
    start_draw_debug_vis();
    draw_debug_vis_solid_box(make4(50, 150, 0, 0), make4(90, 190, 1, 0), 0xFFFF8000, 0);
    draw_debug_vis_line(make4(120, 100, 0, 0), make4(300, 100, 0, 0), 0xFF00FFFF, 0xFF00FFFF);
    draw_debug_vis_wire_box(make4(150, 150, 0, 0), make4(250, 220, 1, 0), 0xFFFFFFFF);
    draw_debug_vis_cross_point(make4(40, 40, 0, 0), 20, 0xFFFF00FF);
    draw_debug_vis_tri(make4(200, 20, 0, 0), make4(260, 80, 0, 0), make4(140, 80, 0, 0), 0xFFFF0000, 0xFF00FF00,
                       0xFF0000FF);
    end_draw_debug_vis();
    set_zenable(true);
  }, "debug_shapes");
  EXPECT_EQ(at(p, 70, 170), 0xFF8000u);
  EXPECT_EQ(at(p, 45, 170), 0u);
  EXPECT_EQ(at(p, 200, 100), 0x00FFFFu);
  EXPECT_EQ(at(p, 200, 90), 0u);
  EXPECT_EQ(at(p, 200, 185), 0u) << "a wire box is empty inside";
  EXPECT_EQ(at(p, 40, 40) & 0xFF00FF, 0xFF00FFu);
  EXPECT_NE(at(p, 200, 60), 0u);
}

// With the build's own "font.tga": the error bar over the top 12 cell heights in its translucent
// red, the message in yellow within it, the visual log at the bottom-left, nothing else.
TEST(ErrorBar, ColoursAndPlace)
{
  copy_data("font.tga", BUILT_DATA_DIR);
  init_font();
  set_error_message("Error in world script:\nscript.nut(12): the index 'x' does not exist");
  clear_visual_log();
  visual_log("world generated in %d ms", 1234);
  visual_log("Quit, Anti-aliasing, gjpqy_");
  std::vector<uint32_t> p = frame(0xFF000000, [] {
    start_draw_text();
    draw_error_message();
    draw_visual_log();
    end_draw_text();
  }, "error_bar");
  int bar = 12 * font_cell_height;
  EXPECT_TRUE(close_to(at(p, 3, 3), 0x510000, 2)) << std::hex << at(p, 3, 3);
  EXPECT_TRUE(close_to(at(p, W - 3, bar - 2), 0x510000, 2));
  EXPECT_EQ(at(p, W - 3, bar + 2), 0u);
  int yellow = 0, white = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
    {
      uint32_t c = at(p, x, y);
      if (close_to(c, 0xFFEE00, 8))
        yellow += y < bar ? 1 : -1000;
      if (c == 0xFFFFFF)
        white += y > H - 6 * font_cell_height ? 1 : -1000;
    }
  EXPECT_GT(yellow, 100) << "the message inside the bar";
  EXPECT_GT(white, 100) << "the visual log at the bottom";
  set_error_message(nullptr);
  clear_visual_log();
  close_font();
}

TEST(Splash, PlainSplashWithProgress)
{
  copy_data("font.tga", BUILT_DATA_DIR);
  init_font();
  splash_text = "Generating the world...";
  splash_progress = 0.4f;
  std::vector<uint32_t> p = frame(0xFF000000, [] { draw_basic_splash(); }, "basic_splash");
  EXPECT_EQ(at(p, 5, 5), 0x000A28u);
  // The bar's fill in green from its left end, black after 40 percent.
  int bw = W / 4, bx = (W - bw) / 2, a = text_state.scale * font_cell_height * 3;
  int row = H - 1 - (H / 4 - a + a / 4);
  EXPECT_EQ(at(p, bx + 2, row), 0x32960Au);
  EXPECT_EQ(at(p, bx + bw - 2, row), 0u);
  int white = 0;
  for (uint32_t c : p)
    white += (c & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 50) << "the splash text";
  splash_progress = -1;
  close_font();
}
