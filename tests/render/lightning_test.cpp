// lightning_test.cpp -- lightning bolts: the point count, the curve under jitter 0, the dark ends,
// the world wrap, the random draws, expiry in list order, the sweeping window, and degenerate
// input that must still give finite geometry.
#include "render/commonFx.h"
#include "render/fxVertex.h"
#include "render/lightning.h"
#include "render/sceneView.h"
#include "libs/inc/misc/rnd.h"
#include <gtest/gtest.h>
#include <math.h>
#include <vector>

namespace
{
const vec4f FROM = make4(10, 5, 10, 1), TO = make4(20, 5, 10, 1), TANGENT = make4(0, 4, 0, 0);

std::vector<RibbonVertex> drawn(const LightningBolt &b, float t)
{
  int n = b.points.size();
  std::vector<RibbonVertex> v(size_t(n - 1) * 6);
  b.write(t, 1, n, (char *)v.data());
  return v;
}

class LightningTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    reset_common_fx();
    game_rnd_seed = 12345;
    cur_view_itm = identity44();
    cur_view_itm.row[3] = make4(15, 5, -10, 1); // south of the bolt, looking north
  }
};
} // namespace

TEST_F(LightningTest, AtLeastThreePoints)
{
  for (int count : {-5, 0, 1, 2, 3, 40})
  {
    add_lightning_fx(FROM, TO, TANGENT, 0.5f, 2, 1, 1, 0xFFFFFFFF, count);
    EXPECT_EQ(bolt_list.last().points.size(), count < 3 ? 3 : count) << count;
  }
}

TEST_F(LightningTest, WithoutJitterThePointsLieOnTheCurve)
{
  add_lightning_fx(FROM, TO, TANGENT, 0.5f, 2, 0, 1, 0xFFFFFFFF, 9);
  const LightningBolt &b = bolt_list[0];
  for (int i = 0; i < 9; i++)
  {
    float s = i / 8.0f;
    vec4f want = FROM + TANGENT * s + (TO - FROM - TANGENT) * (s * s);
    EXPECT_FLOAT_EQ(getX(b.points[i].pos), getX(want)) << i;
    EXPECT_FLOAT_EQ(getY(b.points[i].pos), getY(want)) << i;
    EXPECT_FLOAT_EQ(getZ(b.points[i].pos), getZ(want)) << i;
  }
}

TEST_F(LightningTest, FourDrawsGiveTheStartOfTheTextureAndTheNoise)
{
  uint64_t seed = game_rnd_seed;
  float w0 = lcg_frnd(seed);
  for (int i = 0; i < 3; i++)
    lcg_next(seed);
  add_lightning_fx(FROM, TO, TANGENT, 0.5f, 2, 1, 1, 0xFFFFFFFF, 5);
  EXPECT_EQ(game_rnd_seed, seed);
  const LightningBolt &b = bolt_list[0];
  EXPECT_FLOAT_EQ(b.points[0].u, w0);
  for (int i = 1; i < 5; i++) // u grows by 1 / (16 h) per world unit
    EXPECT_NEAR(b.points[i].u - b.points[i - 1].u, getX(len3(b.points[i].pos - b.points[i - 1].pos)) / 8, 1e-5f);
  // The jitter moves the middle off the curve, never the ends.
  EXPECT_FLOAT_EQ(getX(b.points[4].pos), 20);
  EXPECT_GT(getX(len3(b.points[2].pos - (FROM + TANGENT * 0.5f + (TO - FROM - TANGENT) * 0.25f))), 0.001f);
}

TEST_F(LightningTest, EndsAreDrawnDarkWhateverTheColour)
{
  add_lightning_fx(FROM, TO, TANGENT, 0.5f, 2, 1, 1, 0xFFFF8040, 5);
  const LightningBolt &b = bolt_list[0];
  EXPECT_EQ(b.points[0].color, 0u);
  EXPECT_EQ(b.points[4].color, 0u);
  EXPECT_EQ(b.points[2].color, 0xFFFF8040u);
  std::vector<RibbonVertex> v = drawn(b, 0.5f); // p = 0.5: all lit
  EXPECT_EQ(v[0].color, 0u);
  EXPECT_EQ(v.back().color, 0u);
  EXPECT_EQ(v[6 + 2].color, 0xFFFF8040u); // point 2
}

