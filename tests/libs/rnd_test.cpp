// rnd_test.cpp -- the seeded generator and the wrap of positions on the torus.
#include "libs/inc/misc/rnd.h"
#include <gtest/gtest.h>

namespace
{
void expect_vec(vec4f v, float x, float y, float z, float w)
{
  EXPECT_EQ(getX(v), x);
  EXPECT_EQ(getY(v), y);
  EXPECT_EQ(getZ(v), z);
  EXPECT_EQ(getW(v), w);
}
}

TEST(Rnd, FirstStepFromZero)
{
  uint64_t s = 0;
  EXPECT_EQ(lcg_next(s), 335903614u);
  EXPECT_EQ(s, 1442695040888963407ull);
}

TEST(Rnd, SameSeedSameSequence)
{
  uint64_t a = 12345, b = 12345;
  for (int i = 0; i < 1000; i++)
  {
    ASSERT_EQ(lcg_frnd(a), lcg_frnd(b));
    float r = lcg_range(a, 5.0f, -3.0f);
    ASSERT_EQ(r, lcg_range(b, 5.0f, -3.0f));
    ASSERT_GE(r, -3.0f);
    ASSERT_LE(r, 5.0f);
    float s = lcg_srnd(a);
    ASSERT_EQ(s, lcg_srnd(b));
    ASSERT_GE(s, -1.0f);
    ASSERT_LE(s, 1.0f);
  }
  uint64_t one = 7, two = 7;
  lcg_frnd(one); // each output is exactly one step
  lcg_next(two);
  EXPECT_EQ(one, two);
}

// 1.0 only from rounding the largest output: the state before a step that yields h = 2^32-1.
TEST(Rnd, LargestOutputRoundsToOne)
{
  const uint64_t A = 6364136223846793005ull, C = 1442695040888963407ull;
  uint64_t inv = A; // inverse of A modulo 2^64 by Newton steps
  for (int i = 0; i < 6; i++)
    inv *= 2 - A * inv;
  uint64_t s = (0xFFFFFFFF00000000ull - C) * inv;
  uint64_t t = s;
  EXPECT_EQ(lcg_next(t), 0xFFFFFFFFu);
  EXPECT_EQ(lcg_frnd(s), 1.0f);
}

TEST(Wrap, WorldFoldsIntoHalfOpenRange)
{
  expect_vec(wrap_world(make4(384, 7, -384, 1)), 128, 7, 128, 1);
  expect_vec(wrap_world(make4(256, 0, -256, 0)), 0, 0, 0, 0);
  expect_vec(wrap_world(make4(130, 0, -130, 0)), -126, 0, 126, 0);
  expect_vec(wrap_world(make4(128, 0, -128, 0)), 128, 0, 128, 0);
  expect_vec(wrap_world(make4(-0.25f, 0, 255.75f, 0)), -0.25f, 0, -0.25f, 0);
  // beyond 2^31 cells the conversion to integers cannot help; the fold stays exact
  expect_vec(wrap_world(make4(16777218.0f, 0, -1e20f, 0)), 2, 0, 0, 0);
}

TEST(Wrap, FoldIsIdempotentAndOffsetsAreWholeTurns)
{
  uint64_t s = 99;
  for (int i = 0; i < 2000; i++)
  {
    vec4f v = make4(lcg_range(s, -5000, 5000), 3, lcg_range(s, -5000, 5000), 4);
    vec4f w = wrap_world(v);
    ASSERT_EQ(signMask(cmpEq(wrap_world(w), w)), 0xF);
    ASSERT_GT(getX(w), -128.0f);
    ASSERT_LE(getX(w), 128.0f);
    vec4f b = make4(lcg_range(s, 0, 256), 0, lcg_range(s, 0, 256), 0);
    vec4f o = wrap_offset(v, b);
    float turns = getX(o) / 256;
    ASSERT_EQ(turns, (float)(int)turns);
    ASSERT_EQ(getY(o), 0);
    ASSERT_EQ(getW(o), 0);
  }
}

TEST(Wrap, NearestCopy)
{
  expect_vec(wrap_near(make4(250, 1, 5, 0), make4(2, 9, 250, 0)), -6, 1, 261, 0);
  expect_vec(wrap_offset(make4(250, 1, 5, 0), make4(2, 9, 250, 0)), -256, 0, 256, 0);
}
