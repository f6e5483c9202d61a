// shadowTiles.cpp -- shadow balls binned to the screen tiles.
#include "render/shadowTiles.h"
#include "render/sceneView.h"
#include "render/sky.h"

// Collects a frame's shadow balls and sorts them into screen tiles. start_render_shadows comes
// first, resetting the tiles and opening the pass; render_shadow_ball then projects a ball's
// shadow sphere to a tile rectangle and adds the ball to each tile inside it. The blocks of all
// tiles share one array and are linked by index, so the chains stay valid when the array grows.
DynArray<ShadowBall> shadow_ball_list;
ShadowTile shadow_tiles[SHADOW_TILES];
DynArray<ShadowBlock> shadow_blocks;
DynArray<int> shadow_block_next;

static bool shadow_pass_open;

void start_render_shadows()
{
  shadow_ball_list.clear();
  for (ShadowTile &t : shadow_tiles)
    t = ShadowTile{-1, -1, 0, 0};
  shadow_blocks.clear();
  shadow_block_next.clear();
  shadow_pass_open = true;
}

void close_shadow_pass() { shadow_pass_open = false; }

// trunc((v + 1) * scale), the float clamped first so that no extent overflows the conversion.
static int tile_of(float v, float scale, int last)
{
  float t = (v + 1) * scale;
  t = t > -1.0f ? t : -1.0f; // a NaN becomes -1 too
  t = t < float(last + 1) ? t : float(last + 1);
  return int(t);
}

bool shadow_ball_tiles(vec4f pos, float radius, int &x0, int &y0, int &x1, int &y1)
{
  vec4f c = pos - (3 * radius) * sun_dir;
  vec4f p = transform(c, cur_glob_tm);
  vec4f e = cur_glob_rk * (5 * radius);
  vec4f hi = p + e, lo = p - e;
  float hw = getW(hi);
  if (getX(hi) < -hw || getY(hi) < -hw || getZ(hi) < 0 || getX(lo) > hw || getY(lo) > hw || getZ(lo) > hw)
    return false;
  vec4f cam = cur_view_itm.row[3];
  float dx = getX(c) - getX(cam), dz = getZ(c) - getZ(cam);
  if (dx * dx + dz * dz >= 112.0f * 112.0f)
    return false;
  // Dividing the extent by the nearest w of the sphere widens the rectangle for close balls; the
  // floor of 0.1 keeps both divisors positive.
  float w1 = maxf(getW(p), 0.1f), w2 = maxf(getW(p) - getW(e), 0.1f);
  float nx = getX(p) / w1, ny = getY(p) / w1, hx = getX(e) / w2, hy = getY(e) / w2;
  // With nx 0.25 and hx 0.125 the columns run from 1.125 * 8 = 9 to 1.375 * 8 = 11.
  x0 = maxInt(tile_of(nx - hx, 8, SHADOW_TILES_X - 1), 0);
  x1 = minInt(tile_of(nx + hx, 8, SHADOW_TILES_X - 1), SHADOW_TILES_X - 1);
  y0 = maxInt(tile_of(ny - hy, 4.5f, SHADOW_TILES_Y - 1), 0);
  y1 = minInt(tile_of(ny + hy, 4.5f, SHADOW_TILES_Y - 1), SHADOW_TILES_Y - 1);
  return x0 <= x1 && y0 <= y1;
}

static void add_to_tile(ShadowTile &t, const ShadowBall &ball)
{
  if (t.last >= 0 && t.count < SHADOW_BLOCK_BALLS)
  {
    shadow_blocks[t.last].ball[t.count++] = ball;
    return;
  }
  // A block and its link are appended together, so b indexes both arrays.
  int b = shadow_blocks.size();
  shadow_blocks.append(ShadowBlock{});
  shadow_block_next.append(-1);
  if (t.last >= 0)
  {
    shadow_block_next[t.last] = b;
    t.full++;
  }
  else
    t.first = b;
  t.last = b;
  shadow_blocks[b].ball[0] = ball;
  t.count = 1;
}

void render_shadow_ball(vec4f pos, float radius)
{
  if (!shadow_pass_open)
    return;
  ShadowBall ball{getX(pos), getY(pos), getZ(pos), radius};
  // Recorded before the visibility test, so the list also holds balls that reach no tile.
  shadow_ball_list.append(ball);
  int x0, y0, x1, y1;
  if (!shadow_ball_tiles(pos, radius, x0, y0, x1, y1))
    return;
  for (int row = y0; row <= y1; row++)
    for (int col = x0; col <= x1; col++)
      add_to_tile(shadow_tiles[row * SHADOW_TILES_X + col], ball);
}
