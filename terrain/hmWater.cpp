// hmWater.cpp -- shallow water over the land on a staggered grid.
//
// vx and vz live on the faces toward x + 1 and z + 1. A step first advects the velocities
// semi-Lagrangian from tmpw (the state before the step) and accelerates them by the difference
// of water levels, blocking faces that have no water above the ground on the side the flow
// would come from, and makes foam; then it moves depth along the faces, each cell deciding from
// its depth before the depth pass, so the result does not depend on the visiting order.
//
// The work runs four cells of a row at once on planes (one float array per field): the state
// before the step, the new velocities and foam, and each cell's outflow to each side. The depth
// pass then gathers instead of scattering: a cell's new depth is its old one, minus what it
// sends, plus what its four neighbours send toward it.
#include "terrain/hmData.h"
#include "terrain/hmWorkers.h"
#include "libs/inc/misc/math3d.h"
#include <emmintrin.h>

namespace HeightmapData
{
namespace
{
const int N = HMAP_SIZE;

// The planes: tmpw split by field with its levels L = land + depth, the new velocities and
// foam, and what each cell sends in all and to its west, north, east and south neighbour. Each
// plane is padded by 17 cache lines, so that the same cell of different planes falls into
// different cache sets (a pass reads up to 16 planes at one cell).
struct PaddedPlane
{
  float v[HMAP_CELLS];
  float pad[17 * 16];
};
struct alignas(64) Planes
{
  PaddedPlane old_depth, old_vx, old_vz, old_foam, old_level, new_vx, new_vz, new_foam;
  PaddedPlane sent, to_west, to_north, to_east, to_south;
} planes;
float (&old_depth)[HMAP_CELLS] = planes.old_depth.v, (&old_vx)[HMAP_CELLS] = planes.old_vx.v;
float (&old_vz)[HMAP_CELLS] = planes.old_vz.v, (&old_foam)[HMAP_CELLS] = planes.old_foam.v;
float (&old_level)[HMAP_CELLS] = planes.old_level.v;
float (&new_vx)[HMAP_CELLS] = planes.new_vx.v, (&new_vz)[HMAP_CELLS] = planes.new_vz.v;
float (&new_foam)[HMAP_CELLS] = planes.new_foam.v;
float (&sent)[HMAP_CELLS] = planes.sent.v, (&to_west)[HMAP_CELLS] = planes.to_west.v;
float (&to_north)[HMAP_CELLS] = planes.to_north.v, (&to_east)[HMAP_CELLS] = planes.to_east.v;
float (&to_south)[HMAP_CELLS] = planes.to_south.v;

inline const float *row(const float *plane, int z) { return plane + ((z & (N - 1)) << HMAP_SIZE_SHIFT); }

// Cells x - 1 .. x + 2 and x + 1 .. x + 4 of a row, wrapping at its ends.
inline __m128 west(const float *r, int x) { return x ? _mm_loadu_ps(r + x - 1) : _mm_setr_ps(r[N - 1], r[0], r[1], r[2]); }
inline __m128 east(const float *r, int x)
{
  return x < N - 4 ? _mm_loadu_ps(r + x + 1) : _mm_setr_ps(r[N - 3], r[N - 2], r[N - 1], r[0]);
}

// Cells x .. x + 3 of a row, for any x, wrapping.
inline __m128 cells(const float *r, int x)
{
  if (x >= 0 && x <= N - 4)
    return _mm_loadu_ps(r + x);
  return _mm_setr_ps(r[x & (N - 1)], r[(x + 1) & (N - 1)], r[(x + 2) & (N - 1)], r[(x + 3) & (N - 1)]);
}

inline __m128 bilinear(__m128 a, __m128 b, __m128 c, __m128 d, __m128 fx, __m128 fz)
{
  return lerp4(lerp4(a, b, fx), lerp4(c, d, fx), fz);
}

inline __m128 gather(const float *plane, const int *i)
{
  return _mm_setr_ps(plane[i[0]], plane[i[1]], plane[i[2]], plane[i[3]]);
}

// plane[i] and plane[i + 1] for the four indices: the two corners of each lane on one row.
inline void pairs(const float *plane, const int *i, __m128 &c0, __m128 &c1)
{
  __m128 lo = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64 *)(plane + i[0])), (const __m64 *)(plane + i[1]));
  __m128 hi = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), (const __m64 *)(plane + i[2])), (const __m64 *)(plane + i[3]));
  c0 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
  c1 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}

