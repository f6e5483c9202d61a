// hmData.h -- the world: 256 by 256 cells on a torus, its exported arrays and the operations on cells.
//
// Cell (x, z) lives at index (z & 255) * 256 + (x & 255): rows of exactly 256 cells, so four
// consecutive cells always share a row, and every coordinate wraps by masking, never by
// division. All arrays are 16-byte aligned for the vector code of the morph and the sound groups.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <math.h>
#include <xmmintrin.h>

namespace HeightmapData
{
enum
{
  HMAP_SIZE = 256,
  HMAP_SIZE_SHIFT = 8,
  HMAP_CELLS = HMAP_SIZE * HMAP_SIZE,
};

enum // ground type, bits 0-3 of Surface::flags
{
  GT_NONE = -1, // an argument meaning "leave the ground type alone"; never stored
  GT_HOUSE = 0,
  GT_ROCK = 1,
  GT_SAND = 2,
  GT_SOIL = 3,
};

enum // surface type, bits 4-7
{
  ST_NONE = 0,
  ST_OPEN = 0,
  ST_GRASS = 1,
  ST_ASH = 2,
  ST_SNOW = 3,
  ST_ROAD = 4,
};

enum // the mark byte, bits 24-31; the upper four bits are the scripts' own
{
  MARK_OBJ = 1,
  MARK_PLACE = 2,
  MARK_HOUSE = 4,
  MARK_WATER = 8,
  MARK_PLACEMENT = MARK_OBJ | MARK_PLACE | MARK_HOUSE,
};

enum // layout of Surface::flags
{
  SURF_GROUND_MASK = 0x0000000f,
  SURF_TYPE_SHIFT = 4,
  SURF_VARIANT_SHIFT = 8,
  SURF_VARIANT_MASK = 0x00000700,
  SURF_TILE_SHIFT = 11,
  SURF_MARK_SHIFT = 24,
};

// vx and vz are the flows across the faces toward x + 1 and z + 1, in cells per second.
struct Water
{
  float depth, vx, vz, foam;
};

struct Surface
{
  unsigned color;    // D3dColor 0xAARRGGBB
  unsigned topColor; // laid over color by the renderer; 0 for none
  unsigned flags;

  // Only the low byte of flags changes: house tile and marks stay.
  void set(unsigned c, unsigned top, int ground, int surface_type)
  {
    color = c;
    topColor = top;
    flags = (flags & ~0xffu) | ((unsigned(surface_type) & 15) << SURF_TYPE_SHIFT) | (unsigned(ground) & 15);
  }
  void clear() { color = topColor = flags = 0; }
  bool isHouse() const { return (flags & SURF_GROUND_MASK) == GT_HOUSE; }
  int groundType() const { return flags & SURF_GROUND_MASK; }
  int surfaceType() const { return (flags >> SURF_TYPE_SHIFT) & 15; }
  void setGroundType(int ground) { flags = (flags & ~SURF_GROUND_MASK) | (unsigned(ground) & 15); }
  // Surface type 0 and no top colour: what erosion leaves where it takes or lays sediment.
  void clearTop() { topColor = 0; flags &= ~(15u << SURF_TYPE_SHIFT); }
  unsigned marks() const { return flags >> SURF_MARK_SHIFT; }
};

// sum accumulates weight * (cell x, height, cell z, 1) during one update; its w lane is the weight.
struct alignas(16) LandSoundGroup
{
  __m128 sum;
  unsigned channel;
};

enum { LAND_SOUND_GROUPS = 8 };

extern GAME_API float hmap[HMAP_CELLS];
extern GAME_API float target_hmap[HMAP_CELLS];
extern GAME_API Water water[HMAP_SIZE][HMAP_SIZE];
extern GAME_API Water tmpw[HMAP_SIZE][HMAP_SIZE]; // water before the last step, for the renderer's blend
extern GAME_API Surface surface[HMAP_CELLS];
extern GAME_API LandSoundGroup land_sound[LAND_SOUND_GROUPS];

inline int cellIndex(int x, int z) { return ((z & (HMAP_SIZE - 1)) << HMAP_SIZE_SHIFT) | (x & (HMAP_SIZE - 1)); }
inline float &heightAt(int x, int z) { return hmap[cellIndex(x, z)]; }
inline float &heightAt(float *heights, int x, int z) { return heights[cellIndex(x, z)]; }
inline Surface &surfaceAt(int x, int z) { return surface[cellIndex(x, z)]; }
inline Water &waterAt(int x, int z) { return water[z & (HMAP_SIZE - 1)][x & (HMAP_SIZE - 1)]; }

// Folds a coordinate difference into (-128, 128]; every step is exact for finite floats, so a
// difference of 128 stays 128 and -128 becomes 128.
inline float wrapDelta(float d)
{
  float t = d * (1.0f / HMAP_SIZE);
  float f = (t - truncf(t)) * HMAP_SIZE;
  if (f > HMAP_SIZE / 2)
    f -= HMAP_SIZE;
  else if (f <= -HMAP_SIZE / 2)
    f += HMAP_SIZE;
  return f;
}

// Empties the world: sounds faded, flat grey rock, no water; tmpw is left as it is.
void reset();

// The runtime: heights morph toward their targets (hmMorph), water flows (hmWater).
void updateHmap(float dt);
void morphHmap(float dt, float out[HMAP_CELLS]);
GAME_API void stopSounds();
void simWater(float dt);
void addWater(float amount);
}
