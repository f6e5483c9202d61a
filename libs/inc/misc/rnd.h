// rnd.h -- the shared seeded generator and the wrap of positions on the 256-cell torus.
//
// One 64-bit linear congruential generator drives everything random in the world; the same
// seed and the same order of calls give the same world. Each call advances the state by one
// step and uses only its high 32 bits.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <stdint.h>
#include "libs/inc/misc/math3d.h"

// The state all shared code draws from; 0 until the host seeds it.
extern GAME_API uint64_t game_rnd_seed;

inline uint32_t lcg_next(uint64_t &state)
{
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return (uint32_t)(state >> 32);
}
// In [0, 1]; 1 only by rounding the largest outputs.
inline float lcg_frnd(uint64_t &state) { return (float)((double)lcg_next(state) * (1.0 / 4294967296.0)); }
inline float lcg_srnd(uint64_t &state) { return 2.0f * lcg_frnd(state) - 1.0f; }
// Between a and b, whichever is larger.
inline float lcg_range(uint64_t &state, float a, float b) { return a + lcg_frnd(state) * (b - a); }

// x and z folded into (-128, 128]; y and w kept. Exact in single precision, so idempotent.
inline vec4f wrap_world(vec4f v)
{
  vec4f t = _mm_mul_ps(v, _mm_set1_ps(0.00390625f));
  // From 2^23 on every float is an integer (and too large for the conversion).
  vec4f small = _mm_cmplt_ps(abs4(t), _mm_set1_ps(8388608.0f));
  vec4f whole = select(small, _mm_cvtepi32_ps(_mm_cvttps_epi32(t)), t);
  vec4f d = _mm_mul_ps(_mm_sub_ps(t, whole), _mm_set1_ps(256.0f));
  d = _mm_sub_ps(d, _mm_and_ps(_mm_cmpgt_ps(d, _mm_set1_ps(128.0f)), _mm_set1_ps(256.0f)));
  d = _mm_add_ps(d, _mm_and_ps(_mm_cmple_ps(d, _mm_set1_ps(-128.0f)), _mm_set1_ps(256.0f)));
  return select(_mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0)), d, v);
}
// The multiple of 256 on x and z that moves a to its copy nearest b; 0 on y and w.
inline vec4f wrap_offset(vec4f a, vec4f b)
{
  vec4f d = _mm_sub_ps(a, b);
  return _mm_and_ps(_mm_sub_ps(wrap_world(d), d), _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0)));
}
// The copy of a nearest to b (y and w of a).
inline vec4f wrap_near(vec4f a, vec4f b)
{
  vec4f folded = _mm_add_ps(b, wrap_world(_mm_sub_ps(a, b)));
  return select(_mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0)), folded, a);
}
