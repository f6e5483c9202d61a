// hmMask.cpp -- height masks: builders, reads, and the whole-map recolouring of the world script.
#include "terrain/hmMask.h"
#include "terrain/hmGen.h"
#include "terrain/hmUtil.h"
#include "terrain/noise.h"
#include <dlmalloc.h>
#include <string.h>
#include <algorithm>

using namespace HeightmapData;

// Fills whole-map float fields from noise, heights, slopes, water or the Voronoi generators, reads
// them back, and recolours the surface. Most builders write v directly, but the Voronoi ones
// borrow the global hmap as their work area and restore it afterwards, so nothing else may use the
// heights meanwhile. The recolouring at the end works on the surface cells alone, taking its
// values from any array in cell order.
HmapMask *HmapMask::create()
{
  // No constructor runs on this memory; the memset is the whole initialisation, so the struct must
  // stay plain data.
  HmapMask *m = (HmapMask *)dlmalloc(sizeof(HmapMask));
  if (m)
    memset(m, 0, sizeof(HmapMask));
  return m;
}

float HmapMask::get(float x, float z) const
{
  // getraw() wraps the indices: x = 255.5 blends columns 255 and 0 half and half.
  int ix = floorInt(x), iz = floorInt(z);
  float fx = x - float(ix), fz = z - float(iz);
  float a = getraw(ix, iz) + (getraw(ix + 1, iz) - getraw(ix, iz)) * fx;
  float b = getraw(ix, iz + 1) + (getraw(ix + 1, iz + 1) - getraw(ix, iz + 1)) * fx;
  return a + (b - a) * fz;
}

void HmapMask::calcMinMax(float &min, float &max) const
{
  // fminf and fmaxf return the other operand when one is a NaN, so stray NaNs do not spoil the
  // range.
  float lo = v[0], hi = v[0];
  for (float f : v)
  {
    lo = fminf(lo, f);
    hi = fmaxf(hi, f);
  }
  min = lo;
  max = hi;
}

void HmapMask::fill(float value) { std::fill(v, v + HMAP_CELLS, value); }

void HmapMask::fastNoise(float amplitude, float gain) { makeFastNoise(v, amplitude, gain); }

void HmapMask::fromHeight() { memcpy(v, hmap, sizeof(v)); }

void HmapMask::fromSlope()
{
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float hxm = heightAt(x - 1, z), hxp = heightAt(x + 1, z), hzm = heightAt(x, z - 1), hzp = heightAt(x, z + 1);
      float hmm = heightAt(x - 1, z - 1), hpm = heightAt(x + 1, z - 1);
      float hmp = heightAt(x - 1, z + 1), hpp = heightAt(x + 1, z + 1);
      // Direct neighbours weigh 2 and diagonal ones 1, over a distance of two cells, so a slope of
      // 1 gives 8, the normal's upward part before scaling. A slope of 1 along x has nx = -8 and
      // nz = 0, and stores 8 / sqrt(128), about 0.71.
      float nx = 2 * (hxm - hxp) + hmp + hmm - hpp - hpm;
      float nz = 2 * (hzm - hzp) + hmm + hpm - hpp - hmp;
      v[cellIndex(x, z)] = 8 / sqrtf(nx * nx + 64 + nz * nz);
    }
}

void HmapMask::fromWater()
{
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      v[cellIndex(x, z)] = water[z][x].depth;
}

