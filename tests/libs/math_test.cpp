// math_test.cpp -- exact colour packing and rounding, vector helpers, rectangles and matrices.
#include "libs/inc/misc/math3d.h"
#include <gtest/gtest.h>
#include <string.h>

namespace
{
// Makes a float from its exact bit pattern, for values next to a rounding limit that a decimal
// literal would obscure.
float from_bits(uint32_t u)
{
  float f;
  memcpy(&f, &u, 4);
  return f;
}

void expect_vec(vec4f v, float x, float y, float z, float w)
{
  // Exact comparison: 0 and -0 count as equal and NaN equals nothing, so a test that cares about
  // the sign of zero has to look at laneBits.
  EXPECT_EQ(getX(v), x);
  EXPECT_EQ(getY(v), y);
  EXPECT_EQ(getZ(v), z);
  EXPECT_EQ(getW(v), w);
}

void expect_near44(const Matrix44 &a, const Matrix44 &b, float eps)
{
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      EXPECT_NEAR(from_bits(laneBits(a.row[r], c)), from_bits(laneBits(b.row[r], c)), eps)
          << "row " << r << " column " << c;
}
}

TEST(Colour, PackingRoundsToEvenAndClamps)
{
  // Lanes x, y, z, w are red, green, blue, alpha, packed as 0xAARRGGBB. In the third row 2 and -1
  // clamp to FF and 00, 0.25 * 255 = 63.75 rounds to 0x40, and the alpha 0.5 becomes 0x80.
  struct Case
  {
    vec4f v;
    uint32_t expected;
  } cases[] = {
      {make4(1, 0.5f, 0, 1), 0xFFFF8000},               // 127.5 -> 128
      {make4(from_bits(0x3C20A0A1), 0, 0, 0), 0x00020000}, // 2.5 -> 2, not 3
      {make4(2, -1, 0.25f, 0.5f), 0x80FF0040},
      {make4(NAN, 0, 0, 0), 0x00FF0000},                 // saturate turns NaN into 1
      {make4(1e30f, -1e30f, 1, -0.0f), 0x00FF00FF},
  };
  for (const Case &c : cases)
    EXPECT_EQ((uint32_t)fromFloat4(c.v), c.expected) << std::hex << c.expected;
}

TEST(Colour, UnpackingIsExactAndRoundTrips)
{
  expect_vec(toFloat4(D3dColor(0xFF000000)), 0, 0, 0, 1);
  expect_vec(toFloat4(D3dColor(0x00FFFFFF)), 1, 1, 1, 0);
  for (uint32_t b = 0; b < 256; b++)
  {
    // Each of the four channels runs through all 256 byte values, mostly with different values
    // side by side, so swapped channels would show.
    D3dColor c(b, 255 - b, b ^ 0x5A, b);
    ASSERT_EQ((uint32_t)fromFloat4(toFloat4(c)), (uint32_t)c) << b;
  }
}

TEST(Colour, ConstructorsPlaceTheBytes)
{
  EXPECT_EQ((uint32_t)D3dColor(0x12, 0x34, 0x56, 0x78), 0x78123456u);
  // Takes the colour from the first argument and replaces its alpha.
  EXPECT_EQ((uint32_t)D3dColor(D3dColor(0xFFFF8000), 0x80), 0x80FF8000u);
  D3dColor c(0xFF000000);
  lerpTo(c, make4(1, 1, 1, 1), 0.5f);
  EXPECT_EQ((uint32_t)c, 0xFF808080u); // 127.5 -> 128
}

TEST(Scalar, FastFloorAndCeiling)
{
  // Four float steps below one half.
  EXPECT_EQ(FLOOR_BIAS, from_bits(0x3EFFFFFC));
  struct Case
  {
    float x;
    // Rounding takes ties to the even neighbour: 1.5 and 2.5 both give 2, and -2.5 gives -2.
    int floor, ceil, round;
  } cases[] = {
      {2.0f, 2, 2, 2},   {-0.5f, -1, 0, 0},  {2.1f, 2, 3, 2}, {1.5f, 1, 2, 2},
      {2.5f, 2, 3, 2},   {-2.5f, -3, -2, -2}, {0.0f, 0, 0, 0}, {-1.0f, -1, -1, -1},
      {0.99999994f, 1, 1, 1}, // by design of the fast floor
  };
  for (const Case &c : cases)
  {
    EXPECT_EQ(floorInt(c.x), c.floor) << c.x;
    EXPECT_EQ(ceilInt(c.x), c.ceil) << c.x;
    EXPECT_EQ(roundInt(c.x), c.round) << c.x;
  }
  // _mm_store_si128 requires a 16-byte aligned address.
  alignas(16) int f[4];
  _mm_store_si128((vec4i *)f, floorInt4(make4(2.0f, -0.5f, 1.5f, -2.5f)));
  EXPECT_EQ(f[0], 2);
  EXPECT_EQ(f[1], -1);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(f[3], -3);
  _mm_store_si128((vec4i *)f, toInt4(make4(2.5f, 3.5f, -2.5f, -0.6f)));
  EXPECT_EQ(f[0], 2);
  EXPECT_EQ(f[1], 4);
  EXPECT_EQ(f[2], -2);
  EXPECT_EQ(f[3], -1);
  _mm_store_si128((vec4i *)f, truncInt4(make4(2.9f, -2.9f, 0.5f, -0.5f)));
  EXPECT_EQ(f[0], 2);
  EXPECT_EQ(f[1], -2);
  // The OR is zero only if both lanes are.
  EXPECT_EQ(f[2] | f[3], 0);
}

