// fxtex.cpp -- draws the effect atlases "blendfx.dds" and "glowfx.dds", 512 by 256 A8R8G8B8 with
// mips. Usage: fxtex OUT_DIR
//
// glowfx.dds holds light (rgb, alpha = its brightest channel), added to the scene:
//   rows   0..63   the trail ribbon: bright along its middle row, fading from u = 0 to u = 1
//   rows  64..127  x 0..63: the trail's head sprite; then 64-texel cells at x = 64, 128, ...:
//                  dot, star, ring, flame, streak, wisp, flare
//   rows 128..191  64-texel cells: four flames (x 0..255), four wisps (x 256..511)
//   rows 192..255  the lightning band: a bright core along row 223.5, the same in every column
// blendfx.dds holds surfaces (rgb, coverage in alpha), blended over the scene:
//   rows   0..127  128-texel cells: smoke, smoke, dust, splash crown
//   rows 128..191  64-texel cells: smoke, smoke, droplet, splash ring, spray, foam, dust, debris
//   rows 192..255  32-texel cells at y = 192: droplets (x 0..127), bubbles (128..255), sparks of
//                  debris (256..383), smoke (384..511); at y = 224 the same shapes again, varied
// Every cell fades to nothing at its border, so neighbours do not bleed into each other.
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include "tools/common/writeFile.h"
#include <math.h>
#include <stdio.h>
#include <functional>
#include <string>
#include <vector>

