// hmGen.cpp -- the world generators that shape the height field and colour the land.
#include "terrain/hmGen.h"
#include "terrain/hmHooks.h"
#include "terrain/hmUtil.h"
#include "terrain/noise.h"
#include "libs/inc/cont/tempData.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/rnd.h"
#include <float.h>
#include <stdio.h>
#include <math.h>
#include <algorithm>

namespace HeightmapData
{
namespace
{
// Holds one height per cell as a single type for TempData. addFastNoise needs the scratch field
// because makeFastNoise overwrites its array, while the noise has to be added to what hmap already
// holds.
struct FastNoiseGrid
{
  float h[HMAP_CELLS];
};

// The cell's colour moves toward the ramp colour at t (with the given alpha byte) by the ramp
// colour's own alpha.
void colorFromRamp(Surface &cell, const ColorRamp &ramp, float t, int alpha)
{
  __m128 c = ramp.get(t);
  // The alpha parameter becomes the target's alpha, while the ramp colour's own alpha only sets
  // how far the cell moves: at 0.25 all four channels go a quarter of the way.
  __m128 target = toFloat4(D3dColor(fromFloat4(c), alpha & 255));
  __m128 old = toFloat4(D3dColor(cell.color));
  cell.color = fromFloat4(old + (target - old) * splatW(c));
}

// Smallest n with 2^n >= tile, so 8 gives 3. It is the exact logarithm only for powers of two,
// which the callers assert.
int log2Tile(int tile)
{
  int n = 0;
  while ((1 << n) < tile)
    n++;
  return n;
}

// Heights of the Voronoi hills and plates, drawn before the cell loop: 256 draws.
void drawCellHeights(float h[256], float min_height, float max_height)
{
  for (int k = 0; k < 256; k++)
    h[k] = min_height + (max_height - min_height) * lcg_frnd(game_rnd_seed);
}

// Gives a Voronoi cell the same table slot for every column that sees it. The entries of
// noise_perm must lie in 0..255, since the result indexes 256 heights; the inner index can then
// reach 510.
inline int cellHash(int id) { return noise_perm[noise_perm[(id >> 16) & 255] + (id & 255)]; }

// Octave sum of tiled noise at columns (x, z) with weights 1, 1/2, 1/4 ...
float warpSum(const TiledOctaves &noise, int x, int z)
{
  // With no octaves the sum stays 0, which genVoronoiFaults allows and which leaves its plates
  // unwarped.
  float s = 0, weight = 1;
  for (int o = 0; o < noise.count(); o++)
  {
    s += weight * noise.sample(o, x, z);
    weight *= 0.5f;
  }
  return s;
}
}

// Refines the grid of spacing d into spacing d / 2 in place. A coarse value is only read by its
// own cell and by cells visited before it, except across the wrap: the first coarse row and
// column are kept as they were before the level.
void makeFastNoise(float heights[HMAP_CELLS], float amplitude, float gain)
{
  // These four points are the whole coarse grid at spacing 128, because the world is 256 wide and
  // wraps.
  heights[cellIndex(0, 0)] = heights[cellIndex(128, 0)] = -0.5f;
  heights[cellIndex(0, 128)] = heights[cellIndex(128, 128)] = -0.5f;
  float row0[128], col0[128];
  for (int d = 128; d > 1; d /= 2)
  {
    int e = d / 2, n = HMAP_SIZE / d;
    for (int i = 0; i < n; i++)
    {
      // Must be saved before the cell loop overwrites the first row and column. Only n entries are
      // in use at a level: 2 at spacing 128, 128 at spacing 2.
      row0[i] = heights[cellIndex(i * d, 0)];
      col0[i] = heights[cellIndex(0, i * d)];
    }
    for (int z = 0; z < HMAP_SIZE; z += d)
    {
      int z1 = (z + d) & (HMAP_SIZE - 1);
      for (int x = 0; x < HMAP_SIZE; x += d)
      {
        int x1 = (x + d) & (HMAP_SIZE - 1);
        float A = heights[cellIndex(x, z)];
        float B = x1 ? heights[cellIndex(x1, z)] : col0[z / d];
        float C = z1 ? heights[cellIndex(x, z1)] : row0[x / d];
        // The wrapped row is tested first, so the corner where both coordinates wrap comes from
        // row0[0]; a wrap in x alone reads col0.
        float D = !z1 ? row0[x1 / d] : x1 ? heights[cellIndex(x1, z1)] : col0[z1 / d];
        // The weights 9, 3, 3, 1 sum to 16, so without the random term a flat field stays flat. A
        // is overwritten here, so all four corners must be read first. The order of the four draws
        // is part of the result for a given seed.
        heights[cellIndex(x, z)] = (9 * A + 3 * B + 3 * C + D) / 16 + amplitude * lcg_frnd(game_rnd_seed);
        heights[cellIndex(x + e, z)] = (9 * B + 3 * A + 3 * D + C) / 16 + amplitude * lcg_frnd(game_rnd_seed);
        heights[cellIndex(x, z + e)] = (9 * C + 3 * A + 3 * D + B) / 16 + amplitude * lcg_frnd(game_rnd_seed);
        heights[cellIndex(x + e, z + e)] = (9 * D + 3 * B + 3 * C + A) / 16 + amplitude * lcg_frnd(game_rnd_seed);
      }
    }
    // There are seven levels, from spacing 128 down to 2, so the last one uses the starting
    // amplitude times gain^6.
    amplitude *= gain;
  }
}

const char *addFastNoise(float min_ht, float max_ht, const ColorRamp *ramp, int ground, int alpha, float gain)
{
  G_ASSERT(min_ht<=max_ht);
  G_ASSERT(min_ht>=0);
  if (!allFinite({max_ht, gain}))
    return "addFastNoise: a height or the gain is not a finite number";
  TempData<FastNoiseGrid> scratch;
  float *v = scratch.data->h;
  makeFastNoise(v, 1, gain);
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    if (ramp)
      colorFromRamp(surface[i], *ramp, v[i], alpha);
    if (ground != GT_NONE)
      surface[i].setGroundType(ground);
    // A noise value of 0 gives min_ht and 1 gives max_ht, but the noise is not clamped: with
    // heights 10 and 30, -0.5 adds 0.
    hmap[i] += v[i] * (max_ht - min_ht) + min_ht;
  }
  return nullptr;
}

