// hmErosion.cpp -- droplet erosion: drops run downhill with inertia, take sediment where they are
// fast on a steep slope, lay it down where they slow or meet a rise, and colour what they lay.
//
// A drop's whole state stays in locals; per step only the four corners of a deposit or the
// sixteen points of an erosion are written, and the corners of the next cell are the ones
// already read for its height.
#include "hmErosion.h"
#include "hmHooks.h"
#include "hmUtil.h"
#include "misc/debug.h"
#include "misc/math3d.h"
#include "misc/rnd.h"
#include <chrono>
#include <inttypes.h>
#include <math.h>

namespace HeightmapData
{
namespace
{
const int MAX_DROP_STEPS = 1024;
const int SPLASH_EVERY = 16384;
const float TWO_PI = 6.28318530717958647692f;

// c^e by squaring: exact repeatable products on every platform, and quick for any exponent.
inline float powInt(float c, int e)
{
  float r = 1;
  for (; e > 0; e >>= 1, c *= c)
    if (e & 1)
      r *= c;
  return r;
}

inline __m128 reactionRate(const ErosionParams &p, __m128 k)
{
  alignas(16) float c[4];
  _mm_store_ps(c, k);
  __m128 rate = _mm_setzero_ps();
  for (int i = 0; i < p.reactions.size(); i++)
  {
    const ErosionParams::Reaction &r = p.reactions[i];
    float s = powInt(c[0], r.exponents[0]) * powInt(c[1], r.exponents[1]) * powInt(c[2], r.exponents[2]) *
              powInt(c[3], r.exponents[3]);
    rate = _mm_add_ps(rate, _mm_mul_ps(r.delta, _mm_set1_ps(s)));
  }
  return rate;
}

// Runs the reactions for reactionTime, in at most 10 rounds, each round no longer than it takes
// the first falling channel to reach 0.
inline __m128 react(const ErosionParams &p, __m128 k)
{
  float left = p.reactionTime;
  for (int round = 0; round < 10; round++)
  {
    __m128 rate = reactionRate(p, k);
    alignas(16) float r[4], c[4];
    _mm_store_ps(r, rate);
    _mm_store_ps(c, k);
    float t = left;
    for (int i = 0; i < 4; i++)
      if (r[i] < 0)
        t = fminf(t, -c[i] / r[i]);
    left -= t;
    k = _mm_add_ps(k, _mm_mul_ps(_mm_set1_ps(t), rate));
    if (left <= 0)
      break;
  }
  return k;
}

struct Drop
{
  const ErosionParams &p;
  float px, pz, fx, fz; // position, and its fractions in cell (ix, iz)
  int ix, iz;
  float h, h00, h10, h01, h11;
  __m128 color; // carried colour, channels 0..1

  void depositCorner(int x, int z, float q, float blend)
  {
    int i = cellIndex(x, z);
    hmap[i] += q;
    Surface &cell = surface[i];
    if (cell.surfaceType() != ST_GRASS)
      cell.clearTop();
    __m128 k = toFloat4(D3dColor(cell.color));
    k = _mm_add_ps(k, _mm_mul_ps(_mm_set1_ps(blend), _mm_sub_ps(color, k)));
    if (p.reactionTime > 0)
      k = react(p, k);
    cell.color = fromFloat4(k);
  }

  // Lays amount a at the drop's position, shared bilinearly among the cell's corners; the
  // colour blend 1 - e^(-q depositBlend) of all four at once.
  void deposit(float a)
  {
    __m128 q = _mm_setr_ps(a * (1 - fx) * (1 - fz), a * fx * (1 - fz), a * (1 - fx) * fz, a * fx * fz);
    alignas(16) float qs[4], blend[4];
    _mm_store_ps(qs, q);
    _mm_store_ps(blend, _mm_sub_ps(_mm_set1_ps(1.0f), exp4(_mm_mul_ps(q, _mm_set1_ps(-p.depositBlend)))));
    depositCorner(ix, iz, qs[0], blend[0]);
    depositCorner(ix + 1, iz, qs[1], blend[1]);
    depositCorner(ix, iz + 1, qs[2], blend[2]);
    depositCorner(ix + 1, iz + 1, qs[3], blend[3]);
  }

  // Takes amount from the 16 grid points around the position, weighted 1 - d^2 / 4 (which
  // sums to about 2 pi), and mixes their colours into the carried colour.
  void erode(float amount, float sediment)
  {
    for (int z = iz - 1; z <= iz + 2; z++)
      for (int x = ix - 1; x <= ix + 2; x++)
      {
        float dx = float(x) - px, dz = float(z) - pz;
        float q = 1 - (dx * dx + dz * dz) / 4;
        if (!(q > 0))
          continue;
        float take = q * amount / TWO_PI;
        int i = cellIndex(x, z);
        hmap[i] -= take;
        surface[i].clearTop();
        float total = sediment + take;
        if (total != 0) // nothing carried and nothing taken mixes nothing
        {
          __m128 cell = toFloat4(D3dColor(surface[i].color));
          color = _mm_add_ps(_mm_mul_ps(color, _mm_set1_ps(sediment / total)),
            _mm_mul_ps(cell, _mm_set1_ps(take / total)));
        }
      }
  }
};

inline float bilinear(float h00, float h10, float h01, float h11, float fx, float fz)
{
  float a = h00 + (h10 - h00) * fx;
  float b = h01 + (h11 - h01) * fx;
  return a + (b - a) * fz;
}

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
  auto start = std::chrono::steady_clock::now();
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
      float capacity = fmaxf(dh, p.minSlope) * v * w * p.Kq;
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
        float amount = fminf((capacity - s) * p.Kr, 0.99f * dh);
        d.erode(amount, s);
        s += amount;
        e = dh - amount;
      }
      v = sqrtf(fmaxf(0.0f, v * v + 2 * p.g * e)); // a negative gravity stalls the drop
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

  int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  debug("computed %7d erosion droplets in %6u ms, %.0f droplets/s", int(drops), unsigned(ms),
    ms > 0 ? drops * 1000.0 / ms : 0.0);
  debug("  %.2f average path length, %" PRIu64 " long paths cut, %" PRIu64 " random directions picked",
    drops ? double(total_steps) / drops : 0.0, long_paths, random_dirs);
  return nullptr;
}
}
