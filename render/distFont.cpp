// distFont.cpp -- distance-field fonts: the descriptor into glyph ranges and kerning groups, text
// boxes, 168-byte glyph quads into a render batch; the shared render bracket of the 2D GUI.
#include "render/distFont.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/distFormat.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include <string.h>

// Loads distance-field fonts from a text descriptor and a texture page, and lays out text as quads
// in a render batch. init_dist_fonts must run before a font is loaded, because load builds the
// font's batch state from the shader and declaration made there. Reading fills the glyph and
// kerning tables, which walk_glyphs then looks up for each character. Measuring and drawing share
// that one walk, so the box, the glyph count and the quads agree. The page and set loaders also
// serve DistIcons.
DistFont default_font;

static Shader *dist_font_shader;
static IDirect3DVertexDeclaration9 *dist_font_vdecl;

// Two triangles without an index buffer: 6 vertices of 28 bytes each.
static const int GLYPH_BYTES = 168, GLYPH_PRIMS = 2;

struct DistFontVertex
{
  float x, y;
  uint32_t color, color2;
  float u, v;
  uint32_t params;
};
static_assert(sizeof(DistFontVertex) == 28, "the font's vertex layout");

void init_dist_fonts()
{
  // The offsets 0, 8, 12, 16 and 24 follow the fields of DistFontVertex; change both together.
  static const VsdElement layout[] = {{0, 0, 2, 0, 0}, {8, 0, 5, 2, 0}, {12, 0, 5, 2, 1},
                                      {16, 0, 2, 3, 0}, {24, 0, 5, 3, 1}, VSD_END};
  dist_font_vdecl = get_vdecl(layout);
  dist_font_shader = create_shader("distfont.sh", "");
}

void start_dist_font_render()
{
  float w = float(d3d_wd), h = float(d3d_ht);
  // Holds the scale in x and y and the offset in z and w. The y scale is negative because screen
  // rows count downwards while clip space y points up.
  const float c[4] = {2 / w, -2 / h, -1 - 0.5f / w, 1 + 0.5f / h};
  set_vs_constants(16, c, 1);
  set_cull_mode(0);
  set_zenable(false);
  set_zwrite(false);
  set_blend_prealpha();
  set_atest(0);
  set_texture_address(0, 0, 0, 0);
}

void end_dist_font_render()
{
  // Sets fixed values rather than those in force before the start; the alpha test and texture
  // addressing are left as the start set them.
  set_cull_mode(1);
  set_zenable(true);
  set_zwrite(true);
  set_blend_none();
}

DistFont::DistFont() : texture(nullptr), state(nullptr) {}

DistFont::~DistFont() { clear(); }

void DistFont::clear()
{
  free_dist_page(texture, state);
  glyphs.clear();
  ranges.clear();
  kerningPairs.clear();
  kerningGroups.clear();
}

// Reads the lines in a fixed order and stops at the first one that doesn't match or is out of
// range. The tables may then be partly filled, but load_dist_set loads no page after a failure.
// The page buffer must hold 256 characters.
bool DistFont::read(FILE *f, const char *name, char *page)
{
  DistDescriptorReader r(f, name);
  char face[256];
  int sw, sh, n;
  if (!r.match(3, "info face=\"%255[^\"]\" size=%d spread=%d", face, &size, &spread) ||
      !r.inRange(size, 1, 4096, "size") || !r.inRange(spread, 1, 1024, "spread"))
    return false;
  if (!r.match(3, "common lineHeight=%d base=0 scaleW=%d scaleH=%d", &lineHeight, &sw, &sh) ||
      !r.inRange(lineHeight, 0, 65536, "line height") || !r.inRange(sw, 1, 16384, "scaleW") ||
      !r.inRange(sh, 1, 16384, "scaleH"))
    return false;
  // The range checks above keep both sizes at 1 or more, so the divisions are defined.
  invScaleW = 1.0f / float(sw);
  invScaleH = 1.0f / float(sh);
  char file[256];
  if (!r.match(1, "page id=0 file=\"%255[^\"]\"", file))
    return false;
  if (strlen(file) > size_t(DIST_NAME_MAX))
    return r.fail("page name longer than %d characters", DIST_NAME_MAX);
  strcpy(page, file);
  if (!r.match(1, "chars count=%d", &n) || !r.inRange(n, 0, 65536, "char count"))
    return false;
  glyphs.resize(n);
  for (int i = 0; i < n; i++)
  {
    int id;
    float v[7];
    if (!r.match(8, "char id=%d x=%f y=%f width=%f height=%f xoffset=%f yoffset=%f xadvance=%f", &id, &v[0], &v[1],
                 &v[2], &v[3], &v[4], &v[5], &v[6]) ||
        !r.inRange(id, 0, 0x10FFFF, "char id") || !r.finite(v, 7))
      return false;
    glyphs[i] = {v[0] * invScaleW, v[1] * invScaleH, v[2], v[3], v[4], v[5], v[6]};
    // Consecutive ids extend the last range: ids 32, 33, 34, 65 give {32, 35, 0} and {65, 66, 3},
    // so code 65 finds glyph 3. An id out of sequence simply starts a new range.
    if (!ranges.isEmpty() && ranges.last().end == id)
      ranges.last().end++;
    else
      ranges.append({id, id + 1, i});
  }
  if (!r.match(1, "kernings count=%d", &n) || !r.inRange(n, 0, 65536, "kerning count"))
    return false;
  kerningPairs.resize(n);
  for (int i = 0; i < n; i++)
  {
    int first, second;
    float amount;
    if (!r.match(3, "kerning first=%d second=%d amount=%f", &first, &second, &amount) || !r.finite(&amount, 1))
      return false;
    kerningPairs[i] = {second, amount};
    // Pairs with the same first code must be adjacent in the descriptor, since a group is one run
    // of pairs and kerning() looks only at the first group that matches.
    if (!kerningGroups.isEmpty() && kerningGroups.last().first == first)
      kerningGroups.last().count++;
    else
      kerningGroups.append({first, i, 1});
  }
  return true;
}

