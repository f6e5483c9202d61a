// fontGrid.cpp -- glyph extents of a "font.tga" grid from its alpha channel.
#include "libs/inc/misc/fontGrid.h"

// Finds each glyph's box by testing one column of alpha at a time, from the cell's left edge for
// x0 and then from its right edge for x1.
static bool column_has_alpha(const uint32_t *pixels, int width, int x, int row0, int rows)
{
  for (int r = row0; r < row0 + rows; r++)
    if (pixels[r * width + x] >> 24)
      return true;
  return false;
}

void find_font_glyphs(const uint32_t *pixels, int width, int height, FontGlyph glyphs[256])
{
  int cellW = width / 16, cellH = height / 16;
  for (int c = 0; c < 256; c++)
  {
    FontGlyph &g = glyphs[c];
    int left = (c % 16) * cellW;
    // File rows count from the bottom: with 16-texel cells, code 65 is in row 4 from the top, so
    // y0 is (15 - 4) * 16 = 176.
    g.y0 = (15 - c / 16) * cellH;
    g.y1 = g.y0 + cellH;
    g.x0 = -1;
    for (int x = left; x < left + cellW; x++)
      if (column_has_alpha(pixels, width, x, g.y0, cellH))
      {
        g.x0 = x;
        break;
      }
    if (g.x0 < 0)
    {
      g.x0 = left;
      g.x1 = left + cellW / 2 + 1;
      continue;
    }
    // The scan stops short of x0, so a glyph with one column keeps a width of 1.
    int last = g.x0;
    for (int x = left + cellW - 1; x > g.x0; x--)
      if (column_has_alpha(pixels, width, x, g.y0, cellH))
      {
        last = x;
        break;
      }
    g.x1 = last + 1;
  }
}
