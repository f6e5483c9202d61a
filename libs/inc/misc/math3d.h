// math3d.h -- four-float SSE vectors, packed colours, row-vector 4x4 matrices, points and scalar helpers.
//
// Vectors are __m128 (vec4f) in registers: x, y, z, w. Matrices are four rows in the Direct3D
// row-vector convention: p' = p.x*row0 + p.y*row1 + p.z*row2 + p.w*row3, and A*B applies A
// first. Colours are 0xAARRGGBB. Results that the world depends on (colour packing, the fast
// floor and ceiling, wrap) are exact, so both trees compute the same bits: SSE rounding to
// nearest even, no contraction. Lane-wise +, -, *, / (also with a float) are the compiler's
// vector operators; -v flips the sign bits, neg4 is 0 - v.
#pragma once
#include <emmintrin.h>
#include <math.h>
#include <stdint.h>

typedef __m128 vec4f;
typedef __m128i vec4i;

// Scalars

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float smoothLerp(float a, float b, float t) { return a + (b - a) * (t * t) * (3 - 2 * t); }
inline float minf(float a, float b) { return a < b ? a : b; }
inline float maxf(float a, float b) { return a < b ? b : a; }
inline int minInt(int a, int b) { return a < b ? a : b; }
inline int maxInt(int a, int b) { return a < b ? b : a; }
// Nearest integer, ties to even (the processor's rounding).
inline int roundInt(float x) { return _mm_cvtss_si32(_mm_set_ss(x)); }
// Fast floor and ceiling: x -/+ 0.49999988 (0x3EFFFFFC) rounded to nearest; floorInt(0.99999994) is 1.
constexpr float FLOOR_BIAS = 0.49999988079071044921875f;
inline int floorInt(float x) { return roundInt(x - FLOOR_BIAS); }
inline int ceilInt(float x) { return roundInt(x + FLOOR_BIAS); }

// Vector construction and lanes

inline vec4f make4(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }
inline vec4f zero4() { return _mm_setzero_ps(); }
inline vec4f splat(float s) { return _mm_set1_ps(s); }
inline vec4f yOnly(float s) { return _mm_setr_ps(0, s, 0, 0); }
#define VEC4_SHUFFLE(v, a, b, c, d) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(d, c, b, a))
inline vec4f splatX(vec4f v) { return VEC4_SHUFFLE(v, 0, 0, 0, 0); }
inline vec4f splatY(vec4f v) { return VEC4_SHUFFLE(v, 1, 1, 1, 1); }
inline vec4f splatZ(vec4f v) { return VEC4_SHUFFLE(v, 2, 2, 2, 2); }
inline vec4f splatW(vec4f v) { return VEC4_SHUFFLE(v, 3, 3, 3, 3); }
inline vec4f yxwz(vec4f v) { return VEC4_SHUFFLE(v, 1, 0, 3, 2); }
inline vec4f zwxy(vec4f v) { return VEC4_SHUFFLE(v, 2, 3, 0, 1); }
inline vec4f xzxz(vec4f v) { return VEC4_SHUFFLE(v, 0, 2, 0, 2); }
inline float getX(vec4f v) { return _mm_cvtss_f32(v); }
inline float getY(vec4f v) { return _mm_cvtss_f32(splatY(v)); }
inline float getZ(vec4f v) { return _mm_cvtss_f32(splatZ(v)); }
inline float getW(vec4f v) { return _mm_cvtss_f32(splatW(v)); }
// Lane i (0..3) as its raw 32 bits.
inline uint32_t laneBits(vec4f v, int i)
{
  alignas(16) uint32_t u[4];
  _mm_store_ps((float *)u, v);
  return u[i];
}

inline vec4f load4(const float *p) { return _mm_load_ps(p); }
inline vec4f loadu4(const float *p) { return _mm_loadu_ps(p); }
inline void store4(float *p, vec4f v) { _mm_store_ps(p, v); }
inline void storeu4(float *p, vec4f v) { _mm_storeu_ps(p, v); }

// Arithmetic

