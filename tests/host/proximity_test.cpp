// proximity_test.cpp -- the proximity grid: which bin a box goes to, bin upkeep, and box queries.
#include <gtest/gtest.h>
#include "host/entityApi.h"
#include <math.h>
#include <vector>

namespace
{
struct Proximity : testing::Test
{
  // Owns each entity built through entity(); TearDown deletes them, so tests keep bare pointers.
  std::vector<Entity *> made;
  Entity *entity(vec4f box)
  {
    Entity *e = new Entity;
    made.push_back(e);
    update_proximity(e, box);
    return e;
  }
  void TearDown() override
  {
    for (Entity *e : made)
      delete e;
    // The bins are global and outlive the fixture. They must be emptied here because later tests
    // check exact sizes and positions.
    for (ProximityBin &b : proximity)
      b.release();
  }
  std::vector<int> bins(ProximityQuery &q) { return std::vector<int>(q.bins.data, q.bins.data + q.bins.size()); }
};
}

// Fine cells are 8 units wide, 32 to a row, numbered z * 32 + x; coarse cells start at 1024, 16 to
// a row, and 1280 takes what fits neither. A box goes to the finest level where both its corners
// share a cell. Coarse edges are offset from fine ones: 14..18 crosses the fine edge at 16 yet
// fits coarse column 1, while 7..13 fits no single coarse column. Cells wrap, so -7 gives cell -1,
// which becomes 31.
TEST_F(Proximity, BinOfABox)
{
  const float nan = NAN;
  struct Case
  {
    float x0, z0, x1, z1;
    int bin;
    const char *what;
  } cases[] = {
      {1, 1, 7, 7, 0, "inside fine cell (0, 0)"},
      {9, 17, 15, 23, 2 * 32 + 1, "inside fine cell (1, 2)"},
      {0, 0, 7.99f, 7.99f, 0, "from a fine cell's corner"},
      {-7, -7, -1, -1, 31 * 32 + 31, "a negative cell wraps"},
      {6, 1, 10, 3, 1024, "across a fine edge, inside coarse cell (0, 0)"},
      {14, 20, 18, 22, 1024 + 16 + 1, "across a fine edge, inside coarse cell (1, 1)"},
      {7, 1, 13, 3, 1280, "across a fine and a coarse edge"},
      {255, 1, 257, 3, 1024, "across the world's edge: coarse column 16 is column 0"},
      {10, 1, 2, 3, 1024, "corners the wrong way round"},
      {-1e9f, -1e9f, 1e9f, 1e9f, 1280, "huge"},
      {nan, nan, nan, nan, 0, "NaN: every cell reads INT_MIN"},
  };
  for (const Case &c : cases)
  {
    Entity *e = entity(make4(c.x0, c.z0, c.x1, c.z1));
    EXPECT_EQ(e->proximityIndex, c.bin) << c.what;
    // Entities of earlier cases stay in their bins, so only membership is checked, not position.
    ASSERT_GE(proximity[c.bin].find(e), 0) << c.what;
  }
}

// Bin order is observable through queries, so an update that stays in the bin must not reinsert
// the entity.
TEST_F(Proximity, UpdateInTheSameBinKeepsOrderAndMovingFillsTheHole)
{
  Entity *a = entity(make4(1, 1, 2, 2)), *b = entity(make4(3, 3, 4, 4)), *c = entity(make4(5, 5, 6, 6));
  update_proximity(b, make4(1, 6, 7, 7));
  ASSERT_EQ(proximity[0].size(), 3);
  EXPECT_EQ(proximity[0][0], a);
  EXPECT_EQ(proximity[0][1], b);
  EXPECT_EQ(proximity[0][2], c);
  // x = 9..10 is fine column 1, so a leaves slot 0 of bin 0; the last entry, c, drops into it and
  // b keeps slot 1.
  update_proximity(a, make4(9, 1, 10, 2));
  EXPECT_EQ(a->proximityIndex, 1);
  ASSERT_EQ(proximity[0].size(), 2);
  EXPECT_EQ(proximity[0][0], c);
  EXPECT_EQ(proximity[0][1], b);
}

TEST_F(Proximity, Remove)
{
  Entity *a = entity(make4(1, 1, 2, 2)), *b = entity(make4(3, 3, 4, 4));
  remove_proximity_object(a);
  EXPECT_EQ(a->proximityIndex, -1);
  ASSERT_EQ(proximity[0].size(), 1);
  EXPECT_EQ(proximity[0][0], b);
  remove_proximity_object(a); // in no bin
  remove_proximity_object(nullptr);
  EXPECT_EQ(proximity[0].size(), 1);
}

TEST_F(Proximity, QueryVisitsFineThenCoarseThenOverflow)
{
  Entity *left = entity(make4(249, 1, 250, 2)); // fine column 31
  Entity *right = entity(make4(1, 1, 2, 2));    // fine column 0
  Entity *coarse = entity(make4(255, 1, 257, 3));
  Entity *big = entity(make4(0, 0, 100, 100));
  entity(make4(100, 100, 101, 101)); // far away
  ProximityQuery q;
  // x = 255 is column 31 and 257 is column 32, wrapped to 0. Results are candidates by bin: left
  // and right are returned though neither box overlaps the query.
  q.proximityQuery(make4(255, 1, 257, 3), false);
  EXPECT_EQ(bins(q), (std::vector<int>{31, 0, 1024, 1280}));
  std::vector<Entity *> found;
  while (Entity *e = q.next())
    found.push_back(e);
  EXPECT_EQ(found, (std::vector<Entity *>{left, right, coarse, big}));
  EXPECT_EQ(q.next(), nullptr);

  // With true the overflow bin is left out; reusing the exhausted query also rewinds its cursor to
  // just before the first element.
  q.proximityQuery(make4(255, 1, 257, 3), true);
  EXPECT_EQ(bins(q), (std::vector<int>{31, 0, 1024}));
  EXPECT_EQ(q.curBin, 0);
  EXPECT_EQ(q.curElem, -1);
}

TEST_F(Proximity, HugeAndNaNQueriesVisitEachBinAtMostOnce)
{
  // One entity in each fine cell (i, i) of the diagonal. The full-range query below lists just
  // these 32 fine bins, one coarse and the overflow, so empty bins are skipped.
  for (int i = 0; i < 32; i++)
    entity(make4(i * 8 + 1.f, i * 8 + 1.f, i * 8 + 2.f, i * 8 + 2.f));
  entity(make4(6, 1, 10, 3));
  entity(make4(0, 0, 100, 100));
  ProximityQuery q;
  q.proximityQuery(make4(-1e9f, -1e9f, 1e9f, 1e9f), false);
  EXPECT_EQ(q.bins.size(), 32 + 1 + 1);
  q.proximityQuery(make4(-1e30f, -1e30f, 1e30f, 1e30f), false); // beyond the integers
  EXPECT_LE(q.bins.size(), 32 + 1 + 1);
  // At most one bin from each level: fine, coarse and overflow.
  q.proximityQuery(make4(NAN, NAN, NAN, NAN), false);
  EXPECT_LE(q.bins.size(), 3);
}
