// hmMorph.cpp -- heights morph toward their targets, and the land-moving sound of the moving land.
//
// Step rule for a height h and its target t, d = t - h: with k = min(0.2 dt, 1), h moves by
// sign(d) * min(|d| k + dt, |d|): a fifth of the gap per second plus a unit per second, never
// past the target. Four cells of a row go at once as one vector.
#include "terrain/hmData.h"
#include "terrain/hmHooks.h"
#include "terrain/hmWorkers.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/rnd.h"
#include <emmintrin.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

namespace HeightmapData
{
namespace
{
const int LAND_MOVING_EVENT = 23;

inline __m128 absMask() { return _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)); }

// h moved one step toward t; d = t - h.
inline __m128 stepToward(__m128 h, __m128 d, __m128 k, __m128 dt)
{
  __m128 ad = _mm_and_ps(d, absMask());
  __m128 move = _mm_min_ps(_mm_add_ps(_mm_mul_ps(ad, k), dt), ad);
  __m128 sign = _mm_andnot_ps(absMask(), d);
  return _mm_add_ps(h, _mm_or_ps(move, sign));
}

inline __m128 rateOf(float dt) { return _mm_set1_ps(fminf(0.2f * dt, 1.0f)); }

inline int foldOffset(int d) { return d > 128 ? d - 256 : d < -128 ? d + 256 : d; }

void updateGroupSound(LandSoundGroup &g)
{
  alignas(16) float sum[4];
  _mm_store_ps(sum, g.sum);
  float weight = sum[3];
  if (!(weight > 0))
  {
    terrain_hooks.fade_out_and_stop_sound(g.channel, 50);
    return;
  }
  bool fresh = false;
  if (!terrain_hooks.is_sound_playing(g.channel))
  {
    g.channel = terrain_hooks.get_sound_event_channel(LAND_MOVING_EVENT);
    fresh = true;
  }
  terrain_hooks.set_sound_3d_params(g.channel, 10 * powf(weight, 0.33333f), 256);
  terrain_hooks.set_sound_3d_pos(g.channel, _mm_div_ps(g.sum, _mm_set1_ps(weight)), _mm_setzero_ps());
  if (fresh)
  {
    terrain_hooks.set_relative_sound_pos(g.channel, lcg_frnd(game_rnd_seed));
    terrain_hooks.slide_sound_volume(g.channel, 1, 50);
    terrain_hooks.play_sound(g.channel, true);
  }
}

enum { COLUMNS = HMAP_SIZE / 4 }; // groups of four cells in a row

// What the parts of one update share: the camera's cell, the step, and what a group of four
// cells at x = 4j contributes from its column: the folded x offset to the camera's cell, its
// sign bit (sound group bit 0) and its size, and x as the sound's position.
struct MorphPlan
{
  int cx, cz;
  __m128 k, dt;
  int west_bit[COLUMNS], abs_dx[COLUMNS];
  float pos_x[COLUMNS];
  uint64_t west_changes; // columns where group bit 0 changes along a row, as bits
};

