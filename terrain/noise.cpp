// noise.cpp -- the noise library: tables, 1-D gradient and 4-D simplex noise, tiling and Voronoi noise.
#include "terrain/noise.h"
#include "terrain/hmUtil.h"
#include "libs/inc/misc/rnd.h"
#include <emmintrin.h>
#include <math.h>
#include <string.h>
#include <float.h>
#include <algorithm>

// Kept as a macro so that the same 256 values can be written twice in noise_perm below;
// reseed_noise replaces them at run time.
#define START_PERM \
  66, 17, 77, 210, 212, 206, 97, 118, 99, 183, 134, 81, 129, 127, 176, 174, \
  122, 225, 216, 102, 135, 153, 168, 233, 125, 65, 14, 31, 200, 44, 133, 28, \
  146, 6, 98, 171, 61, 184, 192, 20, 68, 23, 33, 218, 9, 111, 193, 24, \
  227, 215, 40, 15, 46, 254, 235, 137, 188, 35, 1, 30, 196, 47, 90, 203, \
  224, 198, 166, 57, 19, 170, 110, 214, 189, 208, 239, 2, 222, 114, 85, 32, \
  71, 63, 173, 245, 149, 8, 164, 38, 251, 92, 209, 155, 126, 117, 11, 244, \
  138, 56, 52, 106, 180, 29, 48, 53, 243, 252, 121, 124, 162, 242, 73, 50, \
  70, 51, 59, 182, 255, 177, 41, 231, 100, 89, 236, 150, 42, 26, 130, 94, \
  228, 143, 109, 12, 237, 82, 151, 249, 108, 93, 172, 253, 181, 88, 156, 219, \
  195, 234, 123, 45, 145, 248, 241, 157, 104, 25, 39, 113, 223, 154, 186, 84, \
  141, 115, 67, 217, 226, 246, 69, 83, 139, 220, 199, 13, 16, 54, 34, 230, \
  201, 36, 64, 207, 232, 87, 240, 159, 7, 211, 160, 49, 112, 247, 205, 202, \
  131, 105, 116, 178, 72, 80, 21, 158, 147, 3, 86, 148, 213, 37, 95, 161, \
  175, 27, 204, 10, 190, 179, 144, 58, 197, 76, 120, 62, 136, 163, 167, 107, \
  91, 165, 60, 101, 140, 132, 79, 142, 169, 55, 18, 185, 238, 78, 22, 75, \
  152, 250, 191, 4, 229, 5, 103, 187, 0, 96, 119, 74, 221, 128, 194, 43
// The second half repeats the first, so a lookup may add a byte from one lookup to an index of
// 0..255 without wrapping: the largest sum is 510. Any change to the first half has to be copied
// to the second.
unsigned char noise_perm[512] = {START_PERM, START_PERM};

