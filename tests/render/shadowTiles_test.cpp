// shadowTiles_test.cpp -- shadow balls binned to the screen tiles: where a ball's shadow lands,
// which balls are only recorded, the blocks of eight and the instances drawn from them.
#include "render/shadowTiles.h"
#include "render/sceneView.h"
#include "render/sky.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class ShadowTilesTest : public ::testing::Test
{
protected:
  // From the origin looking along +z on a 16:9 screen; the sun straight overhead, so a ball's
  // shadow sphere sits 3 radii below it.
  void SetUp() override
  {
    Matrix44 camera{{make4(1, 0, 0, 0), make4(0, 1, 0, 0), make4(0, 0, 1, 0), make4(0, 0, 0, 1)}};
    set_scene_view(camera, scene_projection(1, 1600, 900));
    sun_dir = make4(0, 1, 0, 0);
    start_render_shadows();
  }
  void TearDown() override { close_shadow_pass(); }

  // A ball whose shadow sphere centre lies at (x, y, z).
  static void ball_over(float x, float y, float z, float r) { render_shadow_ball(make4(x, y + 3 * r, z, 1), r); }

  // The instances of one variant as "column,row:first ball's x" strings.
  static std::vector<std::string> instances(int numvec)
  {
    std::vector<std::string> out;
    for_shadow_instances(numvec, [&](int col, int row, const ShadowBall *balls) {
      std::string s = std::to_string(col) + "," + std::to_string(row) + ":";
      for (int i = 0; i < numvec; i++)
        s += std::to_string(int(balls[i].x * 1000)) + (i + 1 < numvec ? " " : "");
      out.push_back(s);
    });
    return out;
  }
};
} // namespace

TEST_F(ShadowTilesTest, TileRectangleOfAShadow)
{
  const struct
  {
    const char *what;
    float x, y, z, r;
    bool drawn;
    int x0, y0, x1, y1;
  } cases[] = {
      {"small at the centre", 0, 0, 20, 0.01f, true, 7, 4, 8, 4},
      {"small left of centre", -4, 0, 20, 0.01f, true, 6, 4, 6, 4},
      {"upper right", 17, 9, 20, 0.01f, true, 13, 7, 13, 7},
      {"large, clamped to the grid", 0, 0, 3, 2, true, 0, 0, 15, 8},
      {"extreme extent, clamped in float", 0, 0, 20, 1e9f, true, 0, 0, 15, 8},
      {"behind the camera", 0, 0, -20, 0.5f, false, 0, 0, 0, 0},
      {"far to the left", -200, 0, 20, 0.5f, false, 0, 0, 0, 0},
      {"112 away", 0, 0, 112, 0.5f, false, 0, 0, 0, 0},
      {"just inside 112", 0, 0, 111.9f, 0.01f, true, 7, 4, 8, 4},
  };
  for (auto c : cases)
  {
    int x0 = -9, y0 = -9, x1 = -9, y1 = -9;
    bool drawn = shadow_ball_tiles(make4(c.x, c.y + 3 * c.r, c.z, 1), c.r, x0, y0, x1, y1);
    EXPECT_EQ(drawn, c.drawn) << c.what;
    if (drawn && c.drawn)
    {
      EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({c.x0, c.y0, c.x1, c.y1})) << c.what;
    }
  }
  int x0, y0, x1, y1;
  EXPECT_FALSE(shadow_ball_tiles(make4(0, 0, 20, 1), NAN, x0, y0, x1, y1));
}

TEST_F(ShadowTilesTest, CulledBallsAreOnlyRecorded)
{
  ball_over(0, 0, -20, 0.5f);
  ball_over(0, 0, 150, 0.5f);
  EXPECT_EQ(shadow_ball_list.size(), 2);
  EXPECT_EQ(shadow_blocks.size(), 0);
  for (const ShadowTile &t : shadow_tiles)
    EXPECT_EQ(t.last, -1);
  // The recorded ball is the ball itself, not its shadow sphere.
  EXPECT_FLOAT_EQ(shadow_ball_list[0].y, 1.5f);
  EXPECT_FLOAT_EQ(shadow_ball_list[0].radius, 0.5f);
}

TEST_F(ShadowTilesTest, BallsOutsideThePassAreIgnored)
{
  close_shadow_pass();
  ball_over(0, 0, 20, 0.01f);
  EXPECT_EQ(shadow_ball_list.size(), 0);
  EXPECT_EQ(shadow_blocks.size(), 0);
  start_render_shadows();
  ball_over(0, 0, 20, 0.01f);
  EXPECT_EQ(shadow_ball_list.size(), 1);
  EXPECT_EQ(shadow_blocks.size(), 2); // tiles (7, 4) and (8, 4)
}

TEST_F(ShadowTilesTest, BlocksOfEightAndTheirInstances)
{
  // Nine balls in tile (6, 4), seven in tile (13, 7), eight in tile (13, 1).
  for (int i = 0; i < 9; i++)
    ball_over(-4 + 0.001f * float(i), 0, 20, 0.01f);
  for (int i = 0; i < 7; i++)
    ball_over(17 + 0.001f * float(i), 9, 20, 0.01f);
  for (int i = 0; i < 8; i++)
    ball_over(17 + 0.001f * float(i), -9, 20, 0.01f);
  const ShadowTile &nine = shadow_tiles[4 * 16 + 6];
  EXPECT_EQ(nine.full, 1);
  EXPECT_EQ(nine.count, 1);
  EXPECT_EQ(shadow_block_next[nine.first], nine.last);
  EXPECT_EQ(shadow_block_next[nine.last], -1);
  const ShadowTile &eight = shadow_tiles[1 * 16 + 13];
  EXPECT_EQ(eight.full, 0);
  EXPECT_EQ(eight.count, 8);
  // Tiles in row order; balls by their x in thousandths.
  EXPECT_EQ(instances(8), std::vector<std::string>({"13,1:17000 17001 17002 17003 17004 17005 17006 17007",
                                                   "6,4:-4000 -3999 -3998 -3997 -3996 -3995 -3994 -3993"}));
  EXPECT_EQ(instances(4), std::vector<std::string>({"13,7:17000 17001 17002 17003"}));
  EXPECT_EQ(instances(2), std::vector<std::string>({"13,7:17004 17005"}));
  EXPECT_EQ(instances(1), std::vector<std::string>({"6,4:-3992", "13,7:17006"}));
  // The next frame starts empty.
  start_render_shadows();
  EXPECT_EQ(shadow_ball_list.size(), 0);
  EXPECT_TRUE(instances(8).empty());
  EXPECT_TRUE(instances(1).empty());
}