TEST_F(LightningTest, WindowSweepsFromStartToEnd)
{
  add_lightning_fx(FROM, TO, TANGENT, 0.5f, 2, 1, 1, 0xFFFFFFFF, 11);
  const LightningBolt &b = bolt_list[0];
  // Point i's drawn colour is the segment i vertex at index 2 (its + side).
  auto lit = [&](float t, int i) { return drawn(b, t)[size_t(i - 1) * 6 + 2].color >> 24; };
  EXPECT_EQ(lit(0.1f, 1), 255u); // p = 0.1: lit up to s = 0.2
  EXPECT_EQ(lit(0.1f, 5), 0u);
  EXPECT_EQ(lit(0.9f, 5), 0u); // p = 0.9: lit from s = 0.8
  EXPECT_EQ(lit(0.9f, 9), 255u);
  EXPECT_GT(lit(0.5f, 5), 254u);
}

TEST_F(LightningTest, TargetWrapsNextToTheStart)
{
  add_lightning_fx(FROM, FROM + make4(200, 0, 0, 0), zero4(), 0.5f, 2, 0, 1, 0xFFFFFFFF, 3);
  EXPECT_FLOAT_EQ(getX(bolt_list[0].points[2].pos), 10 - 56);
}

TEST_F(LightningTest, ExpiredBoltsGoInOneUpdateInListOrder)
{
  add_lightning_fx(FROM, TO, TANGENT, 0.5f, 2, 1, 0, 0xFFFFFFFF, 3);
  update_common_fx(FX_UPDATE_STEP);
  EXPECT_EQ(bolt_list.size(), 0); // a lifetime of 0 ends at the first update

  for (float life : {1.0f, 0.01f, 1.0f, 0.01f, 0.01f})
    add_lightning_fx(FROM, TO, TANGENT, life, 2, 1, life, 0xFFFFFFFF, 3); // the width tells them apart
  update_common_fx(FX_UPDATE_STEP);
  ASSERT_EQ(bolt_list.size(), 2);
  for (int i = 0; i < 2; i++)
  {
    EXPECT_FLOAT_EQ(bolt_list[i].halfWidth, 1);
    EXPECT_FLOAT_EQ(bolt_list[i].age, FX_UPDATE_STEP); // the moved bolt aged once, in its turn
  }
}

TEST_F(LightningTest, DegenerateInputGivesFiniteGeometry)
{
  const struct
  {
    vec4f to, tangent;
    float halfWidth, wavelength, jitter, lifetime;
  } cases[] = {
      {TO, TANGENT, 0, 2, 1, 1},
      {TO, TANGENT, 0.5f, 0, 1, 1},
      {TO, TANGENT, 0.5f, 2, 1, 0},
      {TO, TANGENT, 0.5f, 2, 1, -1},
      {FROM, zero4(), 0.5f, 2, 0, 1},              // every point in one place
      {make4(5, 5, 30, 1), zero4(), 0.5f, 2, 0, 1}, // along the view ray from the camera
  };
  for (auto &c : cases)
  {
    reset_common_fx();
    add_lightning_fx(FROM, c.to, c.tangent, c.halfWidth, c.wavelength, c.jitter, c.lifetime, 0xFFFFFFFF, 7);
    cur_view_itm.row[3] = make4(15, 5, -10, 1);
    for (float t : {0.0f, 0.02f})
      for (const RibbonVertex &v : drawn(bolt_list[0], t))
      {
        ASSERT_TRUE(isfinite(v.x) && isfinite(v.y) && isfinite(v.z)) << c.halfWidth << " " << c.wavelength;
        ASSERT_TRUE(isfinite(v.u) && isfinite(v.v)) << c.halfWidth << " " << c.wavelength;
      }
  }
}

TEST_F(LightningTest, SidesFaceTheCameraAtTheHalfWidth)
{
  add_lightning_fx(FROM, TO, zero4(), 0.5f, 2, 0, 1, 0xFFFFFFFF, 3); // a straight bolt along x
  std::vector<RibbonVertex> v = drawn(bolt_list[0], 0);
  // Seen from the south, the ribbon spreads vertically: + side and - side 1 apart in y.
  EXPECT_NEAR(fabsf(v[0].y - v[1].y), 1, 2e-3f);
  EXPECT_NEAR(v[0].z, v[1].z, 1e-3f);
}
