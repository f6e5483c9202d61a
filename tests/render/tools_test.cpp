// tools_test.cpp -- the asset tools run as the build runs them: ddswriter on a TGA, meshwriter on
// a text description, landtex's tiles, fontgen's bitmap font; their output read back by the game's readers.
#include "render/ddsFormat.h"
#include "render/meshFormat.h"
#include "libs/inc/misc/fileStream.h"
#include "libs/inc/misc/fontGrid.h"
#include "libs/inc/misc/tga.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>

namespace
{
std::string scratch(const char *name) { return std::string(::testing::TempDir()) + name; }
int run(const std::string &command) { return system(command.c_str()); }
} // namespace

TEST(DdsWriterTool, TopRowOfTheImageIsTheFirstRow)
{
  // 2x2: top row red, green; bottom row blue, white.
  const uint32_t top_down[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  std::string tga = scratch("tool_in.tga"), out = scratch("tool_out.dds");
  ASSERT_TRUE(save_tga(tga.c_str(), top_down, 2, 2, 8));
  ASSERT_EQ(run(std::string(DDSWRITER) + " argb " + tga + " " + out + " mips"), 0);
  DynArray<uint8_t> file;
  ASSERT_TRUE(read_whole_file(out.c_str(), file));
  const uint8_t *pixels;
  uint64_t size0;
  uint32_t format;
  int w, h, levels;
  ASSERT_TRUE(parse_dds_header(file.data, size_t(file.num), pixels, size0, format, w, h, levels));
  EXPECT_EQ(format, DDS_FMT_A8R8G8B8);
  EXPECT_EQ(levels, 2);
  ASSERT_EQ(uint64_t(file.num), 128 + dds_levels_bytes(format, w, h, levels));
  EXPECT_EQ(memcmp(pixels, top_down, 16), 0);
  EXPECT_NE(run(std::string(DDSWRITER) + " rgb24 " + tga + " " + out + " 2>/dev/null"), 0);
}

TEST(MeshWriterTool, TextToMeshFile)
{
  std::string txt = scratch("tool_in.txt"), out = scratch("tool_out.mesh");
  FILE *f = fopen(txt.c_str(), "w");
  ASSERT_TRUE(f);
  fputs("# a triangle\nshader a.sh\nshader_high b.sh\nelement 0 0 2 0 0\nelement 8 0 5 2 0\nstride 12\n"
        "vertex 0 0 0xFF00FF00\nvertex 1 0 0xFFFF0000\nvertex 0 1 0xFF0000FF\ntri 0 1 2\n",
        f);
  fclose(f);
  ASSERT_EQ(run(std::string(MESHWRITER) + " " + txt + " " + out), 0);
  FileInputStream in(out.c_str(), "rb");
  DynArray<uint8_t> block;
  MeshFileData mesh;
  read_mesh_file(in, block, mesh);
  EXPECT_EQ(mesh.numVerts, 3);
  EXPECT_EQ(mesh.numTris, 1);
  uint32_t colour;
  memcpy(&colour, mesh.vertices + 12 + 8, 4);
  EXPECT_EQ(colour, 0xFFFF0000u);
  // This small a file stays in stdio's buffer until the close, so on a full disk only the close fails.
  std::string err = scratch("tool_err.txt");
  for (std::string bad : {"/dev/full", "/nonexistent/tool_out.mesh"})
  {
    EXPECT_NE(run(std::string(MESHWRITER) + " " + txt + " " + bad + " 2>" + err), 0) << bad;
    DynArray<uint8_t> said;
    ASSERT_TRUE(read_whole_file(err.c_str(), said));
    EXPECT_EQ(std::string((const char *)said.data, size_t(said.num)), "meshwriter: can't write " + bad + "\n");
  }
}

TEST(LandTexTool, TilingDetailAndFoam)
{
  std::string dir = ::testing::TempDir();
  ASSERT_EQ(run(std::string(LANDTEX) + " " + dir), 0);
  for (const char *name : {"detail.dds", "foam.dds"})
  {
    DynArray<uint8_t> file;
    ASSERT_TRUE(read_whole_file((dir + "/" + name).c_str(), file)) << name;
    const uint8_t *pixels;
    uint64_t size0;
    uint32_t format;
    int w, h, levels;
    ASSERT_TRUE(parse_dds_header(file.data, size_t(file.num), pixels, size0, format, w, h, levels)) << name;
    EXPECT_EQ(format, DDS_FMT_A8R8G8B8);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(levels, 9);
    const uint32_t *px = (const uint32_t *)pixels;
    // Seamless: across the wrap the texels differ on average no more than neighbours inside do.
    auto step = [&](int x0, int y0, int x1, int y1) {
      int d = 0;
      for (int c = 0; c < 32; c += 8)
        d += abs(int((px[y0 * 256 + x0] >> c) & 255) - int((px[y1 * 256 + x1] >> c) & 255));
      return d;
    };
    int seam = 0, inside = 0;
    for (int i = 0; i < 256; i++)
    {
      seam += step(255, i, 0, i) + step(i, 255, i, 0);
      inside += step(127, i, 128, i) + step(i, 127, i, 128);
    }
    EXPECT_LT(seam, inside * 2 + 256) << name;
  }
}

// The whole grid of "font.tga": every printable glyph inked inside its cell in full-alpha ink
// (no grey edges to mottle when scaled), descenders and the underscore below the baseline, the
// dots of i and j kept apart from their stems.
TEST(FontGenTool, EveryPrintableGlyphInkedAndWhole)
{
  std::string out = scratch("tool_font.tga");
  ASSERT_EQ(run(std::string(FONTGEN) + " " + out), 0);
  int w, h;
  DynArray<uint32_t> pixels;
  ASSERT_TRUE(load_tga(out.c_str(), w, h, pixels));
  ASSERT_TRUE(w % 16 == 0 && h % 16 == 0) << w << "x" << h;
  int cw = w / 16, ch = h / 16;
  // Alpha of pixel (x, row from the cell's top) of code c.
  auto alpha = [&](int c, int x, int row) {
    int fileRow = (15 - c / 16) * ch + ch - 1 - row;
    return pixels[fileRow * w + (c % 16) * cw + x] >> 24;
  };
  auto lowest_ink_row = [&](int c) {
    int low = -1;
    for (int row = 0; row < ch; row++)
      for (int x = 0; x < cw; x++)
        if (alpha(c, x, row))
          low = row;
    return low;
  };
  for (int i = 0; i < w * h; i++)
    ASSERT_TRUE(pixels[i] >> 24 == 0 || pixels[i] >> 24 == 255) << "pixel " << i;
  // Printable codes: ASCII, and the assigned codes above 127 but the no-break space.
  for (int c = 33; c < 256; c++)
  {
    bool unassigned = c == 127 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0xA0;
    if (!unassigned)
    {
      EXPECT_GE(lowest_ink_row(c), 0) << "no ink in glyph " << c;
    }
  }
  int base = lowest_ink_row('x');
  for (char c : {'g', 'j', 'p', 'q', 'y', '_', ','})
    EXPECT_GT(lowest_ink_row((unsigned char)c), base) << c;
  for (char c : {'i', 'j'})
  {
    // Some column runs ink, then empty, then ink again, from the top.
    bool dotted = false;
    for (int x = 0; x < cw && !dotted; x++)
    {
      int runs = 0;
      for (int row = 0; row < ch; row++)
        if (alpha((unsigned char)c, x, row) && (row == 0 || !alpha((unsigned char)c, x, row - 1)))
          runs++;
      dotted = runs >= 2;
    }
    EXPECT_TRUE(dotted) << c;
  }
  FontGlyph glyphs[256];
  find_font_glyphs(pixels.data, w, h, glyphs);
  EXPECT_EQ(glyphs[' '].x1 - glyphs[' '].x0, cw / 2 + 1);
  EXPECT_LT(glyphs['i'].x1 - glyphs['i'].x0, glyphs['m'].x1 - glyphs['m'].x0);
}

TEST(FxTexTool, BandsAndCellsWhereTheEffectsLookForThem)
{
  std::string dir = scratch("");
  ASSERT_EQ(run(std::string(FXTEX) + " " + dir), 0);
  for (const char *name : {"glowfx.dds", "blendfx.dds"})
  {
    DynArray<uint8_t> file;
    ASSERT_TRUE(read_whole_file((dir + "/" + name).c_str(), file)) << name;
    const uint8_t *pixels;
    uint64_t size0;
    uint32_t format;
    int w, h, levels;
    ASSERT_TRUE(parse_dds_header(file.data, size_t(file.num), pixels, size0, format, w, h, levels)) << name;
    EXPECT_EQ(format, DDS_FMT_A8R8G8B8);
    ASSERT_EQ(w, 512);
    ASSERT_EQ(h, 256);
    EXPECT_EQ(levels, 10);
    const uint32_t *px = (const uint32_t *)pixels;
    auto alpha = [&](int x, int y) { return int(px[y * 512 + x] >> 24); };
    // Nothing on the borders of the rows of cells, so mips do not bleed one into another.
    bool glow = name[0] == 'g';
    for (int x = 0; x < 512; x++)
      for (int y : {0, glow ? 63 : 127, glow ? 64 : 128, 127, 128, 191, 192, glow ? 255 : 223, 255})
        ASSERT_LT(alpha(x, y), 12) << name << " " << x << "," << y;
    if (!glow)
      continue;
    // The ribbon: brightest along its middle, fading toward its tail.
    EXPECT_GT(alpha(8, 31), 230);
    EXPECT_LT(alpha(8, 8), alpha(8, 24));
    EXPECT_GT(alpha(8, 31), alpha(400, 31) + 100);
    // The head sprite: bright in its middle, dark at its sides.
    EXPECT_GT(alpha(32, 96), 230);
    EXPECT_LT(alpha(2, 96), 12);
    EXPECT_LT(alpha(61, 96), 12);
    // Lightning: the same in every column, a bright core in the middle.
    for (int x = 0; x < 512; x++)
      for (int y = 192; y < 256; y++)
        ASSERT_EQ(px[y * 512 + x], px[y * 512]) << x << "," << y;
    EXPECT_GT(alpha(0, 223), 240);
  }
}
