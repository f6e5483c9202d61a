// hmRenderMesh.h -- the land and water meshes of a frame, built around the camera's cell.
//
// Every grid is 256 by 256 vertices over unwrapped cells: grid column col and row row stand
// for the cell x = cx - 128 + col, z = cz - 128 + row, whose data sits at cellIndex(x, z). Quads
// are (v, v+N, v+1), (v+1, v+N, v+N+1) with N the grid row length: clockwise seen from above,
// so the frame's counter-clockwise culling keeps them. Pure: the device files lock, these fill.
#pragma once
#include "render/hmRenderFlow.h"
#include "terrain/hmData.h"
#include "libs/inc/misc/math3d.h"
#include <stdint.h>

#pragma pack(push, 1)
struct LandVertex
{
  int16_t x, z;
  float h;
};
struct LandPatchVertex
{
  float u, v;
};
struct LandPatchInstance
{
  int16_t x, z;
  float h00, h10, h01, h11; // at (x, z), (x+1, z), (x, z+1), (x+1, z+1)
};
struct WaterVertexLow
{
  int16_t x, z;
  float surface, foam;
};
struct WaterVertex // high quality: with the two layers of flow coordinates, in cells
{
  int16_t x, z;
  float surface;
  FlowUV flow;
  float foam;
};
#pragma pack(pop)
static_assert(sizeof(LandVertex) == 8 && sizeof(LandPatchInstance) == 20 && sizeof(WaterVertexLow) == 12 &&
                  sizeof(WaterVertex) == 28,
              "the vertex layouts the shaders read");

enum
{
  LAND_GRID = 256,
  LAND_NEAR_FIRST = 95, // the near window: grid rows and columns 95..158, c-33..c+30
  LAND_NEAR_LAST = 158,
  LAND_NEAR_PATCHES = 64 * 64,
  LAND_GRID_QUADS = 255 * 255,
  LAND_FAR_RADIUS_SQ = 67600, // (2row-255)^2 + (2col-255)^2: the quad's centre within 130 cells
  LAND_PATCH_VERTS = 25,      // a patch is 5 by 5 vertices, 4 by 4 squares
  LAND_PATCH_TRIS = 32,
  HORIZON_GRID = 192, // the horizon: 192 by 192 vertices 4 cells apart, a ring of quads
  HORIZON_STEP = 4,
  HORIZON_QUADS = 191 * 191,
  HORIZON_SECTORS = 32, // the ring in wedges around its centre, drawn only where in view
};

// Water is drawn over cells deeper than the threshold; low quality lowers the whole surface by
// its threshold.
static const float WATER_THRESHOLD_LOW = 0.1f;
static const float WATER_THRESHOLD_HIGH = 0.01f;
// At high quality the bottom shows through the water, but under this much water less than 3% of
// it does: land that deep is left out as at low quality.
static const float WATER_HIDES_HIGH = 3.0f;

// The cell of one camera coordinate: floor(p + 0.5).
inline int camera_cell(float p) { return int(floorf(p + 0.5f)); }

// A building cell handed to the game-logic library instead of being drawn as land.
typedef void (*BuildingCallback)(const HeightmapData::Surface &cell, int x, int z);

// Per grid vertex (row-major, 256 by 256), the sides of the view it lies beyond: bit 0 left,
// 1 right, 2 below, 3 above, 4 behind the near plane. A quad or patch whose corners all share a
// bit is out of view; everything is in view without codes (null).
void view_outcodes(int cx, int cz, const float *cell_heights, const Matrix44 &glob, uint8_t *codes);

// Fills the 25 patch vertices and the 96 patch indices.
void build_land_patch(LandPatchVertex verts[LAND_PATCH_VERTS], uint16_t indices[LAND_PATCH_TRIS * 3]);
// Land hidden under opaque water (low quality): a cell whose corners all hold more water than
// the threshold lies wholly below its water quad. Null: none hidden.
struct SunkenLand
{
  const float *curw; // the frame's depths; the water surface is the ground + curw - threshold
  float threshold;
};

// Near window: one instance per land cell in view, buildings to the callback; the instance count.
int build_near_patches(int cx, int cz, const float *heights, const uint8_t *codes, const SunkenLand *sunken,
                       LandPatchInstance *out, BuildingCallback building);
// The 256 by 256 far-land vertices in row order.
void build_far_land_vertices(int cx, int cz, const float *heights, LandVertex *out);
// Far-land quads in view and not sunken, inside the radius and outside the near window;
// buildings inside the radius to the callback; the quad count.
int build_far_land_indices(int cx, int cz, const uint8_t *codes, const SunkenLand *sunken, uint16_t *out,
                           BuildingCallback building);
// curw = tmpw.depth + (water.depth - tmpw.depth) * k for every cell.
void blend_water_depth(float k, float *curw);
// Water surface of every cell: a wet cell's (deeper than the threshold) is h + w, a dry one's the
// lower of h and the mean surface of its wet neighbours (h without any); all lowered by `lowered`.
void water_surfaces(const float *heights, const float *curw, float threshold, float lowered, float *surfaces);
// Water vertices from the surfaces, foam blended between the two water states by k; at high
// quality also the flow coordinates blended from the update before (prev) to the last (cur).
void build_water_vertices_low(int cx, int cz, float k, const float *surfaces, WaterVertexLow *out);
void build_water_vertices_high(int cx, int cz, float k, const float *surfaces, const FlowUV (*prev)[HeightmapData::HMAP_SIZE],
                               const FlowUV (*cur)[HeightmapData::HMAP_SIZE], WaterVertex *out);

// The horizon ring, built once: of the 191 by 191 quads those whose centre lies at least 31
// grid steps from the grid's centre (the far land and the near patches fill the hole), ordered
// by sectors of the angle around that centre, sector s from quad first[s] to first[s + 1]; the
// count.
int build_horizon_indices(uint16_t *out, int first[HORIZON_SECTORS + 1]);
// The horizon grid from x0 = (cx - 383) & ~3 (z0 likewise), heights of land and water; beyond
// 128 cells from the camera at (px, pz) it drops by 128 ((distance - 128) / 256)^2. With glob,
// also each vertex's side codes of the view (as view_outcodes).
void build_horizon_vertices(int cx, int cz, float px, float pz, const float *curh, const float *curw, LandVertex *out,
                            const Matrix44 *glob = nullptr, uint8_t *codes = nullptr);
// The sectors with a quad not wholly beyond one side of the view.
void horizon_sectors_in_view(const uint8_t *codes, const uint16_t *indices, const int first[HORIZON_SECTORS + 1],
                             bool visible[HORIZON_SECTORS]);
// Quads in view inside the radius with any corner deeper than threshold in either stored state.
int build_water_indices(int cx, int cz, float threshold, const uint8_t *codes, uint16_t *out);

// The CPU half of update_land_render: the frame's heights (the morph by t), water depths and
// every mesh, culled to the view of glob when given; the device half locks and draws. Low
// quality fills water and leaves out land under its opaque water; high quality fills
// water_high and the horizon around the camera at (camera_x, camera_z), and leaves out land
// under deep water.
struct LandFrame
{
  int quality;
  float camera_x, camera_z;
  LandPatchInstance *patches;
  LandVertex *land;
  uint16_t *land_indices;
  WaterVertexLow *water;
  WaterVertex *water_high;
  LandVertex *horizon;
  uint8_t *horizon_codes; // with horizon, when culled to the view
  uint16_t *water_indices;
  int patch_count, land_quads, water_quads;
};
void build_land_frame(float t, int cx, int cz, const Matrix44 *glob, float *curh, float *curw, LandFrame &frame,
                      BuildingCallback building);