// Bilinear samples of a velocity plane and of the foam at four points (px, pz), the grid
// wrapping. Still water and dry land trace back to their own grid points, which are the
// samples.
inline __attribute__((always_inline)) void sample(const float *vel, int x, int z, __m128 xf, __m128 zf, __m128 px,
  __m128 pz, __m128 &v, __m128 &foam)
{
  const float *v0 = row(vel, z), *f0 = row(old_foam, z);
  if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(px, xf), _mm_cmpeq_ps(pz, zf))) == 15)
  {
    v = _mm_load_ps(v0 + x);
    foam = _mm_load_ps(f0 + x);
    return;
  }
  const __m128 bias = splat(FLOOR_BIAS);
  __m128i ix = _mm_cvtps_epi32(_mm_sub_ps(px, bias)), iz = _mm_cvtps_epi32(_mm_sub_ps(pz, bias));
  __m128 fx = _mm_sub_ps(px, _mm_cvtepi32_ps(ix)), fz = _mm_sub_ps(pz, _mm_cvtepi32_ps(iz));
  // Lanes that all step back by the same cells read four consecutive cells of two rows.
  alignas(16) int cx[4], cz[4];
  _mm_store_si128((__m128i *)cx, _mm_sub_epi32(ix, _mm_setr_epi32(0, 1, 2, 3)));
  _mm_store_si128((__m128i *)cz, iz);
  __m128 v00, v10, v01, v11, f00, f10, f01, f11;
  if (cx[0] == cx[1] && cx[0] == cx[2] && cx[0] == cx[3] && cz[0] == cz[1] && cz[0] == cz[2] && cz[0] == cz[3])
  {
    const float *v1 = row(vel, cz[0] + 1), *f1 = row(old_foam, cz[0] + 1);
    v0 = row(vel, cz[0]), f0 = row(old_foam, cz[0]);
    v00 = cells(v0, cx[0]), v10 = cells(v0, cx[0] + 1), v01 = cells(v1, cx[0]), v11 = cells(v1, cx[0] + 1);
    f00 = cells(f0, cx[0]), f10 = cells(f0, cx[0] + 1), f01 = cells(f1, cx[0]), f11 = cells(f1, cx[0] + 1);
  }
  else
  {
    const __m128i mask = _mm_set1_epi32(N - 1), one = _mm_set1_epi32(1);
    __m128i x0 = _mm_and_si128(ix, mask);
    __m128i z0 = _mm_slli_epi32(_mm_and_si128(iz, mask), HMAP_SIZE_SHIFT);
    __m128i z1 = _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(iz, one), mask), HMAP_SIZE_SHIFT);
    alignas(16) int i00[4], i01[4];
    _mm_store_si128((__m128i *)i00, _mm_or_si128(z0, x0));
    _mm_store_si128((__m128i *)i01, _mm_or_si128(z1, x0));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x0, mask)) == 0)
    {
      // No lane on the last column: each lane's two corners of a row are neighbours in memory.
      pairs(vel, i00, v00, v10);
      pairs(vel, i01, v01, v11);
      pairs(old_foam, i00, f00, f10);
      pairs(old_foam, i01, f01, f11);
    }
    else
    {
      alignas(16) int i10[4], i11[4];
      __m128i x1 = _mm_and_si128(_mm_add_epi32(ix, one), mask);
      _mm_store_si128((__m128i *)i10, _mm_or_si128(z0, x1));
      _mm_store_si128((__m128i *)i11, _mm_or_si128(z1, x1));
      v00 = gather(vel, i00), v10 = gather(vel, i10), v01 = gather(vel, i01), v11 = gather(vel, i11);
      f00 = gather(old_foam, i00), f10 = gather(old_foam, i10), f01 = gather(old_foam, i01), f11 = gather(old_foam, i11);
    }
  }
  v = bilinear(v00, v10, v01, v11, fx, fz);
  foam = bilinear(f00, f10, f01, f11, fx, fz);
}

// A face is blocked when the flow would come from a side with no water above the other side's
// ground: from0 is the water of the near cell above the far ground, from1 the reverse.
inline __m128 blocked(__m128 v, __m128 from0, __m128 from1)
{
  __m128 zero = _mm_setzero_ps(), forward = _mm_cmpge_ps(v, zero);
  return _mm_or_ps(_mm_and_ps(forward, _mm_cmple_ps(from0, zero)), _mm_andnot_ps(forward, _mm_cmple_ps(from1, zero)));
}

// tmpw = water, and the same state as planes with its levels, for rows z0 .. z1 - 1.
void splitState(int z0, int z1, float)
{
  const Water *w = &water[0][0];
  Water *t = &tmpw[0][0];
  for (int i = z0 << HMAP_SIZE_SHIFT; i < z1 << HMAP_SIZE_SHIFT; i += 4)
  {
    __m128 a = _mm_load_ps(&w[i].depth), b = _mm_load_ps(&w[i + 1].depth);
    __m128 c = _mm_load_ps(&w[i + 2].depth), d = _mm_load_ps(&w[i + 3].depth);
    _mm_store_ps(&t[i].depth, a);
    _mm_store_ps(&t[i + 1].depth, b);
    _mm_store_ps(&t[i + 2].depth, c);
    _mm_store_ps(&t[i + 3].depth, d);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_store_ps(old_depth + i, a);
    _mm_store_ps(old_vx + i, b);
    _mm_store_ps(old_vz + i, c);
    _mm_store_ps(old_foam + i, d);
    _mm_store_ps(old_level + i, _mm_add_ps(_mm_load_ps(hmap + i), a));
  }
}

