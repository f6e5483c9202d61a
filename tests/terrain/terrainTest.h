// terrainTest.h -- shared set-up of the terrain tests: a fresh world, no-op hooks, start noise tables.
#pragma once
#include "terrain/hmData.h"
#include "terrain/hmHooks.h"
#include "terrain/noise.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

namespace terrain_test
{
struct NoiseTables
{
  unsigned char perm[512];
  float points[512];
};

// The tables as the program starts with them, copied before any test can reseed.
inline const NoiseTables &startTables()
{
  static NoiseTables t = [] {
    NoiseTables n;
    memcpy(n.perm, noise_perm, sizeof(n.perm));
    memcpy(n.points, noise_points, sizeof(n.points));
    return n;
  }();
  return t;
}

// The state a generator leaves after n draws from seed.
inline uint64_t advanced(uint64_t seed, uint64_t n)
{
  for (uint64_t i = 0; i < n; i++)
    lcg_next(seed);
  return seed;
}

inline bool worldFinite()
{
  for (int i = 0; i < HeightmapData::HMAP_CELLS; i++)
    if (!isfinite(HeightmapData::hmap[i]))
      return false;
  return true;
}

inline void fillHeights(float h)
{
  for (float &v : HeightmapData::hmap)
    v = h;
}

// FNV-1a over the bytes of a block.
inline uint64_t fnv(const void *p, size_t n, uint64_t h = 1469598103934665603ull)
{
  const unsigned char *b = (const unsigned char *)p;
  for (size_t i = 0; i < n; i++)
    h = (h ^ b[i]) * 1099511628211ull;
  return h;
}
}

class TerrainTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    init_ref_time();
    const terrain_test::NoiseTables &t = terrain_test::startTables();
    memcpy(noise_perm, t.perm, sizeof(noise_perm));
    memcpy(noise_points, t.points, sizeof(noise_points));
    terrain_hooks = terrain_default_hooks();
    HeightmapData::reset();
    memset(HeightmapData::tmpw, 0, sizeof(HeightmapData::tmpw));
    game_rnd_seed = 12345;
  }
  void TearDown() override { terrain_hooks = terrain_default_hooks(); }
};
