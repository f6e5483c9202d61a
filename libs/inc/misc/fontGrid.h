// fontGrid.h -- glyph extents of a "font.tga" grid, shared by the launcher's and the game's font.
#pragma once
#include <stdint.h>

// One glyph in texel coordinates of the image: left x, first file row, right x (exclusive),
// last file row (exclusive).
struct FontGlyph
{
  int x0, y0, x1, y1;
};

// The image is a 16 by 16 grid of cells (width and height multiples of 16), pixels 0xAARRGGBB
// in file row order (file row 0 is the bottom of the picture). Code c sits in column c % 16
// from the left and row c / 16 from the top. A column belongs to a glyph when any of its
// pixels in the cell has non-zero alpha; an empty cell is half a cell (plus one) wide, so the
// space still advances; every glyph takes the full cell height.
void find_font_glyphs(const uint32_t *pixels, int width, int height, FontGlyph glyphs[256]);