void advectVelocities(int z0, int z1, float dt)
{
  const __m128 vdt = splat(dt), damping = splat(fmaxf(0.0f, 1 - 0.03f * dt)), pressure = splat(10 * dt);
  const __m128 decay = splat(fmaxf(0.0f, 1 - 5 * dt)), quarter = splat(0.25f), eighth = splat(0.125f);
  const __m128 one = splat(1), two = splat(2), block_foam = splat(0.01f), k = splat(3.2f);
  for (int z = z0; z < z1; z++)
  {
    const float *L = row(old_level, z), *Ls = row(old_level, z + 1), *H = row(hmap, z), *Hs = row(hmap, z + 1);
    const float *D = row(old_depth, z), *Ds = row(old_depth, z + 1);
    const float *VX = row(old_vx, z), *VXs = row(old_vx, z + 1), *VZ = row(old_vz, z), *VZn = row(old_vz, z - 1);
    const float *F = row(old_foam, z), *Fn = row(old_foam, z - 1), *Fs = row(old_foam, z + 1);
    const __m128 zf = splat(float(z));
    for (int x = 0; x < N; x += 4)
    {
      const int i = (z << HMAP_SIZE_SHIFT) | x;
      __m128 l = _mm_load_ps(L + x), le = east(L, x), ls = _mm_load_ps(Ls + x);
      __m128 ax = _mm_mul_ps(_mm_sub_ps(l, le), pressure), az = _mm_mul_ps(_mm_sub_ps(l, ls), pressure);
      __m128 vx = _mm_load_ps(VX + x), vz = _mm_load_ps(VZ + x);
      __m128 cross_vz = _mm_mul_ps(
        _mm_add_ps(_mm_add_ps(_mm_add_ps(vz, east(VZ, x)), _mm_load_ps(VZn + x)), east(VZn, x)), quarter);
      __m128 cross_vx = _mm_mul_ps(
        _mm_add_ps(_mm_add_ps(_mm_add_ps(west(VX, x), vx), _mm_load_ps(VXs + x)), west(VXs, x)), quarter);
      __m128 xf = _mm_setr_ps(float(x), float(x + 1), float(x + 2), float(x + 3));
      __m128 d = _mm_load_ps(D + x), h = _mm_load_ps(H + x);

      __m128 vx_new, fx, vz_new, fz;
      sample(old_vx, x, z, xf, zf, _mm_sub_ps(xf, _mm_mul_ps(vx, vdt)), _mm_sub_ps(zf, _mm_mul_ps(cross_vz, vdt)), vx_new, fx);
      vx_new = _mm_add_ps(_mm_mul_ps(vx_new, damping), ax);
      __m128 bx = blocked(vx_new, _mm_min_ps(d, _mm_sub_ps(l, east(H, x))), _mm_min_ps(east(D, x), _mm_sub_ps(le, h)));
      vx_new = _mm_andnot_ps(bx, vx_new);

      sample(old_vz, x, z, xf, zf, _mm_sub_ps(xf, _mm_mul_ps(cross_vx, vdt)), _mm_sub_ps(zf, _mm_mul_ps(vz, vdt)), vz_new, fz);
      vz_new = _mm_add_ps(_mm_mul_ps(vz_new, damping), az);
      __m128 bz = blocked(vz_new, _mm_min_ps(d, _mm_sub_ps(l, _mm_load_ps(Hs + x))),
        _mm_min_ps(_mm_load_ps(Ds + x), _mm_sub_ps(ls, h)));
      vz_new = _mm_andnot_ps(bz, vz_new);

      // ((fx + fz) 2 + the four neighbours) / 8, decayed, plus pressure and blocked-face foam.
      __m128 around = _mm_add_ps(_mm_mul_ps(_mm_add_ps(fx, fz), two), _mm_load_ps(Fs + x));
      around = _mm_add_ps(_mm_add_ps(_mm_add_ps(around, west(F, x)), east(F, x)), _mm_load_ps(Fn + x));
      __m128 foam = _mm_mul_ps(_mm_mul_ps(around, eighth), decay);
      foam = _mm_add_ps(foam, _mm_mul_ps(_mm_mul_ps(k, ax), ax));
      foam = _mm_add_ps(foam, _mm_mul_ps(_mm_mul_ps(k, az), az));
      foam = _mm_add_ps(foam, _mm_add_ps(_mm_and_ps(bx, block_foam), _mm_and_ps(bz, block_foam)));
      _mm_store_ps(new_vx + i, vx_new);
      _mm_store_ps(new_vz + i, vz_new);
      _mm_store_ps(new_foam + i, _mm_min_ps(foam, one));
    }
  }
}

