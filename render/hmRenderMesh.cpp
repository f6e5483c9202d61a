// hmRenderMesh.cpp -- land patches, far land, water depth and water grid of a frame.
//
// The radius rule keeps quad (col, row) when (2row-255)^2 + (2col-255)^2 <= 67600; per row that
// is one run of columns, found once per row instead of tested per quad.
#include "render/hmRenderMesh.h"

using namespace HeightmapData;

static const Water *water_cells() { return &water[0][0]; }
static const Water *old_water_cells() { return &tmpw[0][0]; }

void build_land_patch(LandPatchVertex verts[LAND_PATCH_VERTS], uint16_t indices[LAND_PATCH_TRIS * 3])
{
  for (int i = 0; i < LAND_PATCH_VERTS; i++)
    verts[i] = LandPatchVertex{0.25f * float(i % 5), 0.25f * float(i / 5)};
  uint16_t *p = indices;
  for (int row = 0; row < 4; row++)
    for (int col = 0; col < 4; col++)
    {
      uint16_t a = uint16_t(row * 5 + col);
      const uint16_t q[6] = {a, uint16_t(a + 5), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 5), uint16_t(a + 6)};
      for (uint16_t v : q)
        *p++ = v;
    }
}

int build_near_patches(int cx, int cz, const float *heights, LandPatchInstance *out, BuildingCallback building)
{
  int n = 0;
  for (int row = LAND_NEAR_FIRST; row <= LAND_NEAR_LAST; row++)
  {
    int z = cz - 128 + row;
    for (int col = LAND_NEAR_FIRST; col <= LAND_NEAR_LAST; col++)
    {
      int x = cx - 128 + col;
      const Surface &s = surface[cellIndex(x, z)];
      if (s.isHouse())
      {
        building(s, x, z);
        continue;
      }
      out[n++] = LandPatchInstance{int16_t(x), int16_t(z), heights[cellIndex(x, z)], heights[cellIndex(x + 1, z)],
                                   heights[cellIndex(x, z + 1)], heights[cellIndex(x + 1, z + 1)]};
    }
  }
  return n;
}

void build_far_land_vertices(int cx, int cz, const float *heights, LandVertex *out)
{
  for (int row = 0; row < LAND_GRID; row++)
  {
    int z = cz - 128 + row;
    const float *line = heights + cellIndex(0, z);
    for (int col = 0; col < LAND_GRID; col++)
    {
      int x = cx - 128 + col;
      *out++ = LandVertex{int16_t(x), int16_t(z), line[x & (HMAP_SIZE - 1)]};
    }
  }
}

// The columns [first, last] of grid row row inside the radius; empty when first > last.
static void radius_run(int row, int &first, int &last)
{
  int a = 2 * row - 255;
  int rest = LAND_FAR_RADIUS_SQ - a * a;
  first = 255;
  last = -1;
  if (rest < 0)
    return;
  // b = 2col - 255 is odd; the largest odd |b| with b^2 <= rest.
  int b = int(sqrtf(float(rest)));
  while (b * b > rest)
    b--;
  while ((b + 1) * (b + 1) <= rest)
    b++;
  if ((b & 1) == 0)
    b--;
  first = (255 - b) / 2;
  last = (255 + b) / 2;
  if (first < 0)
    first = 0;
  if (last > 254)
    last = 254;
}

static uint16_t *put_quad(uint16_t *p, int v, int n)
{
  p[0] = uint16_t(v);
  p[1] = uint16_t(v + n);
  p[2] = uint16_t(v + 1);
  p[3] = uint16_t(v + 1);
  p[4] = uint16_t(v + n);
  p[5] = uint16_t(v + n + 1);
  return p + 6;
}

int build_far_land_indices(int cx, int cz, uint16_t *out, BuildingCallback building)
{
  uint16_t *p = out;
  for (int row = 0; row < LAND_GRID - 1; row++)
  {
    int first, last;
    radius_run(row, first, last);
    bool near_row = row >= LAND_NEAR_FIRST && row <= LAND_NEAR_LAST;
    int z = cz - 128 + row;
    for (int col = first; col <= last; col++)
    {
      if (near_row && col == LAND_NEAR_FIRST)
      {
        col = LAND_NEAR_LAST;
        continue;
      }
      int x = cx - 128 + col;
      const Surface &s = surface[cellIndex(x, z)];
      if (s.isHouse())
        building(s, x, z);
      else
        p = put_quad(p, row * LAND_GRID + col, LAND_GRID);
    }
  }
  return int(p - out) / 6;
}

void blend_water_depth(float k, float *curw)
{
  const Water *now = water_cells(), *before = old_water_cells();
  for (int i = 0; i < HMAP_CELLS; i++)
    curw[i] = before[i].depth + (now[i].depth - before[i].depth) * k;
}

// The water surface of one cell with the wet rule of the threshold, before lowering.
static float water_surface(int x, int z, float threshold, const float *heights, const float *curw)
{
  int i = cellIndex(x, z);
  float h = heights[i], w = curw[i];
  if (w > threshold)
    return h + w;
  float sum = 0;
  int wet = 0;
  for (int dz = -1; dz <= 1; dz++)
    for (int dx = -1; dx <= 1; dx++)
    {
      int j = cellIndex(x + dx, z + dz);
      if ((dx | dz) != 0 && curw[j] > threshold)
      {
        sum += heights[j] + curw[j];
        wet++;
      }
    }
  if (wet == 0)
    return h;
  float mean = sum / float(wet);
  return mean < h ? mean : h;
}

void build_water_vertices_low(int cx, int cz, float k, const float *heights, const float *curw, WaterVertexLow *out)
{
  const Water *now = water_cells(), *before = old_water_cells();
  for (int row = 0; row < LAND_GRID; row++)
  {
    int z = cz - 128 + row;
    for (int col = 0; col < LAND_GRID; col++)
    {
      int x = cx - 128 + col;
      int i = cellIndex(x, z);
      float foam = before[i].foam + (now[i].foam - before[i].foam) * k;
      float s = water_surface(x, z, WATER_THRESHOLD_LOW, heights, curw) - WATER_THRESHOLD_LOW;
      *out++ = WaterVertexLow{int16_t(x), int16_t(z), s, foam};
    }
  }
}

int build_water_indices(int cx, int cz, float threshold, uint16_t *out)
{
  // Whether each cell holds water in either state, by array index.
  static bool wet[HMAP_CELLS];
  const Water *now = water_cells(), *before = old_water_cells();
  for (int i = 0; i < HMAP_CELLS; i++)
    wet[i] = now[i].depth > threshold || before[i].depth > threshold;
  uint16_t *p = out;
  for (int row = 0; row < LAND_GRID - 1; row++)
  {
    int first, last;
    radius_run(row, first, last);
    int z = cz - 128 + row;
    const bool *line0 = wet + cellIndex(0, z), *line1 = wet + cellIndex(0, z + 1);
    for (int col = first; col <= last; col++)
    {
      int x0 = (cx - 128 + col) & (HMAP_SIZE - 1), x1 = (x0 + 1) & (HMAP_SIZE - 1);
      if (line0[x0] | line0[x1] | line1[x0] | line1[x1])
        p = put_quad(p, row * LAND_GRID + col, LAND_GRID);
    }
  }
  return int(p - out) / 6;
}
