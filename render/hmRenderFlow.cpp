// hmRenderFlow.cpp -- advection and reseeding of the water flow map; the land's dirty mark.
#include "render/hmRenderFlow.h"
#include "render/hmRenderMesh.h"
#include "host/appSettings.h"
#include "render/sceneView.h"
#include "libs/inc/misc/rnd.h"

using namespace HeightmapData;

// Keeps two arrays of texture coordinates that drift with the water. Each update flips
// water_flow_cur, then at high quality carries the previous array along the water's velocity into
// the current one; at fixed counts one layer there is overwritten with fresh coordinates.
// Reseeding has to follow advection, which writes both layers of every cell. At other qualities
// the index still flips but the arrays keep their contents.
FlowUV water_flow_uv[2][HMAP_SIZE][HMAP_SIZE];
int water_flow_cur;
int water_flow_count;
bool land_dirty;

void set_land_dirty() { land_dirty = true; }

void reset_water_flow_map()
{
  // Both arrays get the same values, so blending between them shows no movement until the first
  // advection.
  for (auto &layer : water_flow_uv)
    for (int z = 0; z < HMAP_SIZE; z++)
      for (int x = 0; x < HMAP_SIZE; x++)
        layer[z][x] = FlowUV{float(x), float(z), float(z), float(x)};
  water_flow_cur = 0;
  water_flow_count = 0;
}

static FlowUV lerp_uv(const FlowUV &a, const FlowUV &b, float t)
{
  return FlowUV{a.u1 + (b.u1 - a.u1) * t, a.v1 + (b.v1 - a.v1) * t, a.u2 + (b.u2 - a.u2) * t, a.v2 + (b.v2 - a.v2) * t};
}

// src and dst must be different arrays, since each cell reads neighbours that an in-place pass
// would already have overwritten.
void advect_water_flow(float dt, const FlowUV (*src)[HMAP_SIZE], FlowUV (*dst)[HMAP_SIZE])
{
  const int m = HMAP_SIZE - 1;
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      // vx and vz are face flows toward x+1 and z+1: the cell's velocity is the mean of its two faces.
      float ux = 0.5f * (water[z][(x - 1) & m].vx + water[z][x].vx);
      float uz = 0.5f * (water[(z - 1) & m][x].vz + water[z][x].vz);
      float sx = float(x) - ux * dt, sz = float(z) - uz * dt;
      // floorf keeps the fraction in step with the wrapped index below zero: sx = -0.25 gives fx =
      // 0.75 between the last column and column 0.
      float fx0 = floorf(sx), fz0 = floorf(sz);
      float fx = sx - fx0, fz = sz - fz0;
      int ix = int(fx0) & m, iz = int(fz0) & m;
      int ix1 = (ix + 1) & m, iz1 = (iz + 1) & m;
      FlowUV a = lerp_uv(src[iz][ix], src[iz][ix1], fx);
      FlowUV b = lerp_uv(src[iz1][ix], src[iz1][ix1], fx);
      dst[z][x] = lerp_uv(a, b, fz);
    }
}

void reseed_water_flow(int layer, int cx, int cz, FlowUV (*dst)[HMAP_SIZE])
{
  float angle = 6.28318531f * lcg_frnd(game_rnd_seed);
  float a = 256.0f * lcg_frnd(game_rnd_seed);
  float b = 256.0f * lcg_frnd(game_rnd_seed);
  float c = cosf(angle), s = sinf(angle);
  for (int z = 0; z < HMAP_SIZE; z++)
  {
    // Relative to the camera, so the seam of the new coordinates lies 128 cells away from it.
    float q = float((z - cz + 128) & (HMAP_SIZE - 1));
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float p = float((x - cx + 128) & (HMAP_SIZE - 1));
      float u = p * c + q * s + a, v = -p * s + q * c + b;
      FlowUV &f = dst[z][x];
      // The other layer keeps its advected values.
      if (layer == 1)
      {
        f.u1 = u;
        f.v1 = v;
      }
      else
      {
        f.u2 = u;
        f.v2 = v;
      }
    }
  }
}

void update_water_flow_map(float dt)
{
  water_flow_cur ^= 1;
  if (gfx_quality == 1)
  {
    FlowUV(*dst)[HMAP_SIZE] = water_flow_uv[water_flow_cur];
    advect_water_flow(dt, water_flow_uv[water_flow_cur ^ 1], dst);
    int cx = camera_cell(getX(cur_view_itm.row[3])), cz = camera_cell(getZ(cur_view_itm.row[3]));
    // Layer 1 is renewed at count 20, layer 2 at 40, where the count restarts.
    if (++water_flow_count == 20)
      reseed_water_flow(1, cx, cz, dst);
    else if (water_flow_count == 40)
    {
      water_flow_count = 0;
      reseed_water_flow(2, cx, cz, dst);
    }
  }
  set_land_dirty();
}