namespace
{
const int W = 512, H = 256;

struct Rgba
{
  float r, g, b, a;
};

float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
float smooth(float e0, float e1, float x)
{
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

uint32_t hash(int x, int y, uint32_t seed)
{
  uint32_t h = uint32_t(x) * 0x27D4EB2Du ^ uint32_t(y) * 0x165667B1u ^ seed * 0x9E3779B9u;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h = (h ^ (h >> 12)) * 0x297A2D39u;
  return h ^ (h >> 15);
}

// Smooth value noise in 0..1 on a unit lattice.
float value_noise(float x, float y, uint32_t seed)
{
  float fx = floorf(x), fy = floorf(y);
  int ix = int(fx), iy = int(fy);
  float tx = smooth(0, 1, x - fx), ty = smooth(0, 1, y - fy);
  auto v = [&](int a, int b) { return float(hash(a, b, seed) & 0xFFFF) / 65535.0f; };
  float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
  float bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Four octaves, 0..1.
float fbm(float x, float y, uint32_t seed)
{
  float sum = 0, weight = 0.5f, total = 0;
  for (int o = 0; o < 4; o++, x *= 2, y *= 2, weight *= 0.5f)
  {
    sum += value_noise(x, y, seed + uint32_t(o)) * weight;
    total += weight;
  }
  return sum / total;
}

// A shape over the cell: x, y in -1..1 (y down), its colour and cover there.
using Shape = std::function<Rgba(float x, float y)>;

class Atlas
{
public:
  std::vector<uint32_t> px = std::vector<uint32_t>(W * H, 0);
  bool light; // glow atlas: alpha follows the brightest channel

  explicit Atlas(bool isLight) : light(isLight) {}

  // The shape over the size-texel cell at (x0, y0), faded out over the cell's outer texels.
  void cell(int x0, int y0, int size, const Shape &shape)
  {
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++)
      {
        float cx = (x + 0.5f) / size * 2 - 1, cy = (y + 0.5f) / size * 2 - 1;
        float edge = smooth(0, 1.5f, float(x)) * smooth(0, 1.5f, float(size - 1 - x)) * smooth(0, 1.5f, float(y)) *
                     smooth(0, 1.5f, float(size - 1 - y));
        Rgba c = shape(cx, cy);
        put(x0 + x, y0 + y, c, edge);
      }
  }
  void put(int x, int y, Rgba c, float scale)
  {
    float a = light ? fmaxf(c.r, fmaxf(c.g, c.b)) : c.a;
    if (light)
      c = {c.r * scale, c.g * scale, c.b * scale, 0};
    a *= scale;
    px[size_t(y) * W + x] = byte(a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
  }
  static uint32_t byte(float v) { return uint32_t(lroundf(clamp01(v) * 255)); }
};

Rgba grey(float v) { return {v, v, v, v}; }
float radius(float x, float y) { return sqrtf(x * x + y * y); }
// Down to 0 toward the cell's inscribed circle.
float round_edge(float r) { return 1 - smooth(0.75f, 1, r); }

// Light shapes.
Rgba soft_dot(float x, float y)
{
  float r = radius(x, y);
  return grey((expf(-r * r * 5) * 0.9f + expf(-r * r * 30) * 0.3f) * round_edge(r));
}
Rgba head_glow(float x, float y)
{
  float r = radius(x, y);
  return grey(fminf(1, expf(-r * r * 14) + 0.45f * expf(-r * r * 3.5f)) * round_edge(r));
}
Rgba star(float x, float y)
{
  float ax = fabsf(x), ay = fabsf(y);
  float u = (ax + ay) * 0.7071f, v = fabsf(ax - ay) * 0.7071f;
  float rays = expf(-ax * 22) * expf(-ay * 2.2f) + expf(-ay * 22) * expf(-ax * 2.2f) +
               0.45f * (expf(-v * 26) * expf(-u * 4));
  float r = radius(x, y);
  return grey(fminf(1, rays + expf(-r * r * 40)) * round_edge(r));
}
Rgba ring(float x, float y)
{
  float d = (radius(x, y) - 0.62f) / 0.12f;
  return grey(expf(-d * d) * 0.95f);
}
// A tongue of flame, hot and white at its root, red at its tips; n varies it.
Rgba flame(float x, float y, uint32_t n)
{
  float up = clamp01((0.8f - y) / 1.6f); // 0 at the root (bottom), 1 at the tip
  float wobble = (fbm(y * 2.2f + 3, 7.0f * n, 11 + n) - 0.5f) * 0.7f * up;
  float width = 0.5f * powf(1 - up, 0.7f) + 0.02f;
  float across = (x - wobble) / width;
  float body = expf(-across * across * 2) * smooth(-0.1f, 0.2f, up) * (1 - smooth(0.7f, 1, up));
  float heat = clamp01(body * (0.75f + 0.55f * fbm(x * 3, y * 3 - 9.0f * n, 29 + n)));
  heat *= round_edge(radius(x, y * 0.95f));
  return {fminf(1, heat * 1.6f), powf(heat, 1.5f) * 1.2f, powf(heat, 3) * 0.95f, heat};
}
Rgba streak(float x, float y)
{
  float along = 1 - fabsf(y);
  return grey(expf(-x * x * 90) * along * (0.55f + 0.45f * expf(-y * y * 10)));
}
Rgba wisp(float x, float y, uint32_t n)
{
  float r = radius(x, y);
  float cloud = fbm(x * 1.6f + 5 * n, y * 1.6f, 41 + n);
  return grey(clamp01((cloud - 0.2f) * 1.8f) * expf(-r * r * 2.5f) * round_edge(r));
}
Rgba flare(float x, float y)
{
  float r = radius(x, y);
  float bar = expf(-y * y * 400) * (1 - fabsf(x)) * 0.8f;
  return grey(fminf(1, expf(-r * r * 18) + bar + 0.25f * expf(-r * r * 4)) * round_edge(fmaxf(r, fabsf(x))));
}

// Surface shapes.
Rgba smoke(float x, float y, uint32_t n)
{
  float r = radius(x, y);
  float billow = fbm(x * 1.8f + 13 * n, y * 1.8f + 5 * n, 71 + n);
  float cover = clamp01((0.45f + 0.75f * billow) * (1 - smooth(0.15f, 0.95f, r)));
  float shade = 0.8f + 0.2f * clamp01(0.5f - y * 0.5f) * (0.7f + 0.6f * billow); // lit from above
  return {shade, shade, shade, cover};
}
Rgba dust(float x, float y, uint32_t n)
{
  float r = radius(x * 0.8f, y * 1.25f);
  float grain = fbm(x * 4 + n, y * 4, 97 + n);
  float cover = clamp01((0.9f - r) * 1.6f) * (0.4f + 0.6f * grain) * 0.8f;
  return {0.72f, 0.64f, 0.52f, cover};
}
Rgba droplet(float x, float y)
{
  float r = radius(x, y * 0.9f - 0.05f);
  float cover = 1 - smooth(0.55f, 0.75f, r);
  float hl = expf(-((x + 0.22f) * (x + 0.22f) + (y + 0.25f) * (y + 0.25f)) * 40);
  return {fminf(1, 0.62f + hl), fminf(1, 0.8f + hl), 1, cover * (0.55f + 0.45f * r + hl)};
}
Rgba water_ring(float x, float y)
{
  float d = (radius(x, y * 2.2f) - 0.6f) / 0.16f;
  float froth = 0.7f + 0.3f * fbm(x * 6, y * 6, 131);
  return {0.85f, 0.93f, 1, expf(-d * d) * froth};
}
Rgba spray(float x, float y)
{
  float drops = 0;
  for (int i = 0; i < 9; i++)
  {
    float dx = x - (float(hash(i, 1, 151) & 255) / 255 - 0.5f) * 0.7f;
    float dy = y - (float(hash(i, 2, 151) & 255) / 255 - 0.5f) * 1.6f;
    drops += expf(-(dx * dx + dy * dy) * 500);
  }
  float sheet = expf(-x * x * 30) * (1 - fabsf(y)) * 0.5f;
  return {0.85f, 0.93f, 1, clamp01(drops + sheet)};
}
Rgba foam(float x, float y)
{
  float r = radius(x, y);
  float cells = fbm(x * 5, y * 5, 171);
  float cover = clamp01((cells - 0.35f) * 3) * (1 - smooth(0.5f, 0.9f, r));
  return {0.95f, 0.97f, 1, cover};
}
Rgba debris(float x, float y, uint32_t n)
{
  float r = radius(x, y) + (fbm(x * 2.5f, y * 2.5f, 191 + n) - 0.5f) * 0.5f;
  float cover = 1 - smooth(0.45f, 0.55f, r);
  float tone = 0.22f + 0.18f * fbm(x * 6, y * 6, 211 + n) + 0.12f * clamp01(-y);
  return {tone, tone * 0.9f, tone * 0.8f, cover};
}
Rgba splash_crown(float x, float y)
{
  // A crown of water thrown up from a ring at the bottom of the cell.
  float base = (y - 0.55f) / 0.1f;
  float band = expf(-base * base) * (1 - smooth(0.7f, 0.95f, fabsf(x)));
  float spikes = 0;
  for (int i = 0; i < 7; i++)
  {
    float sx = -0.75f + i * 0.25f;
    float height = 0.45f + 0.35f * float(hash(i, 0, 233) & 255) / 255;
    float t = (0.55f - y) / height; // 0 at the ring, 1 at the spike's tip
    float w = 0.07f * (1 - clamp01(t)) + 0.015f;
    float dx = (x - sx * (1 + 0.25f * clamp01(t))) / w;
    if (t > 0 && t < 1)
      spikes += expf(-dx * dx) * (1 - t * t);
    float tip = radius(x - sx * 1.25f, y - (0.55f - height) + 0.06f);
    spikes += expf(-tip * tip * 700);
  }
  return {0.85f, 0.93f, 1, clamp01(band * 0.8f + spikes)};
}

void draw_glow(Atlas &a)
{
  // The ribbon: across its width a bright core, along it a fade toward the tail.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < W; x++)
    {
      float across = (y + 0.5f - 32) / 32, along = (x + 0.5f) / W;
      float v = (expf(-across * across * 9) * 0.85f + expf(-across * across * 60) * 0.4f) *
                (1 - smooth(0.85f, 1, fabsf(across)));
      v *= powf(1 - along, 1.3f);
      a.put(x, y, grey(v), 1);
    }
  a.cell(0, 64, 64, head_glow);
  a.cell(64, 64, 64, soft_dot);
  a.cell(128, 64, 64, star);
  a.cell(192, 64, 64, ring);
  a.cell(256, 64, 64, [](float x, float y) { return flame(x, y, 0); });
  a.cell(320, 64, 64, streak);
  a.cell(384, 64, 64, [](float x, float y) { return wisp(x, y, 0); });
  a.cell(448, 64, 64, flare);
  for (uint32_t n = 0; n < 4; n++)
  {
    a.cell(64 * int(n), 128, 64, [n](float x, float y) { return flame(x, y, n + 1); });
    a.cell(256 + 64 * int(n), 128, 64, [n](float x, float y) { return wisp(x, y, n + 1); });
  }
  // Lightning: a white-hot thread in a soft glow, the same along the whole band.
  for (int y = 192; y < H; y++)
    for (int x = 0; x < W; x++)
    {
      float across = (y + 0.5f - 224) / 32;
      float v = fminf(1, expf(-across * across * 90) + 0.45f * expf(-across * across * 7)) *
                (1 - smooth(0.85f, 1, fabsf(across)));
      a.put(x, y, grey(v), 1);
    }
}

void draw_blend(Atlas &a)
{
  a.cell(0, 0, 128, [](float x, float y) { return smoke(x, y, 0); });
  a.cell(128, 0, 128, [](float x, float y) { return smoke(x, y, 1); });
  a.cell(256, 0, 128, [](float x, float y) { return dust(x, y, 0); });
  a.cell(384, 0, 128, splash_crown);
  const Shape row[8] = {[](float x, float y) { return smoke(x, y, 2); },
                        [](float x, float y) { return smoke(x, y, 3); },
                        droplet,
                        water_ring,
                        spray,
                        foam,
                        [](float x, float y) { return dust(x, y, 1); },
                        [](float x, float y) { return debris(x, y, 0); }};
  for (int i = 0; i < 8; i++)
    a.cell(64 * i, 128, 64, row[i]);
  for (int v = 0; v < 2; v++)
    for (int i = 0; i < 4; i++)
    {
      uint32_t n = uint32_t(v * 4 + i);
      int y0 = 192 + 32 * v;
      a.cell(32 * i, y0, 32, droplet);
      a.cell(128 + 32 * i, y0, 32, [](float x, float y) {
        Rgba c = water_ring(x, y * 0.45f);
        c.a = fmaxf(c.a, 0.25f * (1 - smooth(0.3f, 0.5f, radius(x, y))));
        return c;
      });
      a.cell(256 + 32 * i, y0, 32, [n](float x, float y) { return debris(x * 1.3f, y * 1.3f, n + 1); });
      a.cell(384 + 32 * i, y0, 32, [n](float x, float y) { return smoke(x, y, n + 4); });
    }
}

bool write(const std::string &path, const Atlas &a)
{
  return write_file("fxtex", path, build_dds(DDS_FMT_A8R8G8B8, W, H, a.px.data(), true));
}
} // namespace

int main(int argc, char **argv)
{
  if (argc != 2)
  {
    fprintf(stderr, "usage: fxtex OUT_DIR\n");
    return 2;
  }
  Atlas glow(true), blend(false);
  draw_glow(glow);
  draw_blend(blend);
  std::string dir = argv[1];
  return write(dir + "/glowfx.dds", glow) && write(dir + "/blendfx.dds", blend) ? 0 : 1;
}