inline vec4f neg4(vec4f v) { return _mm_sub_ps(_mm_setzero_ps(), v); }
inline vec4f abs4(vec4f v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }
inline vec4f min4(vec4f a, vec4f b) { return _mm_min_ps(a, b); }
inline vec4f max4(vec4f a, vec4f b) { return _mm_max_ps(a, b); }
// Min with 1 first, then max with 0: a NaN lane becomes 1.
inline vec4f saturate(vec4f v) { return _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(1.0f)), _mm_setzero_ps()); }
inline vec4f sqrt4(vec4f v) { return _mm_sqrt_ps(v); }
inline vec4f rsqrt4(vec4f v) { return _mm_rsqrt_ps(v); }
inline vec4f rcp4(vec4f v) { return _mm_rcp_ps(v); }
inline vec4f lerp4(vec4f a, vec4f b, vec4f t) { return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, a), t), a); }
inline vec4f lerp4(vec4f a, vec4f b, float t) { return lerp4(a, b, _mm_set1_ps(t)); }
inline vec4f smoothLerp4(vec4f a, vec4f b, vec4f t)
{
  vec4f k = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_add_ps(t, t)), _mm_mul_ps(t, t));
  return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, a), k), a);
}
inline vec4f smoothLerp4(vec4f a, vec4f b, float t) { return smoothLerp4(a, b, _mm_set1_ps(t)); }

// Comparisons give lane masks (all ones or all zeros)

inline vec4f cmpLt(vec4f a, vec4f b) { return _mm_cmplt_ps(a, b); }
inline vec4f cmpGt(vec4f a, vec4f b) { return _mm_cmpgt_ps(a, b); }
inline vec4f cmpGe(vec4f a, vec4f b) { return _mm_cmpge_ps(a, b); }
inline vec4f cmpEq(vec4f a, vec4f b) { return _mm_cmpeq_ps(a, b); }
inline vec4f cmpNe(vec4f a, vec4f b) { return _mm_cmpneq_ps(a, b); }
inline vec4f cmpLt(vec4f a, float s) { return _mm_cmplt_ps(a, _mm_set1_ps(s)); }
inline vec4f cmpLe(vec4f a, float s) { return _mm_cmple_ps(a, _mm_set1_ps(s)); }
inline vec4f cmpGt(vec4f a, float s) { return _mm_cmpgt_ps(a, _mm_set1_ps(s)); }
inline vec4f and4(vec4f a, vec4f b) { return _mm_and_ps(a, b); }
inline vec4f or4(vec4f a, vec4f b) { return _mm_or_ps(a, b); }
// (not a) and b.
inline vec4f andNot4(vec4f a, vec4f b) { return _mm_andnot_ps(a, b); }
inline vec4f &orAssign(vec4f &a, vec4f b) { return a = _mm_or_ps(a, b); }
inline vec4f select(vec4f mask, vec4f a, vec4f b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// Sign bits as 4 bits, bit i from lane i.
inline int signMask(vec4f v) { return _mm_movemask_ps(v); }

// Horizontal operations and lengths

inline vec4f hsum(vec4f v)
{
  vec4f s = _mm_add_ps(v, yxwz(v));
  return _mm_add_ps(s, VEC4_SHUFFLE(s, 3, 2, 1, 0));
}
inline vec4f hmax(vec4f v)
{
  vec4f m = _mm_max_ps(v, yxwz(v));
  return _mm_max_ps(m, zwxy(m));
}
inline vec4f dot4(vec4f a, vec4f b) { return hsum(_mm_mul_ps(a, b)); }
inline vec4f xyzMask() { return _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)); }
inline vec4f len3Sq(vec4f v) { return hsum(_mm_and_ps(_mm_mul_ps(v, v), xyzMask())); }
inline vec4f len3(vec4f v) { return _mm_sqrt_ps(len3Sq(v)); }
// Approximate: the hardware estimate (about 12 bits); w is scaled too.
inline vec4f norm3a(vec4f v) { return _mm_mul_ps(v, _mm_rsqrt_ps(len3Sq(v))); }
inline vec4f cross(vec4f a, vec4f b)
{
  vec4f r = _mm_sub_ps(_mm_mul_ps(VEC4_SHUFFLE(a, 1, 2, 0, 3), VEC4_SHUFFLE(b, 2, 0, 1, 3)),
                       _mm_mul_ps(VEC4_SHUFFLE(a, 2, 0, 1, 3), VEC4_SHUFFLE(b, 1, 2, 0, 3)));
  return _mm_and_ps(r, xyzMask());
}
inline vec4f dot2(vec4f a, vec4f b)
{
  vec4f p = _mm_mul_ps(a, b);
  return splatX(_mm_add_ss(p, splatY(p)));
}
inline vec4f len2Sq(vec4f v) { return dot2(v, v); }

