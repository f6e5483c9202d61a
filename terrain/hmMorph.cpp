// hmMorph.cpp -- heights morph toward their targets, and the land-moving sound of the moving land.
//
// Step rule for a height h and its target t, d = t - h: with k = min(0.2 dt, 1), h moves by
// sign(d) * min(|d| k + dt, |d|): a fifth of the gap per second plus a unit per second, never
// past the target. Four cells of a row go at once as one vector.
#include "terrain/hmData.h"
#include "terrain/hmHooks.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/rnd.h"
#include <emmintrin.h>
#include <math.h>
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

inline float hmax4(__m128 v)
{
  v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtss_f32(v);
}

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
}

void stopSounds()
{
  for (LandSoundGroup &g : land_sound)
    terrain_hooks.fade_out_and_stop_sound(g.channel, 10);
}

void updateHmap(float dt)
{
  alignas(16) float cam[4];
  _mm_store_ps(cam, terrain_hooks.get_camera_pos());
  int cx = floorInt(cam[0] + 0.5f) & (HMAP_SIZE - 1), cz = floorInt(cam[2] + 0.5f) & (HMAP_SIZE - 1);

  for (LandSoundGroup &g : land_sound)
    g.sum = _mm_setzero_ps();

  const __m128 k = rateOf(dt), vdt = _mm_set1_ps(dt), still = _mm_set1_ps(0.001f);
  for (int z = 0; z < HMAP_SIZE; z++)
  {
    int dz = foldOffset(z - cz);
    for (int x = 0; x < HMAP_SIZE; x += 4)
    {
      int i = cellIndex(x, z);
      __m128 h = _mm_load_ps(hmap + i);
      __m128 d = _mm_sub_ps(_mm_load_ps(target_hmap + i), h);
      __m128 ad = _mm_and_ps(d, absMask());
      if (_mm_movemask_ps(_mm_cmplt_ps(ad, still)) == 15)
        continue;
      int dx = foldOffset(x - cx);
      int group = (dx < 0 ? 1 : 0) | (dz < 0 ? 2 : 0) | (abs(dz) > abs(dx) ? 4 : 0);
      float weight = hmax4(ad);
      __m128 pos = _mm_setr_ps(float(cx + dx), hmax4(h), float(cz + dz), 1);
      land_sound[group].sum = _mm_add_ps(land_sound[group].sum, _mm_mul_ps(_mm_set1_ps(weight), pos));
      _mm_store_ps(hmap + i, stepToward(h, d, k, vdt));
    }
  }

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
