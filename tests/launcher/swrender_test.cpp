// swrender_test.cpp -- the software renderer's pixels: blending, fills, frames, glyphs, text.
#include "launcher/swrender.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/tga.h"
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>
#include <vector>


namespace
{

// A target of w by h pixels, all starting as one colour.
struct Target
{
  int w, h;
  std::vector<uint32_t> px;
  SoftwareGuiRenderer r;
  Target(int width, int height, uint32_t fill) : w(width), h(height), px(size_t(width) * height, fill)
  {
    r.setTarget(px.data(), w * 4, w, h);
  }
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

TEST(SwBlend, EveryChannelRoundsToNearest)
{
  // Exhaustive over source, destination and alpha, in all three channels at once.
  for (int a = 0; a < 256; a++)
    for (int s = 0; s < 256; s += 3)
      for (int d = 0; d < 256; d++)
      {
        uint32_t sp = uint32_t(a) << 24 | uint32_t(s) * 0x010101u;
        uint32_t dp = uint32_t(d) * 0x010101u;
        int want = int(lrint(d + (s - d) * a / 255.0));
        uint32_t got = blend_pixel(sp, dp);
        ASSERT_EQ(got, uint32_t(want) * 0x010101u) << "s=" << s << " d=" << d << " a=" << a;
      }
}

TEST(SwBlend, Cases)
{
  struct Case
  {
    uint32_t s, d, want;
  } cases[] = {
      {0xFF0000FF, 0xFF000000, 0x000000FF}, // opaque blue over black
      {0x80FFFFFF, 0x00000000, 0x00808080}, // half white over black: 128
      {0xFF000000, 0x00FFFFFF, 0x00000000}, // opaque black over white is black
      {0x7F000000, 0x00C8C8C8, 0x00646464}, // a shadow over a button face
      {0x00123456, 0xFFABCDEF, 0x00ABCDEF}, // alpha 0 keeps the colour, clears the alpha byte
  };
  for (const Case &c : cases)
    EXPECT_EQ(blend_pixel(c.s, c.d), c.want) << std::hex << c.s << " over " << c.d;
}

TEST(SwRender, FillExcludesRightAndBottom)
{
  Target t(4, 4, 0);
  t.r.fillRect(0, 0, 2, 2, 0xFF0000FF);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(t.at(x, y), x < 2 && y < 2 ? 0x000000FFu : 0u) << x << "," << y;
}

TEST(SwRender, FillRoundsClipsAndSkipsEmpty)
{
  struct Case
  {
    float x0, y0, x1, y1;
    int wantX0, wantY0, wantX1, wantY1; // filled span, right and bottom excluded
  } cases[] = {
      {1, 1, 1, 3, 0, 0, 0, 0},            // x1 = x0: nothing
      {2, 2, 10, 10, 2, 2, 4, 4},          // past the target: cut at the edge
      {-3, -1, 1, 1, 0, 0, 1, 1},          // before the target: cut too
      {0.5f, 1.5f, 2.5f, 2.5f, 0, 2, 2, 2}, // halves to even: 0, 2, 2, 2 (empty rows)
      {0.5f, 0.5f, 3.5f, 1.5f, 0, 0, 4, 2}, // 0, 0, 4, 2
  };
  for (const Case &c : cases)
  {
    Target t(4, 4, 0);
    t.r.fillRect(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
      {
        bool in = x >= c.wantX0 && x < c.wantX1 && y >= c.wantY0 && y < c.wantY1;
        EXPECT_EQ(t.at(x, y), in ? 0x00FFFFFFu : 0u) << c.x0 << "," << c.y0 << " px " << x << "," << y;
      }
  }
}

TEST(SwRender, FrameIncludesBothCorners)
{
  Target t(5, 4, 0);
  t.r.frameRect(0, 0, 3, 2, 0xFFFFFFFF);
  const char *want[4] = {"1111.", "1..1.", "1111.", "....."};
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++)
      EXPECT_EQ(t.at(x, y) != 0, want[y][x] == '1') << x << "," << y;
}

TEST(SwRender, ClearSetsWithoutBlending)
{
  std::vector<uint32_t> px(3 * 4, 0x11111111); // rows of 3 pixels, 2 used
  SoftwareGuiRenderer r;
  r.setTarget(px.data(), 12, 2, 4);
  r.clear(0x80FF0000);
  for (int y = 0; y < 4; y++)
  {
    EXPECT_EQ(px[y * 3], 0x80FF0000u);
    EXPECT_EQ(px[y * 3 + 1], 0x80FF0000u);
    EXPECT_EQ(px[y * 3 + 2], 0x11111111u); // beyond the width
  }
}

// A 128 by 128 font image (8 by 8 cells): code c's cell gets the given columns of full alpha
// on the given picture rows (0 = top row of the cell).
struct FontImage
{
  DynArray<uint32_t> px;
  FontImage() { px.resize(128 * 128); }
  void set(int c, int col, int pictureRow, uint32_t value = 0xFFFFFFFF)
  {
    int fileRow = (15 - c / 16) * 8 + (7 - pictureRow);
    px[fileRow * 128 + (c % 16) * 8 + col] = value;
  }
  void columns(int c, int from, int to) // full-height columns from..to inclusive
  {
    for (int x = from; x <= to; x++)
      for (int y = 0; y < 8; y++)
        set(c, x, y);
  }
};

TEST(FontGrid, GlyphExtentsFromAlpha)
{
  FontImage img;
  img.columns('a', 1, 1);
  img.set('b', 2, 3);
  img.set('b', 6, 0);
  img.set('c', 0, 7, 0x01000000); // faintest alpha counts, colour does not
  img.set('d', 3, 0, 0x00FFFFFF); // colour without alpha does not
  FontGlyph g[256];
  find_font_glyphs(img.px.dataPtr(), 128, 128, g);
  struct Case
  {
    int c, x0, x1;
  } cases[] = {{'a', 1, 2}, {'b', 2, 7}, {'c', 0, 1}, {'d', 0, 5}, {' ', 0, 5}};
  for (const Case &k : cases)
  {
    int left = (k.c % 16) * 8, bottom = (15 - k.c / 16) * 8;
    EXPECT_EQ(g[k.c].x0, left + k.x0) << char(k.c);
    EXPECT_EQ(g[k.c].x1, left + k.x1) << char(k.c);
    EXPECT_EQ(g[k.c].y0, bottom) << char(k.c);
    EXPECT_EQ(g[k.c].y1, bottom + 8) << char(k.c);
  }
  EXPECT_EQ(g[0].y0, 120); // code 0 sits in the picture's top row: the file's last rows
  EXPECT_EQ(g[255].y0, 0);
}

struct FontFixture : ::testing::Test
{
  FontImage img;
  SoftwareGuiRenderer r;
  std::vector<uint32_t> px;
  int w = 64, h = 32;

