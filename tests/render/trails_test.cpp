// trails_test.cpp -- the trail table: the ring of points, shrinking, ignored indices, the world's
// seam, the ribbon's vertices, and the two ways a record used to leave the free list for good.
#include "render/commonFx.h"
#include "render/fxVertex.h"
#include "render/sceneView.h"
#include "render/trailFx.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
const vec4f SIDE = make4(0, 0.5f, 0, 0);

std::vector<RibbonVertex> ribbon(const Trail &tr, float f)
{
  std::vector<RibbonVertex> v(size_t(tr.count) * 6);
  tr.write(f, (char *)v.data());
  return v;
}

class TrailsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    reset_common_fx();
    cur_view_itm = identity44();
    cur_view_itm.row[3] = make4(20, 0, 20, 1);
  }
  // A trail of n points one cell apart along x, the newest at x = n - 1.
  static int trail_of(int n, D3dColor color = 0xFF808080)
  {
    int i = add_trail_fx(make4(0, 1, 20, 1), zero4(), SIDE, 0.25f, color);
    for (int k = 1; k < n; k++)
      add_trail_point(i, make4(float(k), 1, 20, 1), zero4(), SIDE);
    return i;
  }
};
} // namespace

TEST_F(TrailsTest, SeventeenthPointReplacesTheOldest)
{
  Trail &tr = trails[trail_of(17)];
  EXPECT_EQ(tr.count, 16);
  // The ribbon runs from the newest point (16) back to point 1; point 0 is gone.
  std::vector<RibbonVertex> v = ribbon(tr, 1);
  EXPECT_FLOAT_EQ(v[6].x, 16);
  EXPECT_FLOAT_EQ(v.back().x, 1);
}

TEST_F(TrailsTest, StoppedTrailShrinksAwayAndIsFreeAgain)
{
  int i = trail_of(16);
  stop_trail_fx(i);
  for (int u = 1; u <= 16; u++)
  {
    update_common_fx(FX_UPDATE_STEP);
    EXPECT_EQ(trails[i].count, 16 - u);
  }
  EXPECT_EQ(trail_free_head, i);
  EXPECT_EQ(add_trail_fx(zero4(), zero4(), SIDE, 1, 0), i);
}

TEST_F(TrailsTest, IndicesOutsideTheTableOrOfDeadTrailsAreIgnored)
{
  int i = trail_of(2, 0xFF0000FF);
  for (int bad : {-1, MAX_TRAILS, i + 1})
  {
    add_trail_point(bad, make4(9, 9, 9, 1), zero4(), SIDE);
    set_trail_color(bad, 0xFFFFFFFF);
    stop_trail_fx(bad);
    kill_trail_fx(bad);
  }
  EXPECT_EQ(trails[i].count, 2);
  EXPECT_EQ(trails[i].color, 0xFF0000FFu);
  EXPECT_FALSE(trails[i].stopped);
  EXPECT_FALSE(trails[i + 1].isAlive());
  EXPECT_EQ(trail_free_head, i + 1);
}

TEST_F(TrailsTest, ResetWhileTheLibraryHoldsAnIndex)
{
  int i = trail_of(3);
  reset_common_fx(); // world generation, or an effects script reload
  add_trail_point(i, make4(1, 1, 1, 1), zero4(), SIDE);
  set_trail_color(i, 0xFFFFFFFF);
  EXPECT_FALSE(trails[i].isAlive());
  // The record on the free list stayed free: taking it is not the fatal "!tr.isAlive()".
  EXPECT_EQ(add_trail_fx(zero4(), zero4(), SIDE, 1, 0), i);
  EXPECT_EQ(trails[i].color, 0u);
}

TEST_F(TrailsTest, AllInUse)
{
  for (int k = 0; k < MAX_TRAILS; k++)
    ASSERT_EQ(add_trail_fx(zero4(), zero4(), SIDE, 1, 0), k);
  EXPECT_EQ(add_trail_fx(zero4(), zero4(), SIDE, 1, 0), -1);
  kill_trail_fx(17);
  EXPECT_EQ(add_trail_fx(zero4(), zero4(), SIDE, 1, 0), 17);
}

