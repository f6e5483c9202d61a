// distFont_test.cpp -- distance-field fonts and icon sets over the fake device: descriptors and
// their failures, glyph ranges and kerning, text boxes, placement, the packed parameters, the
// vertices written into the batch, icons turned about their origin.
#include "render/distFont.h"
#include "render/distFormat.h"
#include "libs/inc/misc/paths.h"
#include "tests/render/fake_device.h"
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Makes the data directory and points app_path at it, so names given to load() resolve there. It
// may be called repeatedly: mkdir then fails because the directory exists, and that result is
// ignored. The returned path ends in a slash.
std::string data_dir()
{
  std::string d = std::string(::testing::TempDir()) + "distfont_test_data/";
  mkdir(d.c_str(), 0755);
  snprintf(app_path, sizeof app_path, "%s", d.c_str());
  return d;
}

// Replaces the whole file. Going through data_dir() also sets app_path, so a test that has written
// its files can load them.
void write(const std::string &name, const std::string &text)
{
  FILE *f = fopen((data_dir() + name).c_str(), "wb");
  ASSERT_TRUE(f);
  fputs(text.c_str(), f);
  fclose(f);
}

const char font_desc[] = "info face=\"Test Face\" size=32 spread=4\n"
                         "common lineHeight=40 base=0 scaleW=256 scaleH=128\n"
                         "page id=0 file=\"pg\"\n"
                         "chars count=3\n"
                         "char id=65 x=0 y=0 width=10 height=20 xoffset=1 yoffset=15 xadvance=12\n"
                         "char id=66 x=16 y=64 width=8 height=20 xoffset=0 yoffset=15 xadvance=9\n"
                         "char id=70 x=20 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5\n"
                         "kernings count=2\n"
                         "kerning first=65 second=66 amount=-2\n"
                         "kerning first=65 second=65 amount=1\n";

// After the name come the original width and height, the place and size in the page, then the x
// and y offset. "Arrow" has its corner at (64, 32), is 20 by 20 and has offsets -4 and 10.
const char icon_desc[] = "info file=\"icons\" scaleW=128 scaleH=64 spread=3\n"
                         "icons count=2\n"
                         "icon \"dot\" 32 30 0 0 40 38 -20 19\n"
                         "icon \"Arrow\" 16 16 64 32 20 20 -4 10\n";

// Changes only the first match. If the text is absent the expectation reports it, and
// std::string::replace then throws out_of_range, so a stale case cannot pass unnoticed.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// store4 writes four floats starting at x0, so the members must stay four floats in a row, in the
// order left, top, right, bottom.
struct Box
{
  float x0, y0, x1, y1;
};
Box box_of(vec4f v)
{
  Box b;
  store4(&b.x0, v);
  return b;
}

// Lays out the 28 bytes of one font vertex as they stand in the batch; the tests cast the batch
// memory to it. It has to match the stride of the font's state, and a member added or moved here
// would make the tests read the wrong fields.
struct FontVertex
{
  float x, y;
  uint32_t color, color2;
  float u, v;
  uint32_t params;
};
// The same for the 40 bytes of an icon vertex. Here the packed parameters come before the texture
// coordinates, unlike in the font vertex.
struct IconVertex
{
  float x, y;
  uint32_t c1, params;
  float u, v;
  uint32_t c2, c3, c4, c5;
};

struct DistFontTest : ::testing::Test
{
  // Runs once, before the first test of the suite.
  static void SetUpTestSuite()
  {
    init_dist_fonts();
    init_dist_icons();
  }
  // Written again for each test, so no test depends on files changed by another. The two .dds
  // files hold only a short text, which is enough for load() to succeed over the fake device.
  void SetUp() override
  {
    write("pg.dds", "page");
    write("icons.dds", "page");
    write("font.txt", font_desc);
    write("icons.txt", icon_desc);
  }
};
} // namespace

