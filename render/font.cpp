// font.cpp -- the debug text font: glyph extents from "font.tga", text laid out into 72-byte
// quads (each glyph's shadow first) for the shared writer or a render batch, and the splash.
#include "render/font.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/dynVBWriter.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/fontGrid.h"
#include "libs/inc/misc/tga.h"
#include <emmintrin.h>
#include <math.h>
#include <string.h>

// Lays text out from a 16 by 16 glyph grid and emits each drawn glyph as a shadow quad and a
// colour quad, either at once through the shared writer or into a render batch. init_font must
// come first; the draw_ calls then need an open block from start_draw_text to end_draw_text, while
// the batch_ calls do not. Both routes share the same measuring and layout and the one font_state.
// Positions are pixels with y growing upward, and text_state as it stands at the call sets scale
// and gaps.
TextState text_state = {0, 0, 1};
int font_cell_height = 8;
TempString<256> splash_text("Please wait...");
float splash_progress = -1;

static FontGlyph glyphs[256];
static float inv_tex_w, inv_tex_h;
static Texture *font_texture;
static Shader *font_shader;
static FontBatchState font_state;
static DynArray<TextState> text_state_stack;
static bool drawing_text; // between start_draw_text and end_draw_text

static const int QUAD_BYTES = 72, QUAD_PRIMS = 2;

// A quad's six 12-byte vertices as words: position (SHORT2), colour, texel (SHORT2); in the
// order bottom-left, bottom-right, top-right; bottom-left, top-right, top-left.
struct FontQuad
{
  uint32_t w[18];
};

// The 16-bit casts stop the sign of a negative value from spilling into the other half: (-1, 2)
// packs to 0x0002FFFF.
static uint32_t short2(int a, int b) { return uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16; }

static FontQuad make_quad(int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1, D3dColor color)
{
  const uint32_t pos[4] = {short2(x0, y0), short2(x1, y0), short2(x1, y1), short2(x0, y1)};
  const uint32_t tex[4] = {short2(u0, v0), short2(u1, v0), short2(u1, v1), short2(u0, v1)};
  static const int corner[6] = {0, 1, 2, 0, 2, 3};
  FontQuad q;
  for (int i = 0; i < 6; i++)
  {
    q.w[3 * i] = pos[corner[i]];
    q.w[3 * i + 1] = color.u;
    q.w[3 * i + 2] = tex[corner[i]];
  }
  return q;
}

// All corners carry the same texel, (-1, -1), which lies outside the grid, so the texture
// coordinate does not vary across the rectangle.
static FontQuad solid_quad(int x0, int y0, int x1, int y1, D3dColor color)
{
  return make_quad(x0, y0, x1, y1, -1, -1, -1, -1, color);
}

// Into the open writer, whose memory is write-only: stream stores, one group per quad.
static void write_quad(const FontQuad &q)
{
  G_ASSERT(drawing_text);
  int *dst = (int *)common_vb_writer.group(QUAD_BYTES, QUAD_PRIMS);
  for (int i = 0; i < 18; i++)
    _mm_stream_si32(dst + i, int(q.w[i]));
}

static void add_quad(RenderBatch &batch, vec4f box, const FontQuad &q)
{
  memcpy(batch.add(&font_state, box, QUAD_BYTES, QUAD_PRIMS), q.w, QUAD_BYTES);
}

// One unscaled pixel separates glyphs: an extent of 3 to 8 at scale 2 draws 10 pixels wide and
// advances 12, plus glyphGap. The code must be unsigned, since a negative char would index before
// the table.
static int advance(unsigned char c)
{
  const FontGlyph &g = glyphs[c];
  return (g.x1 - g.x0 + 1) * text_state.scale + text_state.glyphGap;
}

static int line_step() { return text_state.scale * font_cell_height + text_state.lineGap; }

static int text_length(const char *text, int len) { return !text ? 0 : len < 0 ? int(strlen(text)) : len; }

void calc_text_size(const char *text, int len, int &width, int &height)
{
  len = text_length(text, len);
  width = height = 0;
  int line = 0;
  for (int i = 0; i < len; i++)
  {
    if (text[i] == '\n')
    {
      width = maxInt(width, line);
      height += line_step();
      line = 0;
    }
    else
      line += advance((unsigned char)text[i]);
  }
  width = maxInt(width, line);
  // The last line counts only when it has width, and without a line gap. With cell height 8, scale
  // 2 and lineGap 3, "a\nb" is 19 + 16 = 35 high and "a\n" is 19.
  if (line > 0)
    height += text_state.scale * font_cell_height;
}

