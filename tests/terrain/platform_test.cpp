// platform_test.cpp -- checksums of whole worlds: a seed must make the same world in the native
// and the Windows tree.
//
// Most of the terrain is plain SSE arithmetic and gives the same bits by construction. Three
// places call the C runtime instead: tiled_noise2's double sin and cos, the cosf and sinf of
// erosion's random directions, and the powf of flatten_circle's exponent (and of the land
// sound's distance). glibc and the Windows runtime under Wine gave the same bits for all of them
// here, so each test below holds one constant for both trees; should a runtime round one of them
// differently, its test names the function that made the worlds differ.
#include "tests/terrain/terrainTest.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"

using namespace HeightmapData;
using namespace terrain_test;

using PlatformTest = TerrainTest;

namespace
{
uint64_t worldHash()
{
  uint64_t h = fnv(hmap, sizeof(hmap));
  h = fnv(surface, sizeof(surface), h);
  return fnv(water, sizeof(water), h);
}
}

TEST_F(PlatformTest, ArithmeticWorldIsTheSameEverywhere)
{
  ColorRamp ramp(D3dColor(0x80402010), D3dColor(0xffa0b0c0), D3dColor(0x40ffffff), 0.25f, 0.3f);
  game_rnd_seed = 314159;
  reseed_noise();
  addFastNoise(0, 6, &ramp, GT_SAND, 200, 0.55f);
  addVoronoiHills(8, 0, 4, 0.9f);
  genFault(Point2(30, 200), Point2(1, -2), 5, 0.4f, 2, &ramp, GT_SOIL, 255, hmap);
  genCrater(Point2(120.5f, 60.25f), 9, 0.6f, hmap);
  placeHouse(200, 40, 1, hmap, false);
  flatten_circle(90, 90, 6, 3, 0.5f, 1);
  recenterHt();
  for (int i = 0; i < HMAP_CELLS; i++)
    (&water[0][0])[i].depth = hmap[i] < 0 ? -hmap[i] : 0;
  for (int z = 100; z < 110; z++)
    for (int x = 250; x < 260; x++)
      waterAt(x, z).depth += 3; // a wave that runs over lakes and dry land, across the wrap
  for (int i = 0; i < 10; i++)
    simWater(0.05f);
  memcpy(target_hmap, hmap, sizeof(hmap));
  genCrater(Point2(10, 10), 20, 1, target_hmap);
  for (int i = 0; i < 10; i++)
    updateHmap(0.05f);
  EXPECT_EQ(worldHash(), 8296363946082502284ull);
}

TEST_F(PlatformTest, SimplexNoiseGoesThroughSinAndCos)
{
  game_rnd_seed = 27;
  reseed_noise();
  addSimplexNoise(0, 10, 8, 4, 0.5f);
  genVoronoiFaults(4, 0, 3, 0.4f, 2, 2, 0.8f);
  EXPECT_EQ(worldHash(), 17740007380428620523ull);
}

TEST_F(PlatformTest, ErosionRandomDirectionsGoThroughCosAndSin)
{
  ErosionParams p;
  p.reactions.append(ErosionParams::Reaction{_mm_setr_ps(-0.2f, 0.1f, 0, 0), {1, 0, 2, 0}});
  game_rnd_seed = 1;
  makeFastNoise(hmap, 3, 0.5f);
  for (int i = 0; i < HMAP_CELLS; i++)
    hmap[i] = floorf(hmap[cellIndex(i & 0xf8, (i >> 8) & 0xf8)]); // level 8 by 8 plateaus
  genDropletErosion(3000, p);
  EXPECT_EQ(worldHash(), 10982107781515603952ull);
}

TEST_F(PlatformTest, FlattenExponentGoesThroughPow)
{
  game_rnd_seed = 2;
  makeFastNoise(hmap, 3, 0.5f);
  flatten_circle(50, 50, 30, 1, 0.8f, 2.5f);
  EXPECT_EQ(worldHash(), 15148580029781273401ull);
}