TEST_F(DistFontTest, LoadsTablesRangesAndKerning)
{
  DistFont f;
  ASSERT_TRUE(f.load("font.txt"));
  EXPECT_EQ(f.size, 32);
  EXPECT_EQ(f.spread, 4);
  EXPECT_EQ(f.lineHeight, 40);
  EXPECT_FLOAT_EQ(f.invScaleW, 1.0f / 256);
  ASSERT_EQ(f.glyphs.size(), 3);
  // Texture coordinates are the pixel position over the page size, here 16 / 256 and 64 / 128.
  EXPECT_FLOAT_EQ(f.glyphs[1].u, 16.0f / 256);
  EXPECT_FLOAT_EQ(f.glyphs[1].v, 64.0f / 128);
  // 65 and 66 in a row make one range, 70 a second.
  ASSERT_EQ(f.ranges.size(), 2);
  EXPECT_EQ(f.ranges[0].first, 65);
  // The end is exclusive: 67 is one past B. The index of a range is the place of its first glyph
  // in glyphs, so 70 sits at index 2.
  EXPECT_EQ(f.ranges[0].end, 67);
  EXPECT_EQ(f.ranges[1].index, 2);
  EXPECT_EQ(f.findGlyph('B'), &f.glyphs[1]);
  EXPECT_EQ(f.findGlyph('C'), nullptr);
  // Pairs are grouped by their first character. Both pairs start with 65, so there is one group of
  // two.
  ASSERT_EQ(f.kerningGroups.size(), 1);
  EXPECT_EQ(f.kerningGroups[0].count, 2);
  EXPECT_EQ(f.kerning('A', 'B'), -2.0f);
  EXPECT_EQ(f.kerning('A', 'A'), 1.0f);
  // Kerning depends on the order: A before B is listed, B before A is not, and an unlisted pair
  // gives 0.
  EXPECT_EQ(f.kerning('B', 'A'), 0.0f);
  EXPECT_NE(f.texture, nullptr);
  ASSERT_NE(f.state, nullptr);
  EXPECT_EQ(f.state->stride, 28);
  // This runs on the font that is already loaded, to show that a failed open does not clear it.
  EXPECT_FALSE(f.load("no such file.txt"));
  EXPECT_EQ(f.glyphs.size(), 3) << "a descriptor that cannot be opened leaves the font as it was";
}

