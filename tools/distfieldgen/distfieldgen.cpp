// distfieldgen.cpp -- the distance-field font and icon set of the GUI: a descriptor and a DDS
// page each, written into the data folder by the build.
//
// A field texel holds 0.5 + d / (2 * spread), clamped, where d is the signed distance in atlas
// pixels from the texel's centre to the shape's edge (positive inside). Font glyphs come from a
// TrueType font (FreeType), rendered eight times larger, their exact distances taken from that
// bitmap with a separable squared-distance transform. Icons are drawn here from shapes whose
// distances are computed directly: the outline in alpha, three inner layers in red, green, blue.
// Usage: distfieldgen font DATA_DIR NAME [FONT.ttf]   writes NAME.txt and NAME.dds
//        distfieldgen icons DATA_DIR NAME             (NAME may hold a folder: "ui/dist_font")
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include "tools/common/cp1252.h"
#include "tools/common/writeFile.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <functional>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
const int font_size = 32, font_spread = 6, supersample = 8;
const int icon_size = 32, icon_spread = 6;
const char default_font[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uint8_t field_byte(float d, int spread)
{
  float f = 0.5f + d / float(2 * spread);
  return uint8_t(f <= 0 ? 0 : f >= 1 ? 255 : int(f * 255 + 0.5f));
}

// ---- squared distance transform (lower envelope of parabolas, one dimension at a time)

const float far_away = 1e20f;

void transform_1d(const float *f, float *d, int n, std::vector<int> &v, std::vector<float> &z)
{
  v.resize(size_t(n));
  z.resize(size_t(n) + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -far_away;
  z[1] = far_away;
  auto meet = [&](int q, int p) { return ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / float(2 * q - 2 * p); };
  for (int q = 1; q < n; q++)
  {
    float s = meet(q, v[size_t(k)]);
    while (s <= z[size_t(k)])
      s = meet(q, v[size_t(--k)]);
    k++;
    v[size_t(k)] = q;
    z[size_t(k)] = s;
    z[size_t(k) + 1] = far_away;
  }
  k = 0;
  for (int q = 0; q < n; q++)
  {
    while (z[size_t(k) + 1] < float(q))
      k++;
    float dq = float(q - v[size_t(k)]);
    d[q] = dq * dq + f[v[size_t(k)]];
  }
}

// Squared distance of every pixel to the nearest pixel where `site` holds.
std::vector<float> squared_distances(const std::vector<bool> &site, int w, int h)
{
  std::vector<float> g(site.size()), col(size_t(std::max(w, h))), out(col.size());
  std::vector<int> v;
  std::vector<float> z;
  for (size_t i = 0; i < site.size(); i++)
    g[i] = site[i] ? 0 : far_away;
  for (int x = 0; x < w; x++)
  {
    for (int y = 0; y < h; y++)
      col[size_t(y)] = g[size_t(y) * w + x];
    transform_1d(col.data(), out.data(), h, v, z);
    for (int y = 0; y < h; y++)
      g[size_t(y) * w + x] = out[size_t(y)];
  }
  for (int y = 0; y < h; y++)
  {
    transform_1d(&g[size_t(y) * w], out.data(), w, v, z);
    std::copy(out.begin(), out.begin() + w, g.begin() + ptrdiff_t(y) * w);
  }
  return g;
}

// Signed distance (pixels, positive inside) of every pixel of a mask to the edge between its
// inside and outside pixels.
std::vector<float> signed_distances(const std::vector<bool> &inside, int w, int h)
{
  std::vector<bool> outside(inside.size());
  for (size_t i = 0; i < inside.size(); i++)
    outside[i] = !inside[i];
  std::vector<float> toOut = squared_distances(outside, w, h), toIn = squared_distances(inside, w, h);
  std::vector<float> d(inside.size());
  for (size_t i = 0; i < d.size(); i++)
    d[i] = inside[i] ? sqrtf(toOut[i]) - 0.5f : 0.5f - sqrtf(toIn[i]);
  return d;
}

// ---- pages

struct Page
{
  int w, h;
  std::vector<uint32_t> pixels; // 0xAARRGGBB
  int shelfX = 0, shelfY = 0, shelfH = 0;

  Page(int width, int height) : w(width), h(height), pixels(size_t(width) * height, 0) {}
  // The next free place for a tile, shelf by shelf; false when the page is full.
  bool place(int tw, int th, int &x, int &y)
  {
    if (shelfX + tw > w)
    {
      shelfX = 0;
      shelfY += shelfH;
      shelfH = 0;
    }
    if (tw > w || shelfY + th > h)
      return false;
    x = shelfX;
    y = shelfY;
    shelfX += tw;
    shelfH = std::max(shelfH, th);
    return true;
  }
};

bool write_outputs(const std::string &dir, const std::string &name, const std::string &descriptor, const Page &page)
{
  std::string base = dir + "/" + name;
  for (size_t k = base.find('/', dir.size() + 1); k != std::string::npos; k = base.find('/', k + 1))
    mkdir(base.substr(0, k).c_str(), 0755);
  std::vector<uint8_t> dds = build_dds(DDS_FMT_A8R8G8B8, page.w, page.h, page.pixels.data(), true);
  return write_file("distfieldgen", base + ".txt", descriptor.data(), descriptor.size()) &&
         write_file("distfieldgen", base + ".dds", dds);
}

std::string line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char *fmt, ...)
{
  char buf[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return std::string(buf) + "\n";
}

// ---- font

struct FontGlyph
{
  int code;
  int x = 0, y = 0, w = 0, h = 0; // atlas tile
  float xoffset = 0, yoffset = 0, xadvance = 0;
  std::vector<uint8_t> field; // w * h
};

// The glyph's tile: its field from the hinting-free bitmap at eight times the size, padded by
// the spread; offsets and advance in atlas pixels (yoffset: the tile's top above the baseline).
bool render_glyph(FT_Face face, unsigned ucs, FontGlyph &g)
{
  if (FT_Load_Char(face, ucs, FT_LOAD_RENDER | FT_LOAD_NO_HINTING))
    return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap &bm = slot->bitmap;
  g.xadvance = float(slot->advance.x) / 64 / supersample;
  if (bm.width == 0 || bm.rows == 0)
    return true; // a space: advance only
  int left = slot->bitmap_left, top = slot->bitmap_top;
  int x0 = (int)floorf(float(left) / supersample) - font_spread;
  int x1 = (int)ceilf(float(left + int(bm.width)) / supersample) + font_spread;
  int t = (int)ceilf(float(top) / supersample) + font_spread;
  int b = (int)floorf(float(top - int(bm.rows)) / supersample) - font_spread;
  g.w = x1 - x0;
  g.h = t - b;
  g.xoffset = float(x0);
  g.yoffset = float(t);
  int mw = g.w * supersample, mh = g.h * supersample;
  std::vector<bool> inside(size_t(mw) * mh, false);
  for (int my = 0; my < mh; my++)
    for (int mx = 0; mx < mw; mx++)
    {
      int bx = mx + x0 * supersample - left, by = my - t * supersample + top;
      if (bx >= 0 && by >= 0 && bx < int(bm.width) && by < int(bm.rows))
        inside[size_t(my) * mw + mx] = bm.buffer[by * bm.pitch + bx] >= 128;
    }
  std::vector<float> d = signed_distances(inside, mw, mh);
  g.field.resize(size_t(g.w) * g.h);
  int c = supersample / 2;
  for (int ty = 0; ty < g.h; ty++)
    for (int tx = 0; tx < g.w; tx++)
    {
      // The texel's centre lies between four pixels of the big bitmap.
      size_t p = size_t(ty * supersample + c) * mw + size_t(tx * supersample + c);
      float dd = (d[p] + d[p - 1] + d[p - size_t(mw)] + d[p - size_t(mw) - 1]) / 4 / supersample;
      g.field[size_t(ty) * g.w + tx] = field_byte(dd, font_spread);
    }
  return true;
}

int make_font(const std::string &dir, const std::string &name, const char *fontPath)
{
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontPath, 0, &face))
  {
    fprintf(stderr, "distfieldgen: can't open font %s\n", fontPath);
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(font_size * supersample));
  std::vector<FontGlyph> glyphs;
  for (int c = 32; c < 256; c++)
  {
    unsigned ucs = cp1252_to_unicode(c);
    FontGlyph g;
    g.code = c;
    if (ucs && FT_Get_Char_Index(face, ucs) && render_glyph(face, ucs, g))
      glyphs.push_back(g);
  }
  // Tallest first, shelf by shelf; the page grows until everything fits.
  std::vector<FontGlyph *> order;
  for (FontGlyph &g : glyphs)
    order.push_back(&g);
  std::stable_sort(order.begin(), order.end(), [](const FontGlyph *a, const FontGlyph *b) { return a->h > b->h; });
  int pw = 256, ph = 256;
  for (;;)
  {
    Page page(pw, ph);
    bool fits = true;
    for (FontGlyph *g : order)
      if (g->w > 0 && !(fits = page.place(g->w, g->h, g->x, g->y)))
        break;
    if (fits)
    {
      for (const FontGlyph &g : glyphs)
        for (int ty = 0; ty < g.h; ty++)
          for (int tx = 0; tx < g.w; tx++)
            page.pixels[size_t(g.y + ty) * pw + g.x + tx] = uint32_t(g.field[size_t(ty) * g.w + tx]) << 24 | 0xFFFFFF;
      std::string text = line("info face=\"%s\" size=%d spread=%d", face->family_name, font_size, font_spread);
      text += line("common lineHeight=%d base=0 scaleW=%d scaleH=%d",
                   int(lrintf(float(face->size->metrics.height) / 64 / supersample)), pw, ph);
      text += line("page id=0 file=\"%s\"", name.c_str());
      text += line("chars count=%d", int(glyphs.size()));
      for (const FontGlyph &g : glyphs)
        text += line("char id=%d x=%d y=%d width=%d height=%d xoffset=%g yoffset=%g xadvance=%g", g.code, g.x, g.y,
                     g.w, g.h, g.xoffset, g.yoffset, g.xadvance);
      std::string pairs;
      int kernings = 0;
      for (const FontGlyph &a : glyphs)
        for (const FontGlyph &b : glyphs)
        {
          FT_Vector k;
          if (FT_HAS_KERNING(face) &&
              !FT_Get_Kerning(face, FT_Get_Char_Index(face, cp1252_to_unicode(a.code)),
                              FT_Get_Char_Index(face, cp1252_to_unicode(b.code)), FT_KERNING_UNFITTED, &k) &&
              k.x != 0)
          {
            pairs += line("kerning first=%d second=%d amount=%g", a.code, b.code, double(k.x) / 64 / supersample);
            kernings++;
          }
        }
      text += line("kernings count=%d", kernings) + pairs;
      FT_Done_Face(face);
      FT_Done_FreeType(lib);
      return write_outputs(dir, name, text, page) ? 0 : 1;
    }
    if (pw > ph)
      ph *= 2;
    else
      pw *= 2;
  }
}

