// swrender.cpp -- the software GUI renderer: integer blending into the launcher's pixel buffer.
#include "launcher/swrender.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/tga.h"
#include <math.h>
#include <string.h>

// Every coordinate rounds to nearest, halves to even.
static int round_px(float v) { return int(lrintf(v)); }

// The renderer owns its fonts, which addFont creates; the pixel buffer belongs to the caller of
// setTarget and is only forgotten.
SoftwareGuiRenderer::~SoftwareGuiRenderer()
{
  buffer = nullptr;
  curFont = nullptr;
  for (int i = 0; i < fonts.size(); i++)
    delete fonts[i];
  fonts.release();
}

// Width and height come from the screen buffer's globals, not from setTarget, so a layout can
// follow a resize before the new target is set.
int SoftwareGuiRenderer::width() { return screen_width; }
int SoftwareGuiRenderer::height() { return screen_height; }
// Without a font the answer is 8, which keeps relayout from dividing by zero.
int SoftwareGuiRenderer::fontHeight() { return curFont ? curFont->cellHeight : 8; }

void SoftwareGuiRenderer::setFont(GuiFont *font) { curFont = font; }

// Keeps the pointer, not a copy, so it must be called again whenever the buffer is reallocated.
void SoftwareGuiRenderer::setTarget(uint32_t *pixels, int pitchBytes, int w, int h)
{
  buffer = pixels;
  pitch = pitchBytes;
  targetWidth = w;
  targetHeight = h;
}

// The pitch counts bytes, hence the step through char pointers.
static uint32_t *row_of(uint32_t *buffer, int pitch, int y)
{
  return (uint32_t *)((char *)buffer + ptrdiff_t(pitch) * y);
}

// Writes the colour as it is, without blending.
void SoftwareGuiRenderer::clear(uint32_t color)
{
  G_ASSERT(buffer);
  for (int y = 0; y < targetHeight; y++)
  {
    uint32_t *row = row_of(buffer, pitch, y);
    for (int x = 0; x < targetWidth; x++)
      row[x] = color;
  }
}

// Blends color over x <= px < x + w, y <= py < y + h, clipped to the target.
void SoftwareGuiRenderer::fill(int x, int y, int w, int h, uint32_t color)
{
  // Cuts off what lies left of the target: x -3 with w 10 becomes x 0 with w 7. The right edge is
  // cut next: at x 636 a width of 10 in a 640 target becomes 4.
  if (x < 0)
    w += x, x = 0;
  if (x + w > targetWidth)
    w = targetWidth - x;
  if (y < 0)
    h += y, y = 0;
  if (y + h > targetHeight)
    h = targetHeight - y;
  // A rectangle wholly outside ends up with a size of zero or less.
  if (w <= 0 || h <= 0)
    return;
  bool opaque = (color >> 24) == 0xFF; // the blend's result without the multiplications
  for (int j = 0; j < h; j++)
  {
    uint32_t *row = row_of(buffer, pitch, y + j) + x;
    if (opaque)
      for (int i = 0; i < w; i++)
        row[i] = color & 0x00FFFFFF;
    else
      for (int i = 0; i < w; i++)
        row[i] = blend_pixel(color, row[i]);
  }
}

// Rounds the edges, not the size, so rectangles that share an edge meet without a gap or overlap:
// 1.4 to 2.6 fills pixels 1 and 2.
void SoftwareGuiRenderer::fillRect(float x0, float y0, float x1, float y1, uint32_t color)
{
  G_ASSERT(buffer);
  int ix0 = round_px(x0), iy0 = round_px(y0);
  fill(ix0, iy0, round_px(x1) - ix0, round_px(y1) - iy0, color);
}

// A one-pixel outline that includes both corners of each side.
void SoftwareGuiRenderer::frameRect(float x0, float y0, float x1, float y1, uint32_t color)
{
  G_ASSERT(buffer);
  int ix0 = round_px(x0), iy0 = round_px(y0), ix1 = round_px(x1), iy1 = round_px(y1);
  fill(ix0, iy0, ix1 - ix0 + 1, 1, color);
  fill(ix0, iy1, ix1 - ix0 + 1, 1, color);
  // The sides leave out the corner rows, which would otherwise be blended twice. From 2,2 to 5,5
  // the top and bottom are 4 wide and the sides 2 high.
  fill(ix0, iy0 + 1, 1, iy1 - iy0 - 1, color);
  fill(ix1, iy0 + 1, 1, iy1 - iy0 - 1, color);
}

