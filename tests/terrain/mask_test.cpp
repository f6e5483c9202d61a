// mask_test.cpp -- height masks and the whole-map recolouring: values, wrap, draws, refusals.
#include "tests/terrain/terrainTest.h"
#include "terrain/hmGen.h"
#include "terrain/hmMask.h"
#include <dlmalloc.h>
#include <memory>

using namespace HeightmapData;
using namespace terrain_test;

namespace
{
// The mask's memory goes back through dlfree, so the pointer needs this deleter in place of
// delete. No destructor runs.
struct MaskFree
{
  void operator()(HmapMask *m) const { dlfree(m); }
};
using MaskPtr = std::unique_ptr<HmapMask, MaskFree>;

// The check is an EXPECT because gtest's ASSERT macros return without a value, which a function
// that returns a pointer cannot do.
MaskPtr newMask()
{
  MaskPtr m(HmapMask::create());
  EXPECT_TRUE(m);
  return m;
}

class MaskTest : public TerrainTest
{
};
}

TEST_F(MaskTest, CreateZeroesAndFillSets)
{
  MaskPtr m = newMask();
  float lo, hi;
  m->calcMinMax(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  m->fill(3);
  m->calcMinMax(lo, hi);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 3);
  // One cell below and one above the fill value, so that both ends of the range have to move away
  // from 3.
  m->v[cellIndex(7, 9)] = -2;
  m->v[cellIndex(200, 3)] = 5;
  m->calcMinMax(lo, hi);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 5);
}

TEST_F(MaskTest, ReadsWrap)
{
  MaskPtr m = newMask();
  m->v[cellIndex(255, 0)] = 4;
  m->v[cellIndex(0, 0)] = 8;
  m->v[cellIndex(0, 255)] = 2;
  // Reads between cells blend the neighbours across the seam. At x = 255.5 the result is (4 + 8) /
  // 2 = 6, the same place as -0.5; at z = -0.25 it is 0.25 * 2 + 0.75 * 8 = 6.5.
  struct Case
  {
    float x, z, expect;
  } cases[] = {
    {255, 0, 4}, {255.5f, 0, 6}, {-0.5f, 0, 6}, {256, 0, 8}, {0, -0.25f, 6.5f}, {0, 255.5f, 5},
  };
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(m->get(c.x, c.z), c.expect) << c.x << "," << c.z;
  EXPECT_EQ(m->getraw(-1, 0), 4);
  EXPECT_EQ(m->getraw(256, 256), 8);
  EXPECT_EQ(m->getraw(0, -1), 2);
}

TEST_F(MaskTest, FromWorldArrays)
{
  MaskPtr m = newMask();
  // Flat land gives 1 at any height, since the mask holds the vertical part of the unit normal.
  fillHeights(7);
  m->fromSlope();
  for (float v : m->v)
    ASSERT_EQ(v, 1);

  // A ramp along x of slope 1: nx = 2 * (-2) + (-2) + (-2) = -8, nz = 0.
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      heightAt(x, z) = float(x);
  m->fromSlope();
  // The vertical part before scaling is 8, so a slope of 1 gives about 0.707. The cell is well
  // away from the seam, where the ramp drops from 255 to 0.
  EXPECT_FLOAT_EQ(m->getraw(100, 50), 8 / sqrtf(64 + 64));
  m->fromHeight();
  EXPECT_EQ(m->getraw(100, 50), 100);

  waterAt(3, 4).depth = 0.5f;
  m->fromWater();
  // Reading (4, 3) as well as (3, 4) would show x and z being swapped.
  EXPECT_EQ(m->getraw(3, 4), 0.5f);
  EXPECT_EQ(m->getraw(4, 3), 0);
}

