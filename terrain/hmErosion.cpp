// hmErosion.cpp -- droplet erosion: drops run downhill with inertia, take sediment where they are
// fast on a steep slope, lay it down where they slow or meet a rise, and colour what they lay.
//
// A drop's whole state stays in locals; per step only the four corners of a deposit or the
// sixteen points of an erosion are written, and the corners of the next cell are the ones
// already read for its height.
#include "terrain/hmErosion.h"
#include "terrain/hmHooks.h"
#include "terrain/hmUtil.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <inttypes.h>
#include <math.h>

namespace HeightmapData
{
namespace
{
const int MAX_DROP_STEPS = 1024;
const int SPLASH_EVERY = 16384;

// k ^ e for the four lanes, by squaring (repeatable products on every platform, and quick for
// any exponent); an exponent of 0 or less gives 1.
inline __m128 power(__m128 k, int e)
{
  __m128 p = _mm_set1_ps(1);
  for (; e > 0; e >>= 1)
  {
    if (e & 1)
      p = _mm_mul_ps(p, k);
    k = _mm_mul_ps(k, k);
  }
  return p;
}

// Runs the reactions on the four corners of a deposit for reactionTime each, in at most 10
// rounds, each round no longer than it takes the corner's first falling channel to reach 0.
// The corners go as the four lanes of each channel: c[i] holds channel i (red, green, blue,
// alpha) of the four corners. A reaction's rate at colour k is its delta times the product of
// k_i ^ exponents_i, taken as (k_r k_g) (k_b k_a); the rates add up in the reactions' order.
inline void react(const ErosionParams &p, __m128 c[4])
{
  const __m128 zero = _mm_setzero_ps();
  __m128 left = _mm_set1_ps(p.reactionTime);
  for (int round = 0; round < 10; round++)
  {
    __m128 running = _mm_cmpgt_ps(left, zero);
    if (!_mm_movemask_ps(running))
      break;
    __m128 rate[4] = {zero, zero, zero, zero};
    for (int r = 0; r < p.reactions.size(); r++)
    {
      const ErosionParams::Reaction &reaction = p.reactions[r];
      const int *e = reaction.exponents;
      __m128 product = _mm_mul_ps(_mm_mul_ps(power(c[0], e[0]), power(c[1], e[1])),
        _mm_mul_ps(power(c[2], e[2]), power(c[3], e[3])));
      alignas(16) float delta[4];
      _mm_store_ps(delta, reaction.delta);
#pragma GCC unroll 4
      for (int i = 0; i < 4; i++)
        rate[i] = _mm_add_ps(rate[i], _mm_mul_ps(_mm_set1_ps(delta[i]), product));
    }
    // The time of this round: until the first falling channel reaches 0, at most what is left.
    __m128 t[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++)
    {
      __m128 falling = _mm_cmplt_ps(rate[i], zero);
      __m128 to_zero = _mm_div_ps(_mm_sub_ps(zero, c[i]), rate[i]);
      t[i] = _mm_or_ps(_mm_and_ps(falling, to_zero), _mm_andnot_ps(falling, left));
    }
    __m128 step = _mm_min_ps(_mm_min_ps(_mm_min_ps(t[0], t[1]), _mm_min_ps(t[2], t[3])), left);
    step = _mm_and_ps(running, step); // corners whose time is up stay as they are
    left = _mm_sub_ps(left, step);
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++)
    {
      __m128 moved = _mm_add_ps(c[i], _mm_mul_ps(step, rate[i]));
      c[i] = _mm_or_ps(_mm_and_ps(running, moved), _mm_andnot_ps(running, c[i]));
    }
  }
}

struct Drop
{
  const ErosionParams &p;
  float px, pz, fx, fz; // position, and its fractions in cell (ix, iz)
  int ix, iz;
  float h, h00, h10, h01, h11;
  __m128 color; // carried colour, channels 0..1

