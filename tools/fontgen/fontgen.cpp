// fontgen.cpp -- draws "font.tga": a 16 by 16 grid of the Windows-1252 glyphs 0..255 from a
// TrueType font, white ink of full alpha on nothing.
//
// The glyphs are rendered one bit deep with the font's hinting, so that they stay crisp at
// every integer scale the game and the launcher draw them at (grey anti-aliased edges read as
// mottled, and a faint stroke such as the dot of an i disappears). Cells are 9 by 12 pixels
// with the baseline 10 rows from the top: descenders, the underscore and the accents of
// capitals fit. A glyph that does not fit at the main size is drawn smaller; one that fits at
// no size fails the tool, so a cut glyph never reaches the data folder.
// Usage: fontgen OUT.tga [FONT.ttf]
#include "libs/inc/misc/tga.h"
#include "tools/common/cp1252.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <vector>

static const int cell_w = 9, cell_h = 12;
static const int baseline = 10;      // rows of the cell above the baseline
static const int main_size = 10;     // pixels per em
static const int smallest_size = 6;
static const char default_font[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The glyph's one-bit bitmap at size px, placed in a cell (row 0 at the top); false when it
// does not fit.
static bool render_glyph(FT_Face face, unsigned ucs, int px, bool cell[cell_h][cell_w])
{
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
  if (FT_Load_Char(face, ucs, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
    return false;
  const FT_Bitmap &bm = face->glyph->bitmap;
  int w = int(bm.width), h = int(bm.rows);
  int top = baseline - face->glyph->bitmap_top;
  int left = face->glyph->bitmap_left < 0 ? 0 : face->glyph->bitmap_left;
  if (left + w > cell_w)
    left = cell_w - w;
  if (left < 0 || top < 0 || top + h > cell_h)
    return false;
  for (int r = 0; r < cell_h; r++)
    for (int x = 0; x < cell_w; x++)
      cell[r][x] = false;
  for (int r = 0; r < h; r++)
    for (int x = 0; x < w; x++)
      cell[top + r][left + x] = bm.buffer[r * bm.pitch + x / 8] >> (7 - x % 8) & 1;
  return true;
}

int main(int argc, char **argv)
{
  if (argc < 2)
  {
    fprintf(stderr, "usage: fontgen OUT.tga [FONT.ttf]\n");
    return 2;
  }
  const char *fontPath = argc > 2 ? argv[2] : default_font;
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontPath, 0, &face))
  {
    fprintf(stderr, "fontgen: can't open font %s\n", fontPath);
    return 1;
  }
  int width = cell_w * 16, height = cell_h * 16;
  std::vector<uint32_t> picture(size_t(width) * height, 0x00FFFFFF); // rows top to bottom
  int failed = 0;
  for (int c = 0; c < 256; c++)
  {
    unsigned ucs = cp1252_to_unicode(c);
    if (!ucs || !FT_Get_Char_Index(face, ucs))
      continue;
    bool cell[cell_h][cell_w];
    int px = main_size;
    while (px >= smallest_size && !render_glyph(face, ucs, px, cell))
      px--;
    if (px < smallest_size)
    {
      fprintf(stderr, "fontgen: glyph %d does not fit a %dx%d cell\n", c, cell_w, cell_h);
      failed++;
      continue;
    }
    int cx = (c % 16) * cell_w, cy = (c / 16) * cell_h;
    for (int r = 0; r < cell_h; r++)
      for (int x = 0; x < cell_w; x++)
        if (cell[r][x])
          picture[size_t(cy + r) * width + cx + x] = 0xFFFFFFFF;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (failed)
    return 1;
  if (!save_tga(argv[1], picture.data(), width, height, width * 4))
  {
    fprintf(stderr, "fontgen: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