// ---- icons

struct Vec
{
  float x, y;
};

// Signed distances, positive inside, in atlas pixels around the icon's centre (y downward).
typedef std::function<float(Vec)> Shape;

float length(Vec v) { return sqrtf(v.x * v.x + v.y * v.y); }

Shape disc(Vec c, float r)
{
  return [=](Vec p) { return r - length({p.x - c.x, p.y - c.y}); };
}

// A stroke of half width r along the segment a-b.
Shape stroke(Vec a, Vec b, float r)
{
  return [=](Vec p) {
    Vec ab = {b.x - a.x, b.y - a.y}, ap = {p.x - a.x, p.y - a.y};
    float t = std::max(0.0f, std::min(1.0f, (ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y)));
    return r - length({ap.x - ab.x * t, ap.y - ab.y * t});
  };
}

// A closed polygon, even-odd inside.
Shape polygon(std::vector<Vec> pts)
{
  return [=](Vec p) {
    float best = 1e9f;
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
    {
      Vec a = pts[j], b = pts[i];
      best = std::min(best, -stroke(a, b, 0)(p));
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
        in = !in;
    }
    return in ? best : -best;
  };
}

Shape box(Vec c, Vec half, float round)
{
  return [=](Vec p) {
    float qx = fabsf(p.x - c.x) - half.x + round, qy = fabsf(p.y - c.y) - half.y + round;
    float outside = length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f);
    return round - outside;
  };
}