// A text's block: its left x and bottom y for the alignment, and its size.
struct TextBlock
{
  int x0, yb, w, h;
};

static TextBlock place_text(const char *text, int len, int x, int y, int alignX, int alignY)
{
  TextBlock b;
  calc_text_size(text, len, b.w, b.h);
  // Alignment -1, 0 and 1 puts the left edge, centre or right edge at x: a width of 50 at x = 100
  // starts at 100, 75 or 50. Vertically the same values put the bottom, middle or top at y.
  b.x0 = x - (alignX + 1) * b.w / 2;
  b.yb = y - (alignY + 1) * b.h / 2;
  return b;
}

// Calls put(quad) for every quad of the text: each glyph's shadow, one pixel right and down in
// black of half the alpha, then the glyph.
template <class Put>
static void walk_text(const char *text, int len, const TextBlock &b, D3dColor color, Put put)
{
  len = text_length(text, len);
  int s = text_state.scale;
  int px = b.x0, py = b.yb + b.h - s * font_cell_height + text_state.lineGap;
  // Shifting down by 25 and up by 24 halves the alpha and clears the colour: 0xFFFFFFFF becomes
  // 0x7F000000.
  D3dColor shadow = (color.u >> 25) << 24;
  for (int i = 0; i < len; i++)
  {
    unsigned char c = (unsigned char)text[i];
    if (c == '\n')
    {
      px = b.x0;
      py -= line_step();
      continue;
    }
    // Spaces and zero codes emit no quads but still advance, so the layout agrees with
    // calc_text_size, even for zeros inside an explicit length.
    if (c != 0 && c != ' ')
    {
      const FontGlyph &g = glyphs[c];
      int w = (g.x1 - g.x0) * s, h = (g.y1 - g.y0) * s;
      put(make_quad(px + 1, py - 1, px + 1 + w, py - 1 + h, g.x0, g.y0, g.x1, g.y1, shadow));
      put(make_quad(px, py, px + w, py + h, g.x0, g.y0, g.x1, g.y1, color));
    }
    px += advance(c);
  }
}

void draw_text(const char *text, int len, int x, int y, int alignX, int alignY, D3dColor color)
{
  G_ASSERT(drawing_text);
  walk_text(text, len, place_text(text, len, x, y, alignX, alignY), color, write_quad);
}

void batch_text(RenderBatch &batch, const char *text, int len, int x, int y, int alignX, int alignY, D3dColor color)
{
  TextBlock b = place_text(text, len, x, y, alignX, alignY);
  // Every quad of the text is added with the box of the whole block, not its own.
  vec4f box = make4(float(b.x0), float(b.yb), float(b.x0 + b.w), float(b.yb + b.h));
  walk_text(text, len, b, color, [&](const FontQuad &q) { add_quad(batch, box, q); });
}

void draw_rect(int x0, int y0, int x1, int y1, D3dColor color) { write_quad(solid_quad(x0, y0, x1, y1, color)); }

// The right and top edges lie on x1 and y1 themselves, so the outline reaches one pixel further
// than draw_rect with the same arguments.
void draw_box(int x0, int y0, int x1, int y1, D3dColor color)
{
  draw_rect(x0, y0, x0 + 1, y1, color);
  draw_rect(x1, y0, x1 + 1, y1, color);
  draw_rect(x0, y0, x1 + 1, y0 + 1, color);
  draw_rect(x0 + 1, y1, x1, y1 + 1, color);
}

void batch_rect(RenderBatch &batch, int x0, int y0, int x1, int y1, D3dColor color)
{
  add_quad(batch, make4(float(x0), float(y0), float(x1), float(y1)), solid_quad(x0, y0, x1, y1, color));
}

void push_text_state() { text_state_stack.append(text_state); }

// Needs a matching push_text_state before it, as the last entry is read without a check for an
// empty stack.
void pop_text_state()
{
  text_state = text_state_stack.last();
  text_state_stack.removeLast();
}

void FontBatchState::begin(BaseRenderBatchState *prev)
{
  StdRenderBatchState::begin(prev);
  set_texture_filter(0, false);
  float w = float(d3d_wd), h = float(d3d_ht);
  // The first four values hold the scale and offset from pixels to clip space, with a shift of a
  // quarter pixel; the next two turn texels into 0..1. They are computed at each begin, so a
  // changed back buffer size takes effect.
  const float c[8] = {2 / w, 2 / h, -1 - 0.5f / w, 0.5f / h - 1, inv_tex_w, inv_tex_h, 0, 0};
  set_vs_constants(16, c, 2);
  set_cull_mode(0);
  set_zenable(false);
  set_zwrite(false);
  set_blend_alpha();
  set_atest(1);
}