TEST_F(MaskTest, NoiseBuildersMatchTheGenerators)
{
  MaskPtr m = newMask();
  float heights[HMAP_CELLS];

  game_rnd_seed = 5;
  m->fastNoise(2, 0.5f);
  EXPECT_EQ(game_rnd_seed, advanced(5, 87376));
  // The seed is put back so that the generator draws the same numbers as the mask did; the two
  // arrays must then agree bit for bit.
  game_rnd_seed = 5;
  makeFastNoise(heights, 2, 0.5f);
  EXPECT_EQ(memcmp(heights, m->v, sizeof(heights)), 0);

  // The Voronoi masks store what the generators add; the heights are left as they were.
  fillHeights(1.5f);
  game_rnd_seed = 9;
  ASSERT_EQ(m->fromVoronoiHills(8, 1, 4, 0.8f), nullptr);
  EXPECT_EQ(game_rnd_seed, advanced(9, 256));
  for (float h : hmap)
    ASSERT_EQ(h, 1.5f);
  game_rnd_seed = 9;
  ASSERT_EQ(addVoronoiHills(8, 1, 4, 0.8f), nullptr);
  // The heights began at 1.5, so each one must now be that start plus what the mask stored for the
  // cell.
  for (int i = 0; i < HMAP_CELLS; i++)
    ASSERT_EQ(hmap[i], 1.5f + m->v[i]) << i;

  // From zero heights the generator's result is just what it adds, so the whole arrays can be
  // compared directly.
  fillHeights(0);
  game_rnd_seed = 9;
  ASSERT_EQ(m->fromVoronoiFaults(4, 0, 10, 0.3f, 2, 3, 2), nullptr);
  game_rnd_seed = 9;
  ASSERT_EQ(genVoronoiFaults(4, 0, 10, 0.3f, 2, 3, 2), nullptr);
  EXPECT_EQ(memcmp(hmap, m->v, sizeof(hmap)), 0);
}

TEST_F(MaskTest, SimplexNoiseHasNoOffsetAndUsesTheRamp)
{
  MaskPtr m = newMask();
  ASSERT_EQ(m->fromSimplexNoise(2, 4, 1, nullptr, 0.5f), nullptr);
  // Tile 4 spreads four noise periods' worth of coordinates over the map: cell (10, 20) samples at
  // (0.15625, 0.3125), and the result is scaled by 2.
  EXPECT_FLOAT_EQ(m->getraw(10, 20), 2 * tiled_noise2(10 * 4.0f / 256, 20 * 4.0f / 256, 4));
  float lo, hi;
  m->calcMinMax(lo, hi);
  // Negative values must survive, since the mask stores the raw noise without lifting it.
  EXPECT_LT(lo, 0);

  // A constant ramp reshapes every sample to 1: octaves 1 + 0.5 + 0.25.
  FloatRamp one(1, 1);
  ASSERT_EQ(m->fromSimplexNoise(3, 2, 3, &one, 0.5f), nullptr);
  m->calcMinMax(lo, hi);
  // The weights add up to 1.75, and the scale of 3 makes 5.25. Both ends of the range are equal
  // because the ramp removes the noise from every cell.
  EXPECT_FLOAT_EQ(lo, 3 * 1.75f);
  EXPECT_FLOAT_EQ(hi, 3 * 1.75f);
}

TEST_F(MaskTest, RefusalsWriteAndDrawNothing)
{
  MaskPtr m = newMask();
  m->fill(6);
  fillHeights(2);
  struct Case
  {
    const char *expect;
    std::function<const char *()> run;
  } cases[] = {
    {"tile must be power of 2 in fromVoronoiHills()", [&] { return m->fromVoronoiHills(3, 0, 1, 1); }},
    {"tile must be power of 2 in fromVoronoiHills()", [&] { return m->fromVoronoiHills(0, 0, 1, 1); }},
    {"tile must be power of 2 in fromVoronoiFaults()", [&] { return m->fromVoronoiFaults(6, 0, 1, 0, 1, 1, 1); }},
    {"tile must be above 0 in fromSimplexNoise()", [&] { return m->fromSimplexNoise(1, 0, 1, nullptr, 0.5f); }},
    {"tile must be above 0 in fromSimplexNoise()", [&] { return m->fromSimplexNoise(1, -4, 1, nullptr, 0.5f); }},
    {"an argument is not a finite number in fromSimplexNoise()",
      [&] { return m->fromSimplexNoise(NAN, 4, 1, nullptr, 0.5f); }},
  };
  for (const Case &c : cases)
  {
    // A known seed and the fill value 6 make a stray draw or write visible after a refusal.
    game_rnd_seed = 3;
    const char *err = c.run();
    ASSERT_TRUE(err);
    EXPECT_STREQ(err, c.expect);
    EXPECT_EQ(game_rnd_seed, 3u);
    EXPECT_EQ(m->getraw(1, 1), 6);
  }
  // A generator that refuses (the warp scale) leaves the heights and clears the mask.
  EXPECT_TRUE(m->fromVoronoiFaults(4, 0, 1, 0, 0, 1, 1));
  EXPECT_EQ(hmap[77], 2);
}

