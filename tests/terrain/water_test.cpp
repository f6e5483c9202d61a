// water_test.cpp -- the water simulation on small fixtures: spreading, blocking, films, foam, wrap.
#include "terrainTest.h"

using namespace HeightmapData;
using namespace terrain_test;

using WaterTest = TerrainTest;

namespace
{
double totalWater()
{
  double s = 0;
  for (auto &row : water)
    for (Water &w : row)
      s += w.depth;
  return s;
}
}

TEST_F(WaterTest, OneWetCellSpreadsToItsFourNeighbours)
{
  struct Case
  {
    int x, z;
  } cases[] = {{100, 60}, {0, 0}, {255, 255}}; // the last two across the wrap
  for (const Case &c : cases)
  {
    SetUp();
    waterAt(c.x, c.z).depth = 1;
    simWater(0.05f);
    EXPECT_FLOAT_EQ(waterAt(c.x, c.z).depth, 0.6f);
    for (int k = 0; k < 4; k++)
    {
      int nx = c.x + (k == 0) - (k == 1), nz = c.z + (k == 2) - (k == 3);
      EXPECT_FLOAT_EQ(waterAt(nx, nz).depth, 0.1f) << nx << "," << nz;
    }
    EXPECT_EQ(waterAt(c.x + 1, c.z + 1).depth, 0);
    EXPECT_NEAR(totalWater(), 1, 1e-6);
    EXPECT_EQ(tmpw[c.z & 255][c.x & 255].depth, 1); // the state before the step
  }
}

TEST_F(WaterTest, StillWaterStaysStill)
{
  for (auto &row : water)
    for (Water &w : row)
      w = Water{1, 0, 0, 0.5f};
  simWater(0.05f);
  for (auto &row : water)
    for (Water &w : row)
    {
      ASSERT_EQ(w.depth, 1);
      ASSERT_EQ(w.vx, 0);
      ASSERT_EQ(w.vz, 0);
      ASSERT_FLOAT_EQ(w.foam, 0.5f * (1 - 5 * 0.05f)); // averaged over equal neighbours, decayed
    }
  simWater(0.2f); // decay max(0, 1 - 5 dt) is 0
  EXPECT_EQ(waterAt(3, 3).foam, 0);
}

TEST_F(WaterTest, HigherDryGroundBlocksItsFace)
{
  heightAt(51, 40) = 5; // east of the wet cell
  waterAt(50, 40).depth = 1;
  simWater(0.05f);
  EXPECT_EQ(waterAt(50, 40).vx, 0);
  EXPECT_GE(waterAt(50, 40).foam, 0.01f);
  EXPECT_EQ(waterAt(51, 40).depth, 0);
  EXPECT_FLOAT_EQ(waterAt(49, 40).depth, 0.1f);
  EXPECT_FLOAT_EQ(waterAt(50, 41).depth, 0.1f);
  EXPECT_FLOAT_EQ(waterAt(50, 40).depth, 0.7f);
}

TEST_F(WaterTest, ThinFilmsStayPut)
{
  // One wet cell on flat ground would send out 0.4 of its depth in a step of 0.05 s: films up
  // to 0.0025 move no more than 0.001 and stay.
  struct Case
  {
    float depth;
    bool moves;
  } cases[] = {{0.002f, false}, {0.0024f, false}, {0.003f, true}};
  for (const Case &c : cases)
  {
    SetUp();
    waterAt(20, 20).depth = c.depth;
    simWater(0.05f);
    EXPECT_EQ(waterAt(20, 20).depth < c.depth, c.moves) << c.depth;
    EXPECT_EQ(waterAt(21, 20).depth > 0, c.moves) << c.depth;
  }
}

TEST_F(WaterTest, ACellNeverLosesMoreThanItHad)
{
  waterAt(20, 20).depth = 1;
  simWater(1); // out = 160 d: cut to the depth
  EXPECT_EQ(waterAt(20, 20).depth, 0);
  EXPECT_NEAR(totalWater(), 1, 1e-6);
  for (auto &row : water)
    for (Water &w : row)
      ASSERT_GE(w.depth, 0);
  simWater(40); // damping max(0, 1 - 0.03 dt) is 0
  for (auto &row : water)
    for (Water &w : row)
      ASSERT_TRUE(isfinite(w.vx) && isfinite(w.vz) && w.foam <= 1);
}

TEST_F(WaterTest, AddWaterRaisesEveryCell)
{
  waterAt(1, 2).depth = 0.5f;
  addWater(0.25f);
  EXPECT_EQ(waterAt(1, 2).depth, 0.75f);
  EXPECT_EQ(waterAt(200, 100).depth, 0.25f);
  addWater(-1);
  EXPECT_EQ(waterAt(200, 100).depth, -0.75f); // no clamping
}

// Under ASan: velocities that are not numbers, or huge, trace back to cells inside the planes.
TEST_F(WaterTest, NonFiniteVelocitiesStayInsideTheGrid)
{
  for (int x = 0; x < 12; x++)
    waterAt(x, 7) = Water{1, x % 3 ? NAN : 3e9f, x % 2 ? -INFINITY : 1e30f, 0};
  waterAt(255, 255) = Water{1, -3e9f, NAN, 0};
  simWater(0.05f);
  simWater(0.05f);
  EXPECT_EQ(waterAt(100, 100).depth, 0);
}
