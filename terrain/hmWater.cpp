// hmWater.cpp -- shallow water over the land on a staggered grid.
//
// vx and vz live on the faces toward x + 1 and z + 1. A step first advects the velocities
// semi-Lagrangian from tmpw (the state before the step) and accelerates them by the difference
// of water levels, blocking faces that have no water above the ground on the side it would
// come from, and makes foam; then it moves depth along the faces, each cell deciding from its
// depth before the depth pass, so the result does not depend on the visiting order.
#include "hmData.h"
#include "hmUtil.h"
#include "misc/math3d.h"
#include <string.h>
#include <math.h>

namespace HeightmapData
{
namespace
{
float saved_depth[HMAP_CELLS];

inline const Water &prev(int x, int z) { return tmpw[z & (HMAP_SIZE - 1)][x & (HMAP_SIZE - 1)]; }
inline float level(int x, int z) { return heightAt(x, z) + prev(x, z).depth; }

// Bilinear samples of one velocity field and of the foam at (px, pz) in tmpw.
template <float Water::*field> inline void sample(float px, float pz, float &v, float &foam)
{
  int ix = floorInt(px), iz = floorInt(pz);
  float fx = px - float(ix), fz = pz - float(iz);
  const Water &a = prev(ix, iz), &b = prev(ix + 1, iz), &c = prev(ix, iz + 1), &d = prev(ix + 1, iz + 1);
  float v0 = a.*field + (b.*field - a.*field) * fx, v1 = c.*field + (d.*field - c.*field) * fx;
  v = v0 + (v1 - v0) * fz;
  float f0 = a.foam + (b.foam - a.foam) * fx, f1 = c.foam + (d.foam - c.foam) * fx;
  foam = f0 + (f1 - f0) * fz;
}

// A face is blocked when the flow would come from a side with no water above the other
// side's ground.
inline bool blocked(float v, int x0, int z0, int x1, int z1)
{
  const float l0 = level(x0, z0), l1 = level(x1, z1);
  float from0 = fminf(prev(x0, z0).depth, l0 - heightAt(x1, z1));
  float from1 = fminf(prev(x1, z1).depth, l1 - heightAt(x0, z0));
  return v >= 0 ? from0 <= 0 : from1 <= 0;
}
}

void simWater(float dt)
{
  memcpy(tmpw, water, sizeof(water));
  const float damping = fmaxf(0.0f, 1 - 0.03f * dt), pressure = 10 * dt, outflow = 4 * dt;
  const float foam_decay = fmaxf(0.0f, 1 - 5 * dt);

  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      const Water &w = prev(x, z);
      float l = level(x, z);
      float ax = (l - level(x + 1, z)) * pressure, az = (l - level(x, z + 1)) * pressure;
      float block_foam = 0;

      float cross_vz = (w.vz + prev(x + 1, z).vz + prev(x, z - 1).vz + prev(x + 1, z - 1).vz) / 4;
      float vx, fx;
      sample<&Water::vx>(float(x) - w.vx * dt, float(z) - cross_vz * dt, vx, fx);
      vx = vx * damping + ax;
      if (blocked(vx, x, z, x + 1, z))
      {
        vx = 0;
        block_foam += 0.01f;
      }

      float cross_vx = (prev(x - 1, z).vx + w.vx + prev(x, z + 1).vx + prev(x - 1, z + 1).vx) / 4;
      float vz, fz;
      sample<&Water::vz>(float(x) - cross_vx * dt, float(z) - w.vz * dt, vz, fz);
      vz = vz * damping + az;
      if (blocked(vz, x, z, x, z + 1))
      {
        vz = 0;
        block_foam += 0.01f;
      }

      float foam = ((fx + fz) * 2 + prev(x, z + 1).foam + prev(x - 1, z).foam + prev(x + 1, z).foam +
                     prev(x, z - 1).foam) /
                     8 * foam_decay +
                   3.2f * ax * ax + 3.2f * az * az + block_foam;
      Water &out = waterAt(x, z);
      out.vx = vx;
      out.vz = vz;
      out.foam = fminf(foam, 1.0f);
    }

  for (int i = 0; i < HMAP_CELLS; i++)
    saved_depth[i] = (&water[0][0])[i].depth;

  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float d = saved_depth[cellIndex(x, z)];
      if (!(d > 0))
        continue;
      float l = heightAt(x, z) + d;
      // West, north, east, south: flows out of this cell; none toward ground above its level.
      const int nx[4] = {x - 1, x, x + 1, x}, nz[4] = {z, z - 1, z, z + 1};
      float rate[4] = {-waterAt(x - 1, z).vx, -waterAt(x, z - 1).vz, waterAt(x, z).vx, waterAt(x, z).vz};
      float total = 0;
      for (int k = 0; k < 4; k++)
      {
        if (rate[k] < 0 || heightAt(nx[k], nz[k]) > l)
          rate[k] = 0;
        total += rate[k];
      }
      float out = total * outflow;
      if (out <= 0.001f)
        continue;
      out = fminf(out, d);
      waterAt(x, z).depth -= out;
      for (int k = 0; k < 4; k++)
        waterAt(nx[k], nz[k]).depth += out * rate[k] / total;
    }
}

void addWater(float amount)
{
  for (auto &row : water)
    for (Water &w : row)
      w.depth += amount;
}
}
