// swrender.h -- the launcher's software GUI renderer: blended rectangles and bitmap text in a
// 32-bit pixel buffer (0xAARRGGBB, rows top to bottom).
#pragma once
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/fontGrid.h"
#include <stdint.h>

// What the GUI library draws through. Coordinates are pixels; colours 0xAARRGGBB.
class IGuiRenderer
{
public:
  virtual int width() = 0;
  virtual int height() = 0;
  virtual int fontHeight() = 0;
  virtual void fillRect(float x0, float y0, float x1, float y1, uint32_t color) = 0;
  virtual void frameRect(float x0, float y0, float x1, float y1, uint32_t color) = 0;
  virtual void drawText(const char *text, int len, float x, float y, int alignX, int alignY,
                        uint32_t color, int scale) = 0;
  virtual void measureText(const char *text, int len, float &w, float &h, int scale) = 0;
};

typedef FontGlyph GuiGlyph;

// One loaded "font.tga".
struct GuiFont
{
  GuiGlyph glyphs[256];
  int cellHeight;
  DynArray<uint32_t> pixels; // rows in file order (bottom row of the picture first)
  int imageWidth, imageHeight;
};

class ISoftwareGuiRenderer : public IGuiRenderer
{
public:
  virtual GuiFont *loadFont(const char *name) = 0;
  virtual void setFont(GuiFont *font) = 0;
  virtual void setTarget(uint32_t *pixels, int pitch, int w, int h) = 0;
  virtual void clear(uint32_t color) = 0;
};

// Sizes reported by width() and height(): the launcher's screen buffer, which changes before
// the screen is laid out again and before the new target is set.
extern int screen_width, screen_height;

class SoftwareGuiRenderer final : public ISoftwareGuiRenderer
{
public:
  uint32_t *buffer = nullptr;
  int pitch = 0;
  int targetWidth = 0, targetHeight = 0;
  DynArray<GuiFont *> fonts;
  GuiFont *curFont = nullptr;

  ~SoftwareGuiRenderer();

  int width() override;
  int height() override;
  int fontHeight() override;
  void fillRect(float x0, float y0, float x1, float y1, uint32_t color) override;
  void frameRect(float x0, float y0, float x1, float y1, uint32_t color) override;
  void drawText(const char *text, int len, float x, float y, int alignX, int alignY, uint32_t color,
                int scale) override;
  void measureText(const char *text, int len, float &w, float &h, int scale) override;
  GuiFont *loadFont(const char *name) override;
  void setFont(GuiFont *font) override;
  void setTarget(uint32_t *pixels, int pitch, int w, int h) override;
  void clear(uint32_t color) override;

  // The font from an image already read (the grid checks of loadFont, then the glyphs).
  GuiFont *addFont(const char *name, int w, int h, DynArray<uint32_t> &pixels);

private:
  void fill(int x, int y, int w, int h, uint32_t color);
  void blitGlyph(int x, int y, const uint32_t *src, int srcRowStep, int w, int h, int repeat,
                 uint32_t color);
};

// s over d with s's alpha, every channel rounded to nearest; the result's alpha byte is 0.
inline uint32_t blend_pixel(uint32_t s, uint32_t d)
{
  uint32_t a = s >> 24, na = 255 - a;
  // Red and blue share one multiplication: each lane stays below 2^16, so no carries cross.
  uint32_t t = (s & 0x00FF00FF) * a + (d & 0x00FF00FF) * na + 0x00800080;
  uint32_t rb = ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  uint32_t u = ((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * na + 0x80;
  uint32_t g = (u + (u >> 8)) >> 8;
  return rb | (g << 8);
}

// Every channel of p, alpha included, scaled by the matching channel of k.
inline uint32_t tint_pixel(uint32_t p, uint32_t k)
{
  uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8)
    r |= ((((p >> shift) & 0xFF) * (((k >> shift) & 0xFF) + 1)) >> 8) << shift;
  return r;
}