  GuiFont *load()
  {
    GuiFont *f = r.addFont("test.tga", 128, 128, img.px);
    r.setFont(f);
    return f;
  }
  void target(uint32_t fill)
  {
    px.assign(size_t(w) * h, fill);
    r.setTarget(px.data(), w * 4, w, h);
  }
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

TEST_F(FontFixture, MeasureText)
{
  for (int c : {'a', 'b', 'c', 'd'})
    img.columns(c, 1, 5); // x1 - x0 = 5: 6 pixels of advance
  load();
  struct Case
  {
    const char *text;
    int len;
    float w, h;
  } cases[] = {{"ab", -1, 24, 16}, {"ab\ncd", -1, 24, 32}, {"", -1, 0, 0},   {nullptr, 3, 0, 0},
               {"ab\n", -1, 24, 16}, {"abcd", 2, 24, 16},  {"a\nabc", -1, 36, 32}};
  for (const Case &c : cases)
  {
    float tw = -1, th = -1;
    r.measureText(c.text, c.len, tw, th, 2);
    EXPECT_EQ(tw, c.w) << (c.text ? c.text : "null");
    EXPECT_EQ(th, c.h) << (c.text ? c.text : "null");
  }
}

TEST_F(FontFixture, GlyphBlitShadowAndUprightRows)
{
  img.set('T', 0, 0); // a 2 by 2 glyph: top row both pixels, bottom row the left one
  img.set('T', 1, 0);
  img.set('T', 0, 1);
  for (int y = 2; y < 8; y++)
    img.set('T', 0, y, 0x00FFFFFF); // in the cell, no alpha
  load();
  target(0x00FFFFFF);
  r.drawText("T", -1, 10, 4, -1, -1, 0xFFFF0000, 2);
  // Scale 2: each font pixel is 2 by 2; the glyph covers 2 * 2 columns and 2 * 8 rows.
  const uint32_t red = 0x00FF0000, white = 0x00FFFFFF, shadow = 0x00808080;
  EXPECT_EQ(at(10, 4), red);
  EXPECT_EQ(at(13, 5), red);  // top row, right pixel
  EXPECT_EQ(at(11, 7), red);  // second row, left pixel
  EXPECT_EQ(at(12, 7), shadow); // second row, right pixel: the shadow of the left one
  EXPECT_EQ(at(14, 6), shadow); // right of the glyph, one pixel down
  EXPECT_EQ(at(14, 4), white);
  EXPECT_EQ(at(12, 9), white);  // below the glyph's second row, right: nothing
  EXPECT_EQ(at(9, 4), white);
}

TEST_F(FontFixture, TintScalesAlphaAndColour)
{
  img.set('x', 0, 0, 0x80FFFFFF);
  img.set('y', 0, 0, 0xFF808080);
  load();
  target(0);
  r.drawText("x", -1, 0, 0, -1, -1, 0xFFFFFFFF, 1);
  EXPECT_EQ(at(0, 0), 0x00808080u); // half-covered white over black
  r.drawText("y", -1, 20, 0, -1, -1, 0xFF00FF00, 1);
  EXPECT_EQ(at(20, 0), 0x00008000u); // grey glyph pixel tinted green
}

TEST_F(FontFixture, AnchorsAndLines)
{
  for (int c : {'a', 'b', 'c', 'd', 'e'})
    img.columns(c, 0, 3); // 5 pixels of advance each: "abcde" is 25 wide
  load();
  struct Case
  {
    int alignX, alignY;
    float x, y;
    int wantX, wantY;
  } cases[] = {
      {0, -1, 30, 0, 30 - 25 / 2, 0}, // centred: 30 - 12
      {-1, -1, 3, 2, 3, 2},
      {1, 1, 40, 20, 15, 12},
      {0, 0, 30.5f, 12.5f, 30 - 12, 12 - 4}, // coordinates round half to even first
  };
  for (const Case &c : cases)
  {
    target(0);
    r.drawText("abcde", -1, c.x, c.y, c.alignX, c.alignY, 0xFFFFFFFF, 1);
    int minX = w, minY = h;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (at(x, y) == 0x00FFFFFF)
          minX = std::min(minX, x), minY = std::min(minY, y);
    EXPECT_EQ(minX, c.wantX) << c.alignX << "," << c.alignY;
    EXPECT_EQ(minY, c.wantY) << c.alignX << "," << c.alignY;
  }
  // A newline goes back to the left edge one cell lower; a space only advances.
  target(0);
  r.drawText("a b\na", -1, 0, 0, -1, -1, 0xFFFFFFFF, 1);
  EXPECT_EQ(at(0, 8), 0x00FFFFFFu);
  EXPECT_EQ(at(5, 0), 0u);                 // the space's 5 + 1 pixels are empty
  EXPECT_EQ(at(5 + 6, 0), 0x00FFFFFFu);    // "b" after the space
}

TEST_F(FontFixture, GlyphsClipAtEveryEdgeWithTheRightPhase)
{
  img.columns('a', 0, 0);
  img.columns('a', 2, 2); // columns 0 and 2 lit: at scale 2, target columns 0-1 and 4-5
  load();
  target(0x00FFFFFF);
  const uint32_t blue = 0x000000FF, shadow = 0x00808080, white = 0x00FFFFFF;
  r.drawText("a", -1, -1, -3, -1, -1, 0xFF0000FF, 2); // also past the top
  EXPECT_EQ(at(0, 0), blue);   // second half of column 0
  EXPECT_EQ(at(1, 0), shadow); // column 0's shadow only
  EXPECT_EQ(at(2, 0), white);
  EXPECT_EQ(at(3, 0), blue);   // column 2 starts at -1 + 4
  r.drawText("aaaa", -1, float(w - 9), float(h - 5), -1, -1, 0xFF0000FF, 2); // past right and bottom
  EXPECT_EQ(at(w - 9, h - 1), blue);
  EXPECT_EQ(at(w - 1, h - 1), blue); // the second glyph's column 0, cut
}

TEST(SwRenderDeath, FontGridAndMissingFile)
{
  SoftwareGuiRenderer r;
  DynArray<uint32_t> px;
  px.resize(100 * 96);
  EXPECT_EXIT(r.addFont("odd.tga", 100, 96, px), ::testing::ExitedWithCode(100),
              "expected 16x16 font grid in odd\\.tga, got 100x96 image");
  EXPECT_EXIT(r.loadFont("/nonexistent/font.tga"), ::testing::ExitedWithCode(100),
              "can't load font from /nonexistent/font\\.tga");
}

TEST(SwRenderDeath, NoTargetNoFont)
{
  SoftwareGuiRenderer r;
  float w, h;
  EXPECT_EXIT(r.fillRect(0, 0, 1, 1, 0), ::testing::ExitedWithCode(100), "failed ASSERT\\(buffer\\)");
  EXPECT_EXIT(r.measureText("a", 1, w, h, 1), ::testing::ExitedWithCode(100), "failed ASSERT\\(curFont\\)");
}

TEST(SwRender, LoadFontReadsTheDataFolder)
{
  char dir[] = "/tmp/velmora-font-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::vector<uint32_t> pic(32 * 48, 0); // cells 2 by 3
  pic[0] = 0xFF000000; // top-left pixel of the picture: code 0, column 0
  std::string dirPath = std::string(dir) + "/";
  ASSERT_TRUE(save_tga((dirPath + "font.tga").c_str(), pic.data(), 32, 48, 32 * 4));
  snprintf(app_path, sizeof(app_path), "%s", dirPath.c_str());
  SoftwareGuiRenderer r;
  GuiFont *f = r.loadFont("font.tga");
  app_path[0] = 0;
  EXPECT_EQ(r.fontHeight(), 8); // not current yet
  r.setFont(f);
  EXPECT_EQ(r.fontHeight(), 3);
  EXPECT_EQ(f->glyphs[0].x0, 0);
  EXPECT_EQ(f->glyphs[0].x1, 1);
  EXPECT_EQ(f->glyphs[0].y0, 45);
  EXPECT_EQ(f->glyphs[1].x1 - f->glyphs[1].x0, 2); // empty: half a cell plus one
  unlink((dirPath + "font.tga").c_str());
  rmdir(dir);
}

} // namespace
