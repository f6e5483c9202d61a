// hmRenderMesh.cpp -- land patches, far land, water depth and water grid of a frame.
//
// The radius rule keeps quad (col, row) when (2row-255)^2 + (2col-255)^2 <= 67600; per row that
// is one run of columns, found once per row instead of tested per quad. Quads and patches out of
// view are left out (their corners bound them), so the device shades only what can be seen;
// building cells go to the library whether in view or not.
#include "render/hmRenderMesh.h"

using namespace HeightmapData;

static const Water *water_cells() { return &water[0][0]; }
static const Water *old_water_cells() { return &tmpw[0][0]; }

// The sides of the view a clip-space point lies beyond. x < -w, y < -w: bits 0 and 2; x > w,
// y > w: bits 1 and 3. Behind the near plane the side tests mean nothing: bit 4 alone, so a
// quad reaching in front of the camera stays.
static uint8_t clip_code(vec4f c)
{
  vec4f w = splatW(c);
  int below = signMask(c + w) & 3, above = signMask(w - c) & 3;
  int code = (below & 1) | (above & 1) << 1 | (below & 2) << 1 | (above & 2) << 2;
  return uint8_t(getW(c) < 0.1f ? 16 : code);
}

void view_outcodes(int cx, int cz, const float *cell_heights, const Matrix44 &glob, uint8_t *codes)
{
  for (int row = 0; row < LAND_GRID; row++)
  {
    int z = cz - 128 + row;
    const float *line = cell_heights + cellIndex(0, z);
    vec4f base = float(z) * glob.row[2] + glob.row[3];
    for (int col = 0; col < LAND_GRID; col++)
    {
      int x = cx - 128 + col;
      *codes++ = clip_code(float(x) * glob.row[0] + line[x & (HMAP_SIZE - 1)] * glob.row[1] + base);
    }
  }
}

// Whether the quad with grid corner (col, row) is out of view.
static bool outside(const uint8_t *codes, int col, int row)
{
  if (!codes)
    return false;
  const uint8_t *c = codes + row * LAND_GRID + col;
  return (c[0] & c[1] & c[LAND_GRID] & c[LAND_GRID + 1]) != 0;
}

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

// The least water over the four corners of cell (x, z) above the threshold; <= 0 when one is dry.
static float sunken_margin(const SunkenLand *sunken, int x, int z)
{
  const float *w = sunken->curw;
  float m = minf(minf(w[cellIndex(x, z)], w[cellIndex(x + 1, z)]), minf(w[cellIndex(x, z + 1)], w[cellIndex(x + 1, z + 1)]));
  return m - sunken->threshold;
}

int build_near_patches(int cx, int cz, const float *heights, const uint8_t *codes, const SunkenLand *sunken,
                       LandPatchInstance *out, BuildingCallback building)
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
      if (outside(codes, col, row))
        continue;
      LandPatchInstance p{int16_t(x), int16_t(z), heights[cellIndex(x, z)], heights[cellIndex(x + 1, z)],
                          heights[cellIndex(x, z + 1)], heights[cellIndex(x + 1, z + 1)]};
      // The bilinear patch strays from the water's two flat triangles by at most a quarter of
      // its twist; deeper water than that hides it.
      if (sunken && sunken_margin(sunken, x, z) > 0.25f * fabsf(p.h00 + p.h11 - p.h10 - p.h01))
        continue;
      out[n++] = p;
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

int build_far_land_indices(int cx, int cz, const uint8_t *codes, const SunkenLand *sunken, uint16_t *out,
                           BuildingCallback building)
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
      else if (!outside(codes, col, row) && !(sunken && sunken_margin(sunken, x, z) > 0))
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

void water_surfaces(const float *heights, const float *curw, float threshold, float lowered, float *surfaces)
{
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      int i = cellIndex(x, z);
      float h = heights[i], w = curw[i], s = h;
      if (w > threshold)
        s = h + w;
      else
      {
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
        if (wet > 0 && sum / float(wet) < h)
          s = sum / float(wet);
      }
      surfaces[i] = s - lowered;
    }
}

// Every cell of the water grid in vertex order, with its array index and foam blended by k.
template <class Emit>
static void for_water_cells(int cx, int cz, float k, Emit emit)
{
  const Water *now = water_cells(), *before = old_water_cells();
  for (int row = 0; row < LAND_GRID; row++)
  {
    int z = cz - 128 + row;
    for (int col = 0; col < LAND_GRID; col++)
    {
      int x = cx - 128 + col;
      int i = cellIndex(x, z);
      emit(int16_t(x), int16_t(z), i, before[i].foam + (now[i].foam - before[i].foam) * k);
    }
  }
}

void build_water_vertices_low(int cx, int cz, float k, const float *surfaces, WaterVertexLow *out)
{
  for_water_cells(cx, cz, k, [&](int16_t x, int16_t z, int i, float foam) {
    *out++ = WaterVertexLow{x, z, surfaces[i], foam};
  });
}

void build_water_vertices_high(int cx, int cz, float k, const float *surfaces, const FlowUV (*prev)[HMAP_SIZE],
                               const FlowUV (*cur)[HMAP_SIZE], WaterVertex *out)
{
  const FlowUV *a = &prev[0][0], *b = &cur[0][0];
  for_water_cells(cx, cz, k, [&](int16_t x, int16_t z, int i, float foam) {
    FlowUV f{a[i].u1 + (b[i].u1 - a[i].u1) * k, a[i].v1 + (b[i].v1 - a[i].v1) * k, a[i].u2 + (b[i].u2 - a[i].u2) * k,
             a[i].v2 + (b[i].v2 - a[i].v2) * k};
    *out++ = WaterVertex{x, z, surfaces[i], f, foam};
  });
}