// 256 feature points as x, z pairs, each a position inside a unit cell. voronoiCell reads entries
// 2 * h and 2 * h + 1 for a hash byte h, so the last one used is 511.
float noise_points[512] = {
  0.118245, 0.024383, 0.053721, 0.372283, 0.504675, 0.786130, 0.836937, 0.165074,
  0.772056, 0.986353, 0.788630, 0.056855, 0.436484, 0.605485, 0.426146, 0.856243,
  0.566768, 0.088873, 0.275886, 0.777615, 0.141532, 0.573413, 0.938106, 0.616043,
  0.298696, 0.892577, 0.656902, 0.384391, 0.298932, 0.614749, 0.776658, 0.957219,
  0.615712, 0.669529, 0.287006, 0.353215, 0.538764, 0.096853, 0.553962, 0.869147,
  0.753528, 0.620753, 0.599990, 0.216375, 0.021796, 0.706509, 0.867138, 0.225747,
  0.458832, 0.515593, 0.440462, 0.788271, 0.630268, 0.064325, 0.345754, 0.760907,
  0.833256, 0.961025, 0.022694, 0.275943, 0.399636, 0.132605, 0.267314, 0.895875,
  0.869248, 0.621049, 0.875710, 0.470495, 0.773036, 0.860725, 0.184778, 0.909179,
  0.455832, 0.582385, 0.029334, 0.150231, 0.711172, 0.173037, 0.122082, 0.860403,
  0.527216, 0.284713, 0.892142, 0.368463, 0.494108, 0.874149, 0.912506, 0.856491,
  0.164936, 0.982753, 0.246470, 0.920327, 0.509300, 0.635101, 0.941522, 0.686371,
  0.391904, 0.289241, 0.706398, 0.243327, 0.215180, 0.576789, 0.646954, 0.634587,
  0.887288, 0.700689, 0.711030, 0.594999, 0.476516, 0.901581, 0.907266, 0.245011,
  0.458704, 0.851209, 0.275086, 0.082543, 0.689788, 0.573125, 0.089050, 0.812619,
  0.788072, 0.716417, 0.045862, 0.838759, 0.731284, 0.560701, 0.662514, 0.727235,
  0.098304, 0.316473, 0.150206, 0.246175, 0.211564, 0.164469, 0.829002, 0.578043,
  0.028248, 0.663537, 0.380566, 0.340183, 0.585348, 0.905261, 0.683810, 0.691827,
  0.879408, 0.110249, 0.236462, 0.515087, 0.469660, 0.429861, 0.652666, 0.301163,
  0.136328, 0.811809, 0.657862, 0.056327, 0.915508, 0.013533, 0.071058, 0.695395,
  0.842400, 0.301657, 0.679390, 0.590079, 0.338764, 0.208853, 0.880618, 0.550619,
  0.282040, 0.598993, 0.358198, 0.646455, 0.437284, 0.346509, 0.821186, 0.242451,
  0.871120, 0.782729, 0.073614, 0.754543, 0.734524, 0.313221, 0.190874, 0.239691,
  0.099048, 0.293505, 0.936934, 0.618343, 0.560340, 0.247037, 0.199922, 0.513475,
  0.966528, 0.185785, 0.350974, 0.857247, 0.854508, 0.411637, 0.343498, 0.609083,
  0.507672, 0.977201, 0.032598, 0.827415, 0.178500, 0.053421, 0.466402, 0.216883,
  0.520368, 0.546089, 0.603246, 0.425935, 0.099036, 0.757733, 0.134138, 0.824171,
  0.021256, 0.626273, 0.322310, 0.073991, 0.427060, 0.114909, 0.343058, 0.382499,
  0.719648, 0.317337, 0.806750, 0.682815, 0.246732, 0.623829, 0.569578, 0.572251,
  0.052536, 0.192145, 0.860854, 0.184183, 0.119972, 0.937997, 0.125762, 0.697171,
  0.787600, 0.452553, 0.259534, 0.658159, 0.375356, 0.447237, 0.755866, 0.045323,
  0.220008, 0.133313, 0.321638, 0.025383, 0.441748, 0.136509, 0.153714, 0.265539,
  0.322752, 0.935929, 0.756926, 0.722143, 0.651820, 0.329397, 0.204682, 0.053691,
  0.170648, 0.012593, 0.368470, 0.070807, 0.319236, 0.094253, 0.083106, 0.043763,
  0.638000, 0.896425, 0.028718, 0.116687, 0.605852, 0.665829, 0.139706, 0.590507,
  0.918984, 0.512609, 0.994630, 0.513095, 0.727988, 0.464157, 0.644434, 0.920419,
  0.485216, 0.655961, 0.980126, 0.101759, 0.985420, 0.161621, 0.286634, 0.396315,
  0.120760, 0.582097, 0.214774, 0.312503, 0.514980, 0.765517, 0.014274, 0.346451,
  0.976080, 0.228553, 0.514510, 0.938159, 0.514044, 0.879621, 0.695898, 0.974539,
  0.862952, 0.902337, 0.502118, 0.696039, 0.155924, 0.915837, 0.605298, 0.317955,
  0.823040, 0.499321, 0.356094, 0.001119, 0.295276, 0.386741, 0.114442, 0.221435,
  0.551896, 0.484401, 0.062102, 0.787415, 0.127044, 0.311725, 0.372642, 0.489779,
  0.162032, 0.658217, 0.356334, 0.312143, 0.020956, 0.187685, 0.677626, 0.957931,
  0.670600, 0.266401, 0.589702, 0.655239, 0.727796, 0.909789, 0.669330, 0.223715,
  0.407904, 0.379033, 0.316638, 0.619903, 0.375692, 0.903957, 0.862762, 0.945115,
  0.117816, 0.128977, 0.190262, 0.361207, 0.321828, 0.242125, 0.487234, 0.636691,
  0.495376, 0.285833, 0.294734, 0.932079, 0.277820, 0.289349, 0.664666, 0.063243,
  0.481704, 0.008897, 0.587750, 0.524647, 0.225108, 0.013565, 0.312498, 0.681667,
  0.283520, 0.099257, 0.394686, 0.145311, 0.218476, 0.278133, 0.000138, 0.712763,
  0.895256, 0.881841, 0.980182, 0.436119, 0.946884, 0.182573, 0.464610, 0.195827,
  0.764016, 0.619305, 0.622318, 0.027983, 0.600668, 0.582309, 0.530682, 0.058731,
  0.342664, 0.908705, 0.378694, 0.491143, 0.077812, 0.976733, 0.337362, 0.465123,
  0.949280, 0.838937, 0.191582, 0.301119, 0.496588, 0.707093, 0.870762, 0.948187,
  0.449336, 0.451089, 0.848502, 0.401911, 0.530916, 0.457293, 0.770626, 0.821523,
  0.662480, 0.508617, 0.765518, 0.784687, 0.535740, 0.064517, 0.508634, 0.540107,
  0.788264, 0.152193, 0.429734, 0.696423, 0.946068, 0.632765, 0.840370, 0.658499,
  0.360256, 0.184505, 0.860734, 0.831327, 0.113196, 0.505269, 0.080010, 0.837243,
  0.735448, 0.952305, 0.312982, 0.217623, 0.865540, 0.474413, 0.197730, 0.479219,
  0.373680, 0.760297, 0.153774, 0.472655, 0.826780, 0.883237, 0.674426, 0.799723,
  0.776264, 0.267809, 0.792838, 0.818759, 0.171188, 0.997149, 0.793618, 0.559203,
  0.378144, 0.097177, 0.205726, 0.467455, 0.168972, 0.652757, 0.625258, 0.844187,
  0.746424, 0.908561, 0.959798, 0.797111, 0.874468, 0.824077, 0.348610, 0.380051,
  0.019856, 0.522953, 0.866702, 0.349871, 0.415036, 0.851397, 0.397850, 0.441035,
  0.236456, 0.224193, 0.588390, 0.072999, 0.841044, 0.718333, 0.979442, 0.775747,
};

