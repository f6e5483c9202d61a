// hmUtil.h -- small helpers shared by the terrain's sources: argument checks, ramp positions, circles.
#pragma once
#include <math.h>
#include <stdint.h>
#include <initializer_list>
#include "terrain/hmData.h"
#include "libs/inc/misc/math3d.h"

namespace HeightmapData
{
// True when no value is a NaN or an infinity.
inline bool allFinite(std::initializer_list<float> values)
{
  for (float v : values)
    if (!isfinite(v))
      return false;
  return true;
}

// Number of integers from lo to hi, both included, at most HMAP_SIZE: a longer run of cells
// covers the world anyway, and visiting a cell twice would only repeat the work.
inline int spanCount(int lo, int hi)
{
  int64_t n = int64_t(hi) - int64_t(lo) + 1;
  return n <= 0 ? 0 : n > HMAP_SIZE ? HMAP_SIZE : int(n);
}

// Circles follow their rule for radii up to MAX_RADIUS: every grid point inside counts, also
// where the wrap brings it onto a cell counted before (a crater of radius 80 lowers such a cell
// twice, as its rule says). Larger radii are refused, since the work grows with the square of
// the radius; within the bound a circle visits at most 4097 by 4097 points (a crater's outer
// ring reaches twice its radius).
const float MAX_RADIUS = 1024;

// Number of integers from lo to hi, both included.
inline int pointCount(int lo, int hi) { return hi < lo ? 0 : hi - lo + 1; }

const float TWO_PI = 6.28318530717958647692f;

// Between the heights of a cell's corners (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1).
inline float bilinear(float h00, float h10, float h01, float h11, float fx, float fz)
{
  float a = h00 + (h10 - h00) * fx;
  float b = h01 + (h11 - h01) * fx;
  return a + (b - a) * fz;
}


// Calls f(cx, cz, d2) for every grid point (cx, cz) whose squared distance d2 from (x, z) is
// below r * r, rows z = ceil(z - r) .. floor(z + r) in order, each row x ascending, until f
// returns false; returns false when f stopped it. Takes finite x and z and r up to 2 MAX_RADIUS.
template <class F> bool forCirclePoints(float x, float z, float r, F f)
{
  int z0 = ceilInt(z - r), x0 = ceilInt(x - r);
  int nz = pointCount(z0, floorInt(z + r)), nx = pointCount(x0, floorInt(x + r));
  float r2 = r * r;
  for (int i = 0; i < nz; i++)
  {
    int cz = z0 + i;
    float dz = float(cz) - z;
    for (int j = 0; j < nx; j++)
    {
      int cx = x0 + j;
      float dx = float(cx) - x;
      float d2 = dx * dx + dz * dz;
      if (d2 < r2 && !f(cx, cz, d2))
        return false;
    }
  }
  return true;
}
}
