// world_test.cpp -- the game's own gen/main.nut: worlds made again from their seed, their look, pictures.
#include "tests/terrain/gameWorld.h"
#include "terrain/hmData.h"
#include <algorithm>

using namespace HeightmapData;
using namespace worldgen_test;

TEST_F(GameWorldTest, GameWorldComesAgainFromItsSeed)
{
  uint64_t first = make("game", 20261219);
  EXPECT_EQ(make("game", 777), make("game", 777));
  EXPECT_NE(make("game", 20261219), make("game", 777));
  EXPECT_EQ(make("game", 20261219), first);
  EXPECT_EQ(first, 9378406407454155659ull); // the same world in the native and the Windows tree

  // Playable: relief, some water but mostly land, houses, grass, rock and a low sun.
  WorldFacts f = worldFacts();
  EXPECT_GT(f.highest - f.lowest, 12);
  EXPECT_GT(f.wet, HMAP_CELLS / 10);
  EXPECT_LT(f.wet, HMAP_CELLS * 4 / 10);
  EXPECT_GT(f.houses, 16 * 3);
  EXPECT_GT(f.grass, HMAP_CELLS / 5);
  EXPECT_GT(f.rock, 0);
  EXPECT_GT(getY(worldSun()), 0.3f);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "show_splash Calculating erosion 0.35"), calls.end());
  writeWorldPicture("world_game.png");
}

TEST_F(GameWorldTest, MenuWorldIsFixedWithWaterAndReliefEverywhere)
{
  uint64_t first = make("main_menu", 1);
  EXPECT_EQ(make("main_menu", 2), first);
  EXPECT_EQ(first, 11624489838299318949ull);

  // Every 64 by 64 block of the map the camera may fly over holds water and land above it.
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
      EXPECT_GT(wet, 64) << bx << "," << bz;
      EXPECT_GT(hi, 2) << bx << "," << bz;
    }
  writeWorldPicture("world_main_menu.png");
}