// Every malformed line fails the load and logs the file and the line.
TEST_F(DistFontTest, MalformedFontDescriptors)
{
  // The name is over the limit of 127 characters, and the line has 13 + 300 = 313 characters
  // against a limit of 255.
  std::string longName(200, 'p'), longLine = "chars count=3" + std::string(300, ' ');
  const struct
  {
    std::string text;
    const char *log;
  } cases[] = {
      {replaced(font_desc, "base=0", "base=1"), "bad.txt(2): expected"},
      {replaced(font_desc, "size=32", "size=0"), "bad.txt(1): size 0 outside"},
      {replaced(font_desc, "spread=4", "spread=0"), "bad.txt(1): spread 0 outside"},
      {replaced(font_desc, "scaleW=256", "scaleW=0"), "bad.txt(2): scaleW 0 outside"},
      {replaced(font_desc, "scaleH=128", "scaleH=-3"), "bad.txt(2): scaleH -3 outside"},
      {replaced(font_desc, "chars count=3", "chars count=-1"), "bad.txt(4): char count -1 outside"},
      {replaced(font_desc, "chars count=3", "chars count=2000000000"), "bad.txt(4): char count 2000000000 outside"},
      {replaced(font_desc, "kernings count=2", "kernings count=-5"), "bad.txt(8): kerning count -5 outside"},
      {replaced(font_desc, "chars count=3", "chars count=4"), "bad.txt(8): expected"},
      {replaced(font_desc, "xadvance=9", "xadvance=nan"), "bad.txt(6): value 7 is not a finite number"},
      {replaced(font_desc, "amount=1", "amount=inf"), "bad.txt(10): value 1 is not a finite number"},
      {replaced(font_desc, "char id=70", "char id=-70"), "bad.txt(7): char id -70 outside"},
      {replaced(font_desc, "file=\"pg\"", "file=\"" + longName + "\""), "bad.txt(3): page name longer than 127"},
      {replaced(font_desc, "chars count=3", longLine), "bad.txt(4): line longer than 255 characters"},
      {std::string(font_desc, strstr(font_desc, "char id=66") - font_desc), "bad.txt(6): missing line"},
      {replaced(font_desc, "file=\"pg\"", "file=\"nopage\""), "can't load the page 'nopage.dds'"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.log);
    write("bad.txt", c.text);
    DistFont f;
    ::testing::internal::CaptureStdout();
    // Output is captured around the load alone, so the log holds nothing from other steps.
    EXPECT_FALSE(f.load("bad.txt"));
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
}

TEST_F(DistFontTest, TextBoxes)
{
  DistFont f;
  ASSERT_TRUE(f.load("font.txt"));
  // The raw box starts at the pen's 0, not at A's left edge of 1, which is why x0 is 4 in each
  // case that has glyphs. In "A\nB" the second line lies 40 lower, so B runs from y 25 to 45 and
  // sets the bottom.
  const struct
  {
    const char *text;
    Box box;
    int count;
  } cases[] = {
      // A at x 1..11 from y -15; B kerned 2 closer at 10..18; the union less the spread of 4.
      {"AB", {0 + 4, -15 + 4, 18 - 4, 5 - 4}, 2},
      // A glyph of width 0 only advances: no glyph, and the box is not shrunk.
      {"F", {0, 0, 0, 0}, 0},
      {"", {0, 0, 0, 0}, 0},
      // A newline resets the pen and the kerning.
      {"A\nB", {0 + 4, -15 + 4, 11 - 4, 45 - 4}, 2},
      // A code without a glyph still ends the kerning pair.
      {"AZB", {0 + 4, -15 + 4, 20 - 4, 5 - 4}, 2},
      // F advances 5 after A; F then B kerns nothing.
      {"AFB", {4, -11, 25 - 4, 1}, 2},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.text);
    // Starts at -1, a count no text can have, so a call that fails to write it is noticed even
    // where 0 is expected.
    int n = -1;
    Box b = box_of(f.calcTextBox(c.text, -1, &n));
    EXPECT_EQ(n, c.count);
    EXPECT_FLOAT_EQ(b.x0, c.box.x0);
    EXPECT_FLOAT_EQ(b.y0, c.box.y0);
    EXPECT_FLOAT_EQ(b.x1, c.box.x1);
    EXPECT_FLOAT_EQ(b.y1, c.box.y1);
  }
  f.calcTextBox("AB", 1, nullptr); // glyphCount may be null; len cuts the text
}