// Each source pixel covers repeat by repeat target pixels; w and h count target pixels.
// Source rows are srcRowStep bytes apart (negative for the font's bottom-up rows).
void SoftwareGuiRenderer::blitGlyph(int x, int y, const uint32_t *src, int srcRowStep, int w, int h,
                                    int repeat, uint32_t color)
{
  // Bounds of the visible part, counted from the glyph's own corner; a glyph wholly outside gives
  // an empty range.
  int tx0 = x < 0 ? -x : 0, ty0 = y < 0 ? -y : 0;
  int tx1 = x + w > targetWidth ? targetWidth - x : w;
  int ty1 = y + h > targetHeight ? targetHeight - y : h;
  for (int ty = ty0; ty < ty1; ty++)
  {
    const uint32_t *srow = (const uint32_t *)((const char *)src + ptrdiff_t(srcRowStep) * (ty / repeat));
    uint32_t *drow = row_of(buffer, pitch, y + ty) + x;
    // Clipping can start inside an enlarged source pixel: with x -5 and repeat 3 it begins at
    // source pixel 1, phase 2. Counting the phase up then avoids a division for each pixel.
    int sx = tx0 / repeat, phase = tx0 % repeat;
    for (int tx = tx0; tx < tx1; tx++)
    {
      uint32_t t = tint_pixel(srow[sx], color);
      drow[tx] = t >> 24 ? blend_pixel(t, drow[tx]) : drow[tx] & 0x00FFFFFF; // most of a cell is empty
      if (++phase == repeat)
        phase = 0, sx++;
    }
  }
}

// Gives the widest line and the summed line heights. Each character adds its glyph width plus one
// pixel, times scale, so a line's width includes the gap after its last character.
void SoftwareGuiRenderer::measureText(const char *text, int len, float &w, float &h, int scale)
{
  G_ASSERT(curFont);
  if (!text)
    text = "", len = 0;
  if (len < 0)
    len = int(strlen(text));
  int maxW = 0, lineW = 0, totalH = 0;
  for (int i = 0; i < len; i++)
  {
    unsigned char c = (unsigned char)text[i];
    if (c == '\n')
    {
      if (lineW > maxW)
        maxW = lineW;
      totalH += scale * curFont->cellHeight;
      lineW = 0;
    }
    else
      lineW += scale * (curFont->glyphs[c].x1 - curFont->glyphs[c].x0 + 1);
  }
  if (lineW > maxW)
    maxW = lineW;
  // A last line counts only if it has width: "a" and "a\n" are one line high, "a\nb" two, and
  // empty text has no height.
  if (lineW > 0)
    totalH += scale * curFont->cellHeight;
  w = float(maxW);
  h = float(totalH);
}

void SoftwareGuiRenderer::drawText(const char *text, int len, float x, float y, int alignX, int alignY,
                                   uint32_t color, int scale)
{
  G_ASSERT(buffer);
  G_ASSERT(curFont);
  if (!text)
    text = "", len = 0;
  if (len < 0)
    len = int(strlen(text));
  float w, h;
  measureText(text, len, w, h, scale);
  // Alignment -1 starts at x, 0 centres on it and 1 ends there: a width of 50 moves the start by
  // 0, 25 or 50. The text moves as one block, and each of its lines starts at ox.
  int ox = round_px(x) - round_px(w) * (alignX + 1) / 2;
  int oy = round_px(y) - round_px(h) * (alignY + 1) / 2;
  // Black at half the text's opacity: alpha 0xFF gives 0x7F.
  uint32_t shadow = ((color >> 24) >> 1) << 24;
  const GuiFont &f = *curFont;
  int px = ox, py = oy;
  for (int i = 0; i < len; i++)
  {
    unsigned char c = (unsigned char)text[i];
    if (c == '\n')
    {
      px = ox;
      py += scale * f.cellHeight;
      continue;
    }
    const GuiGlyph &g = f.glyphs[c];
    // These characters draw nothing but still advance the position below.
    if (c != 0 && c != ' ')
    {
      // Glyph rows are stored bottom-up: start at its top file row and step down.
      const uint32_t *src = f.pixels.dataPtr() + ptrdiff_t(g.y1 - 1) * f.imageWidth + g.x0;
      int step = -4 * f.imageWidth, gw = scale * (g.x1 - g.x0), gh = scale * (g.y1 - g.y0);
      // The shadow goes first so that the glyph covers it. It is one target pixel off at any
      // scale.
      blitGlyph(px + 1, py + 1, src, step, gw, gh, scale, shadow);
      blitGlyph(px, py, src, step, gw, gh, scale, color);
    }
    px += scale * (g.x1 - g.x0 + 1);
  }
}

GuiFont *SoftwareGuiRenderer::addFont(const char *name, int w, int h, DynArray<uint32_t> &pixels)
{
  // The image holds 16 by 16 cells, so both sides must divide by 16; a height of 128 gives cells 8
  // high.
  if (w % 16 || h % 16)
    fatal("expected 16x16 font grid in %s, got %dx%d image", name, w, h);
  GuiFont *font = new GuiFont;
  font->imageWidth = w;
  font->imageHeight = h;
  font->cellHeight = h / 16;
  font->pixels = pixels;
  find_font_glyphs(font->pixels.dataPtr(), w, h, font->glyphs);
  // From here on the list owns the font and the destructor deletes it.
  fonts.append(font);
  return font;
}

GuiFont *SoftwareGuiRenderer::loadFont(const char *name)
{
  int w = 0, h = 0;
  DynArray<uint32_t> pixels;
  bool loaded;
  // A stream exception and a false result both end in the same fatal message, which names the
  // file.
  try
  {
    loaded = load_tga(name, w, h, pixels);
  }
  catch (const StreamIOException &)
  {
    loaded = false;
  }
  if (!loaded)
    fatal("can't load font from %s", name);
  return addFont(name, w, h, pixels);
}
