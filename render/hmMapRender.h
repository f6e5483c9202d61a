// hmMapRender.h -- the 512 by 512 world map: surface colours, water on top, lighting multiplied over.
#pragma once
#include "terrain/hmData.h"
#include <stdint.h>

#pragma pack(push, 1)
struct MapWaterVertex
{
  int16_t x, z; // 0..256: row and column 256 repeat 0
  float depth, foam;
};
#pragma pack(pop)
static_assert(sizeof(MapWaterVertex) == 12, "the map water layout");

enum
{
  MAP_WATER_SIDE = 257,
  MAP_WATER_VERTS = MAP_WATER_SIDE * MAP_WATER_SIDE,
  MAP_LAST_GROUP_ROW = 254, // rows 254 and 255 index from here: their absolute indices pass 65535
  MAP_LAST_GROUP_BASE = MAP_LAST_GROUP_ROW * MAP_WATER_SIDE,
  MAP_LAST_GROUP_VERTS = 3 * MAP_WATER_SIDE,
};

static const float MAP_WATER_THRESHOLD = 0.01f;

// Wet quads of the current water (any wrapped corner deeper than 0.01): rows 0..253 with
// absolute indices, then rows 254..255 relative to row 254. Six indices per quad.
void build_map_water_indices(uint16_t *out, int &main_quads, int &last_quads);
void build_map_water_vertices(MapWaterVertex *out);
