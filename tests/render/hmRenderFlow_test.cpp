// hmRenderFlow_test.cpp -- the water flow map: advection by the staggered velocity, the reseed
// cycle with the shared generator, low quality's flip only.
#include "render/hmRenderFlow.h"
#include "host/appSettings.h"
#include "render/sceneView.h"
#include "libs/inc/misc/rnd.h"
#include <gtest/gtest.h>
#include <string.h>

using namespace HeightmapData;

namespace
{
class FlowMapTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    memset(water, 0, sizeof water);
    reset_water_flow_map();
    land_dirty = false;
    gfx_quality = 1;
    cur_view_itm = identity44();
    game_rnd_seed = 777;
  }
  void TearDown() override { gfx_quality = 0; }
  const FlowUV &cur(int x, int z) const { return water_flow_uv[water_flow_cur][z][x]; }
};
} // namespace

TEST_F(FlowMapTest, StartsAsCellCoordinates)
{
  EXPECT_EQ(cur(3, 7).u1, 3);
  EXPECT_EQ(cur(3, 7).v1, 7);
  EXPECT_EQ(cur(3, 7).u2, 7);
  EXPECT_EQ(cur(3, 7).v2, 3);
}

TEST_F(FlowMapTest, StillWaterLeavesTheMapUnchanged)
{
  update_water_flow_map(0.05f);
  EXPECT_EQ(water_flow_cur, 1);
  EXPECT_EQ(memcmp(water_flow_uv[0], water_flow_uv[1], sizeof water_flow_uv[0]), 0);
  EXPECT_TRUE(land_dirty);
}

TEST_F(FlowMapTest, UniformFlowShiftsByItsDistance)
{
  // 5 cells per second across every face for 0.05 s: a quarter cell toward +x and +z.
  for (auto &row : water)
    for (Water &w : row)
      w.vx = w.vz = 5;
  update_water_flow_map(0.05f);
  EXPECT_FLOAT_EQ(cur(10, 20).u1, 9.75f);
  EXPECT_FLOAT_EQ(cur(10, 20).v1, 19.75f);
  // Across the seam the source lerps between the copies at 255 and 0.
  EXPECT_FLOAT_EQ(cur(0, 20).u1, 255 * 0.25f);
}

TEST_F(FlowMapTest, FaceVelocitiesAverageToTheCell)
{
  water[20][9].vx = 8; // the face between cells 9 and 10 only: cell 10 gets half of it
  update_water_flow_map(0.05f);
  EXPECT_FLOAT_EQ(cur(10, 20).u1, 10 - 4 * 0.05f);
  EXPECT_FLOAT_EQ(cur(9, 20).u1, 9 - 4 * 0.05f);
  EXPECT_FLOAT_EQ(cur(11, 20).u1, 11);
}

TEST_F(FlowMapTest, LayersReseedAtTwentyAndForty)
{
  cur_view_itm.row[3] = make4(10.2f, 0, 250.6f, 1); // camera cell (10, 251)
  for (int i = 0; i < 19; i++)
    update_water_flow_map(0.05f);
  EXPECT_EQ(game_rnd_seed, 777u);
  uint64_t seed = game_rnd_seed;
  update_water_flow_map(0.05f);
  EXPECT_EQ(water_flow_count, 20);
  float angle = 6.28318531f * lcg_frnd(seed), a = 256 * lcg_frnd(seed), b = 256 * lcg_frnd(seed);
  EXPECT_EQ(game_rnd_seed, seed);
  // Cell (12, 5): p = (12 - 10 + 128) mod 256 = 130, q = (5 - 251 + 128) mod 256 = 138.
  float c = cosf(angle), s = sinf(angle);
  EXPECT_FLOAT_EQ(cur(12, 5).u1, 130 * c + 138 * s + a);
  EXPECT_FLOAT_EQ(cur(12, 5).v1, -130 * s + 138 * c + b);
  EXPECT_EQ(cur(12, 5).u2, 5); // layer 2 untouched
  for (int i = 0; i < 20; i++)
    update_water_flow_map(0.05f);
  EXPECT_EQ(water_flow_count, 0);
  EXPECT_NE(cur(12, 5).u2, 5);
}

TEST_F(FlowMapTest, LowQualityOnlyFlipsAndMarksDirty)
{
  gfx_quality = 0;
  water[20][9].vx = 8;
  for (int i = 0; i < 20; i++)
    update_water_flow_map(0.05f);
  EXPECT_EQ(water_flow_cur, 0);
  EXPECT_EQ(water_flow_count, 0);
  EXPECT_EQ(cur(10, 20).u1, 10);
  EXPECT_EQ(game_rnd_seed, 777u);
  EXPECT_TRUE(land_dirty);
}
