// noise.h -- deterministic noise over one shared permutation table: gradient, simplex, tiling, Voronoi.
//
// Every function here only reads the two tables; reseed_noise rebuilds them from game_rnd_seed,
// so a world script that seeds and reseeds gets the same noise on every run.
#pragma once
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/ramp.h"
#include "libs/inc/cont/dynArray.h"

// Entries 0..255 are a permutation of 0..255 and 256..511 repeat them, so that
// noise_perm[a + noise_perm[b]] is valid for any two bytes a and b.
extern unsigned char noise_perm[512];
// 256 Voronoi feature points (entry 2h, entry 2h + 1) in [0, 1), one per hash h.
extern float noise_points[512];

float noise1(float x);
float noise4(float x, float y, float z, float w);
float old_tiled_noise2(float x, float z, int period);
float tiled_noise2(float x, float z, float period);

// A coordinate of tiled_noise2 on its circle: x at the angle 2 pi x / period on the circle of
// radius period / (2 pi), as (r cos, r sin); tiled_noise2(x, z, period) samples noise4 at
// (x.c, z.c, x.s, z.s).
struct TiledCoord
{
  float c, s;
};
TiledCoord tiled_coord(float x, float period);
inline float tiled_noise2(TiledCoord x, TiledCoord z) { return noise4(x.c, z.c, x.s, z.s); }

// The coordinates of count octaves of tiled_noise2 over the columns (or rows) n = 0..255 of the
// map: octave o at u_o(n), with u_0(n) = first(n) and u_(o+1) = 2 u_o + 0.5, and with period
// 2^o period. Map-wide octave sums take the circle's cos and sin once per column and octave
// here instead of once per cell, with the same values.
class TiledOctaves
{
public:
  template <class First> TiledOctaves(int count, float period, First first) : octaves(count)
  {
    coords.resize(count * 256);
    for (int n = 0; n < 256; n++)
    {
      float u = first(n), p = period;
      for (int o = 0; o < count; o++)
      {
        coords[o * 256 + n] = tiled_coord(u, p);
        u = 2 * u + 0.5f;
        p *= 2;
      }
    }
  }
  int count() const { return octaves; }
  // tiled_noise2 of octave o at (u_o(x), u_o(z)).
  float sample(int o, int x, int z) const { return tiled_noise2(coords[o * 256 + x], coords[o * 256 + z]); }

private:
  DynArray<TiledCoord> coords;
  int octaves;
};

// The nearest four feature points of the 3 by 3 cells around (x, z), period 2^n: squared
// distances ascending, cell ids ((cz & mask) << 16 | cx & mask) and offsets from (x, z).
// Outputs may be null.
void tiled_voronoi_noise2_near4(float x, float z, int n, float distances[4], int ids[4], Point2 points[4]);
// All nine, in visiting order (rows iz - 1 .. iz + 1, within a row ix - 1 .. ix + 1).
void tiled_voronoi_noise2_all9(float x, float z, int n, Point2 points[9], int ids[9]);

void reseed_noise();

// Octave counts are cut to this: further octaves add nothing a float can hold, and the doubled
// coordinates and periods would overflow to infinities.
enum { NOISE_MAX_OCTAVES = 32 };

// Octave sums: each further octave samples at 2x + 0.5 (and twice the period) with the
// weight multiplied by gain; a ramp, when given, reshapes each sample s to ramp((s + 1) / 2).
float sum_noise1_octaves(int octaves, const FloatRamp *ramp, float x, float gain);
float sum_tiled_noise2_octaves(int octaves, const FloatRamp *ramp, float x, float z, float period, float gain);

inline int get_noise_hash1(int a) { return noise_perm[a & 255]; }
inline int get_noise_hash2(int a, int b) { return noise_perm[(a & 255) + noise_perm[b & 255]]; }
