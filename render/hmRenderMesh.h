// hmRenderMesh.h -- the land and water meshes of a frame, built around the camera's cell.
//
// Every grid is 256 by 256 vertices over unwrapped cells: grid column col and row row stand
// for the cell x = cx - 128 + col, z = cz - 128 + row, whose data sits at cellIndex(x, z). Quads
// are (v, v+N, v+1), (v+1, v+N, v+N+1) with N the grid row length: clockwise seen from above,
// so the frame's counter-clockwise culling keeps them. Pure: the device files lock, these fill.
#pragma once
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
#pragma pack(pop)
static_assert(sizeof(LandVertex) == 8 && sizeof(LandPatchInstance) == 20 && sizeof(WaterVertexLow) == 12,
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
};

// Low quality draws water over cells deeper than this and lowers the whole surface by it.
static const float WATER_THRESHOLD_LOW = 0.1f;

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
// Low-quality water surface of every cell: a wet cell's is h + w, a dry one's the lower of h and
// the mean surface of its wet neighbours (h without any); all lowered by the threshold.
void water_surfaces_low(const float *heights, const float *curw, float *surfaces);
// Water vertices from the surfaces, foam blended between the two water states by k.
void build_water_vertices_low(int cx, int cz, float k, const float *surfaces, WaterVertexLow *out);
// Quads in view inside the radius with any corner deeper than threshold in either stored state.
int build_water_indices(int cx, int cz, float threshold, const uint8_t *codes, uint16_t *out);

// The CPU half of update_land_render: the frame's heights (the morph by t), water depths and
// every mesh, culled to the view of glob when given; the device half locks and draws.
struct LandFrame
{
  LandPatchInstance *patches;
  LandVertex *land;
  uint16_t *land_indices;
  WaterVertexLow *water;
  uint16_t *water_indices;
  int patch_count, land_quads, water_quads;
};
void build_land_frame(float t, int cx, int cz, const Matrix44 *glob, float *curh, float *curw, LandFrame &frame,
                      BuildingCallback building);