Shape unite(Shape a, Shape b) { return [=](Vec p) { return std::max(a(p), b(p)); }; }
Shape cut(Shape a, Shape b) { return [=](Vec p) { return std::min(a(p), -b(p)); }; }
Shape ring(Vec c, float r0, float r1) { return cut(disc(c, r1), disc(c, r0)); }
Shape nothing() { return [](Vec) { return -1e9f; }; }

Shape star(Vec c, float outer, float inner, int points)
{
  std::vector<Vec> pts;
  for (int i = 0; i < 2 * points; i++)
  {
    float a = float(M_PI) * float(i) / float(points) - float(M_PI) / 2, r = i % 2 ? inner : outer;
    pts.push_back({c.x + r * cosf(a), c.y + r * sinf(a)});
  }
  return polygon(pts);
}

struct IconDef
{
  const char *name;
  Shape outline, red, green, blue;
};

std::vector<IconDef> icon_defs()
{
  Vec o = {0, 0};
  Shape gear = disc(o, 10);
  for (int i = 0; i < 8; i++)
  {
    float a = float(M_PI) * float(i) / 4;
    gear = unite(gear, stroke({7 * cosf(a), 7 * sinf(a)}, {13.5f * cosf(a), 13.5f * sinf(a)}, 2.5f));
  }
  Shape heart = unite(unite(disc({-6, -4}, 7), disc({6, -4}, 7)), polygon({{-12.5f, -1}, {12.5f, -1}, {0, 13}}));
  Shape shield = polygon({{-12, -13}, {12, -13}, {12, 0}, {0, 14}, {-12, 0}});
  Shape drop = unite(disc({0, 5}, 8.5f), polygon({{-7.4f, 1}, {7.4f, 1}, {0, -14}}));
  Shape arrow = polygon({{-13, -4}, {2, -4}, {2, -11}, {14, 0}, {2, 11}, {2, 4}, {-13, 4}});
  return {
      // A round marker; its highlight and centre as layers.
      {"dot", disc(o, 11), disc({-3, -3}, 5), disc(o, 3), nothing()},
      // The marker with a pointer upward, to be turned toward a target.
      {"dot_arrow", unite(disc({0, 3}, 9), polygon({{-7, -1}, {7, -1}, {0, -14}})), disc({0, 3}, 5), nothing(),
       nothing()},
      {"portal", disc(o, 14), ring(o, 6, 10.5f), disc(o, 4), ring(o, 12, 13)},
      {"heart", heart, disc({-6, -5}, 3), nothing(), nothing()},
      {"mana", drop, disc({-3, 5}, 3), nothing(), nothing()},
      {"star", star(o, 14, 6, 5), star(o, 8, 3.5f, 5), nothing(), nothing()},
      {"shield", shield, polygon({{-8, -9}, {8, -9}, {8, -1}, {0, 9}, {-8, -1}}), stroke({0, -9}, {0, 8}, 1.5f),
       nothing()},
      {"check", unite(stroke({-11, 0}, {-4, 8}, 3.5f), stroke({-4, 8}, {12, -10}, 3.5f)), nothing(), nothing(), nothing()},
      {"cross", unite(stroke({-10, -10}, {10, 10}, 3.5f), stroke({-10, 10}, {10, -10}, 3.5f)), nothing(), nothing(),
       nothing()},
      {"arrow", arrow, nothing(), nothing(), nothing()},
      {"lock", unite(box({0, 5}, {11, 9}, 2.5f), ring({0, -4}, 5, 8.5f)), cut(box({0, 5}, {8, 6}, 1.5f), disc({0, 3}, 2.5f)),
       nothing(), nothing()},
      {"gear", cut(gear, disc(o, 4)), ring(o, 4, 6.5f), nothing(), nothing()},
  };
}