int build_horizon_indices(uint16_t *out, int first[HORIZON_SECTORS + 1])
{
  // Bucketed by the angle of each quad's centre around the grid's centre, row order within.
  static uint16_t quads[HORIZON_SECTORS][HORIZON_QUADS];
  int count[HORIZON_SECTORS] = {};
  for (int r = 0; r < HORIZON_GRID - 1; r++)
    for (int c = 0; c < HORIZON_GRID - 1; c++)
    {
      int a = 2 * r - 191, b = 2 * c - 191;
      if (a * a + b * b < 3844)
        continue;
      float turn = (atan2f(float(a), float(b)) + 3.14159265f) * (HORIZON_SECTORS / 6.28318531f);
      int s = minInt(int(turn), HORIZON_SECTORS - 1);
      quads[s][count[s]++] = uint16_t(r * HORIZON_GRID + c);
    }
  uint16_t *p = out;
  for (int s = 0; s < HORIZON_SECTORS; s++)
  {
    first[s] = int(p - out) / 6;
    for (int q = 0; q < count[s]; q++)
      p = put_quad(p, quads[s][q], HORIZON_GRID);
  }
  first[HORIZON_SECTORS] = int(p - out) / 6;
  return first[HORIZON_SECTORS];
}

void horizon_sectors_in_view(const uint8_t *codes, const uint16_t *indices, const int first[HORIZON_SECTORS + 1],
                             bool visible[HORIZON_SECTORS])
{
  for (int s = 0; s < HORIZON_SECTORS; s++)
  {
    uint8_t code = 31;
    for (int q = first[s]; q < first[s + 1] && code; q++)
    {
      const uint16_t *p = indices + 6 * q; // corners v, v+N, v+1 and v+N+1
      code &= codes[p[0]] & codes[p[1]] & codes[p[2]] & codes[p[5]];
    }
    visible[s] = code == 0;
  }
}

void build_horizon_vertices(int cx, int cz, float px, float pz, const float *curh, const float *curw, LandVertex *out,
                            const Matrix44 *glob, uint8_t *codes)
{
  int x0 = (cx - 383) & ~3, z0 = (cz - 383) & ~3;
  for (int r = 0; r < HORIZON_GRID; r++)
  {
    int z = z0 + HORIZON_STEP * r;
    float dz = float(z) - pz;
    for (int c = 0; c < HORIZON_GRID; c++)
    {
      int x = x0 + HORIZON_STEP * c;
      int i = cellIndex(x, z);
      float dx = float(x) - px;
      float h = curh[i] + curw[i];
      float d = (sqrtf(dx * dx + dz * dz) - 128) * (1.0f / 256);
      if (d > 0)
        h -= 128 * d * d;
      *out++ = LandVertex{int16_t(x), int16_t(z), h};
      if (glob)
        *codes++ = clip_code(float(x) * glob->row[0] + h * glob->row[1] + float(z) * glob->row[2] + glob->row[3]);
    }
  }
}

int build_water_indices(int cx, int cz, float threshold, const uint8_t *codes, uint16_t *out)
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
      if ((line0[x0] | line0[x1] | line1[x0] | line1[x1]) && !outside(codes, col, row))
        p = put_quad(p, row * LAND_GRID + col, LAND_GRID);
    }
  }
  return int(p - out) / 6;
}

void build_land_frame(float t, int cx, int cz, const Matrix44 *glob, float *curh, float *curw, LandFrame &frame,
                      BuildingCallback building)
{
  static uint8_t codes[LAND_GRID * LAND_GRID];
  alignas(16) static float surfaces[HMAP_CELLS];
  bool high = frame.quality == 1;
  float k = 20 * t;
  morphHmap(t, curh);
  blend_water_depth(k, curw);
  if (glob)
    view_outcodes(cx, cz, curh, *glob, codes);
  const uint8_t *view = glob ? codes : nullptr;
  // The water is opaque at low quality: land under it is not drawn. At high quality the bottom
  // shows through shallow water.
  SunkenLand sunken{curw, high ? WATER_HIDES_HIGH : WATER_THRESHOLD_LOW};
  const SunkenLand *hidden = &sunken;
  frame.patch_count = build_near_patches(cx, cz, curh, view, hidden, frame.patches, building);
  build_far_land_vertices(cx, cz, curh, frame.land);
  frame.land_quads = build_far_land_indices(cx, cz, view, hidden, frame.land_indices, building);
  if (high)
    build_horizon_vertices(cx, cz, frame.camera_x, frame.camera_z, curh, curw, frame.horizon, glob,
                           frame.horizon_codes);

  float threshold = high ? WATER_THRESHOLD_HIGH : WATER_THRESHOLD_LOW;
  water_surfaces(curh, curw, threshold, high ? 0 : threshold, surfaces);
  if (glob)
    view_outcodes(cx, cz, surfaces, *glob, codes);
  if (high)
    build_water_vertices_high(cx, cz, k, surfaces, water_flow_uv[water_flow_cur ^ 1], water_flow_uv[water_flow_cur],
                              frame.water_high);
  else
    build_water_vertices_low(cx, cz, k, surfaces, frame.water);
  frame.water_quads = build_water_indices(cx, cz, threshold, view, frame.water_indices);
}