// Integer conversions

inline vec4i toInt4(vec4f v) { return _mm_cvtps_epi32(v); }
inline vec4i truncInt4(vec4f v) { return _mm_cvttps_epi32(v); }
// Nearest integer of v - 0.49999991 (0x3EFFFFFD).
inline vec4i floorInt4(vec4f v) { return _mm_cvtps_epi32(_mm_sub_ps(v, _mm_set1_ps(0.49999991059303283691f))); }
inline vec4f toFloat4(vec4i i) { return _mm_cvtepi32_ps(i); }

// e to the power of each lane, computed here rather than by the runtime library so that
// both trees give the same bits: x = n*ln2 + r with |r| <= ln2/2, exp(r) by its Taylor
// series to r^7, scaled by 2^n through the exponent bits. Relative error about 2e-7.
inline vec4f exp4(vec4f x)
{
  x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-87.3f)), _mm_set1_ps(88.7f));
  vec4f n = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f))));
  // ln2 split in a part exact in float and the rest, so that x - n*ln2 loses nothing.
  vec4f r = _mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(0.693359375f)));
  r = _mm_sub_ps(r, _mm_mul_ps(n, _mm_set1_ps(-2.12194440e-4f)));
  vec4f p = _mm_set1_ps(1.0f / 5040);
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 720));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 120));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 24));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 6));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.5f));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f));
  p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f));
  // 2^n in two factors, so that n = 128 (exp(88.7)) and n = -126 stay representable.
  vec4i half = _mm_srai_epi32(_mm_cvtps_epi32(n), 1);
  vec4i rest = _mm_sub_epi32(_mm_cvtps_epi32(n), half);
  vec4f s1 = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(half, _mm_set1_epi32(127)), 23));
  vec4f s2 = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(rest, _mm_set1_epi32(127)), 23));
  return _mm_mul_ps(_mm_mul_ps(p, s1), s2);
}

// x and z folded to frac(c/256 + 16)*256 (c modulo 256 in [0, 256) for c > -4096); y, w kept.
inline vec4f wrapXZ256(vec4f v)
{
  vec4f t = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(0.00390625f)), _mm_set1_ps(16.0f));
  vec4f f = _mm_mul_ps(_mm_sub_ps(t, _mm_cvtepi32_ps(_mm_cvttps_epi32(t))), _mm_set1_ps(256.0f));
  vec4f xz = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
  return select(xz, f, v);
}

// Rectangles (min x, min y, max x, max y)

inline vec4f unionRect(vec4f a, vec4f b)
{
  vec4f lo = _mm_min_ps(a, b), hi = _mm_max_ps(a, b);
  return _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 2, 1, 0));
}
// Touching on b's low edge counts, on its high edge it does not.
inline bool overlapRect(vec4f a, vec4f b)
{
  vec4f az = zwxy(a);
  int le = _mm_movemask_ps(_mm_cmple_ps(b, az)) & 3;
  int gt = _mm_movemask_ps(_mm_cmpgt_ps(b, az)) & 12;
  return (le | gt) == 15;
}

// Colours

