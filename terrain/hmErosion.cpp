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

// The sum of the reactions' rates at colour k: each delta times the product over the channels
// of k_i ^ exponents_i, the powers by squaring (repeatable products on every platform, and
// quick for any exponent), an exponent of 0 or less contributing 1.
inline __m128 reactionRate(const ErosionParams &p, __m128 k)
{
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
  __m128 rate = _mm_setzero_ps();
  for (int i = 0; i < p.reactions.size(); i++)
  {
    const ErosionParams::Reaction &r = p.reactions[i];
    __m128i e = _mm_loadu_si128((const __m128i *)r.exponents);
    e = _mm_and_si128(e, _mm_cmpgt_epi32(e, zero));
    __m128 power = _mm_set1_ps(1), base = k;
    while (_mm_movemask_epi8(_mm_cmpgt_epi32(e, zero)))
    {
      __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(e, one), one));
      power = _mm_or_ps(_mm_and_ps(odd, _mm_mul_ps(power, base)), _mm_andnot_ps(odd, power));
      base = _mm_mul_ps(base, base);
      e = _mm_srli_epi32(e, 1);
    }
    __m128 product = _mm_mul_ps(power, _mm_shuffle_ps(power, power, _MM_SHUFFLE(2, 3, 0, 1)));
    product = _mm_mul_ps(product, _mm_shuffle_ps(product, product, _MM_SHUFFLE(1, 0, 3, 2)));
    rate = _mm_add_ps(rate, _mm_mul_ps(r.delta, product));
  }
  return rate;
}

// Runs the reactions on the four corners of a deposit for reactionTime each, in at most 10
// rounds, each round no longer than it takes the corner's first falling channel to reach 0.
// The corners go in step so that their independent chains overlap.
inline void react(const ErosionParams &p, __m128 k[4])
{
  const __m128 zero = _mm_setzero_ps();
  float left[4] = {p.reactionTime, p.reactionTime, p.reactionTime, p.reactionTime};
  for (int round = 0; round < 10; round++)
  {
    bool running = false;
    for (int c = 0; c < 4; c++)
    {
      if (left[c] <= 0)
        continue;
      __m128 rate = reactionRate(p, k[c]);
      __m128 to_zero = _mm_div_ps(_mm_sub_ps(zero, k[c]), rate);
      __m128 falling = _mm_cmplt_ps(rate, zero);
      __m128 t = _mm_or_ps(_mm_and_ps(falling, to_zero), _mm_andnot_ps(falling, _mm_set1_ps(left[c])));
      t = _mm_min_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
      t = _mm_min_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2)));
      t = _mm_min_ps(t, _mm_set1_ps(left[c]));
      left[c] -= _mm_cvtss_f32(t);
      k[c] = _mm_add_ps(k[c], _mm_mul_ps(t, rate));
      running |= left[c] > 0;
    }
    if (!running)
      break;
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
    __m128 q = _mm_setr_ps(a * (1 - fx) * (1 - fz), a * fx * (1 - fz), a * (1 - fx) * fz, a * fx * fz);
    alignas(16) float qs[4], blend[4];
    _mm_store_ps(qs, q);
    _mm_store_ps(blend, _mm_sub_ps(_mm_set1_ps(1.0f), exp4(_mm_mul_ps(q, _mm_set1_ps(-p.depositBlend)))));
    int cell[4] = {cellIndex(ix, iz), cellIndex(ix + 1, iz), cellIndex(ix, iz + 1), cellIndex(ix + 1, iz + 1)};
    __m128 k[4];
    for (int c = 0; c < 4; c++)
    {
      hmap[cell[c]] += qs[c];
      Surface &s = surface[cell[c]];
      if (s.surfaceType() != ST_GRASS)
        s.clearTop();
      k[c] = toFloat4(D3dColor(s.color));
      k[c] = _mm_add_ps(k[c], _mm_mul_ps(_mm_set1_ps(blend[c]), _mm_sub_ps(color, k[c])));
    }
    if (p.reactionTime > 0 && p.reactions.size())
      react(p, k);
    for (int c = 0; c < 4; c++)
      surface[cell[c]].color = fromFloat4(k[c]);
  }

  // Takes amount from the 16 grid points around the position, weighted 1 - d^2 / 4 (which
  // sums to about 2 pi), and mixes their colours into the carried colour.
  void erode(float amount, float sediment)
  {
    const float per_weight = amount / TWO_PI;
    for (int z = iz - 1; z <= iz + 2; z++)
      for (int x = ix - 1; x <= ix + 2; x++)
      {
        float dx = float(x) - px, dz = float(z) - pz;
        float q = 1 - (dx * dx + dz * dz) / 4;
        if (!(q > 0))
          continue;
        float take = q * per_weight;
        int i = cellIndex(x, z);
        hmap[i] -= take;
        surface[i].clearTop();
        float total = sediment + take;
        if (total != 0) // nothing carried and nothing taken mixes nothing
        {
          float inv = 1 / total;
          __m128 cell = toFloat4(D3dColor(surface[i].color));
          color = _mm_add_ps(_mm_mul_ps(color, _mm_set1_ps(sediment * inv)), _mm_mul_ps(cell, _mm_set1_ps(take * inv)));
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
