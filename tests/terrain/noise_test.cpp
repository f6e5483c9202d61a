// noise_test.cpp -- the noise library: start tables, exact values, tiling, Voronoi, reseeding, octaves.
#include "tests/terrain/terrainTest.h"
#include <algorithm>

using namespace terrain_test;

using NoiseTest = TerrainTest;

TEST_F(NoiseTest, StartPermutationIsAPermutationRepeatedTwice)
{
  bool seen[256] = {};
  for (int i = 0; i < 256; i++)
  {
    EXPECT_FALSE(seen[noise_perm[i]]);
    seen[noise_perm[i]] = true;
    EXPECT_EQ(noise_perm[i + 256], noise_perm[i]);
  }
  EXPECT_EQ(noise_perm[0], 66);
  EXPECT_EQ(noise_perm[255], 43);
  const float first_points[8] = {0.118245f, 0.024383f, 0.053721f, 0.372283f, 0.504675f, 0.786130f, 0.836937f, 0.165074f};
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(noise_points[i], first_points[i]);
  for (float p : noise_points)
    EXPECT_TRUE(p >= 0 && p < 1);
}

TEST_F(NoiseTest, Noise1ExactValues)
{
  // 0.4 * 0.75^4 * (3 * 0.5 - 2 * 0.5): gradients +3 and +2 from bytes 66 and 17.
  EXPECT_FLOAT_EQ(noise1(0.5f), 0.06328125f);
  for (float x : {0.0f, 1.0f, -1.0f, 17.0f, -300.0f, 65536.0f})
    EXPECT_EQ(noise1(x), 0.0f) << x;
  for (float x : {1.0f, 2.0f, -5.0f, 100.0f})
    EXPECT_NEAR(noise1(x - 1e-3f), noise1(x + 1e-3f), 0.03f) << x; // continuous across integers
}

TEST_F(NoiseTest, TiledNoiseRepeatsWithItsPeriod)
{
  for (float period : {4.0f, 16.0f, 64.0f})
    for (float x : {0.25f, 1.5f, 3.75f})
      for (float z : {0.5f, 2.125f})
      {
        EXPECT_NEAR(tiled_noise2(x + period, z, period), tiled_noise2(x, z, period), 1e-4f);
        EXPECT_NEAR(tiled_noise2(x, z + period, period), tiled_noise2(x, z, period), 1e-4f);
      }
  // Coordinates with exact fractions repeat exactly; a period that is not a power of two is
  // masked with period - 1 all the same (12 - 1 = 0b1011 repeats every 16).
  for (int period : {16, 12})
    for (float x : {0.25f, 5.5f, 9.75f})
      EXPECT_EQ(old_tiled_noise2(x + 16, 3.5f, period), old_tiled_noise2(x, 3.5f, period)) << period;
  EXPECT_NE(old_tiled_noise2(0.25f, 3.5f, 16), old_tiled_noise2(8.25f, 3.5f, 16));
}

TEST_F(NoiseTest, VoronoiNearestFour)
{
  // Cell (0, 0) with period 256: its feature point is noise_points[2h], [2h + 1].
  int h = get_noise_hash2(0, 0);
  float px = noise_points[2 * h], pz = noise_points[2 * h + 1];
  float d[4];
  int id[4];
  Point2 p[4];
  tiled_voronoi_noise2_near4(px, pz, 8, d, id, p);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(id[0], 0);
  EXPECT_TRUE(d[0] <= d[1] && d[1] <= d[2] && d[2] <= d[3]);

  // The four nearest are the four smallest of all nine, with matching ids and offsets.
  Point2 all[9];
  int all_id[9];
  tiled_voronoi_noise2_all9(37.3f, -12.8f, 4, all, all_id);
  tiled_voronoi_noise2_near4(37.3f, -12.8f, 4, d, id, p);
  float dist[9];
  for (int k = 0; k < 9; k++)
    dist[k] = all[k].x * all[k].x + all[k].y * all[k].y;
  std::sort(dist, dist + 9);
  for (int k = 0; k < 4; k++)
  {
    EXPECT_EQ(d[k], dist[k]);
    EXPECT_EQ(d[k], p[k].x * p[k].x + p[k].y * p[k].y);
    EXPECT_EQ((id[k] >> 16) & ~15, 0); // ids are masked with 2^4 - 1
    EXPECT_EQ(id[k] & 0xfff0, 0);
  }
  // Row iz - 1 first: cell (36, -14) masked by 15 is (4, 2).
  EXPECT_EQ(all_id[0], (2 << 16) | 4);
  tiled_voronoi_noise2_near4(1.5f, 2.5f, 8, nullptr, nullptr, nullptr);
}