  // Lays amount a at the drop's position, shared bilinearly among the cell's corners (ix, iz),
  // (ix + 1, iz), (ix, iz + 1), (ix + 1, iz + 1): each corner rises by its share q, loses its
  // surface type and top colour unless it is grass, takes the carried colour by
  // 1 - e^(-q depositBlend), and then reacts.
  void deposit(float a)
  {
    // Shares in lane order (ix, iz), (ix + 1, iz), (ix, iz + 1), (ix + 1, iz + 1), each
    // a * (x weight) * (z weight) as written out per corner.
    __m128 wx = _mm_setr_ps(1 - fx, fx, 1 - fx, fx), wz = _mm_setr_ps(1 - fz, 1 - fz, fz, fz);
    __m128 q = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(a), wx), wz);
    __m128 blend = _mm_sub_ps(_mm_set1_ps(1.0f), exp4(_mm_mul_ps(q, _mm_set1_ps(-p.depositBlend))));
    int i00 = cellIndex(ix, iz), x1 = (ix + 1) & (HMAP_SIZE - 1), z1 = ((iz + 1) & (HMAP_SIZE - 1)) << HMAP_SIZE_SHIFT;
    int cell[4] = {i00, (i00 & ~(HMAP_SIZE - 1)) | x1, z1 | (ix & (HMAP_SIZE - 1)), z1 | x1};
    alignas(16) float qs[4];
    _mm_store_ps(qs, q);
    __m128 k[4];
    for (int c = 0; c < 4; c++)
    {
      hmap[cell[c]] += qs[c];
      Surface &s = surface[cell[c]];
      if (s.surfaceType() != ST_GRASS)
        s.clearTop();
      __m128 b = _mm_shuffle_ps(blend, blend, _MM_SHUFFLE(0, 0, 0, 0));
      blend = _mm_shuffle_ps(blend, blend, _MM_SHUFFLE(0, 3, 2, 1));
      __m128 old = toFloat4(D3dColor(s.color));
      k[c] = _mm_add_ps(old, _mm_mul_ps(b, _mm_sub_ps(color, old)));
    }
    if (p.reactionTime > 0 && p.reactions.size())
    {
      _MM_TRANSPOSE4_PS(k[0], k[1], k[2], k[3]);
      react(p, k);
      _MM_TRANSPOSE4_PS(k[0], k[1], k[2], k[3]);
    }
    for (int c = 0; c < 4; c++)
      surface[cell[c]].color = fromFloat4(k[c]);
  }

  // Takes amount from the 16 grid points around the position, weighted 1 - d^2 / 4 (which
  // sums to about 2 pi), and mixes their colours into the carried colour.
  void erode(float amount, float sediment)
  {
    const __m128 per_weight = _mm_set1_ps(amount / TWO_PI), quarter = _mm_set1_ps(0.25f), one = _mm_set1_ps(1.0f);
    const __m128 carried = _mm_set1_ps(sediment), zero = _mm_setzero_ps();
    // dx of the row's four points x = ix - 1 .. ix + 2; x as a float is exact.
    const __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(ix), _mm_setr_epi32(-1, 0, 1, 2))),
      _mm_set1_ps(px));
    const __m128 dx2 = _mm_mul_ps(dx, dx);
    const int x0 = (ix - 1) & (HMAP_SIZE - 1);
    for (int z = iz - 1; z <= iz + 2; z++)
    {
      float dz = float(z) - pz;
      __m128 q = _mm_sub_ps(one, _mm_mul_ps(_mm_add_ps(dx2, _mm_set1_ps(dz * dz)), quarter));
      __m128 inside = _mm_cmpgt_ps(q, zero);
      int lanes = _mm_movemask_ps(inside);
      if (!lanes)
        continue;
      __m128 take = _mm_mul_ps(q, per_weight);
      __m128 total = _mm_add_ps(carried, take);
      __m128 inv = _mm_div_ps(one, total);
      alignas(16) float takes[4], keep[4], mix[4], totals[4];
      _mm_store_ps(takes, take);
      _mm_store_ps(keep, _mm_mul_ps(carried, inv));
      _mm_store_ps(mix, _mm_mul_ps(take, inv));
      _mm_store_ps(totals, total);
      float *h_row = hmap + (((z & (HMAP_SIZE - 1))) << HMAP_SIZE_SHIFT);
      Surface *s_row = surface + (((z & (HMAP_SIZE - 1))) << HMAP_SIZE_SHIFT);
      if (x0 <= HMAP_SIZE - 4) // the row's points side by side: the heights as one vector
        _mm_storeu_ps(h_row + x0, _mm_sub_ps(_mm_loadu_ps(h_row + x0), _mm_and_ps(inside, take)));
      for (int j = 0; j < 4; j++)
      {
        if (!(lanes >> j & 1))
          continue;
        int x = (x0 + j) & (HMAP_SIZE - 1);
        if (x0 > HMAP_SIZE - 4)
          h_row[x] -= takes[j];
        s_row[x].clearTop();
        if (totals[j] != 0) // nothing carried and nothing taken mixes nothing
        {
          __m128 cell = toFloat4(D3dColor(s_row[x].color));
          color = _mm_add_ps(_mm_mul_ps(color, _mm_set1_ps(keep[j])), _mm_mul_ps(cell, _mm_set1_ps(mix[j])));
        }
      }
    }
  }
};