const char *addSimplexNoise(float min_ht, float max_ht, int tile, int octaves, float gain)
{
  G_ASSERT(min_ht<=max_ht);
  G_ASSERT(min_ht>=0);
  G_ASSERT((tile&(tile-1))==0 && tile>0);
  if (!allFinite({max_ht, gain}))
    return "addSimplexNoise: a height or the gain is not a finite number";
  float ftile = float(tile);
  // Scales columns so that 256 of them span exactly one period of the noise, which makes the
  // opposite edges meet: with tile 4, column 64 maps to 1. At least one octave is kept because
  // octave 0 is sampled unconditionally below.
  const TiledOctaves noise(std::max(1, std::min(octaves, int(NOISE_MAX_OCTAVES))), ftile,
    [ftile](int n) { return float(n) * ftile / 256; });
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float weight = 1;
      float s = noise.sample(0, x, z);
      for (int o = 1; o < noise.count(); o++)
      {
        weight *= gain;
        s += weight * noise.sample(o, x, z);
      }
      // A sum of 0 lands halfway between the heights. Sums below about -1.75 are cut to min_ht;
      // there is no upper cut, so a large sum can exceed max_ht.
      float v = fmaxf(0.0f, s * 0.286f + 0.5f);
      hmap[cellIndex(x, z)] += v * (max_ht - min_ht) + min_ht;
    }
  return nullptr;
}

// Each of the nine nearby points carries a paraboloid that is full height at the point and 0 at
// the radius; the highest one is added, not their sum. The radius is in noise coordinates, not
// columns: with tile 8 one unit is 32 columns.
const char *addVoronoiHills(int tile, float min_height, float max_height, float radius)
{
  G_ASSERT((tile&(tile-1))==0 && tile>0);
  if (!allFinite({min_height, max_height, radius}))
    return "addVoronoiHills: a height or the radius is not a finite number";
  int n = log2Tile(tile);
  float hill[256];
  drawCellHeights(hill, min_height, max_height);
  float ftile = float(tile), r2 = radius * radius;
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      Point2 p[9];
      int id[9];
      tiled_voronoi_noise2_all9(float(x) * ftile / 256, float(z) * ftile / 256, n, p, id);
      bool found = false;
      float best = 0;
      for (int k = 0; k < 9; k++)
      {
        // A radius of 0 adds nothing: t becomes minus infinity or NaN, and neither passes the test
        // below.
        float t = 1 - (p[k].x * p[k].x + p[k].y * p[k].y) / r2;
        if (t > 0)
        {
          float candidate = t * hill[cellHash(id[k])];
          // Hill heights may be negative, so the first candidate must replace the initial 0:
          // candidates -3 and -5 give -3. Where no hill reaches, 0 is added.
          if (!found || candidate > best)
            best = candidate;
          found = true;
        }
      }
      hmap[cellIndex(x, z)] += best;
    }
  return nullptr;
}