namespace
{
// Gradients of old_tiled_noise2, as (x, z).
const float grad2[8][2] = {{0, 1}, {0, -1}, {-1, -1}, {1, -1}, {1, 0}, {-1, 0}, {-1, 1}, {1, 1}};

// The 32 gradients of 4-D simplex noise: 0 in coordinate i / 8, and in the other three, in
// order, -1 where bit 2, 1 or 0 of i is set, else +1.
struct Grad4Table
{
  // Each row is four floats, 16 bytes, so aligning the array aligns every row, which the
  // _mm_load_ps calls in simplexCorners require.
  alignas(16) float g[32][4];
  constexpr Grad4Table() : g()
  {
    for (int i = 0; i < 32; i++)
    {
      // The bit moves on only for a coordinate that isn't the zero one, so three bits serve three
      // coordinates. For i = 13, binary 01101, coordinate 1 is 0 and bits 1, 0, 1 go to the
      // others, giving (-1, 0, 1, -1).
      int bit = 2;
      for (int c = 0; c < 4; c++)
        g[i][c] = c == i / 8 ? 0 : ((i >> bit--) & 1) ? -1 : 1;
    }
  }
};
// Built at compile time, so noise can be sampled even while other static objects are still being
// constructed.
constexpr Grad4Table grad4;

// Corner order of 4-D simplex noise, indexed by the six pairwise comparisons
// (x>y 32, x>z 16, y>z 8, x>w 4, y>w 2, z>w 1): the rank of each coordinate among the four.
// Comparison patterns that no ordering can produce hold zeros.
struct SimplexOrder
{
  unsigned char rank[64][4];
  constexpr SimplexOrder() : rank()
  {
    for (int c = 0; c < 64; c++)
    {
      int xy = (c >> 5) & 1, xz = (c >> 4) & 1, yz = (c >> 3) & 1, xw = (c >> 2) & 1, yw = (c >> 1) & 1, zw = c & 1;
      // Each entry counts the coordinates that this one beats; 1 - xy is y beating x, and so on.
      // For x, y, z, w = 0.5, 0.1, 0.3, 0.2 the index is 32 + 16 + 4 + 1 = 53 and the ranks come
      // out as 3, 0, 2, 1.
      int r[4] = {xy + xz + xw, 1 - xy + yz + yw, 2 - xz - yz + zw, 3 - xw - yw - zw};
      // A real ordering gives the ranks 0, 1, 2 and 3 once each and so sets all four bits, 15. A
      // circular pattern such as x > y, y > z, z > x repeats a rank and leaves a bit clear.
      int seen = 0;
      for (int v : r)
        seen |= 1 << v;
      for (int k = 0; k < 4; k++)
        rank[c][k] = seen == 15 ? r[k] : 0;
    }
  }
};
constexpr SimplexOrder simplex_order;

// A 1-D gradient from the low four bits of a hash: size 1 to 8 from bits 0..2, sign from bit 3.
// Hash 13 gives 5 + 1 = 6, negated to -6.
inline float grad1(int h)
{
  float g = float((h & 7) + 1);
  return (h & 8) ? -g : g;
}

inline float pow4(float a)
{
  a *= a;
  return a * a;
}

// What one simplex corner adds at offset (x, y, z, w) from it: its gradient's dot product with the
// offset, faded by the fourth power of 0.6 minus the squared distance. The fade reaches 0 at the
// cut-off, so a corner drops out without a jump.
inline float simplexCorner(float x, float y, float z, float w, int hash)
{
  float t = 0.6f - x * x - y * y - z * z - w * w;
  if (t < 0)
    return 0;
  const float *g = grad4.g[hash & 31];
  return pow4(t) * (g[0] * x + g[1] * y + g[2] * z + g[3] * w);
}

// simplexCorner of four corners at once, corner k in lane k of x, y, z and w: the same
// operations, lane by lane.
inline __m128 simplexCorners(__m128 x, __m128 y, __m128 z, __m128 w, const int hash[4])
{
  __m128 t = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_set1_ps(0.6f), _mm_mul_ps(x, x)), _mm_mul_ps(y, y)),
    _mm_mul_ps(z, z)), _mm_mul_ps(w, w));
  __m128 g0 = _mm_load_ps(grad4.g[hash[0] & 31]), g1 = _mm_load_ps(grad4.g[hash[1] & 31]);
  __m128 g2 = _mm_load_ps(grad4.g[hash[2] & 31]), g3 = _mm_load_ps(grad4.g[hash[3] & 31]);
  _MM_TRANSPOSE4_PS(g0, g1, g2, g3); // now gradient coordinate c of corner k in lane k of gc
  __m128 dot = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(g0, x), _mm_mul_ps(g1, y)), _mm_mul_ps(g2, z)), _mm_mul_ps(g3, w));
  __m128 t2 = _mm_mul_ps(t, t);
  __m128 n = _mm_mul_ps(_mm_mul_ps(t2, t2), dot);
  // The fourth power makes a negative t positive, so lanes beyond the cut-off must be cleared
  // here; this is the early return of simplexCorner.
  return _mm_andnot_ps(_mm_cmplt_ps(t, _mm_setzero_ps()), n);
}