TEST(Scalar, Lerps)
{
  EXPECT_EQ(lerp(2, 6, 0.25f), 3);
  // Halfway and at the end the smooth curve meets the straight line, so the results are exact.
  EXPECT_EQ(smoothLerp(0, 10, 0.5f), 5);
  EXPECT_EQ(smoothLerp(0, 10, 1), 10);
  expect_vec(lerp4(make4(0, 2, 4, 6), make4(4, 2, 0, 10), 0.5f), 2, 2, 2, 8);
  // Each lane has its own weight: 0 keeps the start, 1 takes the end, 0.5 lands halfway.
  expect_vec(smoothLerp4(zero4(), make4(1, 2, 4, 8), make4(0, 0.5f, 1, 0.5f)), 0, 1, 4, 4);
  EXPECT_EQ(minf(1, 2), 1);
  EXPECT_EQ(maxf(1, 2), 2);
  EXPECT_EQ(minInt(-3, 2), -3);
  EXPECT_EQ(maxInt(-3, 2), 2);
}

TEST(Vector, LaneOperations)
{
  vec4f v = make4(1, -2, 3, -4);
  expect_vec(yxwz(v), -2, 1, -4, 3);
  expect_vec(zwxy(v), 3, -4, 1, -2);
  expect_vec(xzxz(v), 1, 3, 1, 3);
  expect_vec(splatZ(v), 3, 3, 3, 3);
  expect_vec(abs4(v), 1, 2, 3, 4);
  expect_vec(neg4(zero4()), 0, 0, 0, 0);
  EXPECT_EQ(laneBits(neg4(zero4()), 0), 0u); // 0 - v, not a sign flip
  expect_vec(saturate(make4(-1, 0.5f, 2, NAN)), 0, 0.5f, 1, 1);
  expect_vec(hsum(v), -2, -2, -2, -2);
  expect_vec(hmax(v), 3, 3, 3, 3);
  expect_vec(dot4(v, make4(1, 1, 1, 1)), -2, -2, -2, -2);
  // The 100 in w must not count: 1 + 4 + 4 = 9.
  expect_vec(len3Sq(make4(1, 2, 2, 100)), 9, 9, 9, 9);
  expect_vec(len3(make4(1, 2, 2, 100)), 3, 3, 3, 3);
  expect_vec(dot2(make4(1, 2, 100, 100), make4(3, 4, 5, 6)), 11, 11, 11, 11);
  expect_vec(len2Sq(make4(3, 4, 100, 100)), 25, 25, 25, 25);
  expect_vec(yOnly(7), 0, 7, 0, 0);
  // Lane x is bit 0 and w is bit 3; y and w are negative, which gives binary 1010.
  EXPECT_EQ(signMask(v), 0xA);
  EXPECT_EQ(signMask(cmpLt(v, 0.0f)), 0xA);
  // Only z fails, 3 against 4, so bits 0, 1 and 3 remain: 0xB.
  EXPECT_EQ(signMask(cmpGe(v, make4(1, -2, 4, -5))), 0xB);
  EXPECT_EQ(signMask(cmpNe(v, make4(1, -2, 4, -5))), 0xC);
  expect_vec(select(cmpGt(v, 0.0f), v, zero4()), 1, 0, 3, 0);
  vec4f n = norm3a(make4(3, 0, 4, 0));
  // The wide tolerance allows for an approximate normalisation; the exact answer is 3/5 and 4/5.
  EXPECT_NEAR(getX(n), 0.6f, 1e-3f);
  EXPECT_NEAR(getZ(n), 0.8f, 1e-3f);
}

TEST(Vector, CrossProduct)
{
  expect_vec(cross(make4(1, 0, 0, 7), make4(0, 1, 0, 9)), 0, 0, 1, 0);
  // The result's w has to be 0 even here, where subtracting the product of the w lanes from itself
  // would give NaN.
  expect_vec(cross(make4(0, 1, 0, INFINITY), make4(1, 0, 0, INFINITY)), 0, 0, -1, 0);
  expect_vec(cross(make4(1, 2, 3, 0), make4(4, 5, 6, 0)), -3, 6, -3, 0);
}

TEST(Vector, ExpFollowsTheRuntimeClosely)
{
  EXPECT_EQ(getX(exp4(zero4())), 1.0f);
  // Stays within the range where e^x is a normal finite float; the ratio makes the limit a
  // relative error.
  for (float x = -80; x <= 80; x += 0.37f)
  {
    float e = getX(exp4(splat(x))), ref = expf(x);
    ASSERT_NEAR(e / ref, 1.0f, 4e-7f) << x;
  }
}