// Each wet cell's outflow to its four sides, from its depth before this pass: rates are the
// outward face velocities, none toward ground above the cell's level; a total outflow of at
// most 0.001 moves nothing, and no cell sends more than it holds.
void planOutflows(int z0, int z1, float dt)
{
  const __m128 outflow = splat(4 * dt), zero = _mm_setzero_ps(), film = splat(0.001f);
  for (int z = z0; z < z1; z++)
  {
    const float *H = row(hmap, z), *Hn = row(hmap, z - 1), *Hs = row(hmap, z + 1);
    const float *VX = row(new_vx, z), *VZ = row(new_vz, z), *VZn = row(new_vz, z - 1);
    for (int x = 0; x < N; x += 4)
    {
      const int i = (z << HMAP_SIZE_SHIFT) | x;
      __m128 d = _mm_load_ps(old_depth + i), level = _mm_add_ps(_mm_load_ps(H + x), d);
      auto rate = [&](__m128 r, __m128 ground) {
        return _mm_andnot_ps(_mm_or_ps(_mm_cmplt_ps(r, zero), _mm_cmpgt_ps(ground, level)), r);
      };
      __m128 w = rate(_mm_sub_ps(zero, west(VX, x)), west(H, x));
      __m128 n = rate(_mm_sub_ps(zero, _mm_load_ps(VZn + x)), _mm_load_ps(Hn + x));
      __m128 e = rate(_mm_load_ps(VX + x), east(H, x));
      __m128 s = rate(_mm_load_ps(VZ + x), _mm_load_ps(Hs + x));
      __m128 total = _mm_add_ps(_mm_add_ps(_mm_add_ps(w, n), e), s);
      __m128 out = _mm_mul_ps(total, outflow);
      __m128 moves = _mm_and_ps(_mm_cmpgt_ps(d, zero), _mm_cmpgt_ps(out, film));
      out = _mm_and_ps(moves, _mm_min_ps(out, d));
      _mm_store_ps(sent + i, out);
      __m128 share = _mm_and_ps(moves, _mm_div_ps(out, total)); // of each side's rate
      _mm_store_ps(to_west + i, _mm_mul_ps(w, share));
      _mm_store_ps(to_north + i, _mm_mul_ps(n, share));
      _mm_store_ps(to_east + i, _mm_mul_ps(e, share));
      _mm_store_ps(to_south + i, _mm_mul_ps(s, share));
    }
  }
}

// New depth = old - sent + what the west, east, north and south neighbours send this way; the
// cells go back into water with their new velocities and foam.
void moveDepths(int z0, int z1, float)
{
  Water *out = &water[0][0];
  for (int z = z0; z < z1; z++)
  {
    const float *E = row(to_east, z), *W = row(to_west, z), *S = row(to_south, z - 1), *Nn = row(to_north, z + 1);
    for (int x = 0; x < N; x += 4)
    {
      const int i = (z << HMAP_SIZE_SHIFT) | x;
      __m128 d = _mm_sub_ps(_mm_load_ps(old_depth + i), _mm_load_ps(sent + i));
      d = _mm_add_ps(d, west(E, x));
      d = _mm_add_ps(d, east(W, x));
      d = _mm_add_ps(d, _mm_load_ps(S + x));
      d = _mm_add_ps(d, _mm_load_ps(Nn + x));
      __m128 vx = _mm_load_ps(new_vx + i), vz = _mm_load_ps(new_vz + i), foam = _mm_load_ps(new_foam + i);
      _MM_TRANSPOSE4_PS(d, vx, vz, foam);
      _mm_store_ps(&out[i].depth, d);
      _mm_store_ps(&out[i + 1].depth, vx);
      _mm_store_ps(&out[i + 2].depth, vz);
      _mm_store_ps(&out[i + 3].depth, foam);
    }
  }
}

// A pass over the rows z0 .. z1 - 1 as a part of the workers: every cell of a pass depends only
// on the passes before it, so bands of rows give the same bits as one thread would.
template <void (*PASS)(int z0, int z1, float dt)> void band(int part, int parts, void *dt)
{
  PASS(part * N / parts, (part + 1) * N / parts, *static_cast<float *>(dt));
}
}

void simWater(float dt)
{
  run_workers(band<splitState>, &dt);
  run_workers(band<advectVelocities>, &dt);
  run_workers(band<planOutflows>, &dt);
  run_workers(band<moveDepths>, &dt);
}

void addWater(float amount)
{
  for (auto &r : water)
    for (Water &w : r)
      w.depth += amount;
}
}