// Chains four lookups from l to i, each result offsetting the next index. Masking here lets
// callers pass a coordinate of 256, the step up from 255, which wraps to 0.
inline int hash4(unsigned i, unsigned j, unsigned k, unsigned l)
{
  return noise_perm[(i & 255) + noise_perm[(j & 255) + noise_perm[(k & 255) + noise_perm[l & 255]]]];
}

// Keeps the low n bits of a cell coordinate, so the pattern tiles every 2^n cells: n = 3 gives
// mask 7 and a tile of 8. Shifting a 32-bit value by 32 is undefined, so n >= 32 is handled apart;
// n <= 0 maps every cell to cell 0.
inline unsigned voronoiMask(int n) { return n <= 0 ? 0u : n >= 32 ? ~0u : (1u << n) - 1; }

// One of the nine cells around (ix, iz), dx and dz in -1..1: its feature point relative to the
// sample point and its id. Cell coordinates are unsigned so that any float input stays defined.
struct VoronoiCell
{
  float px, pz;
  int id;
};

inline VoronoiCell voronoiCell(int ix, int iz, int dx, int dz, float fx, float fz, unsigned mask)
{
  // A step of -1 becomes a wrapping unsigned addition, and the mask then brings it to the far side
  // of the tile: from cell 0 with mask 7 it gives cell 7.
  unsigned cx = unsigned(ix) + unsigned(dx), cz = unsigned(iz) + unsigned(dz);
  int h = noise_perm[(cx & mask & 255) + noise_perm[cz & mask & 255]];
  VoronoiCell c;
  // Uses the unwrapped step, so a neighbour across the tile's edge still lies next to the sample.
  // A point at 0.5 in the cell with dx = 1, seen from fx = 0.25, is at 1.25.
  c.px = noise_points[2 * h] + float(dx) - fx;
  c.pz = noise_points[2 * h + 1] + float(dz) - fz;
  // The wrapped z cell goes in the high 16 bits and the x cell in the low 16, so cell x 7, z 2 has
  // id 131079. Ids are distinct within a tile as long as n is at most 16.
  c.id = int(((cz & mask) << 16) | (cx & mask));
  return c;
}

