// shadowTiles.h -- the shadow balls of a frame, binned to the 16 by 9 screen tiles in blocks of
// eight: the CPU half of the shadow pass (shadows.cpp draws it).
//
// A tile's balls are a chain of blocks from `first` to `last` through shadow_block_next; every
// block but the last is full, and `full` counts them. A ball goes to every tile its shadow
// sphere (centre 3 radii down the sun from the ball, radius 5 radii) can reach on screen.
// Tiles are indexed row * 16 + column, column 0 at the left, row 0 at the bottom.
#pragma once
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/math3d.h"

enum
{
  SHADOW_TILES_X = 16,
  SHADOW_TILES_Y = 9,
  SHADOW_TILES = SHADOW_TILES_X * SHADOW_TILES_Y,
  SHADOW_BLOCK_BALLS = 8,
};

struct ShadowTile
{
  int first, last; // blocks, -1 none
  int full;        // full blocks before the last one
  int count;       // balls in the last block, 0..8
};

struct ShadowBall
{
  float x, y, z, radius;
};

struct ShadowBlock
{
  ShadowBall ball[SHADOW_BLOCK_BALLS];
};

extern DynArray<ShadowBall> shadow_ball_list; // every ball of the frame, for the debug view
extern ShadowTile shadow_tiles[SHADOW_TILES];
extern DynArray<ShadowBlock> shadow_blocks;
extern DynArray<int> shadow_block_next;

// Empties the lists and opens the frame's pass; balls outside start and end are ignored.
void start_render_shadows();
// Records a ball of the frame's view (cur_glob_tm, cur_glob_rk, sun_dir, the camera) and adds
// it to the tiles its shadow can reach.
void render_shadow_ball(vec4f pos, float radius);
// Closes the pass (end_render_shadows does, after drawing).
void close_shadow_pass();

// The tile rectangle of a ball's shadow, columns x0..x1 and rows y0..y1 inside the grid; false
// when the shadow is out of view or 112 or more away from the camera horizontally.
bool shadow_ball_tiles(vec4f pos, float radius, int &x0, int &y0, int &x1, int &y1);

// The instances of one shader variant, in drawing order: with 8 every full block of every tile;
// with 4, 2 and 1 the remainders of the tiles' last blocks by the bits of their count (balls
// 0-3; balls n&4 and (n&4)+1; ball n&6). put(column, row, balls) gets numvec balls.
template <class Put>
void for_shadow_instances(int numvec, Put put)
{
  for (int t = 0; t < SHADOW_TILES; t++)
  {
    const ShadowTile &tile = shadow_tiles[t];
    int col = t % SHADOW_TILES_X, row = t / SHADOW_TILES_X;
    if (tile.last < 0)
      continue;
    if (numvec == SHADOW_BLOCK_BALLS)
    {
      int blocks = tile.full + (tile.count == SHADOW_BLOCK_BALLS);
      for (int b = tile.first, k = 0; k < blocks; b = shadow_block_next[b], k++)
        put(col, row, shadow_blocks[b].ball);
      continue;
    }
    int n = tile.count;
    if (n == SHADOW_BLOCK_BALLS || !(n & numvec))
      continue;
    // 4: balls 0..3; 2: from n & 4; 1: ball n & 6.
    int from = numvec == 4 ? 0 : numvec == 2 ? (n & 4) : (n & 6);
    put(col, row, shadow_blocks[tile.last].ball + from);
  }
}