TEST_F(MaskTest, RecolorByHeight)
{
  ColorRamp ramp(D3dColor(0xff000000), D3dColor(0xff808080), D3dColor(0xffffffff), 0.0f, 0.0f);
  // Heights run from 0 to 255 along x, so the ramp position is height / 255: column 51 reads the
  // ramp at 0.2.
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    hmap[i] = float(i & 255);
    surface[i].flags = 0xab000000u | (5u << SURF_TILE_SHIFT) | 0x21;
    surface[i].topColor = 0x12345678;
  }
  recolorByHeight(ramp, hmap);
  EXPECT_EQ(surfaceAt(0, 4).color, (unsigned)fromFloat4(ramp.get(0)));
  EXPECT_EQ(surfaceAt(255, 4).color, (unsigned)fromFloat4(ramp.get(1)));
  EXPECT_EQ(surfaceAt(51, 4).color, (unsigned)fromFloat4(ramp.get(0.2f)));
  EXPECT_EQ(surfaceAt(9, 9).topColor, 0u);
  // The top byte and the tile number stay, while the low value 0x21 is replaced by 3.
  EXPECT_EQ(surfaceAt(9, 9).flags, 0xab000000u | (5u << SURF_TILE_SHIFT) | 3);

  // A constant field takes the ramp's start everywhere instead of 0/0.
  fillHeights(4);
  recolorByHeight(ramp, hmap);
  for (const Surface &s : surface)
    ASSERT_EQ(s.color, (unsigned)fromFloat4(ramp.get(0)));
}

TEST_F(MaskTest, RecolorLand4)
{
  vec4f c = make4(0.2f, 0.4f, 0.6f, 1);
  surfaceAt(1, 0).color = 0xff102030;
  surfaceAt(2, 0).color = 0x00000000; // no weights: keeps its colour
  surfaceAt(3, 0).color = 0x00ff0000; // red only: c1
  surfaceAt(2, 0).flags = 0x04000012;
  // With four equal colours the weights must cancel out, so the small channels of 0x102030 still
  // give exactly c. That holds only if the blend is divided by the sum of the weights.
  recolorLand4(c, c, c, c);
  EXPECT_EQ(surfaceAt(0, 0).color, (unsigned)fromFloat4(c));
  EXPECT_EQ(surfaceAt(1, 0).color, (unsigned)fromFloat4(c));
  EXPECT_EQ(surfaceAt(2, 0).color, 0u);
  // The flags are rewritten even where the colour is kept: the top byte 0x04 stays and 0x12
  // becomes 3.
  EXPECT_EQ(surfaceAt(2, 0).flags, 0x04000003u);

  // The call above overwrote this cell with c, so its weights are set again. The colours now
  // differ, and a red weight that picked another one would show.
  surfaceAt(3, 0).color = 0x00ff0000;
  recolorLand4(make4(1, 0, 0, 1), make4(0, 1, 0, 1), make4(0, 0, 1, 1), make4(0, 0, 0, 0));
  EXPECT_EQ(surfaceAt(3, 0).color, 0xffff0000u);
  EXPECT_EQ(surfaceAt(2, 0).color, 0u);
}
