// house_test.cpp -- house placement: platform heights, tiles and variants, marks, wrap, pattern choice.
#include "tests/terrain/terrainTest.h"
#include "terrain/hmGen.h"
#include "terrain/hmMarks.h"

using namespace HeightmapData;
using namespace terrain_test;

using HouseTest = TerrainTest;

namespace
{
unsigned tileOf(int x, int z) { return (surfaceAt(x, z).flags >> SURF_TILE_SHIFT) & 8191; }
unsigned variantOf(int x, int z) { return (surfaceAt(x, z).flags >> SURF_VARIANT_SHIFT) & 7; }
bool houseMarked(int x, int z) { return surfaceAt(x, z).marks() & MARK_HOUSE; }

// Width and height of the marked rectangle around (x, z): the pattern's size plus one.
void markedSize(int x, int z, int &w, int &h)
{
  w = h = 0;
  for (int dx = -20; dx <= 20; dx++)
    w += houseMarked(x + dx, z);
  for (int dz = -20; dz <= 20; dz++)
    h += houseMarked(x, z + dz);
}
}

TEST_F(HouseTest, PlatformStandsOnTheMeanHeight)
{
  fillHeights(2);
  placeHouse(100, 100, -2, hmap, false); // 4 by 4 at x0 = z0 = 98
  // Heights rows from z = 102 down: "00000" "08880" "08980" "08880" "00000"; digit k is 0.75 k.
  struct Case
  {
    int x, z;
    float h;
  } cases[] = {
    {98, 102, 2}, {102, 102, 2}, {98, 100, 2}, {99, 101, 8}, {100, 100, 8.75f}, {101, 99, 8}, {102, 98, 2},
    {103, 100, 2}, {100, 103, 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(heightAt(c.x, c.z), c.h) << c.x << "," << c.z;
}

TEST_F(HouseTest, KeepMeanKeepsTheRectanglesMean)
{
  game_rnd_seed = 8;
  makeFastNoise(hmap, 2, 0.5f);
  auto mean = [] {
    double s = 0;
    for (int z = 98; z <= 108; z++)
      for (int x = 95; x <= 105; x++)
        s += heightAt(x, z);
    return s / 121;
  };
  double before = mean();
  placeHouse(100, 103, 2, hmap, true); // 10 by 4 at x0 = 95, z0 = 101
  placeHouse(100, 103, -1, target_hmap, true);
  EXPECT_NEAR(mean(), before, 1e-4);
}

TEST_F(HouseTest, TilesVariantsAndFlags)
{
  surfaceAt(98, 101).flags = 0x80000000u | (7 << SURF_VARIANT_SHIFT) | (ST_GRASS << 4) | GT_SOIL; // a script mark
  surfaceAt(98, 101).topColor = 0x12345678;
  surfaceAt(98, 101).color = 0xff010203;
  placeHouse(100, 100, -2, hmap, false);
  // Tiles rows from z = 101 down: "bdcb" "caad" "daac" "bcdb"; variants "5666" "5563" "5033" "0003".
  struct Case
  {
    int x, z;
    char tile, variant;
  } cases[] = {{98, 101, 'b', 5}, {99, 101, 'd', 6}, {101, 101, 'b', 6}, {98, 100, 'c', 5}, {100, 99, 'a', 3},
    {101, 98, 'b', 3}, {98, 98, 'b', 0}};
  for (const Case &c : cases)
  {
    EXPECT_EQ(tileOf(c.x, c.z), unsigned(c.tile - 'a')) << c.x << "," << c.z;
    EXPECT_EQ(variantOf(c.x, c.z), unsigned(c.variant)) << c.x << "," << c.z; // replaced, not or-ed
    EXPECT_TRUE(surfaceAt(c.x, c.z).isHouse());
    EXPECT_EQ(surfaceAt(c.x, c.z).surfaceType(), 0);
    EXPECT_EQ(surfaceAt(c.x, c.z).topColor, 0u);
  }
  EXPECT_EQ(surfaceAt(98, 101).marks(), 0x80u | MARK_HOUSE);
  EXPECT_EQ(surfaceAt(98, 101).color, 0xff010203u);
  EXPECT_EQ(surfaceAt(102, 100).flags, unsigned(GT_ROCK) | (MARK_HOUSE << SURF_MARK_SHIFT)); // marked, no tile
}

TEST_F(HouseTest, MarksBlockOnlyScriptTypes)
{
  for (unsigned mark : {unsigned(MARK_OBJ), unsigned(MARK_PLACE), unsigned(MARK_HOUSE), unsigned(MARK_WATER), 16u})
    for (int type : {0, -1, -2})
    {
      SetUp();
      mark_rect(101, 101, 101, 101, mark, 0);
      placeHouse(100, 100, type, hmap, false);
      bool placed = tileOf(100, 100) == 0 && surfaceAt(100, 100).isHouse();
      EXPECT_EQ(placed, type < 0 || mark == 16u) << "mark " << mark << " type " << type;
    }
  SetUp();
  placeHouse(60, 60, 0, hmap, false);
  fillHeights(1);
  placeHouse(60, 60, 0, hmap, false); // the house mark of the first blocks the second
  EXPECT_EQ(heightAt(60, 60), 1);
}

TEST_F(HouseTest, WrapsAtTheWorldEdge)
{
  placeHouse(254, 40, 3, hmap, false); // pattern 2, 4 by 4: x0 = 252
  for (int x : {252, 253, 254, 255, 0})
    EXPECT_TRUE(houseMarked(x, 40)) << x;
  EXPECT_FALSE(houseMarked(1, 40));
  EXPECT_FALSE(houseMarked(251, 40));
  for (int x : {252, 253, 254, 255})
    EXPECT_TRUE(surfaceAt(x, 39).isHouse()) << x;
  EXPECT_FALSE(surfaceAt(0, 39).isHouse());
  EXPECT_EQ(heightAt(253, 40), 6); // "08880" row of the 4 by 4, on mean 0
}

TEST_F(HouseTest, TypeChoosesThePattern)
{
  struct Case
  {
    int type, w, h;
  } cases[] = {{-1, 18, 18}, {-2, 4, 4}, {0, 4, 4}, {1, 4, 10}, {2, 10, 4}, {3, 4, 4}, {-3, 4, 10}, {-4, 4, 4}};
  for (const Case &c : cases)
  {
    SetUp();
    placeHouse(128, 128, c.type, hmap, false);
    int w, h;
    markedSize(128, 128, w, h);
    EXPECT_EQ(w, c.w + 1) << c.type;
    EXPECT_EQ(h, c.h + 1) << c.type;
  }
}