const char *genVoronoiFaults(int tile, float min_height, float max_height, float warp, int warp_scale, int octaves,
  float sharpness)
{
  G_ASSERT((tile&(tile-1))==0 && tile>0);
  if (warp_scale <= 0)
    return "genVoronoiFaults: the warp scale must be above 0";
  if (!allFinite({min_height, max_height, warp, sharpness}))
    return "genVoronoiFaults: a height, the warp or the sharpness is not a finite number";
  int n = log2Tile(tile);
  float plate[256];
  drawCellHeights(plate, min_height, max_height);
  // The warp noise repeats after tile * warp_scale units and m maps 256 columns onto that period,
  // so the warp also meets at the world's edges: tile 4 and scale 2 give period 8 and m = 1/32.
  float ftile = float(tile), period = ftile * float(warp_scale), m = period / 256;
  // Converts distances from noise units to columns, so the sharpness means the same slope for
  // every tile.
  float sharp = sharpness * 256 / ftile;
  const TiledOctaves warp_noise(std::max(0, std::min(octaves, int(NOISE_MAX_OCTAVES))), period,
    [m](int n) { return float(n) * m; });
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float wx = warpSum(warp_noise, x, z);
      // The second displacement reuses the same noise with the coordinates swapped, which saves a
      // second set of octaves.
      float wz = warpSum(warp_noise, z, x);
      float d[4];
      int id[4];
      tiled_voronoi_noise2_near4(float(x) * ftile / 256 + warp * wx, float(z) * ftile / 256 + warp * wz, n, d, id,
        nullptr);
      float M = plate[cellHash(id[0])], Q = plate[cellHash(id[1])];
      // Dividing by the height difference makes the ramp longer for bigger steps, so the slope
      // stays the same; the floor of 0.1 prevents a division by zero between equal plates.
      float o = (sqrtf(d[1]) - sqrtf(d[0])) * sharp / fmaxf(fabsf(M - Q), 0.1f);
      // On the border o is 0 and both sides meet at the mean; at o = 1 the ramp reaches M without
      // a jump. With M = 30 and Q = 10 the border is 20 and o = 0.5 gives 25.
      hmap[cellIndex(x, z)] += o > 1 ? M : ((M - Q) * o + M + Q) / 2;
    }
  return nullptr;
}

// A noisy step across an ellipse of half-length 64 along the direction and 128 across it.
const char *genFault(const Point2 &centre, const Point2 &direction, float step, float fraction, float noise,
  const ColorRamp *ramp, int ground, int alpha, float heights[HMAP_CELLS])
{
  float cx = centre.x, cz = centre.y;
  if (!allFinite({cx, cz, direction.x, direction.y, step, fraction, noise}))
    return "genFault: an argument is not a finite number";
  Point2 n = direction;
  n.normalize();
  float nx = n.x, nz = n.y;

  // The only draw of the call: it picks which stretch of the noise shapes this fault line.
  float offset = cx + cz + 256 * lcg_frnd(game_rnd_seed);
  // One entry more than the 256 intervals, because the interpolation below reads i + 1 with i up
  // to 255.
  float px[257], py[257];
  for (int i = 0; i <= 256; i++)
  {
    float a = 0.005f * float(i) + offset;
    px[i] = sum_noise1_octaves(4, nullptr, a, 0.5f);
    py[i] = sum_noise1_octaves(3, nullptr, 16 * a, 0.5f);
  }

  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      // Wrapped differences let the ellipse continue across the world's edge.
      float dx = wrapDelta(float(x) - cx), dz = wrapDelta(float(z) - cz);
      float along = nx * dx + nz * dz, across = nx * dz - nz * dx;
      float f = (along / 64) * (along / 64) + (across / 128) * (across / 128);
      if (f >= 1)
        continue;
      // Smoothstep from 1 at the centre to 0 on the ellipse; every height change below scales with
      // s, so the fault fades out without a seam.
      float g = 1 - f, s = (3 - 2 * g) * g * g;
      // Inside the ellipse across stays within 128 either way, so k runs from -128 to 127 and i
      // from 0 to 255.
      int k = floorInt(across), i = (k + 128) & 255;
      float frac = across - float(k);
      float pxv = px[i] + (px[i + 1] - px[i]) * frac, pyv = py[i] + (py[i + 1] - py[i]) * frac;
      // The noise shifts the fault line along the direction, and pyv also varies the steepness: 4
      // per column at pyv = 1, 3.3 at 0.
      float u = ((pxv + pyv / 16) * noise + along) * (4 - 0.7f * (1 - pyv));
      float hi = 0.75f * step * s, lo = -0.25f * step * s, rise;
      if (u > hi)
        rise = hi;
      else if (u < lo)
        rise = lo;
      else
      {
        // Only cells on the fault's face, between the two clamped levels, are recoloured; the ramp
        // runs from 0 at the low level to 1 at the high one.
        rise = u;
        Surface &cell = surface[cellIndex(x, z)];
        if (ramp)
          colorFromRamp(cell, *ramp, (u - lo) / (hi - lo), alpha);
        if (ground != GT_NONE)
          cell.setGroundType(ground);
      }
      // The offset splits the step by fraction: one side changes by s * fraction * step, the other
      // by s * (fraction - 1) * step. With step 8 and fraction 0.25 the centre gets +2 and -6.
      heights[cellIndex(x, z)] += s * (fraction - 0.75f) * step + rise;
    }
  return nullptr;
}