TEST_F(NoiseTest, ReseedDrawsAndPermutes)
{
  game_rnd_seed = 99;
  reseed_noise();
  EXPECT_EQ(game_rnd_seed, advanced(99, 1536));
  bool seen[256] = {};
  for (int i = 0; i < 256; i++)
  {
    seen[noise_perm[i]] = true;
    EXPECT_EQ(noise_perm[i + 256], noise_perm[i]);
  }
  EXPECT_EQ(std::count(seen, seen + 256, true), 256);
  unsigned char perm[512];
  memcpy(perm, noise_perm, sizeof(perm));
  float v = noise1(3.3f);
  game_rnd_seed = 99;
  reseed_noise();
  EXPECT_EQ(memcmp(perm, noise_perm, sizeof(perm)), 0);
  EXPECT_EQ(noise1(3.3f), v);
}

TEST_F(NoiseTest, OctaveSums)
{
  for (int octaves : {-3, 0, 1})
  {
    EXPECT_EQ(sum_noise1_octaves(octaves, nullptr, 0.7f, 0.5f), noise1(0.7f));
    EXPECT_EQ(sum_tiled_noise2_octaves(octaves, nullptr, 0.7f, 1.2f, 8, 0.5f), tiled_noise2(0.7f, 1.2f, 8));
  }
  float two = noise1(0.7f) + noise1(2 * 0.7f + 0.5f) * 0.25f;
  EXPECT_EQ(sum_noise1_octaves(2, nullptr, 0.7f, 0.25f), two);
  FloatRamp ramp(10, 20); // reshapes s to 10 + 10 (s + 1) / 2
  EXPECT_FLOAT_EQ(sum_noise1_octaves(1, &ramp, 0.5f, 0.5f), 10 + 10 * (0.06328125f + 1) / 2);
  // A huge octave count is cut: it neither hangs nor overflows the period to infinity.
  EXPECT_TRUE(isfinite(sum_tiled_noise2_octaves(1 << 30, nullptr, 0.7f, 1.2f, 8, 0.5f)));
  EXPECT_TRUE(isfinite(sum_noise1_octaves(1 << 30, &ramp, 0.7f, 0.5f)));
}

TEST_F(NoiseTest, Hashes)
{
  EXPECT_EQ(get_noise_hash1(300), noise_perm[44]);
  EXPECT_EQ(get_noise_hash2(300, 7), get_noise_hash2(44, 7));
  EXPECT_EQ(get_noise_hash2(1, -1), noise_perm[1 + noise_perm[255]]);
}

// Under ASan every table read is checked: NaN and huge inputs must stay inside the tables.
TEST_F(NoiseTest, NonFiniteInputsStayInsideTheTables)
{
  FloatRamp ramp(0, 1);
  for (float v : {NAN, INFINITY, -INFINITY, 1e30f, -3e9f})
  {
    noise1(v);
    noise4(v, 1, v, 2);
    old_tiled_noise2(v, v, 16);
    tiled_noise2(v, 3, 16);
    float d[4];
    int id[9];
    Point2 p[9];
    tiled_voronoi_noise2_near4(v, v, 8, d, id, p);
    tiled_voronoi_noise2_all9(v, 2, 40, p, id);
    sum_noise1_octaves(3, &ramp, v, 0.5f);
    sum_tiled_noise2_octaves(2, &ramp, v, v, 16, 0.5f);
  }
}

// Equal distances keep the order in which the cells were visited (rows iz - 1 .. iz + 1, each
// from ix - 1): with every feature point in the middle of its cell, the sample point at a cell's
// middle has its four edge neighbours at distance 1, and the first three visited are kept.
TEST_F(NoiseTest, VoronoiTiesKeepTheEarlierCell)
{
  for (float &p : noise_points)
    p = 0.5f;
  float d[4];
  int id[4];
  tiled_voronoi_noise2_near4(0.5f, 0.5f, 8, d, id, nullptr);
  const float expect_d[4] = {0, 1, 1, 1};
  const int expect_id[4] = {0, 255 << 16, 255, 1}; // (0, 0), then (0, -1), (-1, 0), (1, 0)
  for (int k = 0; k < 4; k++)
  {
    EXPECT_EQ(d[k], expect_d[k]) << k;
    EXPECT_EQ(id[k], expect_id[k]) << k;
  }
}
