// seeds_test.cpp -- the game's own worlds over many seeds: water, relief and ground colours hold.
#include "tests/terrain/gameWorld.h"
#include "terrain/hmData.h"
#include <stdio.h>

using namespace HeightmapData;
using namespace worldgen_test;

namespace
{
// Makes fifty worlds of each of two kinds and checks every one, while Range objects collect the
// extremes for a closing printed line. Each pass makes a world and then reads it back through
// worldFacts, waterAt and heightAt, so the reads must follow make. The checks are EXPECTs, so a
// bad seed is reported by its number and the later seeds still run.
const int FIRST_SEED = 1, SEEDS = 50;

// Starts inside out, so the first add sets both ends: after add(0.2) alone, lo and hi are both
// 0.2.
struct Range
{
  float lo = 1e9f, hi = -1e9f;
  void add(float v)
  {
    lo = fminf(lo, v);
    hi = fmaxf(hi, v);
  }
};
}

TEST_F(GameWorldTest, GameWorldsHoldTheirWaterAndColoursForEverySeed)
{
  Range share;
  int worst_cool = 0;
  for (int seed = FIRST_SEED; seed < FIRST_SEED + SEEDS; seed++)
  {
    make("game", seed);
    WorldFacts f = worldFacts();
    // The cast comes before the division, which would otherwise drop the fraction if both counts
    // are integers.
    float wet = float(f.wet) / HMAP_CELLS;
    share.add(wet);
    worst_cool = std::max(worst_cool, f.cool);
    printf("game seed %d: water %.1f%%, relief %.1f, grass %.1f%%, snow %.1f%%, rock %.1f%%, teal %d cells, %d house cells\n",
      seed, 100 * wet, f.highest - f.lowest, 100.0f * f.grass / HMAP_CELLS, 100.0f * f.snow / HMAP_CELLS,
      100.0f * f.rock / HMAP_CELLS, f.cool, f.houses);
    EXPECT_GE(wet, 0.15f) << seed;
    EXPECT_LE(wet, 0.35f) << seed;
    EXPECT_EQ(f.cool, 0) << seed;
    if (seed < FIRST_SEED + 4)
      writeWorldPicture(("world_game_" + std::to_string(seed) + ".png").c_str());
  }
  printf("game over seeds %d..%d: water %.1f%% to %.1f%%, at most %d teal cells\n", FIRST_SEED,
    FIRST_SEED + SEEDS - 1, 100 * share.lo, 100 * share.hi, worst_cool);
}

TEST_F(GameWorldTest, MenuWorldsKeepWaterAndReliefInEveryBlockForEverySeed)
{
  Range wet_share, block_relief;
  for (int seed = FIRST_SEED; seed < FIRST_SEED + SEEDS; seed++)
  {
    // The seed reaches the menu world through this script variable, and make gets 0 on every pass,
    // so run has to come first.
    run("menu_world.seed = " + std::to_string(seed));
    make("main_menu", 0);
    WorldFacts f = worldFacts();
    wet_share.add(float(f.wet) / HMAP_CELLS);
    EXPECT_EQ(f.cool, 0) << seed;
    for (int bz = 0; bz < 4; bz++)
      for (int bx = 0; bx < 4; bx++)
      {
        int wet = 0;
        float lo = 1e9f, hi = -1e9f;
        for (int z = bz * 64; z < bz * 64 + 64; z++)
          for (int x = bx * 64; x < bx * 64 + 64; x++)
          {
            wet += waterAt(x, z).depth > 0;
            lo = fminf(lo, heightAt(x, z));
            hi = fmaxf(hi, heightAt(x, z));
          }
        block_relief.add(hi - lo);
        // A block has 64 * 64 = 4096 cells, so more than one in 64 must be wet.
        EXPECT_GT(wet, 64) << seed << ": " << bx << "," << bz;
        EXPECT_GT(hi, 2) << seed << ": " << bx << "," << bz;
      }
    if (seed < FIRST_SEED + 3)
      writeWorldPicture(("world_main_menu_" + std::to_string(seed) + ".png").c_str());
  }
  printf("main_menu over seeds %d..%d: water %.1f%% to %.1f%%, relief of a 64 by 64 block %.1f to %.1f\n",
    FIRST_SEED, FIRST_SEED + SEEDS - 1, 100 * wet_share.lo, 100 * wet_share.hi, block_relief.lo, block_relief.hi);
}
