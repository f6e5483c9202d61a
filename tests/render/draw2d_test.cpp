// draw2d_test.cpp -- the 2D drawing on Wine's Direct3D 9 with the game's own shaders compiled by
// our d3dcompiler_43.dll, read back from the back buffer: debug text with its shadow. Each
// picture is also saved as shots/<name>.png beside the test program, to be looked at.
#include "render/d3d_shaders.h"
#include "render/dynVBWriter.h"
#include "render/font.h"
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

// The game's shaders, copied from the source tree into the test's data folder.
void copy_data(const char *name)
{
  std::string text = read_source(std::string(DATA_SOURCE_DIR) + name);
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
    for (const char *f : {"screen2d.h", "font.sh"})
      copy_data(f);
    common_vb_writer.create(COMMON_VB_SIZE);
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