// A ramp is read at s moved from -1..1 to 0..1, so -0.5 reads it at 0.25. Its value is used as it
// is, not moved back to -1..1.
inline float reshape(const FloatRamp *ramp, float s) { return ramp ? ramp->get((s + 1) / 2) : s; }
}

// Blends the gradients of the two integers around x, each faded to 0 at distance 1. At an integer
// the near term has offset 0 and the far one fade 0, so the result is 0 there whatever the
// gradients.
float noise1(float x)
{
  int i = floorInt(x);
  float t = x - float(i);
  // The unsigned cast makes negative cells wrap as well: cell -1 takes entry 255 and its right
  // neighbour entry 0.
  float g0 = grad1(noise_perm[unsigned(i) & 255]);
  float g1 = grad1(noise_perm[(unsigned(i) + 1) & 255]);
  float t1 = t - 1;
  return 0.4f * (g0 * t * pow4(1 - t * t) + g1 * t1 * pow4(1 - t1 * t1));
}

float noise4(float x, float y, float z, float w)
{
  // The skew and unskew factors of 4-D simplex noise, (sqrt(5) - 1) / 4 and (5 - sqrt(5)) / 20.
  // They belong together: G4 undoes the skew that F4 applies.
  const float F4 = 0.309017f, G4 = 0.1381966f;
  float s = (x + y + z + w) * F4;
  int i = floorInt(x + s), j = floorInt(y + s), k = floorInt(z + s), l = floorInt(w + s);
  // Summed in 64 bits because four large int cell coordinates could overflow an int.
  float t = float(int64_t(i) + j + k + l) * G4;
  float x0 = x - (float(i) - t), y0 = y - (float(j) - t), z0 = z - (float(k) - t), w0 = w - (float(l) - t);

  // The bit weights must match the index that SimplexOrder unpacks. Equal coordinates compare as
  // not greater, so the later one gets the higher rank and a tie still selects a valid order.
  int c = (x0 > y0 ? 32 : 0) | (x0 > z0 ? 16 : 0) | (y0 > z0 ? 8 : 0) | (x0 > w0 ? 4 : 0) | (y0 > w0 ? 2 : 0) | (z0 > w0 ? 1 : 0);
  const unsigned char *r = simplex_order.rank[c];
  // Corners 1..3 of the simplex: the coordinates of rank >= 3, >= 2 and >= 1 step up; corner 4
  // steps up in all four. Corners 1..4 go as lanes 0..3: coordinate offset (x0 - step) + G_k.
  const __m128i above = _mm_setr_epi32(2, 1, 0, -1);
  // The lanes of g are 1, 2, 3 and 4 times G4, since corner k is k unit steps from the first
  // corner and each step unskews by G4.
  const __m128 one = _mm_set1_ps(1.0f), g = _mm_setr_ps(G4, 0.2763932f, 0.41458982f, 0.5527864f);
  // Each mask lane is all ones where the rank exceeds the lane's limit, and the AND with 1.0f
  // turns it into a step of 1 or 0. Rank 2 against 2, 1, 0, -1 gives steps 0, 1, 1, 1.
  __m128i si = _mm_cmpgt_epi32(_mm_set1_epi32(r[0]), above), sj = _mm_cmpgt_epi32(_mm_set1_epi32(r[1]), above);
  __m128i sk = _mm_cmpgt_epi32(_mm_set1_epi32(r[2]), above), sl = _mm_cmpgt_epi32(_mm_set1_epi32(r[3]), above);
  __m128 xs = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(x0), _mm_and_ps(_mm_castsi128_ps(si), one)), g);
  __m128 ys = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(y0), _mm_and_ps(_mm_castsi128_ps(sj), one)), g);
  __m128 zs = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(z0), _mm_and_ps(_mm_castsi128_ps(sk), one)), g);
  __m128 ws = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(w0), _mm_and_ps(_mm_castsi128_ps(sl), one)), g);

  unsigned ii = unsigned(i) & 255, jj = unsigned(j) & 255, kk = unsigned(k) & 255, ll = unsigned(l) & 255;
  // The same steps as the masks above, as integers for hashing. The two must agree, and hash[k]
  // must belong to lane k, or a corner's offset would be paired with another corner's gradient.
  int i1 = r[0] >= 3, j1 = r[1] >= 3, k1 = r[2] >= 3, l1 = r[3] >= 3;
  int i2 = r[0] >= 2, j2 = r[1] >= 2, k2 = r[2] >= 2, l2 = r[3] >= 2;
  int i3 = r[0] >= 1, j3 = r[1] >= 1, k3 = r[2] >= 1, l3 = r[3] >= 1;
  const int hash[4] = {hash4(ii + i1, jj + j1, kk + k1, ll + l1), hash4(ii + i2, jj + j2, kk + k2, ll + l2),
    hash4(ii + i3, jj + j3, kk + k3, ll + l3), hash4(ii + 1, jj + 1, kk + 1, ll + 1)};
  float n0 = simplexCorner(x0, y0, z0, w0, hash4(ii, jj, kk, ll));
  alignas(16) float n[4];
  _mm_store_ps(n, simplexCorners(xs, ys, zs, ws, hash));
  return 27.0f * (n0 + n[0] + n[1] + n[2] + n[3]);
}