static bool load_dist_page(const char *page, Shader *shader, IDirect3DVertexDeclaration9 *decl, int stride,
                           Texture *&texture, DistFontBatchState *&state)
{
  TempString<260> file;
  file.format("%s.dds", page);
  // The full path with its terminator has to fit in 260 characters; the length is tested before
  // the path is built.
  if (strlen(app_path) + strlen(file) >= 260 || get_file_time(make_full_path(file)) == 0)
  {
    debug("can't load the page '%s'", file.text);
    return false;
  }
  texture = get_texture(file, false);
  if (!texture)
    return false;
  // Without a shader the load still succeeds with a null state: such a font can be measured, but
  // renderText draws only if the caller passes a state.
  if (shader)
    state = new DistFontBatchState(shader, decl, stride, texture);
  return true;
}

void free_dist_page(Texture *&texture, DistFontBatchState *&state)
{
  // The state was built on the texture, so it goes first. Both pointers end up null, so a second
  // call does nothing.
  delete state;
  state = nullptr;
  if (texture)
    free_texture(texture);
  texture = nullptr;
}

template <class Set>
bool load_dist_set(Set &set, const char *name, Shader *shader, IDirect3DVertexDeclaration9 *decl, int stride)
{
  FILE *f = fopen(make_full_path(name), "rt");
  if (!f)
    return false;
  // Cleared only once the file is open, so a missing descriptor leaves the old set as it was.
  set.clear();
  char page[256];
  bool ok = set.read(f, name, page);
  fclose(f);
  return ok && load_dist_page(page, shader, decl, stride, set.texture, set.state);
}
// The template's body is in a source file, so the versions used elsewhere have to be instantiated
// here.
template bool load_dist_set(DistFont &, const char *, Shader *, IDirect3DVertexDeclaration9 *, int);
template bool load_dist_set(DistIcons &, const char *, Shader *, IDirect3DVertexDeclaration9 *, int);

bool DistFont::load(const char *name)
{
  return load_dist_set(*this, name, dist_font_shader, dist_font_vdecl, sizeof(DistFontVertex));
}

// Takes the first range that contains the code, so when an id occurs twice in the descriptor the
// earlier glyph wins.
const DistFont::Glyph *DistFont::findGlyph(int code) const
{
  for (int i = 0; i < ranges.size(); i++)
    if (code >= ranges[i].first && code < ranges[i].end)
      return &glyphs[ranges[i].index + (code - ranges[i].first)];
  return nullptr;
}

float DistFont::kerning(int prev, int code) const
{
  for (int i = 0; i < kerningGroups.size(); i++)
    if (kerningGroups[i].first == prev)
    {
      const KerningGroup &g = kerningGroups[i];
      for (int k = g.index; k < g.index + g.count; k++)
        if (kerningPairs[k].second == code)
          return kerningPairs[k].amount;
      return 0;
    }
  return 0;
}