const char *genCrater(const Point2 &centre, float radius, float depth, float heights[HMAP_CELLS])
{
  float cx = centre.x, cz = centre.y;
  if (!allFinite({cx, cz, radius, depth}))
    return "genCrater: an argument is not a finite number";
  if (radius > MAX_RADIUS)
    return "genCrater: the radius must be at most 1024";

  // The mean must be complete before the second pass starts lowering cells, since the whole
  // profile hangs from it.
  double sum = 0;
  int count = 0;
  forCirclePoints(cx, cz, radius, [&](int x, int z, float) {
    sum += heightAt(heights, x, z);
    count++;
    return true;
  });
  // A circle that covers no grid point takes the height of the nearest cell instead.
  float h0 = count ? float(sum / count) : heightAt(heights, roundInt(cx), roundInt(cz));
  float rim = h0 - 1.5f * depth;
  float r2 = radius * radius, inner2 = (radius - 1.5f) * (radius - 1.5f), outer2 = (radius + 1.5f) * (radius + 1.5f);

  forCirclePoints(cx, cz, 2 * radius, [&](int x, int z, float d2) {
    float &h = heightAt(heights, x, z);
    // band runs from -1 to 1 over the 3 columns around the radius, so the weight 1 - band * band
    // is 1 on the radius and 0 at both ends, and the rim blends into either side.
    float d = sqrtf(d2), band = 2 * (d - radius) / 3;
    if (d2 < r2)
    {
      // The bowl is a half ellipsoid, and depth multiplies the radius: radius 10 and depth 0.5 put
      // the bottom at h0 - 5. Ground already below the profile is left alone.
      float v = h0 - depth * sqrtf(r2 - d2);
      if (d2 > inner2)
        v += (1 - band * band) * (rim - v);
      if (h > v)
        h = v;
    }
    else
    {
      float v = h0 - depth * (d - radius);
      if (d2 < outer2)
        v += (1 - band * band) * (rim - v);
      // Outside, the pull toward the profile fades from full at the radius to 0 at twice the
      // radius, where the crater meets untouched ground.
      float g = 1 - (d - radius) / radius;
      if (h > v)
        h += (v - h) * (g * g);
    }
    return true;
  });
  return nullptr;
}

void calcHtRange(float &min, float &max)
{
  // fminf and fmaxf return the other operand when one is NaN, so NaN cells do not affect the range
  // unless all cells are NaN.
  float lo = hmap[0], hi = hmap[0];
  for (float h : hmap)
  {
    lo = fminf(lo, h);
    hi = fmaxf(hi, h);
  }
  min = lo;
  max = hi;
}

float recenterHt()
{
  float lo, hi;
  calcHtRange(lo, hi);
  // Heights from 10 to 50 shift by -30 and end up in -20..20; the returned 20 is that half range.
  float shift = -(lo + hi) / 2;
  for (float &h : hmap)
    h += shift;
  return (hi - lo) / 2;
}