// Steps the cells of the sound groups g with g % parts == part and adds their weighted
// positions to the groups' sums. Each cell belongs to one group and each group's sum takes its
// terms in cell order, so the parts together give the same bits as one pass over the map.
//
// Along a row the sound group changes at bit 0's columns and where |dx| crosses |dz| (bit 2),
// around columns (cx - |dz|) / 4 and (cx + |dz|) / 4: the row goes as runs of columns that
// feed one group, whose sum stays in a register for the run. Runs may split a group's columns
// into more runs than needed; the sums take their terms in cell order all the same.
void morphPart(int part, int parts, void *arg)
{
  const MorphPlan &m = *static_cast<const MorphPlan *>(arg);
  const __m128 still = _mm_set1_ps(0.001f);
  for (int z = 0; z < HMAP_SIZE; z++)
  {
    int dz = foldOffset(z - m.cz), abs_dz = abs(dz), north_bit = dz < 0 ? 2 : 0;
    uint64_t starts = m.west_changes | 1;
    for (int e = -1; e <= 1; e++)
    {
      starts |= uint64_t(1) << (((m.cx - abs_dz) / 4 + e) & (COLUMNS - 1));
      starts |= uint64_t(1) << (((m.cx + abs_dz) / 4 + e) & (COLUMNS - 1));
    }
    const __m128 pos_zw = _mm_setr_ps(0, 0, float(m.cz + dz), 1);
    float *h_row = hmap + cellIndex(0, z);
    const float *t_row = target_hmap + cellIndex(0, z);
    while (starts)
    {
      int start = __builtin_ctzll(starts);
      starts &= starts - 1;
      int end = starts ? __builtin_ctzll(starts) : COLUMNS;
      int group = m.west_bit[start] | north_bit | (abs_dz > m.abs_dx[start] ? 4 : 0);
      if (group % parts != part)
        continue;
      LandSoundGroup &g = land_sound[group];
      __m128 sum = g.sum;
      for (int j = start; j < end; j++)
      {
        __m128 h = _mm_load_ps(h_row + 4 * j);
        __m128 d = _mm_sub_ps(_mm_load_ps(t_row + 4 * j), h);
        __m128 ad = _mm_and_ps(d, absMask());
        if (_mm_movemask_ps(_mm_cmplt_ps(ad, still)) == 15)
          continue;
        // w = (largest |d|, highest h, ...): the weight and the height of the sound's position.
        __m128 w = _mm_max_ps(_mm_unpacklo_ps(ad, h), _mm_unpackhi_ps(ad, h));
        w = _mm_max_ps(w, _mm_movehl_ps(w, w));
        __m128 weight = _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 0, 0, 0));
        __m128 pos = _mm_shuffle_ps(_mm_move_ss(w, _mm_set_ss(m.pos_x[j])), pos_zw, _MM_SHUFFLE(3, 2, 1, 0));
        sum = _mm_add_ps(sum, _mm_mul_ps(weight, pos));
        _mm_store_ps(h_row + 4 * j, stepToward(h, d, m.k, m.dt));
      }
      g.sum = sum;
    }
  }
}
}

void stopSounds()
{
  for (LandSoundGroup &g : land_sound)
    terrain_hooks.fade_out_and_stop_sound(g.channel, 10);
}

// The parts run on the workers; the sounds follow on the calling thread, group by group.
void updateHmap(float dt)
{
  MorphPlan m;
  alignas(16) float cam[4];
  _mm_store_ps(cam, terrain_hooks.get_camera_pos());
  m.cx = floorInt(cam[0] + 0.5f) & (HMAP_SIZE - 1);
  m.cz = floorInt(cam[2] + 0.5f) & (HMAP_SIZE - 1);
  m.k = rateOf(dt);
  m.dt = _mm_set1_ps(dt);
  for (int j = 0; j < COLUMNS; j++)
  {
    int dx = foldOffset(4 * j - m.cx);
    m.west_bit[j] = dx < 0;
    m.abs_dx[j] = abs(dx);
    m.pos_x[j] = float(m.cx + dx);
  }
  m.west_changes = 0;
  for (int j = 1; j < COLUMNS; j++)
    if (m.west_bit[j] != m.west_bit[j - 1])
      m.west_changes |= uint64_t(1) << j;

  for (LandSoundGroup &g : land_sound)
    g.sum = _mm_setzero_ps();
  run_workers(morphPart, &m);
  for (LandSoundGroup &g : land_sound)
    updateGroupSound(g);
}

void morphHmap(float dt, float out[HMAP_CELLS])
{
  const __m128 k = rateOf(dt), vdt = _mm_set1_ps(dt);
  for (int i = 0; i < HMAP_CELLS; i += 4)
  {
    __m128 h = _mm_load_ps(hmap + i);
    _mm_storeu_ps(out + i, stepToward(h, _mm_sub_ps(_mm_load_ps(target_hmap + i), h), k, vdt));
  }
}
}