TEST(Vector, WrapXZ256)
{
  // Only x and z wrap into 0 to 255 for these whole values: -1 gives 255 and 257 gives 1, while y
  // and w pass through.
  expect_vec(wrapXZ256(make4(-1, 5, 257, 1)), 255, 5, 1, 1);
  expect_vec(wrapXZ256(make4(512, -300, -256, 2)), 0, -300, 0, 2);
}

TEST(Rect, UnionAndOverlap)
{
  // A rectangle is (min x, min y, max x, max y); the union takes the smaller minimum and the
  // larger maximum on each axis.
  expect_vec(unionRect(make4(0, 0, 2, 2), make4(-1, 1, 1, 5)), -1, 0, 2, 5);
  vec4f a = make4(0, 0, 10, 10);
  // Touching edges are treated differently on the two sides, so swapping the arguments can change
  // the answer for rectangles that only touch.
  struct Case
  {
    vec4f b;
    bool overlap;
  } cases[] = {
      {make4(5, 5, 15, 15), true},
      {make4(-5, 0, 0, 10), false}, // b's maximum on a's minimum
      {make4(10, 0, 20, 10), true}, // b's minimum on a's maximum
      {make4(0, 11, 10, 20), false},
      {make4(2, 2, 3, 3), true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(overlapRect(a, c.b), c.overlap) << getX(c.b) << "," << getY(c.b);
}

TEST(Matrix, RowVectorConvention)
{
  Matrix44 t = identity44();
  // Vectors are rows multiplied from the left, so the translation sits in row 3.
  t.row[3] = make4(10, 20, 30, 1);
  vec4f p = make4(1, 0, 0, 1);
  Matrix44 rz = rotZ(1.5707963f);
  // rotate first, then translate
  vec4f q = transform(p, mul44(rz, t));
  EXPECT_NEAR(getX(q), 10, 1e-5f);
  EXPECT_NEAR(getY(q), 19, 1e-5f); // row 0 of rotZ is (c, -s, 0, 0)
  EXPECT_NEAR(getZ(q), 30, 1e-5f);
  expect_vec(column(t, 3), 0, 0, 0, 1);
  expect_vec(column(t, 0), 1, 0, 0, 10);
}

TEST(Matrix, InverseUndoes)
{
  for (float a : {0.3f, -2.0f, 1.0f})
  {
    expect_near44(inverse44(rotY(a)), rotY(-a), 1e-6f);
    expect_near44(inverse44(rotX(a)), rotX(-a), 1e-6f);
  }
  Matrix44 m = mul44(mul44(rotX(0.4f), rotZ(-1.1f)), rotY(2.3f));
  // The scale here and the shear below make the matrix non-orthogonal, so a transpose could not
  // pass for its inverse.
  m.row[0] = m.row[0] * 2.0f;
  m.row[3] = make4(5, -7, 3, 1);
  m.row[1] = m.row[1] + make4(0, 0, 0, 0.25f);
  expect_near44(mul44(m, inverse44(m)), identity44(), 1e-5f);
  expect_near44(mul44(inverse44(m), m), identity44(), 1e-5f);
}

TEST(Matrix, PerspectiveMapsDepthRange)
{
  Matrix44 p = perspective(1.0f, 16.0f / 9.0f, 0.5f, 100.0f);
  for (float z : {0.5f, 100.0f})
  {
    vec4f c = transform(make4(0, 0, z, 1), p);
    // After division by w the near plane maps to depth 0 and the far plane to 1.
    EXPECT_NEAR(getZ(c) / getW(c), z == 0.5f ? 0.0f : 1.0f, 1e-6f);
  }
  // The first argument is the full vertical angle in radians, hence the tangent of its half; x is
  // further divided by the aspect ratio.
  float h = 1.0f / tanf(0.5f);
  EXPECT_EQ(getY(p.row[1]), h);
  EXPECT_EQ(getX(p.row[0]), h / (16.0f / 9.0f));
}

TEST(Point, Operations)
{
  Point2 a(3, 4);
  a.normalize();
  EXPECT_FLOAT_EQ(a.x, 0.6f);
  EXPECT_FLOAT_EQ(a.y, 0.8f);
  Point2 z(0, 0);
  // A zero vector has no direction: it stays zero and does not become NaN.
  z.normalize();
  EXPECT_EQ(z.x, 0);
  EXPECT_EQ(z.y, 0);
  Point2 b(1, 2);
  b -= Point2(3, 5);
  EXPECT_EQ(b.dot(Point2(1, 1)), -5);
  // b is now (-2, -3), and perp turns (x, y) into (-y, x).
  Point2 p = b.perp();
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -2);
  Point3 q;
  // The fourth lane is dropped.
  q.set(make4(1, 2, 3, 4));
  EXPECT_EQ(q.z, 3);
  static_assert(sizeof(Point3) == 12, "packed");
}
