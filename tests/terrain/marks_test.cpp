// marks_test.cpp -- cell marks over rectangles, circles and water; the map-grid walk.
#include "tests/terrain/terrainTest.h"
#include "terrain/hmMarks.h"
#include <limits.h>
#include <vector>

using namespace HeightmapData;
using namespace terrain_test;

using MarksTest = TerrainTest;

namespace
{
// A cell counts once if it shares at least one bit with the argument, so a value of several bits
// counts the cells that hold any of them.
int countMarked(unsigned bit)
{
  int n = 0;
  for (const Surface &s : surface)
    n += (s.marks() & bit) != 0;
  return n;
}

struct WalkRecorder : IWalkMapGrid
{
  long calls = 0;
  float first[3] = {}, last[3] = {};
  void on_map_grid_walk(float x, float z, float size) override
  {
    // The old value of calls picks the slot: 0 on the first call gives first, and later calls
    // overwrite last.
    float *r = calls++ ? last : first;
    r[0] = x;
    r[1] = z;
    r[2] = size;
    // calls has already gone up here, so 1 means the first call. The copy makes both ends equal
    // for a walk of a single call.
    if (calls == 1)
      for (int i = 0; i < 3; i++)
        last[i] = first[i];
  }
};

struct PointRecorder : IMapPointReceiver
{
  std::vector<std::pair<float, float>> points;
  void on_map_point(float x, float z) override { points.push_back({x, z}); }
};
}

TEST_F(MarksTest, RectangleWrapsAndIncludesBothEnds)
{
  // Both ends count: 250 to 260 is 11 cells, and 256 to 260 fold to columns 0 to 4.
  mark_rect(250, 0, 260, 0, MARK_OBJ, 0);
  EXPECT_EQ(countMarked(MARK_OBJ), 11);
  for (int x : {250, 255, 0, 4})
    EXPECT_EQ(surfaceAt(x, 0).marks(), unsigned(MARK_OBJ)) << x;
  EXPECT_EQ(surfaceAt(5, 0).marks(), 0u);
  EXPECT_EQ(surfaceAt(249, 0).marks(), 0u);
  mark_rect(10, 10, 9, 12, MARK_PLACE, 0); // x1 < x0: empty
  EXPECT_EQ(countMarked(MARK_PLACE), 0);
  EXPECT_TRUE(test_rect_mark(10, 10, 9, 12, 255, 99)); // an empty set passes
}

TEST_F(MarksTest, CircleSets)
{
  // The neighbour (11, 10) lies about 0.72 from the given point, inside radius 1. One marked cell
  // therefore shows that the centre is rounded to (10, 10) first and that a distance equal to the
  // radius is outside.
  EXPECT_EQ(mark_circle(10.4f, 9.6f, 1, MARK_OBJ, 0), nullptr);
  EXPECT_EQ(countMarked(MARK_OBJ), 1);
  EXPECT_EQ(surfaceAt(10, 10).marks(), unsigned(MARK_OBJ));
  EXPECT_EQ(mark_circle(10, 10, 1.5f, MARK_PLACE, 0), nullptr); // distances 0, 1, 1.41
  EXPECT_EQ(countMarked(MARK_PLACE), 9);
  EXPECT_EQ(surfaceAt(9, 11).marks(), unsigned(MARK_PLACE));
  EXPECT_TRUE(test_circle_mark(10, 10, 1.5f, MARK_PLACE, MARK_PLACE));
  EXPECT_FALSE(test_circle_mark(10, 10, 2.5f, MARK_PLACE, MARK_PLACE));
  // With mask 0 and value 0 no cell could fail, so the false comes from the NaN radius itself.
  EXPECT_FALSE(test_circle_mark(10, 10, NAN, 0, 0));
}

TEST_F(MarksTest, MarkAndTestRules)
{
  Surface &c = surfaceAt(3, 4);
  // The rule is (old & ~mask) | bits, cut to 8 bits, and each step starts from the result before
  // it: 0x85 with mask 4 and no bits gives 0x81.
  struct Step
  {
    unsigned bits, mask, after;
  } steps[] = {{4, 4, 4}, {0x81, 0, 0x85}, {0, 4, 0x81}, {0x10, 255, 0x10}, {0x3ff, 0, 0xff}};
  for (const Step &s : steps)
  {
    mark_rect(3, 4, 3, 4, s.bits, s.mask);
    EXPECT_EQ(c.marks(), s.after);
    EXPECT_EQ(c.flags & 0xffffff, unsigned(GT_ROCK)); // the low 24 bits stay
  }
  struct Test
  {
    unsigned marks;
    bool free;
  } tests[] = {{0, true}, {0x10, true}, {0xf0, true}, {1, false}, {2, false}, {4, false}, {8, false}, {0x18, false}};
  for (const Test &t : tests)
  {
    // Mask 255 replaces the earlier marks, so the cases do not affect each other. The test below
    // then looks at the low four bits: 0xf0 passes, 0x18 fails on its bit 8.
    mark_rect(3, 4, 3, 4, t.marks, 255);
    EXPECT_EQ(test_rect_mark(3, 4, 3, 4, 15, 0), t.free) << t.marks;
  }
}

