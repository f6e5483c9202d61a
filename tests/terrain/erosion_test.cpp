// erosion_test.cpp -- droplet erosion: draws, zero drops, colour reactions, grass, and unsound parameters.
#include "tests/terrain/terrainTest.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include <string>

using namespace HeightmapData;
using namespace terrain_test;

using ErosionTest = TerrainTest;

namespace
{
// A bowl: heights rise with the wrapped distance from (128, 128).
void bowl()
{
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float dx = wrapDelta(float(x) - 128), dz = wrapDelta(float(z) - 128);
      heightAt(x, z) = 0.05f * (dx * dx + dz * dz) / 16;
    }
}

// The start cell of the next drop: the two draws it will take.
void nextStart(int &x, int &z)
{
  uint64_t s = game_rnd_seed;
  x = int(lcg_next(s) & 255);
  z = int(lcg_next(s) & 255);
}

bool colorsAreGreyOrFinite()
{
  for (const Surface &s : surface)
    if (s.color == 0xffffffffu)
      return false;
  return true;
}
}

TEST_F(ErosionTest, DefaultsAndDraws)
{
  ErosionParams p;
  EXPECT_EQ(p.Kq, 10);
  EXPECT_EQ(p.Kw, 0.001f);
  EXPECT_EQ(p.Kr, 0.9f);
  EXPECT_EQ(p.Kd, 0.02f);
  EXPECT_EQ(p.Ki, 0.1f);
  EXPECT_EQ(p.minSlope, 0.05f);
  EXPECT_EQ(p.g, 20);
  EXPECT_EQ(p.depositBlend, 2);
  EXPECT_EQ(p.reactionTime, 100);
  EXPECT_EQ(p.reactions.size(), 0);

  // Flat ground: every drop picks one random direction and ends on its first step, leaving
  // the land as it was.
  game_rnd_seed = 77;
  EXPECT_EQ(genDropletErosion(10, p), nullptr);
  EXPECT_EQ(game_rnd_seed, advanced(77, 30));
  for (float h : hmap)
    ASSERT_EQ(h, 0);

  // On a bowl no gradient is zero away from the bottom: two draws per drop.
  bowl();
  game_rnd_seed = 78;
  int x, z;
  nextStart(x, z);
  ASSERT_GT(abs(x - 128) + abs(z - 128), 4);
  EXPECT_EQ(genDropletErosion(1, p), nullptr);
  EXPECT_EQ(game_rnd_seed, advanced(78, 2));
}

TEST_F(ErosionTest, ZeroDropsChangeNothingButLog)
{
  bowl();
  static float before[HMAP_CELLS];
  memcpy(before, hmap, sizeof(hmap));
  ErosionParams p;
  testing::internal::CaptureStdout();
  EXPECT_EQ(genDropletErosion(0, p), nullptr);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(memcmp(before, hmap, sizeof(hmap)), 0);
  EXPECT_NE(log.find("computed       0 erosion droplets in "), std::string::npos) << log;
  EXPECT_NE(log.find("  0.00 average path length, 0 long paths cut, 0 random directions picked"), std::string::npos)
    << log;
}

TEST_F(ErosionTest, DropsCarveAndFillTheBowl)
{
  bowl();
  static float before[HMAP_CELLS];
  memcpy(before, hmap, sizeof(hmap));
  for (Surface &s : surface)
  {
    s.set(0xff808080, 0xff00ff00, GT_SOIL, ST_GRASS);
  }
  ErosionParams p;
  game_rnd_seed = 4;
  EXPECT_EQ(genDropletErosion(300, p), nullptr);
  EXPECT_TRUE(worldFinite());
  int lowered = 0, raised_grass = 0;
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    if (hmap[i] < before[i] - 1e-6f)
      lowered++;
    // Laid on grass, sediment keeps the grass; where a drop took ground, the grass is gone.
    if (hmap[i] > before[i] && surface[i].surfaceType() == ST_GRASS)
      raised_grass += surface[i].topColor == 0xff00ff00u;
    if (surface[i].surfaceType() != ST_GRASS)
    {
      ASSERT_EQ(surface[i].topColor, 0u);
    }
  }
  EXPECT_GT(lowered, 100);
  EXPECT_GT(raised_grass, 0);
}

TEST_F(ErosionTest, ReactionsShiftTheColourAndNeverBelowZero)
{
  // A drop on flat ground lays zero sediment on the four corners of its start cell: the
  // blend does nothing, the reactions still run. Red decays at a rate proportional to red.
  for (float time : {100.0f, 0.0f})
  {
    SetUp();
    ErosionParams p;
    p.reactionTime = time;
    ErosionParams::Reaction r = {_mm_setr_ps(-1, 0, 0, 0), {1, 0, 0, 0}};
    p.reactions.append(r);
    int x, z;
    nextStart(x, z);
    EXPECT_EQ(genDropletErosion(1, p), nullptr);
    for (int c = 0; c < 4; c++)
      EXPECT_EQ(surfaceAt(x + (c & 1), z + (c >> 1)).color, time > 0 ? 0xff008080u : 0xff808080u) << time;
    EXPECT_EQ(surfaceAt(x + 2, z).color, 0xff808080u);
  }
}