const char *HmapMask::fromSimplexNoise(float amplitude, float tile, int octaves, const FloatRamp *ramp, float gain)
{
  // The test below would let a NaN tile through, since its comparison is false.
  if (!allFinite({amplitude, tile, gain}))
    return "an argument is not a finite number in fromSimplexNoise()";
  if (tile <= 0)
    return "tile must be above 0 in fromSimplexNoise()";
  // Moves -1..1 onto the ramp's 0..1, so a sample of 0 reads the middle; without a ramp the sample
  // keeps its sign.
  auto shape = [ramp](float s) { return ramp ? ramp->get((s + 1) / 2) : s; };
  // At least one octave is needed because octave 0 is sampled unconditionally below.
  const TiledOctaves noise(std::max(1, std::min(octaves, int(NOISE_MAX_OCTAVES))), tile,
    [tile](int n) { return float(n) * tile / 256; });
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float weight = 1;
      float s = shape(noise.sample(0, x, z));
      for (int o = 1; o < noise.count(); o++)
      {
        // The sum is not divided by the total weight: gain 0.5 with three octaves weighs 1, 0.5
        // and 0.25, 1.75 in all.
        weight *= gain;
        s += weight * shape(noise.sample(o, x, z));
      }
      v[cellIndex(x, z)] = s * amplitude;
    }
  return nullptr;
}

namespace
{
// The sign test matters for 0, which would pass the bit test. 8 & 7 is 0, while 12 & 11 leaves 8.
bool isPowerOf2(int tile) { return tile > 0 && (tile & (tile - 1)) == 0; }

// Runs a generator that adds to hmap on zero heights and moves what it added into the mask;
// hmap is as it was before, also when the generator refuses.
template <class F> const char *captureAdded(HmapMask &mask, F generator)
{
  // The mask's own array holds the saved heights, so its old contents are lost from here on and no
  // second buffer is needed.
  memcpy(mask.v, hmap, sizeof(mask.v));
  memset(hmap, 0, sizeof(hmap));
  const char *err = generator();
  // One swap restores the heights and collects the result; it must run before the error check, or
  // a refusal would leave hmap zeroed.
  std::swap_ranges(mask.v, mask.v + HMAP_CELLS, hmap);
  if (err)
    memset(mask.v, 0, sizeof(mask.v));
  return err;
}
}

const char *HmapMask::fromVoronoiHills(int tile, float min_height, float max_height, float radius)
{
  // Checked before the capture, so this refusal keeps the mask's old values, while one from the
  // generator leaves zeros.
  if (!isPowerOf2(tile))
    return "tile must be power of 2 in fromVoronoiHills()";
  return captureAdded(*this, [&] { return addVoronoiHills(tile, min_height, max_height, radius); });
}

const char *HmapMask::fromVoronoiFaults(int tile, float min_height, float max_height, float warp, int warp_scale,
  int octaves, float sharpness)
{
  if (!isPowerOf2(tile))
    return "tile must be power of 2 in fromVoronoiFaults()";
  return captureAdded(*this, [&] {
    return genVoronoiFaults(tile, min_height, max_height, warp, warp_scale, octaves, sharpness);
  });
}

namespace HeightmapData
{
void recolorByHeight(const ColorRamp &ramp, const float values[HMAP_CELLS])
{
  float lo = values[0], hi = values[0];
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    lo = fminf(lo, values[i]);
    hi = fmaxf(hi, values[i]);
  }
  float range = hi - lo;
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    // Values from 10 to 30 put 15 at 0.25; the test avoids 0 / 0 on a constant field.
    float t = range > 0 ? (values[i] - lo) / range : 0.0f;
    surface[i].set(fromFloat4(ramp.get(t)), 0, GT_SOIL, ST_NONE);
  }
}

void recolorLand4(vec4f c1, vec4f c2, vec4f c3, vec4f c4)
{
  for (Surface &cell : surface)
  {
    vec4f k = toFloat4(D3dColor(cell.color));
    float sum = getX(hsum(k));
    unsigned color = cell.color;
    if (sum > 0)
    {
      // Dividing by the sum makes the weights add up to 1: k = (1, 0, 0, 1) gives half c1 and half
      // c4, so full alpha pulls toward c4.
      vec4f mix = splatX(k) * c1 + splatY(k) * c2 + splatZ(k) * c3 + splatW(k) * c4;
      color = fromFloat4(mix / splat(sum));
    }
    cell.set(color, 0, GT_SOIL, ST_NONE);
  }
}
}
