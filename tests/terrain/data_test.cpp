// data_test.cpp -- the world's arrays: indexing and wrap, the cell records, the reset.
#include "tests/terrain/terrainTest.h"
#include <stdint.h>
#include <vector>

using namespace HeightmapData;

using DataTest = TerrainTest;

TEST_F(DataTest, CellIndexWrapsAtTheWorldEdge)
{
  struct Case
  {
    int x, z, index;
  } cases[] = {
    {0, 0, 0}, {-1, 0, 255}, {256, 3, 3 * 256}, {255, 255, 65535}, {-1, -1, 65535}, {513, -257, 255 * 256 + 1},
  };
  // The index is z * 256 + x after both wrap: 513 becomes 1 and -257 becomes 255, hence 255 * 256
  // + 1.
  for (const Case &c : cases)
    EXPECT_EQ(cellIndex(c.x, c.z), c.index) << c.x << "," << c.z;
  // heightAt() gives a reference, so writes wrap as reads do.
  heightAt(-1, 0) = 7;
  EXPECT_EQ(hmap[255], 7);
}

TEST_F(DataTest, RecordLayoutsAndAlignment)
{
  EXPECT_EQ(sizeof(Water), 16u);
  EXPECT_EQ(sizeof(Surface), 12u);
  EXPECT_EQ(sizeof(LandSoundGroup), 32u);
  // Aligned SSE loads and stores fault on addresses that are not multiples of 16.
  for (const void *p : {(const void *)hmap, (const void *)target_hmap, (const void *)water, (const void *)tmpw,
         (const void *)surface, (const void *)land_sound})
    EXPECT_EQ(uintptr_t(p) % 16, 0u);
}

TEST_F(DataTest, SurfaceSetChangesOnlyTheLowByte)
{
  Surface s;
  s.color = 1;
  s.topColor = 2;
  s.flags = 0xA5C3E7FF;
  s.set(0xff112233, 0x80445566, 17, 3);
  EXPECT_EQ(s.color, 0xff112233u);
  EXPECT_EQ(s.topColor, 0x80445566u);
  // Surface type 3 fills the high four bits, so the low byte is 0x31; the upper 24 bits stay.
  EXPECT_EQ(s.flags, 0xA5C3E700u | 0x31u); // ground 17 keeps four bits: 1
  EXPECT_EQ(s.groundType(), 1);
  EXPECT_FALSE(s.isHouse());
  s.set(0, 0, GT_HOUSE, ST_ROAD);
  EXPECT_TRUE(s.isHouse());
  s.clear();
  EXPECT_EQ(s.color | s.topColor | s.flags, 0u);
}

TEST_F(DataTest, WrapDeltaFoldsIntoHalfOpenRange)
{
  struct Case
  {
    float d, wrapped;
  } cases[] = {
    {128, 128}, {-128, 128}, {130, -126}, {-130, 126}, {384, 128}, {-384, 128}, {256, 0}, {-256, 0}, {0.5f, 0.5f},
    {-127.5f, -127.5f}, {1e30f, 0},
  };
  // The range is (-128, 128]: -128 folds to +128, and 384 - 256 = 128. At 1e30 every float is a
  // multiple of 256, so the result is 0.
  for (const Case &c : cases)
    EXPECT_EQ(wrapDelta(c.d), c.wrapped) << c.d;
}

TEST_F(DataTest, ResetEmptiesTheWorldButKeepsTmpw)
{
  // Static, because the hook's lambda captures nothing; cleared for repeated runs.
  static std::vector<std::pair<unsigned, int>> fades;
  fades.clear();
  terrain_hooks.fade_out_and_stop_sound = [](unsigned ch, int ms) { fades.push_back({ch, ms}); };
  // Fill everything with values a reset must not leave, so that an array it misses shows up.
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    hmap[i] = target_hmap[i] = float(i);
    surface[i].color = surface[i].topColor = surface[i].flags = 0xdeadbeef;
    (&water[0][0])[i] = Water{1, 2, 3, 0.5f};
    (&tmpw[0][0])[i] = Water{4, 5, 6, 0.25f};
  }
  for (int g = 0; g < LAND_SOUND_GROUPS; g++)
  {
    land_sound[g].channel = 100 + g;
    land_sound[g].sum = _mm_set1_ps(1);
  }

  reset();

  ASSERT_EQ(fades.size(), 8u);
  // The hook must get the old channel numbers, so each fade has to come before its channel is
  // cleared.
  for (int g = 0; g < 8; g++)
    EXPECT_EQ(fades[g], std::make_pair(unsigned(100 + g), 10));
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    ASSERT_EQ(hmap[i], 0);
    ASSERT_EQ(target_hmap[i], 0);
    ASSERT_EQ(surface[i].color, 0xff808080u);
    ASSERT_EQ(surface[i].topColor, 0u);
    ASSERT_EQ(surface[i].flags, unsigned(GT_ROCK)); // rock, no surface type, tile or marks
    const Water &w = (&water[0][0])[i];
    ASSERT_TRUE(w.depth == 0 && w.vx == 0 && w.vz == 0 && w.foam == 0);
    // The scratch water still holds what the loop above wrote.
    const Water &t = (&tmpw[0][0])[i];
    ASSERT_TRUE(t.depth == 4 && t.foam == 0.25f);
  }
  for (const LandSoundGroup &g : land_sound)
  {
    EXPECT_EQ(g.channel, 0u);
    // 15 means that all four lanes compare equal to zero.
    EXPECT_EQ(_mm_movemask_ps(_mm_cmpeq_ps(g.sum, _mm_setzero_ps())), 15);
  }
}
