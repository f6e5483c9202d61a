// landtex.cpp -- draws the land's two tiling textures: "detail.dds" (red and green: ripple
// slopes for the low-quality water, blue: grain for the land, around one half) and "foam.dds"
// for the high-quality water (red and green: finer ripple slopes, blue and alpha: white bubbles
// of foam). Both 256 by 256 A8R8G8B8 with mips, tiling seamlessly.
// Usage: landtex OUT_DIR
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include "tools/common/writeFile.h"
#include <math.h>
#include <stdio.h>
#include <string>
#include <vector>

static const int SIZE = 256;

static uint32_t hash(uint32_t x, uint32_t y, uint32_t seed)
{
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  return h ^ (h >> 15);
}

// Value noise on a lattice of period cells across the texture, so it wraps at the edges; 0..1.
static float lattice_noise(float x, float y, int period, uint32_t seed)
{
  float cell = float(SIZE) / float(period);
  float fx = x / cell, fy = y / cell;
  int ix = int(floorf(fx)), iy = int(floorf(fy));
  float tx = fx - float(ix), ty = fy - float(iy);
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto v = [&](int a, int b) {
    return float(hash(uint32_t((a % period + period) % period), uint32_t((b % period + period) % period), seed) & 0xFFFF) / 65535.0f;
  };
  float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
  float bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Octaves from period `first` upward, each twice as fine and `gain` as strong; 0..1.
static float fractal(float x, float y, int first, int octaves, float gain, uint32_t seed)
{
  float sum = 0, weight = 1, total = 0;
  for (int o = 0, period = first; o < octaves; o++, period *= 2)
  {
    sum += lattice_noise(x, y, period, seed + uint32_t(o)) * weight;
    total += weight;
    weight *= gain;
  }
  return sum / total;
}

static uint32_t byte_of(float v)
{
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  return uint32_t(lroundf(v * 255));
}

// Slopes of a rippled height in x (first) and y: differences of one noise across a texel,
// widened around one half.
static void ripple_slopes(float fx, float fy, int first, uint32_t seed, float &r, float &g)
{
  float h = fractal(fx, fy, first, 3, 0.5f, seed);
  r = 0.5f + (fractal(fx + 1, fy, first, 3, 0.5f, seed) - h) * 6;
  g = 0.5f + (fractal(fx, fy + 1, first, 3, 0.5f, seed) - h) * 6;
}

static std::vector<uint32_t> detail_pixels()
{
  std::vector<uint32_t> px(SIZE * SIZE);
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++)
    {
      float fx = float(x), fy = float(y), r, g;
      ripple_slopes(fx, fy, 16, 11, r, g);
      float grain = fractal(fx, fy, 8, 5, 0.6f, 29);
      float b = 0.5f + (grain - 0.5f) * 1.6f;
      px[size_t(y) * SIZE + x] = 0xFF000000u | byte_of(r) << 16 | byte_of(g) << 8 | byte_of(b);
    }
  return px;
}

static std::vector<uint32_t> foam_pixels()
{
  std::vector<uint32_t> px(SIZE * SIZE);
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++)
    {
      float n = fractal(float(x), float(y), 32, 3, 0.45f, 47);
      float t = (n - 0.52f) / 0.14f;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      uint32_t v = byte_of(t * t * (3 - 2 * t));
      float r, g;
      ripple_slopes(float(x), float(y), 32, 53, r, g);
      px[size_t(y) * SIZE + x] = v << 24 | byte_of(r) << 16 | byte_of(g) << 8 | v;
    }
  return px;
}

int main(int argc, char **argv)
{
  if (argc != 2)
  {
    fprintf(stderr, "usage: landtex OUT_DIR\n");
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/";
  std::vector<uint32_t> detail = detail_pixels(), foam = foam_pixels();
  bool ok = write_file("landtex", dir + "detail.dds", build_dds(DDS_FMT_A8R8G8B8, SIZE, SIZE, detail.data(), true));
  ok = write_file("landtex", dir + "foam.dds", build_dds(DDS_FMT_A8R8G8B8, SIZE, SIZE, foam.data(), true)) && ok;
  return ok ? 0 : 1;
}