TEST_F(TrailsTest, OnePointDrawsTheHeadSpriteOnly)
{
  Trail &tr = trails[trail_of(1, 0xFF112233)];
  std::vector<RibbonVertex> v = ribbon(tr, 0.5f);
  ASSERT_EQ(v.size(), 6u);
  // Camera-facing: right is +x, up is +y; half size 0.25 around (0, 1, 20).
  const float want[6][4] = {{-0.25f, 1.25f, 0, 0.25f}, {-0.25f, 0.75f, 0, 0.5f},    {0.25f, 1.25f, 0.125f, 0.25f},
                            {-0.25f, 0.75f, 0, 0.5f},  {0.25f, 0.75f, 0.125f, 0.5f}, {0.25f, 1.25f, 0.125f, 0.25f}};
  for (int k = 0; k < 6; k++)
  {
    EXPECT_FLOAT_EQ(v[k].x, want[k][0]) << k;
    EXPECT_FLOAT_EQ(v[k].y, want[k][1]) << k;
    EXPECT_FLOAT_EQ(v[k].z, 20) << k;
    EXPECT_FLOAT_EQ(v[k].u, want[k][2]) << k;
    EXPECT_FLOAT_EQ(v[k].v, want[k][3]) << k;
    EXPECT_EQ(v[k].color, 0xFF112233u);
  }
}

TEST_F(TrailsTest, RibbonJoinsThePointsWithTheirSidesColoursAndTexture)
{
  int i = add_trail_fx(make4(0, 1, 20, 1), zero4(), SIDE, 0.25f, 0xFF0000FF);
  set_trail_color(i, 0xFF00FF00);
  add_trail_point(i, make4(1, 1, 20, 1), zero4(), make4(0, 0, 0.5f, 0));
  std::vector<RibbonVertex> v = ribbon(trails[i], 0.5f);
  ASSERT_EQ(v.size(), 12u);
  // Newest (green, side along z) at x = 1, the older (blue, side along y) at 0; the new point
  // started from the old head's previous position, so at f = 0.5 it is halfway there.
  EXPECT_FLOAT_EQ(v[6].x, 0.5f);
  EXPECT_FLOAT_EQ(v[6].z, 20.5f);
  EXPECT_EQ(v[6].color, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(v[6].u, 0.5f / 16);
  EXPECT_FLOAT_EQ(v[8].y, 1.5f);
  EXPECT_EQ(v[8].color, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(v[8].u, 1.5f / 16);
  EXPECT_FLOAT_EQ(v[8].v, 0);
  EXPECT_FLOAT_EQ(v[10].y, 0.5f);
  EXPECT_FLOAT_EQ(v[10].v, 0.25f);
}

TEST_F(TrailsTest, SeamCrossingStaysContinuous)
{
  cur_view_itm.row[3] = make4(250, 0, 20, 1);
  int i = add_trail_fx(make4(255.9f, 1, 20, 1), zero4(), SIDE, 0.25f, 0xFFFFFFFF);
  update_common_fx(FX_UPDATE_STEP);
  add_trail_point(i, make4(0.1f, 1, 20, 1), zero4(), SIDE);
  update_common_fx(FX_UPDATE_STEP); // re-anchored at the head's copy in [0, 256)
  const Trail &tr = trails[i];
  EXPECT_NEAR(getX(tr.points[tr.head].pos), 0.1f, 1e-4f);
  EXPECT_NEAR(getX(tr.points[(tr.head + 1) % 16].pos), -0.1f, 1e-4f);
  std::vector<RibbonVertex> v = ribbon(tr, 1);
  // The segment runs 0.2 cells, drawn next to the camera east of the seam.
  EXPECT_NEAR(v[6].x, 256.1f, 1e-3f);
  EXPECT_NEAR(v[8].x, 255.9f, 1e-3f);
}

TEST_F(TrailsTest, PointsDriftWithTheirVelocity)
{
  int i = add_trail_fx(make4(5, 1, 5, 1), make4(2, 0, 0, 0), SIDE, 0.25f, 0xFFFFFFFF);
  update_common_fx(FX_UPDATE_STEP);
  const TrailPoint &p = trails[i].points[trails[i].head];
  EXPECT_FLOAT_EQ(getX(p.prevPos), 5);
  EXPECT_FLOAT_EQ(getX(p.pos), 5.1f);
}