int make_icons(const std::string &dir, const std::string &name)
{
  std::vector<IconDef> defs = icon_defs();
  int tile = icon_size + 2 * icon_spread, perRow = 256 / tile;
  Page page(256, 256);
  std::string list;
  for (size_t i = 0; i < defs.size(); i++)
  {
    int x = int(i % size_t(perRow)) * tile, y = int(i / size_t(perRow)) * tile;
    if (y + tile > page.h)
    {
      fprintf(stderr, "distfieldgen: too many icons for the page\n");
      return 1;
    }
    for (int ty = 0; ty < tile; ty++)
      for (int tx = 0; tx < tile; tx++)
      {
        Vec p = {float(tx) + 0.5f - float(tile) / 2, float(ty) + 0.5f - float(tile) / 2};
        const IconDef &d = defs[i];
        page.pixels[size_t(y + ty) * page.w + x + tx] =
            uint32_t(field_byte(d.outline(p), icon_spread)) << 24 | uint32_t(field_byte(d.red(p), icon_spread)) << 16 |
            uint32_t(field_byte(d.green(p), icon_spread)) << 8 | field_byte(d.blue(p), icon_spread);
      }
    // The tile is centred on the icon's origin.
    list += line("icon \"%s\" %d %d %d %d %d %d %g %g", defs[i].name, icon_size, icon_size, x, y, tile, tile,
                 -float(tile) / 2, float(tile) / 2);
  }
  std::string text = line("info file=\"%s\" scaleW=%d scaleH=%d spread=%d", name.c_str(), page.w, page.h, icon_spread);
  text += line("icons count=%d", int(defs.size())) + list;
  return write_outputs(dir, name, text, page) ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
  if (argc >= 4 && strcmp(argv[1], "font") == 0)
    return make_font(argv[2], argv[3], argc > 4 ? argv[4] : default_font);
  if (argc == 4 && strcmp(argv[1], "icons") == 0)
    return make_icons(argv[2], argv[3]);
  fprintf(stderr, "usage: distfieldgen font DATA_DIR NAME [FONT.ttf] | icons DATA_DIR NAME\n");
  return 2;
}