// Walks the text as laid out from the origin with scale s: put(glyph, left, top) for every
// glyph of non-zero width, left and top in the unit of the origin.
template <class Put>
static int walk_glyphs(const DistFont &font, const char *text, int len, float ox, float oy, float s, Put put)
{
  // A null text counts as empty, and a negative length means up to the terminator.
  if (!text)
    len = 0;
  else if (len < 0)
    len = int(strlen(text));
  float px = ox, py = oy;
  int prev = -1, count = 0;
  for (int i = 0; i < len; i++)
  {
    // Each byte is one character code; the cast keeps bytes from 128 up positive, as negative
    // codes would match no glyph.
    int c = (unsigned char)text[i];
    if (c == '\n')
    {
      px = ox;
      py += float(font.lineHeight) * s;
      // No character has code -1, so kerning is not applied across a line break.
      prev = -1;
      continue;
    }
    const DistFont::Glyph *g = font.findGlyph(c);
    if (g)
    {
      // Kerning moves both the glyph and the pen. With k = -2, xoffset 1, xadvance 20 and s = 0.5,
      // the quad starts 0.5 left of the pen, which then moves 9.
      float k = font.kerning(prev, c);
      if (g->width != 0)
      {
        put(*g, px + (k + g->xoffset) * s, py - g->yoffset * s);
        count++;
      }
      px += (k + g->xadvance) * s;
    }
    // A character without a glyph doesn't move the pen, but it still separates its neighbours for
    // kerning.
    prev = c;
  }
  return count;
}

vec4f DistFont::calcTextBox(const char *text, int len, int *glyphCount) const
{
  vec4f box = zero4();
  int n = walk_glyphs(*this, text, len, 0, 0, 1, [&](const Glyph &g, float x0, float y0) {
    vec4f b = make4(x0, y0, x0 + g.width, y0 + g.height);
    // Lanes 0 and 1 keep the minimum and lanes 2 and 3 the maximum. As the box starts at zero, it
    // also takes in the origin.
    box = _mm_shuffle_ps(min4(box, b), max4(box, b), _MM_SHUFFLE(3, 2, 1, 0));
  });
  // Quads carry a margin of spread on each side for the distance field; taking it off leaves the
  // visible text.
  if (n > 0)
    box = _mm_add_ps(box, make4(float(spread), float(spread), -float(spread), -float(spread)));
  if (glyphCount)
    *glyphCount = n;
  return box;
}

void DistFont::renderText(RenderBatch &batch, vec4f rect, int align, D3dColor color, float size, const char *text,
                          int len, float p1, float p2, float p3, float p4, D3dColor color2,
                          BaseRenderBatchState *st)
{
  if (!st)
    st = state;
  if (!st)
    return; // no shader or no page: nothing that could draw
  float s = size / float(this->size), sp = s * float(spread);
  uint32_t params = pack_dist_params((1 - (p1 + 1) / (2 * sp)) / 2, (1 - p2 * float(this->size) * invScaleW * 0.64f) / 2,
                                     (1 - p3 * float(this->size) * invScaleH * 0.64f) / 2, (1 - (p4 + 1) / (2 * sp)) / 2);
  int n;
  vec4f box = calcTextBox(text, len, &n);
  float b[4], r[4];
  store4(b, box);
  store4(r, rect);
  // Aligns the visible box, not the origin. For a rectangle from 0 to 100, a box from 4 to 24 and
  // s = 2, left gives -8, right 52 and centre 22, so the text spans 0 to 40, 60 to 100 or 30 to
  // 70.
  float ox = (align & 3) == 1 ? r[0] - s * b[0] : (align & 3) == 2 ? r[2] - s * b[2] : (r[0] + r[2] - s * (b[0] + b[2])) / 2;
  float oy = (align & 12) == 4 ? r[1] - s * b[1] : (align & 12) == 8 ? r[3] - s * b[3] : (r[1] + r[3] - s * (b[1] + b[3])) / 2;
  float grow = s * float(spread);
  // Adds back the margin that calcTextBox took off, so the bounds cover the whole quads.
  vec4f bbox = _mm_add_ps(_mm_add_ps(make4(ox, oy, ox, oy), _mm_mul_ps(box, splat(s))), make4(-grow, -grow, grow, grow));
  // Reserves exactly n quads. The walk below must meet the same glyphs as the one in calcTextBox,
  // or v would run past the reserved space.
  DistFontVertex *v = (DistFontVertex *)batch.add(st, bbox, n * GLYPH_BYTES, n * GLYPH_PRIMS);
  walk_glyphs(*this, text, len, ox, oy, s, [&](const Glyph &g, float left, float top) {
    float right = left + g.width * s, bottom = top + g.height * s;
    float u1 = g.u + g.width * invScaleW, v1 = g.v + g.height * invScaleH;
    const DistFontVertex lt = {left, top, color.u, color2.u, g.u, g.v, params};
    const DistFontVertex rt = {right, top, color.u, color2.u, u1, g.v, params};
    const DistFontVertex rb = {right, bottom, color.u, color2.u, u1, v1, params};
    const DistFontVertex lb = {left, bottom, color.u, color2.u, g.u, v1, params};
    // The corners lt and rb are repeated because the two triangles share that diagonal.
    v[0] = lt, v[1] = rt, v[2] = rb, v[3] = lt, v[4] = rb, v[5] = lb;
    v += 6;
  });
}
