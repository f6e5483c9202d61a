// hmMapRenderMesh.cpp -- the world map's water grid: 257 by 257 vertices over the wrapped cells.
#include "render/hmMapRender.h"

using namespace HeightmapData;

// Marks the wet cells first, then walks the quads row by row and appends six indices for each quad
// with a wet corner. Rows go upward, so the main quads end up contiguous with the last group right
// behind them, as draw_map_water expects.
void build_map_water_indices(uint16_t *out, int &main_quads, int &last_quads)
{
  // Static, so the large table stays off the stack; two calls must not overlap.
  static bool wet[HMAP_CELLS];
  for (int i = 0; i < HMAP_CELLS; i++)
    wet[i] = (&water[0][0])[i].depth > MAP_WATER_THRESHOLD;
  uint16_t *p = out;
  main_quads = last_quads = 0;
  for (int z = 0; z < HMAP_SIZE; z++)
  {
    const bool *line0 = wet + cellIndex(0, z), *line1 = wet + cellIndex(0, z + 1);
    // Row 253 reaches at most index 254 * 257 + 256 = 65534, which still fits 16 bits; row 254
    // would reach 65791.
    int base = z < MAP_LAST_GROUP_ROW ? 0 : MAP_LAST_GROUP_BASE;
    int &count = z < MAP_LAST_GROUP_ROW ? main_quads : last_quads;
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      int x1 = (x + 1) & (HMAP_SIZE - 1);
      if (!(line0[x] | line0[x1] | line1[x] | line1[x1]))
        continue;
      // Only the wetness test wraps. The vertex index runs on to column 256, so an edge quad does
      // not stretch back across the map. For z = 3, x = 5, v is 776 and the quad is 776, 777,
      // 1033, 777, 1034, 1033.
      int v = z * MAP_WATER_SIDE + x - base;
      const int q[6] = {v, v + 1, v + MAP_WATER_SIDE, v + 1, v + MAP_WATER_SIDE + 1, v + MAP_WATER_SIDE};
      for (int i : q)
        *p++ = uint16_t(i);
      count++;
    }
  }
}

void build_map_water_vertices(MapWaterVertex *out)
{
  // Row-major order gives vertex (x, z) the index z * 257 + x that the index builder assumes.
  for (int z = 0; z < MAP_WATER_SIDE; z++)
    for (int x = 0; x < MAP_WATER_SIDE; x++)
    {
      const Water &w = waterAt(x, z);
      *out++ = MapWaterVertex{int16_t(x), int16_t(z), w.depth, w.foam};
    }
}