struct D3dColor
{
  uint32_t u;
  D3dColor() = default;
  constexpr D3dColor(uint32_t c) : u(c) {}
  constexpr D3dColor(unsigned r, unsigned g, unsigned b, unsigned a)
      : u(((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF)) {}
  // Red, green and blue of color with the byte a as alpha.
  constexpr D3dColor(D3dColor color, unsigned a) : u((color.u & 0xFFFFFF) | ((a & 0xFF) << 24)) {}
  constexpr operator uint32_t() const { return u; }
};

// (R, G, B, A) / 255, exact in every lane, alpha without sign trouble.
inline vec4f toFloat4(D3dColor c)
{
  vec4i v = _mm_and_si128(_mm_set1_epi32((int)c.u), _mm_setr_epi32(0x00FF0000, 0x0000FF00, 0x000000FF, (int)0xFF000000));
  v = _mm_xor_si128(v, _mm_setr_epi32(0, 0, 0, (int)0x80000000));
  vec4f f = _mm_add_ps(_mm_cvtepi32_ps(v), _mm_setr_ps(0, 0, 0, 2147483648.0f));
  return _mm_mul_ps(f, _mm_setr_ps(1.0f / (255.0f * 65536.0f), 1.0f / (255.0f * 256.0f), 1.0f / 255.0f,
                                   1.0f / (255.0f * 16777216.0f)));
}
// saturate(v)*255 rounded to nearest even, packed as 0xAARRGGBB.
inline D3dColor fromFloat4(vec4f v)
{
  vec4f s = _mm_mul_ps(saturate(v), _mm_set1_ps(255.0f));
  vec4i i = _mm_cvtps_epi32(VEC4_SHUFFLE(s, 2, 1, 0, 3));
  i = _mm_packs_epi32(i, i);
  i = _mm_packus_epi16(i, i);
  return D3dColor((uint32_t)_mm_cvtsi128_si32(i));
}
inline void lerpTo(D3dColor &color, vec4f target, float t)
{
  vec4f c = toFloat4(color);
  color = fromFloat4(_mm_add_ps(c, _mm_mul_ps(_mm_sub_ps(target, c), _mm_set1_ps(t))));
}

// Matrices

struct alignas(16) Matrix44
{
  vec4f row[4];
};
static_assert(sizeof(Matrix44) == 64, "handed to Direct3D as 16 floats");

inline Matrix44 identity44()
{
  return Matrix44{{make4(1, 0, 0, 0), make4(0, 1, 0, 0), make4(0, 0, 1, 0), make4(0, 0, 0, 1)}};
}
inline Matrix44 rotX(float a)
{
  float c = cosf(a), s = sinf(a);
  return Matrix44{{make4(1, 0, 0, 0), make4(0, c, -s, 0), make4(0, s, c, 0), make4(0, 0, 0, 1)}};
}
inline Matrix44 rotY(float a)
{
  float c = cosf(a), s = sinf(a);
  return Matrix44{{make4(c, 0, s, 0), make4(0, 1, 0, 0), make4(-s, 0, c, 0), make4(0, 0, 0, 1)}};
}
inline Matrix44 rotZ(float a)
{
  float c = cosf(a), s = sinf(a);
  return Matrix44{{make4(c, -s, 0, 0), make4(s, c, 0, 0), make4(0, 0, 1, 0), make4(0, 0, 0, 1)}};
}
// v.x*row0 + v.y*row1 + v.z*row2 + v.w*row3, summed in that order.
inline vec4f transform(vec4f v, const Matrix44 &m)
{
  vec4f r = _mm_mul_ps(splatX(v), m.row[0]);
  r = _mm_add_ps(r, _mm_mul_ps(splatY(v), m.row[1]));
  r = _mm_add_ps(r, _mm_mul_ps(splatZ(v), m.row[2]));
  return _mm_add_ps(r, _mm_mul_ps(splatW(v), m.row[3]));
}
inline Matrix44 mul44(const Matrix44 &a, const Matrix44 &b)
{
  return Matrix44{{transform(a.row[0], b), transform(a.row[1], b), transform(a.row[2], b), transform(a.row[3], b)}};
}
inline vec4f column(const Matrix44 &m, int i)
{
  alignas(16) float r[4][4];
  for (int k = 0; k < 4; k++)
    _mm_store_ps(r[k], m.row[k]);
  return make4(r[0][i], r[1][i], r[2][i], r[3][i]);
}

// One row of cofactors (before signs) of the rows other than r and the two rows whose 2x2
// minors are m1 = (s23, s23, s13, s12), m2 = (s13, s03, s03, s02), m3 = (s12, s02, s01, s01).
inline vec4f cofactorRow(vec4f r, vec4f m1, vec4f m2, vec4f m3)
{
  vec4f t = _mm_mul_ps(VEC4_SHUFFLE(r, 1, 0, 0, 0), m1);
  t = _mm_sub_ps(t, _mm_mul_ps(VEC4_SHUFFLE(r, 2, 2, 1, 1), m2));
  return _mm_add_ps(t, _mm_mul_ps(VEC4_SHUFFLE(r, 3, 3, 3, 2), m3));
}
// The 2x2 minors s_jk = a_j*b_k - a_k*b_j of two rows, arranged for cofactorRow.
inline void rowMinors(vec4f a, vec4f b, vec4f &m1, vec4f &m2, vec4f &m3)
{
  vec4f a_yxxx = VEC4_SHUFFLE(a, 1, 0, 0, 0), b_yxxx = VEC4_SHUFFLE(b, 1, 0, 0, 0);
  vec4f a_zzyy = VEC4_SHUFFLE(a, 2, 2, 1, 1), b_zzyy = VEC4_SHUFFLE(b, 2, 2, 1, 1);
  vec4f a_wwwz = VEC4_SHUFFLE(a, 3, 3, 3, 2), b_wwwz = VEC4_SHUFFLE(b, 3, 3, 3, 2);
  m1 = _mm_sub_ps(_mm_mul_ps(a_zzyy, b_wwwz), _mm_mul_ps(a_wwwz, b_zzyy));
  m2 = _mm_sub_ps(_mm_mul_ps(a_yxxx, b_wwwz), _mm_mul_ps(a_wwwz, b_yxxx));
  m3 = _mm_sub_ps(_mm_mul_ps(a_yxxx, b_zzyy), _mm_mul_ps(a_zzyy, b_yxxx));
}
// The adjugate over the determinant; no test for a zero determinant.
inline Matrix44 inverse44(const Matrix44 &m)
{
  vec4f s1, s2, s3, c1, c2, c3;
  rowMinors(m.row[2], m.row[3], s1, s2, s3);
  rowMinors(m.row[0], m.row[1], c1, c2, c3);
  vec4f even = _mm_setr_ps(1, -1, 1, -1), odd = _mm_setr_ps(-1, 1, -1, 1);
  vec4f k0 = _mm_mul_ps(cofactorRow(m.row[1], s1, s2, s3), even);
  vec4f k1 = _mm_mul_ps(cofactorRow(m.row[0], s1, s2, s3), odd);
  vec4f k2 = _mm_mul_ps(cofactorRow(m.row[3], c1, c2, c3), even);
  vec4f k3 = _mm_mul_ps(cofactorRow(m.row[2], c1, c2, c3), odd);
  vec4f invDet = _mm_div_ps(_mm_set1_ps(1.0f), dot4(m.row[0], k0));
  _MM_TRANSPOSE4_PS(k0, k1, k2, k3);
  return Matrix44{{_mm_mul_ps(k0, invDet), _mm_mul_ps(k1, invDet), _mm_mul_ps(k2, invDet), _mm_mul_ps(k3, invDet)}};
}
// Left-handed perspective; fov is the vertical field of view in radians.
inline Matrix44 perspective(float fov, float aspect, float znear, float zfar)
{
  float h = 1.0f / tanf(fov * 0.5f), w = h / aspect, q = zfar / (zfar - znear);
  return Matrix44{{make4(w, 0, 0, 0), make4(0, h, 0, 0), make4(0, 0, q, 1), make4(0, 0, -q * znear, 0)}};
}

// Points

struct Point2
{
  float x, y;
  Point2() = default;
  constexpr Point2(float px, float py) : x(px), y(py) {}
  float dot(const Point2 &o) const { return x * o.x + y * o.y; }
  Point2 &operator-=(const Point2 &o)
  {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Point2 perp() const { return Point2(-y, x); }
  // Exact length; a zero vector stays (0, 0).
  void normalize()
  {
    float l2 = x * x + y * y;
    float k = l2 > 0 ? 1.0f / sqrtf(l2) : 0.0f;
    x *= k;
    y *= k;
  }
  void set(vec4f v)
  {
    x = getX(v);
    y = getY(v);
  }
  void zero() { x = y = 0; }
};

struct Point3
{
  float x, y, z;
  Point3() = default;
  constexpr Point3(float px, float py, float pz) : x(px), y(py), z(pz) {}
  void set(vec4f v)
  {
    x = getX(v);
    y = getY(v);
    z = getZ(v);
  }
  void zero() { x = y = z = 0; }
};