float old_tiled_noise2(float x, float z, int period)
{
  // The mask wraps cells only for a power of two up to 256: period 8 gives 7, so the right
  // neighbour of cell 7 is cell 0. Other periods don't give a plain modulo.
  unsigned m = unsigned(period - 1) & 255;
  int ix = floorInt(x), iz = floorInt(z);
  float fx = x - float(ix), fz = z - float(iz);
  float sum = 0;
  for (int oz = 0; oz < 2; oz++)
    for (int ox = 0; ox < 2; ox++)
    {
      int h = noise_perm[((unsigned(ix) + ox) & m) + noise_perm[(unsigned(iz) + oz) & m]];
      float dx = fx - float(ox), dz = fz - float(oz);
      // A corner at distance 1 or more adds nothing, so the four corners of the cell are enough
      // and the sum has no step at cell borders. The test below is needed because pow4 would make
      // a negative a positive.
      float a = 1 - dx * dx - dz * dz;
      if (a > 0)
        sum += pow4(a) * (grad2[h & 7][0] * dx + grad2[h & 7][1] * dz);
    }
  return 2.75f * sum;
}

// Both axes go round a circle of circumference period in 4-D, so the result tiles exactly.
TiledCoord tiled_coord(float x, float period)
{
  // With this radius one unit of x is one unit of arc, so the detail keeps its size whatever the
  // period. Period 4 gives radius 0.6366, and x = 1 is a quarter turn, about (0, 0.6366). The
  // period must not be 0.
  float a = HeightmapData::TWO_PI * x / period, r = period / HeightmapData::TWO_PI;
  return TiledCoord{float(r * cos(double(a))), float(r * sin(double(a)))};
}

// Each circle point depends on one coordinate and the period only, so a caller sampling a grid can
// compute the points once per row and column and use the overload that takes them.
float tiled_noise2(float x, float z, float period) { return tiled_noise2(tiled_coord(x, period), tiled_coord(z, period)); }