void FontBatchState::end()
{
  // The quads still waiting are drawn here, so this must precede the state changes below, or they
  // would be drawn without blending and with depth testing. The states are then set to fixed
  // values, not to those found at begin.
  common_vb_writer.flush(true);
  set_cull_mode(1);
  set_zenable(true);
  set_zwrite(true);
  set_blend_none();
  set_atest(0);
  set_texture_filter(0, true);
}

StdRenderBatchState *get_font_batch_state() { return &font_state; }

// The text holds the shared writer until end_draw_text; beginning another use of it in between
// fails the writer's assertion.
void start_draw_text()
{
  font_state.begin(nullptr);
  drawing_text = true;
}

void end_draw_text()
{
  drawing_text = false;
  font_state.end();
}

void update_font_scale()
{
  // Aims at about 30 text lines on the screen: with cell height 8, a height of 720 gives scale 3
  // and 1080 gives 4. Below 240 the division yields 0, hence the minimum of 1.
  text_state.scale = maxInt(1, d3d_ht / (font_cell_height * 30));
  debug("font scale: %d", text_state.scale);
}

void init_font()
{
  int w = 0, h = 0;
  DynArray<uint32_t> pixels;
  bool loaded;
  try
  {
    // The loader can fail by returning false or by throwing; both end in the same fatal error.
    loaded = load_tga("font.tga", w, h, pixels);
  }
  catch (const InputStream::Exception &)
  {
    loaded = false;
  }
  if (!loaded)
    fatal("can't load font.tga");
  if (w <= 0 || h <= 0 || w % 16 || h % 16)
    fatal("expected 16x16 font grid in font.tga, got %dx%d image", w, h);
  // The cell height has to be known before update_font_scale divides by it.
  font_cell_height = h / 16;
  inv_tex_w = 1.0f / float(w);
  inv_tex_h = 1.0f / float(h);
  update_font_scale();
  find_font_glyphs(pixels.data, w, h, glyphs);
  font_texture = create_managed_texture(w, h);
  if (!font_texture)
    fatal("can't create font texture");
  int pitch;
  char *ptr = (char *)lock_texture(font_texture, pitch, false);
  G_ASSERT(ptr);
  // Copied row by row because the texture's pitch may be larger than the w * 4 bytes of a source
  // row.
  for (int r = 0; r < h; r++)
    memcpy(ptr + ptrdiff_t(pitch) * r, pixels.data + ptrdiff_t(w) * r, size_t(w) * 4);
  unlock_texture(font_texture);
  static const VsdElement layout[] = {{0, 0, 6, 0, 0}, {4, 0, 5, 2, 0}, {8, 0, 6, 3, 0}, VSD_END};
  font_shader = create_shader("font.sh", "");
  font_state.shader = font_shader;
  font_state.vdecl = get_vdecl(layout);
  font_state.stride = 12;
  font_state.texture = font_texture;
}

void close_font()
{
  // The state refers to the shader and the texture, so it is reset before they are released.
  font_state.reset();
  destroy_shader(font_shader);
  release_texture(font_texture);
  font_shader = nullptr;
  font_texture = nullptr;
}

void show_splash(const char *text, float progress)
{
  // A null text becomes an empty one, and a long text is cut to fit with its terminating zero.
  splash_text.set(text ? text : "", text ? int(strnlen(text, splash_text.capacity() - 1)) : 0);
  splash_progress = progress;
  // Text and progress are stored first, since the frame drawn from them is presented right away.
  present_splash_frame();
}

void draw_basic_splash()
{
  set_back_buffer_rt();
  clear_view_color(0xFF000A28);
  start_draw_text();
  draw_text(splash_text, -1, d3d_wd / 2, d3d_ht / 4, 0, 0, 0xFFFFFFFF);
  if (splash_progress >= 0)
  {
    int bw = d3d_wd / 4, bx = (d3d_wd - bw) / 2, a = text_state.scale * font_cell_height * 3;
    // At 1280 by 720 with scale 3 and cell height 8, the bar is 320 wide from x = 480 and spans y
    // 108 to 144, below the text at 180. Progress 0.5 fills it to x = 640, and a negative progress
    // leaves the bar out.
    int by = d3d_ht / 4 - a, top = by + a / 2;
    draw_rect(bx, by, bx + bw, top, 0xFF000000);
    // The fill stays inside the bar, whatever the progress says.
    draw_rect(bx, by, bx + int(floorf(float(bw) * minf(splash_progress, 1) + 0.5f)), top, 0xFF32960A);
  }
  end_draw_text();
}
