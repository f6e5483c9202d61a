// fontgen.cpp -- draws "font.tga": a 16 by 16 grid of the Windows-1252 glyphs 0..255 from a
// TrueType font, white with the glyph's coverage in alpha (anti-aliased with light hinting;
// the faintest coverage is dropped, since any non-zero alpha widens a glyph's extent).
// Usage: fontgen OUT.tga [FONT.ttf] [CELL]
#include "libs/inc/misc/tga.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <stdlib.h>
#include <vector>

static const unsigned min_coverage = 40;
static const char default_font[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Unicode of each Windows-1252 code, 0 for the controls and the five unassigned codes.
static unsigned cp1252_to_unicode(int c)
{
  static const unsigned high[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (c < 0x20 || c == 0x7F)
    return 0;
  if (c >= 0x80 && c < 0xA0)
    return high[c - 0x80];
  return unsigned(c);
}

int main(int argc, char **argv)
{
  if (argc < 2)
  {
    fprintf(stderr, "usage: fontgen OUT.tga [FONT.ttf] [CELL]\n");
    return 2;
  }
  const char *fontPath = argc > 2 ? argv[2] : default_font;
  int cell = argc > 3 ? atoi(argv[3]) : 8;
  if (cell < 4 || cell > 64)
  {
    fprintf(stderr, "fontgen: cell size %d out of 4..64\n", cell);
    return 2;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontPath, 0, &face))
  {
    fprintf(stderr, "fontgen: can't open font %s\n", fontPath);
    return 1;
  }
  // The em of one cell less a row: ascender and descender then fit the cell.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(cell - 1));
  int baseline = (int(face->size->metrics.ascender) + 63) / 64; // rows above the baseline
  if (baseline > cell - 1)
    baseline = cell - 1;

  int size = cell * 16;
  std::vector<uint32_t> picture(size_t(size) * size, 0x00FFFFFF); // rows top to bottom
  for (int c = 0; c < 256; c++)
  {
    unsigned ucs = cp1252_to_unicode(c);
    if (!ucs || !FT_Get_Char_Index(face, ucs))
      continue;
    if (FT_Load_Char(face, ucs, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
      continue;
    const FT_Bitmap &bm = face->glyph->bitmap;
    int cx = (c % 16) * cell, cy = (c / 16) * cell;
    int left = face->glyph->bitmap_left < 0 ? 0 : face->glyph->bitmap_left;
    if (left + int(bm.width) > cell)
      left = cell - int(bm.width) < 0 ? 0 : cell - int(bm.width);
    int top = baseline - face->glyph->bitmap_top;
    for (int r = 0; r < int(bm.rows); r++)
      for (int x = 0; x < int(bm.width); x++)
      {
        int px = left + x, py = top + r;
        if (px < 0 || px >= cell || py < 0 || py >= cell)
          continue;
        const unsigned char *row = bm.buffer + r * bm.pitch;
        unsigned coverage = row[x];
        if (coverage >= min_coverage)
          picture[size_t(cy + py) * size + cx + px] = (coverage << 24) | 0xFFFFFF;
      }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (!save_tga(argv[1], picture.data(), size, size, size * 4))
  {
    fprintf(stderr, "fontgen: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