TEST_F(MarksTest, WaterCells)
{
  waterAt(7, 7).depth = 0.5f;
  waterAt(8, 7).depth = 0.25f;
  mark_water(0.25f, MARK_WATER, 0); // strictly deeper
  EXPECT_EQ(countMarked(MARK_WATER), 1);
  EXPECT_EQ(surfaceAt(7, 7).marks(), unsigned(MARK_WATER));
}

TEST_F(MarksTest, HugeSpansAreCutToTheWorld)
{
  mark_rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x20, 0);
  EXPECT_EQ(countMarked(0x20), HMAP_CELLS);
  EXPECT_TRUE(test_rect_mark(-5, -5, INT_MAX, INT_MAX, 0x20, 0x20));
  EXPECT_STREQ(mark_circle(3, 3, 1e30f, 0x40, 0), "mark_circle: the radius must be at most 1024");
  EXPECT_FALSE(test_circle_mark(3, 3, 1025, 0, 0));
  EXPECT_EQ(countMarked(0x40), 0);
  EXPECT_NE(mark_circle(INFINITY, 3, 2, 0x40, 255), nullptr);
}

// A circle wider than the world marks every cell that one of its grid points falls on: the old
// cap of 128 marked about 51,500 cells at radius 150 where the rule gives about 61,400.
TEST_F(MarksTest, CirclesBeyondTheOldCapFollowTheRule)
{
  for (float radius : {150.0f, 181.5f, 1024.0f})
  {
    SetUp();
    static bool inside[HMAP_CELLS];
    memset(inside, 0, sizeof(inside));
    int r = int(radius) + 1;
    // Distances are taken on the unwrapped grid and points are folded when stored, so several
    // points can hit one cell, which still counts once.
    for (int z = 40 - r; z <= 40 + r; z++)
      for (int x = 60 - r; x <= 60 + r; x++)
        if (float((x - 60) * (x - 60) + (z - 40) * (z - 40)) < radius * radius)
          inside[cellIndex(x, z)] = true;
    int expected = 0;
    for (bool b : inside)
      expected += b;
    EXPECT_EQ(mark_circle(60, 40, radius, 0x10, 0), nullptr);
    EXPECT_EQ(countMarked(0x10), expected) << radius;
    EXPECT_TRUE(test_circle_mark(60, 40, radius, 0x10, 0x10)) << radius;
    // This is the cell farthest from the centre on the wrapping map, about 181.02 away. Radius 150
    // misses it, so clearing it changes nothing there; 181.5 and 1024 reach it, and the test must
    // fail.
    surfaceAt(60 + 128, 40 + 128).flags = 0;
    EXPECT_EQ(test_circle_mark(60, 40, radius, 0x10, 0x10), !inside[cellIndex(60 + 128, 40 + 128)]) << radius;
  }
}

TEST_F(MarksTest, WalkMapGrid)
{
  // A step is 2^level cells, at most 256. Level 3 gives steps of 8, 32 * 32 = 1024 calls and a
  // last corner at 256 - 8 = 248.
  struct Case
  {
    int level;
    long calls;
    float size, last_x;
  } cases[] = {{8, 1, 256, 0}, {12, 1, 256, 0}, {3, 1024, 8, 248}, {0, 65536, 1, 255}, {-1, 262144, 0.5f, 255.5f}};
  for (const Case &c : cases)
  {
    WalkRecorder w;
    EXPECT_EQ(walk_map_grid(c.level, w), nullptr);
    EXPECT_EQ(w.calls, c.calls) << c.level;
    EXPECT_EQ(w.first[0], 0);
    EXPECT_EQ(w.first[2], c.size);
    EXPECT_EQ(w.last[0], c.last_x);
    EXPECT_EQ(w.last[1], c.last_x); // rows outside, columns inside
  }
  WalkRecorder w;
  EXPECT_NE(walk_map_grid(-5, w), nullptr); // finer than 1/16 of a cell: refused
  EXPECT_NE(walk_map_grid(INT_MIN, w), nullptr);
  EXPECT_EQ(w.calls, 0);
}

TEST_F(MarksTest, CellPointsScatterInsideEachCell)
{
  PointRecorder r;
  GenMapCellPoints gen;
  gen.receiver = &r;
  gen.count = 3;
  game_rnd_seed = 21;
  EXPECT_EQ(walk_map_grid(7, gen), nullptr); // four cells of 128
  EXPECT_EQ(r.points.size(), 12u);
  EXPECT_EQ(game_rnd_seed, advanced(21, 24));
  for (size_t i = 0; i < r.points.size(); i++)
  {
    // Points come cell by cell, three at a time: i = 7 is in cell 2, which is column 0 of row 1,
    // so cx = 0 and cz = 128.
    float cx = (i / 3) % 2 * 128.0f, cz = (i / 3) / 2 * 128.0f;
    EXPECT_TRUE(r.points[i].first >= cx && r.points[i].first <= cx + 128) << i;
    EXPECT_TRUE(r.points[i].second >= cz && r.points[i].second <= cz + 128) << i;
  }
  // Replaying the seed pins the order of the draws: x takes the first number and z the second.
  uint64_t s = 21;
  float r1 = lcg_frnd(s), r2 = lcg_frnd(s);
  EXPECT_EQ(r.points[0].first, 128 * r1);
  EXPECT_EQ(r.points[0].second, 128 * r2);
  gen.count = 0;
  walk_map_grid(7, gen);
  EXPECT_EQ(r.points.size(), 12u);
}