// Faults mended: Kr 0 (no ground taken while nothing is carried) mixed the colour 0/0 into a
// NaN that then whitened every cell a drop touched, and a negative g took the root of a
// negative number; now the mix is skipped and the speed stalls at 0.
// Reactions run in at most 10 rounds, each at most until a falling channel reaches 0. Three
// reactions pass red to green, green to blue and blue to red at the rates of red, green and
// blue: from (0.9, 0.1, 0) each round takes time 1 and turns the channels one place on, so the
// colour after the reactions tells how many rounds ran. A drop on flat ground lays nothing
// but still reacts at the four corners of its start.
TEST_F(ErosionTest, ReactionsStopAfterTenRounds)
{
  struct Case
  {
    float time;
    unsigned color;
  } cases[] = {
    {1, 0xff00e61a},  // one round, then the time is up
    {2, 0xff1a00e6},  // two rounds
    {12, 0xff00e61a}, // ten rounds of time 1, though 2 are left: one place on, as after one
  };
  for (const Case &c : cases)
  {
    SetUp();
    for (Surface &s : surface)
      s.color = 0xffe61a00; // 230, 26, 0
    ErosionParams p;
    p.reactionTime = c.time;
    p.reactions.append(ErosionParams::Reaction{_mm_setr_ps(-1, 1, 0, 0), {1, 0, 0, 0}});
    p.reactions.append(ErosionParams::Reaction{_mm_setr_ps(0, -1, 1, 0), {0, 1, 0, 0}});
    p.reactions.append(ErosionParams::Reaction{_mm_setr_ps(1, 0, -1, 0), {0, 0, 1, 0}});
    int x, z;
    nextStart(x, z);
    genDropletErosion(1, p);
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(surfaceAt(x + (k & 1), z + (k >> 1)).color, c.color) << c.time << " corner " << k;
    EXPECT_EQ(surfaceAt(x + 2, z).color, 0xffe61a00u);
  }
}

TEST_F(ErosionTest, KrZeroAndNegativeGravityStayFinite)
{
  struct Case
  {
    float Kr, g;
  } cases[] = {{0, 20}, {0.9f, -5}, {0, -1}};
  for (const Case &c : cases)
  {
    SetUp();
    bowl();
    ErosionParams p;
    p.Kr = c.Kr;
    p.g = c.g;
    EXPECT_EQ(genDropletErosion(200, p), nullptr);
    EXPECT_TRUE(worldFinite()) << c.Kr << " " << c.g;
    EXPECT_TRUE(colorsAreGreyOrFinite()) << c.Kr << " " << c.g;
    if (c.Kr == 0)
    {
      for (const Surface &s : surface)
        ASSERT_EQ(s.color, 0xff808080u); // nothing carried, nothing to colour with
    }
  }
}

TEST_F(ErosionTest, UnsoundParametersAreRefused)
{
  bowl();
  static float before[HMAP_CELLS];
  memcpy(before, hmap, sizeof(hmap));
  ErosionParams nan_kq, inf_g, nan_delta, ok;
  nan_kq.Kq = NAN;
  inf_g.g = INFINITY;
  nan_delta.reactions.append(ErosionParams::Reaction{_mm_setr_ps(0, NAN, 0, 0), {1, 1, 1, 1}});
  struct Case
  {
    unsigned drops;
    ErosionParams *p;
  } cases[] = {{10, &nan_kq}, {10, &inf_g}, {10, &nan_delta}, {unsigned(-1), &ok},
    {MAX_EROSION_DROPS + 1u, &ok}};
  for (const Case &c : cases)
  {
    game_rnd_seed = 9;
    EXPECT_NE(genDropletErosion(c.drops, *c.p), nullptr) << c.drops;
    EXPECT_EQ(game_rnd_seed, 9u);
    EXPECT_EQ(memcmp(before, hmap, sizeof(hmap)), 0);
  }
}

TEST_F(ErosionTest, SplashEvery16384Drops)
{
  static int calls;
  static float last;
  calls = 0;
  terrain_hooks.show_splash = [](const char *text, float progress) {
    EXPECT_STREQ(text, "Calculating erosion");
    calls++;
    last = progress;
  };
  ErosionParams p;
  p.reactionTime = 0;
  EXPECT_EQ(genDropletErosion(40000, p), nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_FLOAT_EQ(last, 32768.5f / 40000);
}