bool paramsFinite(const ErosionParams &p)
{
  if (!allFinite({p.Kq, p.Kw, p.Kr, p.Kd, p.Ki, p.minSlope, p.g, p.depositBlend, p.reactionTime}))
    return false;
  for (int i = 0; i < p.reactions.size(); i++)
  {
    alignas(16) float d[4];
    _mm_store_ps(d, p.reactions[i].delta);
    if (!allFinite({d[0], d[1], d[2], d[3]}))
      return false;
  }
  return true;
}
}

const char *genDropletErosion(unsigned drops, ErosionParams &params)
{
  if (drops > MAX_EROSION_DROPS)
    return "genDropletErosion: more than 4194304 drops";
  if (!paramsFinite(params))
    return "genDropletErosion: a parameter is not a finite number";

  const ErosionParams &p = params;
  int64_t start = get_ref_time();
  uint64_t total_steps = 0, long_paths = 0, random_dirs = 0;
  for (unsigned n = 0; n < drops; n++)
  {
    if (n && n % SPLASH_EVERY == 0)
      terrain_hooks.show_splash("Calculating erosion", (float(n) + 0.5f) / float(drops));

    Drop d{p, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, _mm_setzero_ps()};
    d.ix = int(lcg_next(game_rnd_seed) & 255);
    d.iz = int(lcg_next(game_rnd_seed) & 255);
    d.px = float(d.ix);
    d.pz = float(d.iz);
    d.h = d.h00 = heightAt(d.ix, d.iz);
    d.h10 = heightAt(d.ix + 1, d.iz);
    d.h01 = heightAt(d.ix, d.iz + 1);
    d.h11 = heightAt(d.ix + 1, d.iz + 1);
    float dx = 0, dz = 0, v = 0, w = 1, s = 0;

    int steps = 0;
    for (;; steps++)
    {
      if (steps == MAX_DROP_STEPS)
      {
        debug("droplet #%d path is too long!", int(n));
        long_paths++;
        break;
      }
      float gx = (d.h00 + d.h01) - (d.h10 + d.h11), gz = (d.h00 + d.h10) - (d.h01 + d.h11);
      gx += (dx - gx) * p.Ki;
      gz += (dz - gz) * p.Ki;
      float len = sqrtf(gx * gx + gz * gz);
      if (len <= 1.0f / 8388608)
      {
        float angle = TWO_PI * lcg_frnd(game_rnd_seed);
        dx = cosf(angle);
        dz = sinf(angle);
        random_dirs++;
      }
      else
      {
        dx = gx / len;
        dz = gz / len;
      }

      float npx = d.px + dx, npz = d.pz + dz;
      int nix = floorInt(npx), niz = floorInt(npz);
      float nfx = npx - float(nix), nfz = npz - float(niz);
      float n00 = heightAt(nix, niz), n10 = heightAt(nix + 1, niz);
      float n01 = heightAt(nix, niz + 1), n11 = heightAt(nix + 1, niz + 1);
      float nh = bilinear(n00, n10, n01, n11, nfx, nfz);

      if (nh >= d.h)
      {
        float rise = nh - d.h + 0.001f;
        if (rise >= s)
        {
          d.deposit(s);
          break;
        }
        d.deposit(rise);
        s -= rise;
        d.h += rise;
        v = 0;
      }

      float dh = d.h - nh;
      float capacity = maxf(dh, p.minSlope) * v * w * p.Kq;
      float e;
      if (s >= capacity)
      {
        float amount = (s - capacity) * p.Kd;
        d.deposit(amount);
        s -= amount;
        e = dh + amount;
      }
      else
      {
        float amount = minf((capacity - s) * p.Kr, 0.99f * dh);
        d.erode(amount, s);
        s += amount;
        e = dh - amount;
      }
      v = sqrtf(maxf(0.0f, v * v + 2 * p.g * e)); // a negative gravity stalls the drop
      w *= 1 - p.Kw;

      d.px = npx;
      d.pz = npz;
      d.ix = nix;
      d.iz = niz;
      d.fx = nfx;
      d.fz = nfz;
      d.h = nh;
      d.h00 = n00;
      d.h10 = n10;
      d.h01 = n01;
      d.h11 = n11;
    }
    total_steps += steps;
  }

  int64_t elapsed = get_ref_time() - start;
  double seconds = get_time_sec(elapsed);
  debug("computed %7d erosion droplets in %6u ms, %.0f droplets/s", int(drops), unsigned(get_time_msec(elapsed)),
    seconds > 0 ? drops / seconds : 0.0);
  debug("  %.2f average path length, %" PRIu64 " long paths cut, %" PRIu64 " random directions picked",
    drops ? double(total_steps) / drops : 0.0, long_paths, random_dirs);
  return nullptr;
}
}
