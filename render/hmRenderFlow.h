// hmRenderFlow.h -- the water flow map and the land's dirty mark.
//
// Two layers of texture coordinates per cell (u1, v1, u2, v2) ride on the water velocity; the
// water vertices carry them to the shader, which blends the layers. Each layer is replaced by
// fresh, randomly turned and shifted coordinates every 40 updates, the two 20 updates apart.
#pragma once
#include "terrain/hmData.h"

struct FlowUV
{
  float u1, v1, u2, v2;
};

// [array][z][x]; water_flow_cur is the array the last update wrote, the other one the update before.
extern FlowUV water_flow_uv[2][HeightmapData::HMAP_SIZE][HeightmapData::HMAP_SIZE];
extern int water_flow_cur;
extern int water_flow_count; // 0..39, updates since the cycle began

extern bool land_dirty;
// The land textures and the world map are refreshed on the next frame.
void set_land_dirty();

// (x, z, z, x) in both arrays, counters 0.
void reset_water_flow_map();
// Once per update: on high quality advects and reseeds; on every quality flips the arrays and
// marks the land dirty.
void update_water_flow_map(float dt);

// Steps of the above, for tests: semi-Lagrangian advection of src into dst by the staggered
// velocity, bilinear with wrap; and the reseed of one layer (1 or 2) around the camera cell.
void advect_water_flow(float dt, const FlowUV (*src)[HeightmapData::HMAP_SIZE], FlowUV (*dst)[HeightmapData::HMAP_SIZE]);
void reseed_water_flow(int layer, int cx, int cz, FlowUV (*dst)[HeightmapData::HMAP_SIZE]);
