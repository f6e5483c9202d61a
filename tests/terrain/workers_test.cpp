// workers_test.cpp -- the passes split over helper threads give the same world however many
// parts they are split in, the erosion's colours replayed on a helper or on the calling thread.
#include "tests/terrain/terrainTest.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include "terrain/hmWorkers.h"

using namespace HeightmapData;
using namespace terrain_test;

using WorkersTest = TerrainTest;

namespace
{
__m128 cameraOffCentre() { return _mm_setr_ps(70.4f, 12, 201.6f, 1); }

// Flowing water over hills, land moving toward craters, and rain with a colour reaction, from
// one seed; the hash of everything they wrote.
uint64_t busyWorld()
{
  HeightmapData::reset();
  game_rnd_seed = 4242;
  reseed_noise();
  makeFastNoise(hmap, 5, 0.55f);
  recenterHt();
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      waterAt(x, z).depth = x < 80 ? fmaxf(0.0f, 5 - heightAt(x, z)) : 0; // a dam let go
  for (int i = 0; i < 8; i++)
    simWater(0.05f);
  memcpy(target_hmap, hmap, sizeof(hmap));
  genCrater(Point2(40, 220), 30, 1, target_hmap);
  genCrater(Point2(180, 90), 25, -1, target_hmap);
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 4; i++)
  {
    updateHmap(0.05f);
    for (const LandSoundGroup &g : land_sound)
      h = fnv(&g.sum, sizeof(g.sum), h);
  }
  ErosionParams p;
  p.reactions.append(ErosionParams::Reaction{_mm_setr_ps(-0.2f, 0.1f, 0, 0), {1, 0, 2, 0}});
  genDropletErosion(20000, p); // more than two batches of the colour pass
  h = fnv(hmap, sizeof(hmap), h);
  h = fnv(surface, sizeof(surface), h);
  h = fnv(water, sizeof(water), h);
  return fnv(tmpw, sizeof(tmpw), h);
}
}

TEST_F(WorkersTest, EverySplitGivesTheSameWorld)
{
  terrain_hooks.get_camera_pos = cameraOffCentre;
  const int most = limit_worker_parts(1 << 20);
  limit_worker_parts(1);
  const uint64_t one_thread = busyWorld();
  for (int parts = 2; parts <= most; parts++)
  {
    ASSERT_EQ(limit_worker_parts(parts), parts);
    EXPECT_EQ(busyWorld(), one_thread) << parts << " parts";
  }
  limit_worker_parts(most);
}