// The surface is bilinear in each grid square, so its maximum over any rectangle within one lies
// at a corner. It is therefore enough to test the corners of the area, the points where its sides
// cross grid lines, and the grid points inside.
__m128 calcSquareDepth(__m128 pos, float s, bool with_water)
{
  alignas(16) float p[4];
  _mm_store_ps(p, pos);
  float x = p[0], y = p[1], z = p[2];
  if (!allFinite({x, y, z, s}))
    return _mm_set1_ps(NAN);
  if (s > HMAP_SIZE / 2)
    s = HMAP_SIZE / 2;
  auto level = [with_water](int gx, int gz) {
    return with_water ? heightAt(gx, gz) + waterAt(gx, gz).depth : heightAt(gx, gz);
  };
  auto sample = [&](float px, float pz) {
    // Rounding down, not toward zero, keeps the fractions in 0..1 for negative positions: -0.25
    // gives cell -1 and fraction 0.75.
    int ix = floorInt(px), iz = floorInt(pz);
    return bilinear(level(ix, iz), level(ix + 1, iz), level(ix, iz + 1), level(ix + 1, iz + 1), px - float(ix),
      pz - float(iz));
  };
  float x0 = x - s, x1 = x + s, z0 = z - s, z1 = z + s;
  float best = -FLT_MAX;
  best = fmaxf(best, fmaxf(fmaxf(sample(x0, z0), sample(x1, z0)), fmaxf(sample(x0, z1), sample(x1, z1))));

  // Crossings of the sides with grid lines: linear along the side between two grid points.
  int gx0 = ceilInt(x0), nx = spanCount(gx0, floorInt(x1));
  // With x0 = 2.5 and x1 = 5.2 this visits columns 3, 4 and 5 on both z sides.
  for (int i = 0; i < nx; i++)
    for (float zs : {z0, z1})
    {
      int iz = floorInt(zs);
      float a = level(gx0 + i, iz), b = level(gx0 + i, iz + 1);
      best = fmaxf(best, a + (b - a) * (zs - float(iz)));
    }
  int gz0 = ceilInt(z0), nz = spanCount(gz0, floorInt(z1));
  for (int i = 0; i < nz; i++)
    for (float xs : {x0, x1})
    {
      int ix = floorInt(xs);
      float a = level(ix, gz0 + i), b = level(ix + 1, gz0 + i);
      best = fmaxf(best, a + (b - a) * (xs - float(ix)));
    }

  // Grid points strictly inside.
  int ix0 = floorInt(x0) + 1, iz0 = floorInt(z0) + 1;
  // Grid points on the sides themselves were covered by the two loops above: x0 = 2 and x1 = 5
  // leave columns 3 and 4.
  int inx = spanCount(ix0, ceilInt(x1) - 1), inz = spanCount(iz0, ceilInt(z1) - 1);
  for (int j = 0; j < inz; j++)
    for (int i = 0; i < inx; i++)
      best = fmaxf(best, level(ix0 + i, iz0 + j));
  // Negative when pos lies above everything in the square.
  return _mm_set1_ps(best - y);
}
}

using namespace HeightmapData;

// The text sits in one static buffer that the next refusal overwrites, so use or copy it before
// then. Negative radii pass; flatten_circle then does nothing and get_average_circle_height treats
// them as 0.
const char *circleRefusal(const char *function, float x, float z, float radius)
{
  static char text[96];
  if (!allFinite({x, z, radius}))
    snprintf(text, sizeof(text), "%s: an argument is not a finite number", function);
  else if (radius > MAX_RADIUS)
    snprintf(text, sizeof(text), "%s: the radius must be at most 1024", function);
  else
    return nullptr;
  return text;
}

const char *flatten_circle(float x, float z, float radius, float target, float strength, float exponent)
{
  if (!allFinite({target, strength, exponent}))
    return "flatten_circle: an argument is not a finite number";
  if (const char *refusal = circleRefusal("flatten_circle", x, z, radius))
    return refusal;
  // An exponent of 0 would make the weight 0 everywhere, and a negative one would make powf
  // infinite at the centre.
  if (exponent <= 0)
    return "flatten_circle: the exponent must be above 0";
  // Also keeps r2 above 0 for ordinary radii, as it is the divisor below.
  if (radius <= 0)
    return nullptr;
  float r2 = radius * radius;
  forCirclePoints(x, z, radius, [&](int cx, int cz, float t) {
    float &h = heightAt(cx, cz);
    // t is the squared distance, so the weight falls from strength at the centre to 0 at the
    // radius. Halfway out, exponent 1 leaves 0.75 of the strength and exponent 0.5 leaves 0.5.
    h += (1 - powf(t / r2, exponent)) * strength * (target - h);
    return true;
  });
  return nullptr;
}

float get_average_circle_height(float x, float z, float radius)
{
  if (circleRefusal("", x, z, radius))
    return NAN;
  if (radius < 0)
    radius = 0;
  // The library's height counts as one sample, so the divisor is at least 1 even when the circle
  // holds no grid point. A library height of 10 and four cells at 20 average to 18.
  double sum = terrain_hooks.get_land_height(x, z);
  int count = 1;
  forCirclePoints(x, z, radius, [&](int cx, int cz, float) {
    sum += heightAt(cx, cz);
    count++;
    return true;
  });
  return float(sum / count);
}