// Gives the four nearest feature points of the 3 by 3 cells around the sample, nearest first. The
// distances are squared, the points are relative to the sample, and any output may be null. With n
// of 1 or less the nine cells include repeats of the same wrapped cell, so an id can occur more
// than once.
void tiled_voronoi_noise2_near4(float x, float z, int n, float distances[4], int ids[4], Point2 points[4])
{
  unsigned mask = voronoiMask(n);
  int ix = floorInt(x), iz = floorInt(z);
  float fx = x - float(ix), fz = z - float(iz);
  // Nine candidates fill four places, so for ordinary input none of these starting values is left
  // at the end.
  float best[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  VoronoiCell kept[4] = {};
  for (int dz = -1; dz <= 1; dz++)
    for (int dx = -1; dx <= 1; dx++)
    {
      VoronoiCell c = voronoiCell(ix, iz, dx, dz, fx, fz, mask);
      float d = c.px * c.px + c.pz * c.pz;
      for (int k = 0; k < 4; k++)
        if (d < best[k]) // strictly: among equal distances the earlier visited stays first
        {
          // Shifts from the end so that no entry is overwritten before it is copied. Inserting 2
          // into 1, 3, 5, 9 gives 1, 2, 3, 5, and 9 drops out.
          for (int m = 3; m > k; m--)
          {
            best[m] = best[m - 1];
            kept[m] = kept[m - 1];
          }
          best[k] = d;
          kept[k] = c;
          // Going on would compare the same cell with the entry just shifted down and insert it a
          // second time.
          break;
        }
    }
  for (int k = 0; k < 4; k++)
  {
    if (distances)
      distances[k] = best[k];
    if (ids)
      ids[k] = kept[k].id;
    if (points)
      points[k] = Point2(kept[k].px, kept[k].pz);
  }
}

// Gives all nine cells unsorted, x running fastest, so index (dz + 1) * 3 + dx + 1 is a fixed
// neighbour and index 4 is the sample's own cell. Either output may be null.
void tiled_voronoi_noise2_all9(float x, float z, int n, Point2 points[9], int ids[9])
{
  unsigned mask = voronoiMask(n);
  int ix = floorInt(x), iz = floorInt(z);
  float fx = x - float(ix), fz = z - float(iz);
  int k = 0;
  for (int dz = -1; dz <= 1; dz++)
    for (int dx = -1; dx <= 1; dx++, k++)
    {
      VoronoiCell c = voronoiCell(ix, iz, dx, dz, fx, fz, mask);
      if (points)
        points[k] = Point2(c.px, c.pz);
      if (ids)
        ids[k] = c.id;
    }
}

// 1024 swaps and 512 points: the generator moves on by exactly 1536 draws.
void reseed_noise()
{
  // Starting from the identity makes the new table depend on the seed alone, not on the table
  // before it. The tables are plain globals that every noise function here reads, so no other
  // thread may sample noise during a reseed.
  for (int i = 0; i < 256; i++)
    noise_perm[i] = (unsigned char)i;
  // Swaps only move values, so each of 0..255 stays in the table exactly once.
  for (int pass = 0; pass < 4; pass++)
    for (int i = 0; i < 256; i++)
      std::swap(noise_perm[i], noise_perm[lcg_next(game_rnd_seed) & 255]);
  memcpy(noise_perm + 256, noise_perm, 256);
  // Drawn after the swaps; changing the order of the draws would give different noise for the same
  // seed.
  for (float &p : noise_points)
    p = lcg_frnd(game_rnd_seed);
}

// Octave o has weight gain^o, and the ramp reshapes each octave before it is weighted. The sum is
// not normalised: three octaves at gain 0.5 have a total weight of 1.75. The first octave is
// always added, even for octaves <= 0.
float sum_noise1_octaves(int octaves, const FloatRamp *ramp, float x, float gain)
{
  float s = reshape(ramp, noise1(x));
  float amp = gain;
  // Doubles the frequency and shifts by half a cell. noise1 is 0 at integers, so without the shift
  // an integer x would give 0 in every octave; with it, x = 0 is sampled at 0, 0.5, 1.5, 3.5.
  x = 2 * x + 0.5f;
  for (int o = 1; o < octaves && o < NOISE_MAX_OCTAVES; o++)
  {
    s += reshape(ramp, noise1(x)) * amp;
    amp *= gain;
    x = 2 * x + 0.5f;
  }
  return s;
}

float sum_tiled_noise2_octaves(int octaves, const FloatRamp *ramp, float x, float z, float period, float gain)
{
  float s = reshape(ramp, tiled_noise2(x, z, period));
  float amp = gain;
  x = 2 * x + 0.5f;
  z = 2 * z + 0.5f;
  // The period doubles with the coordinates, so the sum still tiles at the first period. With
  // period 4, x = 1 and x = 5 become 2.5 and 10.5, which are one new period of 8 apart.
  period *= 2;
  for (int o = 1; o < octaves && o < NOISE_MAX_OCTAVES; o++)
  {
    s += reshape(ramp, tiled_noise2(x, z, period)) * amp;
    amp *= gain;
    x = 2 * x + 0.5f;
    z = 2 * z + 0.5f;
    period *= 2;
  }
  return s;
}