TEST_F(DistFontTest, RenderTextPlacesPacksAndWritesQuads)
{
  DistFont f;
  ASSERT_TRUE(f.load("font.txt"));
  // The batch keeps its own memory, and the vertices are read from it below, so it has to live
  // until the last check.
  RenderBatch batch(4096);
  // Size 64 is twice the design size; align 5 puts the text box's top-left at the rect's.
  f.renderText(batch, make4(100, 50, 300, 90), 5, 0xFF112233, 64, "AB", -1, 0, 2, 2, 4, 0x88000000, nullptr);
  ASSERT_EQ(batch.entries.size(), 1);
  const RenderBatch::Entry &e = batch.entries[0];
  EXPECT_EQ(e.state, f.state);
  // Each glyph takes six vertices of 28 bytes, 168 in all, and makes two triangles.
  ASSERT_EQ(e.first->bytes, 2 * 168);
  EXPECT_EQ(e.first->prims, 4);
  // The box (4, -11, 14, 1) times 2 from the origin (100 - 8, 50 + 22), grown by 2 * spread.
  Box b = box_of(e.first->bbox);
  // In numbers, the scaled box from (100, 50) to (120, 74) grown by 8 on each side gives 92, 42,
  // 128 and 82.
  EXPECT_FLOAT_EQ(b.x0, 100 - 8);
  EXPECT_FLOAT_EQ(b.y0, 50 - 8);
  EXPECT_FLOAT_EQ(b.x1, 92 + 28 + 8);
  EXPECT_FLOAT_EQ(b.y1, 72 + 2 + 8);
  // The vertices follow the node header directly in memory.
  const FontVertex *v = (const FontVertex *)(e.first + 1);
  // A: left = origin + (0 + 1) * 2, top = 72 - 15 * 2; (L,T), (R,T), (R,B); (L,T), (R,B), (L,B).
  float l = 94, t = 42, r = 94 + 20, bt = 42 + 40;
  const float corners[6][2] = {{l, t}, {r, t}, {r, bt}, {l, t}, {r, bt}, {l, bt}};
  for (int i = 0; i < 6; i++)
  {
    EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
    EXPECT_EQ(v[i].color, 0xFF112233u);
    EXPECT_EQ(v[i].color2, 0x88000000u);
  }
  // Vertex 2 is A's bottom right corner. Its texture coordinates come from the glyph's 10 by 20
  // pixels in the page and do not change with the text size.
  EXPECT_FLOAT_EQ(v[2].u, 10.0f / 256);
  EXPECT_FLOAT_EQ(v[2].v, 20.0f / 128);
  // s = 2, sp = 8: alpha (1 - 1/16) / 2, red (1 - 2 * 32 / 256 * 0.64) / 2,
  // green (1 - 2 * 32 / 128 * 0.64) / 2, blue (1 - 5/16) / 2; each times 255, rounded.
  uint32_t a = uint32_t(0.46875f * 255 + 0.5f), rr = uint32_t(0.42f * 255 + 0.5f), g = uint32_t(0.34f * 255 + 0.5f),
           bb = uint32_t(0.34375f * 255 + 0.5f);
  // The four bytes come to 120, 107, 87 and 88, so the packed value is 0x786B5758.
  EXPECT_EQ(v[0].params, a << 24 | rr << 16 | g << 8 | bb);
  // B starts after A's advance less the kerning: 94 - 2 + (12 - 2) * 2 + 0 * 2.
  EXPECT_FLOAT_EQ(v[6].x, 92 + 20);
  // Vertex 6 begins the second quad, so this reads B's left edge in the page.
  EXPECT_FLOAT_EQ(v[6].u, 16.0f / 256);
}

TEST_F(DistFontTest, Alignment)
{
  DistFont f;
  ASSERT_TRUE(f.load("font.txt"));
  // "AB" at size 32: its box (4, -11, 14, 1), 10 by 12. Where its top-left corner lands.
  const struct
  {
    int align;
    float x, y;
  } cases[] = {{5, 0, 0}, {0, 45, 14}, {15, 45, 14}, {10, 90, 28}, {6, 90, 0}, {9, 0, 28}};
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.align);
    RenderBatch batch(4096);
    f.renderText(batch, make4(0, 0, 100, 40), c.align, 0xFFFFFFFF, 32, "AB", -1, 0, 0, 0, 0, 0, nullptr);
    Box b = box_of(batch.entries[0].first->bbox);
    // The node's box is grown by the spread, 4 at this size, so 4 is added back to get the corner
    // of the text.
    EXPECT_FLOAT_EQ(b.x0 + 4, c.x);
    EXPECT_FLOAT_EQ(b.y0 + 4, c.y);
  }
}

// A font or icon set without a state (no shader, failed load) and no state given adds nothing;
// a text of no glyphs adds an empty node.
TEST_F(DistFontTest, NothingToDrawWith)
{
  DistFont f;
  RenderBatch batch(4096);
  // This font was never loaded, so it has no state and nothing is added.
  f.renderText(batch, make4(0, 0, 10, 10), 0, 0xFFFFFFFF, 32, "AB", -1, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(batch.entries.size(), 0);
  DistIcons icons;
  ASSERT_TRUE(icons.load("icons.txt"));
  delete icons.state;
  // Cleared after the delete, so renderIcon finds no state rather than a dangling pointer.
  icons.state = nullptr;
  icons.renderIcon(batch, make4(0, 0, 1, 0), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(batch.entries.size(), 0);
  ASSERT_TRUE(f.load("font.txt"));
  // F has width 0 and code 0xC8 has no glyph, so no quad is written. The entry is added all the
  // same, with 0 bytes, and whatever walks the batch must accept such a node.
  f.renderText(batch, make4(0, 0, 10, 10), 0, 0xFFFFFFFF, 32, "F\xC8", -1, 0, 0, 0, 0, 0, nullptr);
  ASSERT_EQ(batch.entries.size(), 1);
  EXPECT_EQ(batch.entries[0].first->bytes, 0);
  EXPECT_EQ(batch.entries[0].first->prims, 0);
}

TEST(DistParams, PackingClampsNaNAndInfinities)
{
  // A value is clamped to 0..1, scaled by 255 and rounded: 0.1 gives 25.5 and so 26, 0.5 gives
  // 127.5 and so 128. NaN counts as 0, so it cannot reach the conversion to an integer.
  const struct
  {
    float v;
    uint32_t byte;
  } cases[] = {{0, 0}, {1, 255}, {0.5f, 128}, {-3, 0}, {7, 255}, {NAN, 0}, {INFINITY, 255}, {-INFINITY, 0}, {0.1f, 26}};
  for (const auto &c : cases)
    EXPECT_EQ(dist_param_byte(c.v), c.byte) << c.v;
  // The first argument lands in the top byte and the last in the lowest.
  EXPECT_EQ(pack_dist_params(1, 0, 0.5f, NAN), 0xFF008000u);
}

TEST_F(DistFontTest, IconsByNameAndSize)
{
  DistIcons icons;
  ASSERT_TRUE(icons.load("icons.txt"));
  EXPECT_EQ(icons.spread, 3);
  ASSERT_EQ(icons.icons.size(), 2);
  EXPECT_STREQ(icons.icons[1].name, "Arrow");
  EXPECT_EQ(icons.getIconId("dot"), 0);
  EXPECT_EQ(icons.getIconId("Arrow"), 1);
  EXPECT_EQ(icons.getIconId("arrow"), -1) << "names are case-sensitive";
  EXPECT_EQ(icons.getOrgW(0), 32.0f);
  EXPECT_EQ(icons.getOrgH(0), 30.0f);
  // Two icons are loaded, so 2 is the first id past the end. That and -1, which getIconId returns
  // for an unknown name, give a size of 0 and can be passed on without a check.
  EXPECT_EQ(icons.getOrgW(2), 0.0f);
  EXPECT_EQ(icons.getOrgH(-1), 0.0f);
  EXPECT_FLOAT_EQ(icons.icons[1].u, 64.0f / 128);
  EXPECT_FLOAT_EQ(icons.icons[1].v, 32.0f / 64);
  ASSERT_NE(icons.state, nullptr);
  EXPECT_EQ(icons.state->stride, 40);
}

TEST_F(DistFontTest, MalformedIconDescriptors)
{
  std::string longName(130, 'n');
  // Value 2 is the second number after the name. The last case ends its line after two numbers,
  // which is reported as a bad line and not filled in with zeros.
  const struct
  {
    std::string text;
    const char *log;
  } cases[] = {
      {replaced(icon_desc, "icons count=2", "icons count=70000"), "bad.txt(2): icon count 70000 outside"},
      {replaced(icon_desc, "spread=3", "spread=0"), "bad.txt(1): spread 0 outside"},
      {replaced(icon_desc, "\"dot\"", "\"" + longName + "\""), "bad.txt(3): icon name longer than 127"},
      {replaced(icon_desc, " 32 30 0", " 32 nan 0"), "bad.txt(3): value 2 is not a finite number"},
      {replaced(icon_desc, "icon \"Arrow\" 16 16 64 32 20 20 -4 10", "icon \"Arrow\" 16 16"), "bad.txt(4): expected"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.log);
    write("bad.txt", c.text);
    DistIcons icons;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(icons.load("bad.txt"));
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
}

// The local quad x from xoffset to xoffset + width, y from -yoffset to height - yoffset, times
// size, turned by (c, s) about (x, y); the box of its corners grows by the unscaled spread.
TEST_F(DistFontTest, IconsTurnAboutTheirOrigin)
{
  DistIcons icons;
  ASSERT_TRUE(icons.load("icons.txt"));
  // Icon 1 at size 2 spans x -8 to 32 and y -20 to 20 around its origin. With (c, s) = (0, 1) a
  // point (x, y) goes to (-y, x), so the corner (-8, -20) lands at (120, 42). The box grows by 3,
  // not by 6: 80 - 3 = 77 and 120 + 3 = 123.
  const struct
  {
    vec4f place;
    float lt[2], rb[2];
    Box box;
  } cases[] = {
      {make4(100, 50, 1, 0), {100 - 8, 50 - 20}, {100 + 32, 50 + 20}, {89, 27, 135, 73}},
      {make4(100, 50, 0, 1), {100 + 20, 50 - 8}, {100 - 20, 50 + 32}, {77, 39, 123, 85}},
  };
  for (const auto &c : cases)
  {
    RenderBatch batch(4096);
    icons.renderIcon(batch, c.place, 2, 1, 0, 0, 0, 0, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005,
                     nullptr);
    ASSERT_EQ(batch.entries.size(), 1);
    const RenderBatch::Node *n = batch.entries[0].first;
    // Six vertices of 40 bytes make the two triangles of the quad.
    EXPECT_EQ(n->bytes, 240);
    EXPECT_EQ(n->prims, 2);
    const IconVertex *v = (const IconVertex *)(n + 1);
    EXPECT_FLOAT_EQ(v[0].x, c.lt[0]);
    EXPECT_FLOAT_EQ(v[0].y, c.lt[1]);
    EXPECT_FLOAT_EQ(v[2].x, c.rb[0]);
    EXPECT_FLOAT_EQ(v[2].y, c.rb[1]);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[2].u, 84.0f / 128);
    // The five colours differ and are read from different vertices, so a swapped field or a colour
    // written to the first vertex only is caught.
    EXPECT_EQ(v[3].c1, 0xFF000001u);
    EXPECT_EQ(v[5].c5, 0xFF000005u);
    EXPECT_EQ(v[4].c3, 0xFF000003u);
    Box b = box_of(n->bbox);
    EXPECT_FLOAT_EQ(b.x0, c.box.x0);
    EXPECT_FLOAT_EQ(b.y0, c.box.y0);
    EXPECT_FLOAT_EQ(b.x1, c.box.x1);
    EXPECT_FLOAT_EQ(b.y1, c.box.y1);
  }
  RenderBatch batch(4096);
  // Ids 2 and -1 are outside the two icons loaded; each call returns without adding an entry.
  icons.renderIcon(batch, make4(0, 0, 1, 0), 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  icons.renderIcon(batch, make4(0, 0, 1, 0), 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(batch.entries.size(), 0);
}

// The build's own font and icon set load and hold what the game asks of them.
TEST_F(DistFontTest, GeneratedAssets)
{
  std::string dir = data_dir();
  // Runs the generator as a separate program into the test's data directory. The load below needs
  // its output, so a non-zero exit status ends the test here.
  ASSERT_EQ(system((std::string(DISTFIELDGEN) + " font " + dir + " ui/dist_font").c_str()), 0);
  ASSERT_EQ(system((std::string(DISTFIELDGEN) + " icons " + dir + " ui/ui_icons").c_str()), 0);
  DistFont f;
  ASSERT_TRUE(f.load("ui/dist_font.txt"));
  // The printable ASCII characters, space to tilde. The range check below adds that they form a
  // single run with no gap.
  for (int c = 32; c < 127; c++)
    EXPECT_NE(f.findGlyph(c), nullptr) << c;
  EXPECT_EQ(f.ranges[0].first, 32);
  EXPECT_EQ(f.ranges[0].end, 127) << "32..126 in one run";
  EXPECT_LT(f.kerning('A', 'V'), 0.0f);
  int n;
  Box b = box_of(f.calcTextBox("Velmora", -1, &n));
  EXPECT_EQ(n, 7);
  // A loose lower bound: seven letters must be wider than three times the design size, whatever
  // the exact advances of the generated font.
  EXPECT_GT(b.x1 - b.x0, 3 * f.size);
  DistIcons icons;
  ASSERT_TRUE(icons.load("ui/ui_icons.txt"));
  // getIconId gives -1 for a missing name, so an id of 0 or more means that the icon is in the
  // set.
  for (const char *name : {"dot", "dot_arrow", "portal", "heart", "mana", "star", "shield", "check", "cross", "arrow",
                           "lock", "gear"})
    EXPECT_GE(icons.getIconId(name), 0) << name;
}
