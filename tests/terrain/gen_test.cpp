// gen_test.cpp -- the world generators: draws per call, exact values, assertions and argument checks.
#include "tests/terrain/terrainTest.h"
#include "tests/libs/fatal_match.h"
#include "terrain/hmGen.h"
#include "terrain/hmMarks.h"
#include <float.h>
#include <functional>
#include <vector>

using namespace HeightmapData;
using namespace terrain_test;

using GenTest = TerrainTest;

namespace
{
float heights[HMAP_CELLS];

void fastNoiseWorld()
{
  game_rnd_seed = 7;
  makeFastNoise(hmap, 4, 0.6f);
  for (float &h : hmap)
    h += 10;
}
}

TEST_F(GenTest, DrawsPerOperation)
{
  ColorRamp ramp(D3dColor(0xff000000), D3dColor(0xff808080), D3dColor(0xffffffff), 0.2f, 0.2f);
  struct Case
  {
    const char *name;
    std::function<void()> run;
    uint64_t draws;
  } cases[] = {
    {"reseed_noise", [] { reseed_noise(); }, 1536},
    {"makeFastNoise", [] { makeFastNoise(heights, 1, 0.5f); }, 87376},
    {"addFastNoise", [&] { addFastNoise(0, 1, &ramp, GT_SAND, 255, 0.5f); }, 87376},
    {"addSimplexNoise", [] { addSimplexNoise(0, 1, 4, 2, 0.5f); }, 0},
    {"addVoronoiHills", [] { addVoronoiHills(8, 0, 5, 0.8f); }, 256},
    {"genVoronoiFaults", [] { genVoronoiFaults(8, 0, 5, 0.3f, 2, 2, 1); }, 256},
    {"genFault", [&] { genFault(Point2(10, 20), Point2(1, 1), 5, 0.5f, 1, &ramp, GT_SOIL, 200, hmap); }, 1},
    {"genCrater", [] { genCrater(Point2(30, 40), 8, 1, hmap); }, 0},
    {"placeHouse", [] { placeHouse(50, 50, 0, hmap, false); }, 0},
  };
  for (const Case &c : cases)
  {
    game_rnd_seed = 2024;
    c.run();
    EXPECT_EQ(game_rnd_seed, advanced(2024, c.draws)) << c.name;
    EXPECT_TRUE(worldFinite()) << c.name;
  }
  EXPECT_EQ(advanced(0, 1), 1442695040888963407ull);
  uint64_t s = 0;
  EXPECT_EQ(lcg_next(s), 335903614u);
}

TEST_F(GenTest, FastNoiseWithoutAmplitudeIsMinusHalfEverywhere)
{
  makeFastNoise(heights, 0, 0.5f);
  for (float h : heights)
    ASSERT_EQ(h, -0.5f);
}

TEST_F(GenTest, FastNoiseIsRepeatableAndWraps)
{
  static float again[HMAP_CELLS];
  game_rnd_seed = 5;
  makeFastNoise(heights, 1, 0.5f);
  game_rnd_seed = 5;
  makeFastNoise(again, 1, 0.5f);
  EXPECT_EQ(memcmp(heights, again, sizeof(again)), 0);
  // Noise is never negative, so every value is at least the corners' -0.5; it wraps, so the
  // last column is as close to the first as neighbouring columns are.
  float seam = 0, inner = 0;
  for (int z = 0; z < HMAP_SIZE; z++)
  {
    ASSERT_GE(heights[cellIndex(0, z)], -0.5f);
    seam += fabsf(heights[cellIndex(255, z)] - heights[cellIndex(0, z)]);
    inner += fabsf(heights[cellIndex(127, z)] - heights[cellIndex(128, z)]);
  }
  EXPECT_LT(seam, 3 * inner);
}

// The refinement with a copy of each coarse grid, as the definition reads: every fine value
// from the coarse values before the level.
TEST_F(GenTest, FastNoiseRefinesFromTheCoarseGrid)
{
  static float ref[HMAP_CELLS], coarse[HMAP_CELLS];
  uint64_t s = 31;
  for (int i : {cellIndex(0, 0), cellIndex(128, 0), cellIndex(0, 128), cellIndex(128, 128)})
    ref[i] = -0.5f;
  float amplitude = 2;
  for (int d = 128; d > 1; d /= 2, amplitude *= 0.7f)
  {
    memcpy(coarse, ref, sizeof(ref));
    int e = d / 2;
    for (int z = 0; z < HMAP_SIZE; z += d)
      for (int x = 0; x < HMAP_SIZE; x += d)
      {
        float A = coarse[cellIndex(x, z)], B = coarse[cellIndex(x + d, z)];
        float C = coarse[cellIndex(x, z + d)], D = coarse[cellIndex(x + d, z + d)];
        ref[cellIndex(x, z)] = (9 * A + 3 * B + 3 * C + D) / 16 + amplitude * lcg_frnd(s);
        ref[cellIndex(x + e, z)] = (9 * B + 3 * A + 3 * D + C) / 16 + amplitude * lcg_frnd(s);
        ref[cellIndex(x, z + e)] = (9 * C + 3 * A + 3 * D + B) / 16 + amplitude * lcg_frnd(s);
        ref[cellIndex(x + e, z + e)] = (9 * D + 3 * B + 3 * C + A) / 16 + amplitude * lcg_frnd(s);
      }
  }
  game_rnd_seed = 31;
  makeFastNoise(heights, 2, 0.7f);
  EXPECT_EQ(memcmp(heights, ref, sizeof(ref)), 0);
  EXPECT_EQ(game_rnd_seed, s);
}

FATAL_TEST(GenTestDeath, AssertionsStayFatal)
{
  EXPECT_FATAL(addFastNoise(2, 1, nullptr, GT_NONE, 255, 0.5f), "min_ht<=max_ht");
  EXPECT_FATAL(addFastNoise(-1, 1, nullptr, GT_NONE, 255, 0.5f), "min_ht>=0");
  EXPECT_FATAL(addFastNoise(NAN, 1, nullptr, GT_NONE, 255, 0.5f), "min_ht<=max_ht");
  EXPECT_FATAL(addSimplexNoise(2, 1, 4, 1, 0.5f), "min_ht<=max_ht");
  EXPECT_FATAL(addSimplexNoise(-1, 1, 4, 1, 0.5f), "min_ht>=0");
  EXPECT_FATAL(addSimplexNoise(0, 1, 3, 1, 0.5f), "(tile&(tile-1))==0 && tile>0");
  EXPECT_FATAL(addSimplexNoise(0, 1, 0, 1, 0.5f), "(tile&(tile-1))==0 && tile>0");
  EXPECT_FATAL(addVoronoiHills(6, 0, 1, 1), "(tile&(tile-1))==0 && tile>0");
  EXPECT_FATAL(genVoronoiFaults(0, 0, 1, 0, 1, 1, 1), "(tile&(tile-1))==0 && tile>0");
}

TEST_F(GenTest, EqualMinAndMaxAddExactlyMin)
{
  fillHeights(1);
  EXPECT_EQ(addSimplexNoise(2.5f, 2.5f, 4, 3, 0.5f), nullptr);
  for (float h : hmap)
    ASSERT_EQ(h, 3.5f);
  ColorRamp red(D3dColor(0xffff0000), D3dColor(0xffff0000), D3dColor(0xffff0000), 0, 0);
  EXPECT_EQ(addFastNoise(0.5f, 0.5f, &red, GT_SAND, 0x40, 0.5f), nullptr);
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    ASSERT_EQ(hmap[i], 4.0f);
    ASSERT_EQ(surface[i].color, 0x40ff0000u); // ramp alpha 1: the ramp colour with the given alpha
    ASSERT_EQ(surface[i].groundType(), GT_SAND);
  }
}

TEST_F(GenTest, FaultWithoutDirectionShiftsEveryCellAlike)
{
  fillHeights(5);
  EXPECT_EQ(genFault(Point2(100, 100), Point2(0, 0), 4, 0.5f, 1, nullptr, GT_NONE, 255, hmap), nullptr);
  for (float h : hmap)
    ASSERT_EQ(h, hmap[0]);
  // s = 1 everywhere: the rise is bounded by 0.75 step and -0.25 step.
  EXPECT_GE(hmap[0], 5 + (0.5f - 0.75f) * 4 - 1);
  EXPECT_LE(hmap[0], 5 + (0.5f - 0.75f) * 4 + 3);
}

TEST_F(GenTest, FaultWithoutStepColoursWithoutNaN)
{
  ColorRamp ramp(D3dColor(0xff102030), D3dColor(0xff405060), D3dColor(0xff708090), 0.3f, 0.3f);
  EXPECT_EQ(genFault(Point2(10, 10), Point2(1, 0), 0, 0.5f, 0, &ramp, GT_SOIL, 255, hmap), nullptr);
  EXPECT_TRUE(worldFinite());
  // u = 0 = hi = lo inside the ellipse: t = 0/0 reads the ramp's first sample.
  EXPECT_EQ(surfaceAt(10, 10).color, 0xff102030u);
  EXPECT_EQ(surfaceAt(10, 10).groundType(), GT_SOIL);
  EXPECT_EQ(surfaceAt(200, 10).color, 0xff808080u); // outside the ellipse
}

TEST_F(GenTest, CraterOnlyLowers)
{
  fastNoiseWorld();
  static float before[HMAP_CELLS];
  memcpy(before, hmap, sizeof(hmap));
  EXPECT_EQ(genCrater(Point2(250.5f, 3.25f), 12, 0.8f, hmap), nullptr); // across the wrap
  int lowered = 0;
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    ASSERT_LE(hmap[i], before[i]);
    lowered += hmap[i] < before[i];
  }
  EXPECT_GT(lowered, 500);
  EXPECT_LT(heightAt(250, 3), before[cellIndex(250, 3)] - 5);
  EXPECT_LT(heightAt(2, 3), before[cellIndex(2, 3)]);
}

TEST_F(GenTest, CraterBetweenGridPointsUsesTheRoundedCentre)
{
  // Radius 0.3 at (10.2, 10.5) holds no grid point; the points within 0.6 are (10, 10) and
  // (10, 11), both outside the radius, and they move toward a rim made from h0.
  auto run = [](float centre_height) {
    fillHeights(5);
    heightAt(10, 10) = centre_height;
    genCrater(Point2(10.2f, 10.5f), 0.3f, 1, hmap);
    return heightAt(10, 11);
  };
  float a = run(0), b = run(-2);
  EXPECT_LT(a, 5);
  EXPECT_LT(b, a); // h0 is the height at (10, 10), the rounded centre
  auto centre = [](float other_height) {
    fillHeights(5);
    heightAt(10, 11) = other_height;
    genCrater(Point2(10.2f, 10.5f), 0.3f, 1, hmap);
    return heightAt(10, 10);
  };
  EXPECT_EQ(centre(-2), centre(5)); // (10, 11) does not enter h0
}

TEST_F(GenTest, FlattenReachesTheTarget)
{
  fastNoiseWorld();
  EXPECT_EQ(flatten_circle(40, 60, 5, 12, 1, 1), nullptr);
  EXPECT_EQ(heightAt(40, 60), 12);
  EXPECT_NE(heightAt(40, 66), 12);
  float before = heightAt(40, 70);
  EXPECT_EQ(flatten_circle(40, 70, 0, 3, 1, 1), nullptr); // radius 0: nothing
  EXPECT_EQ(heightAt(40, 70), before);
}

TEST_F(GenTest, AverageCircleHeightStartsWithTheLibrarysHeight)
{
  terrain_hooks.get_land_height = [](float, float) { return 7.0f; };
  fillHeights(1);
  EXPECT_EQ(get_average_circle_height(20, 20, 0), 7);
  EXPECT_EQ(get_average_circle_height(20, 20, -4), 7);
  // radius 1.5: 9 points of height 1 and the library's 7.
  EXPECT_FLOAT_EQ(get_average_circle_height(20, 20, 1.5f), 16.0f / 10);
}

TEST_F(GenTest, RecenterAndRange)
{
  fastNoiseWorld();
  float lo, hi;
  calcHtRange(lo, hi);
  target_hmap[0] = 42;
  float half = recenterHt();
  EXPECT_FLOAT_EQ(half, (hi - lo) / 2);
  calcHtRange(lo, hi);
  EXPECT_NEAR(lo, -hi, 1e-5f);
  EXPECT_EQ(target_hmap[0], 42);
}

TEST_F(GenTest, SquareDepth)
{
  auto lane = [](__m128 v, int i) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
  };
  fillHeights(3);
  __m128 r = calcSquareDepth(_mm_setr_ps(10.5f, 1, 20.5f, 0), 2, false);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(lane(r, i), 2);
  heightAt(11, 21) = 9; // strictly inside
  EXPECT_EQ(lane(calcSquareDepth(_mm_setr_ps(10.5f, 1, 20.5f, 0), 2, false), 0), 8);
  heightAt(11, 21) = 3;
  heightAt(12, 23) = 7; // side z = 22.5 crosses x = 12 halfway between 22 and 23: 5
  EXPECT_EQ(lane(calcSquareDepth(_mm_setr_ps(10.5f, 0, 20.5f, 0), 2, false), 0), 5);
  waterAt(10, 20).depth = 20;
  EXPECT_EQ(lane(calcSquareDepth(_mm_setr_ps(10.5f, 0, 20.5f, 0), 2, true), 0), 23);
  EXPECT_EQ(lane(calcSquareDepth(_mm_setr_ps(10.5f, 0, 20.5f, 0), 2, false), 0), 5);
}

// A square inside one cell crosses no grid line and holds no grid point: only its four corner
// samples (bilinear) decide, each in its own case, the raised grid point nearest to it.
TEST_F(GenTest, SquareDepthSamplesEachCorner)
{
  struct Case
  {
    int x, z;
  } cases[] = {{10, 20}, {11, 20}, {10, 21}, {11, 21}};
  for (const Case &c : cases)
  {
    SetUp();
    heightAt(c.x, c.z) = 8; // its corner of the square weighs 0.75 * 0.75
    alignas(16) float r[4];
    _mm_store_ps(r, calcSquareDepth(_mm_setr_ps(10.5f, 1, 20.5f, 0), 0.25f, false));
    EXPECT_EQ(r[0], 4.5f - 1) << c.x << "," << c.z;
  }
}

// Faults mended: no argument hangs a generator, overflows a loop or puts a NaN or an infinity
// into the arrays. Non-finite values and impossible parameters are refused with a reason and
// change nothing; huge radii and octave counts are cut to what the world can hold.
TEST_F(GenTest, UnsoundArgumentsAreRefused)
{
  struct Case
  {
    const char *name;
    std::function<const char *()> run;
  } cases[] = {
    {"crater radius NaN", [] { return genCrater(Point2(5, 5), NAN, 1, hmap); }},
    {"crater radius inf", [] { return genCrater(Point2(5, 5), INFINITY, 1, hmap); }},
    {"crater centre inf", [] { return genCrater(Point2(INFINITY, 5), 3, 1, hmap); }},
    {"flatten exponent 0", [] { return flatten_circle(5, 5, 3, 1, 1, 0); }},
    {"flatten exponent -1", [] { return flatten_circle(5, 5, 3, 1, 1, -1); }},
    {"flatten radius NaN", [] { return flatten_circle(5, 5, NAN, 1, 1, 1); }},
    {"voronoi faults scale 0", [] { return genVoronoiFaults(8, 0, 1, 0.5f, 0, 2, 1); }},
    {"voronoi faults scale -2", [] { return genVoronoiFaults(8, 0, 1, 0.5f, -2, 2, 1); }},
    {"voronoi faults warp NaN", [] { return genVoronoiFaults(8, 0, 1, NAN, 1, 2, 1); }},
    {"hills radius inf", [] { return addVoronoiHills(8, 0, 1, INFINITY); }},
    {"fault direction NaN", [] { return genFault(Point2(5, 5), Point2(NAN, 1), 1, 0.5f, 1, nullptr, -1, 255, hmap); }},
    {"fast noise max inf", [] { return addFastNoise(0, INFINITY, nullptr, -1, 255, 0.5f); }},
    {"simplex gain NaN", [] { return addSimplexNoise(0, 1, 4, 2, NAN); }},
    {"mark circle radius NaN", [] { return mark_circle(5, 5, NAN, 1, 0); }},
  };
  fastNoiseWorld();
  static float before[HMAP_CELLS];
  memcpy(before, hmap, sizeof(hmap));
  for (const Case &c : cases)
  {
    game_rnd_seed = 3;
    const char *error = c.run();
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_GT(strlen(error), 10u) << c.name;
    EXPECT_EQ(memcmp(before, hmap, sizeof(hmap)), 0) << c.name;
    EXPECT_EQ(game_rnd_seed, 3u) << c.name;
  }
  EXPECT_EQ(surfaceAt(5, 5).marks(), 0u);
}

namespace
{
// The crater as its rule reads: every grid point of both circles, in row order, whatever cell
// the wrap puts it on.
void referenceCrater(float cx, float cz, float radius, float depth, float *h)
{
  double sum = 0;
  int count = 0;
  for (int z = int(ceilf(cz - radius)); z <= int(floorf(cz + radius)); z++)
    for (int x = int(ceilf(cx - radius)); x <= int(floorf(cx + radius)); x++)
      if ((x - cx) * (x - cx) + (z - cz) * (z - cz) < radius * radius)
      {
        sum += heightAt(h, x, z);
        count++;
      }
  float h0 = float(sum / count), rim = h0 - 1.5f * depth;
  for (int z = int(ceilf(cz - 2 * radius)); z <= int(floorf(cz + 2 * radius)); z++)
    for (int x = int(ceilf(cx - 2 * radius)); x <= int(floorf(cx + 2 * radius)); x++)
    {
      float d2 = (x - cx) * (x - cx) + (z - cz) * (z - cz), d = sqrtf(d2);
      if (d2 >= 4 * radius * radius)
        continue;
      float &v = heightAt(h, x, z), band = 1 - (2 * (d - radius) / 3) * (2 * (d - radius) / 3);
      if (d2 < radius * radius)
      {
        float c = h0 - depth * sqrtf(radius * radius - d2);
        if (d2 > (radius - 1.5f) * (radius - 1.5f))
          c += band * (rim - c);
        v = fminf(v, c);
      }
      else
      {
        float c = h0 - depth * (d - radius), g = 1 - (d - radius) / radius;
        if (d2 < (radius + 1.5f) * (radius + 1.5f))
          c += band * (rim - c);
        if (v > c)
          v += (c - v) * g * g;
      }
    }
}
}

// Circles that wrap onto themselves count every grid point, as their rules say: the old caps
// (64 for craters, 128 for circles) left a crater of radius 80 up to 9 units off.
TEST_F(GenTest, RadiiBeyondTheOldCapsFollowTheRule)
{
  for (float radius : {80.0f, 150.0f})
  {
    fastNoiseWorld();
    memcpy(heights, hmap, sizeof(heights));
    EXPECT_EQ(genCrater(Point2(100.5f, 30.25f), radius, 0.05f, hmap), nullptr);
    referenceCrater(100.5f, 30.25f, radius, 0.05f, heights);
    float worst = 0;
    for (int i = 0; i < HMAP_CELLS; i++)
      worst = fmaxf(worst, fabsf(hmap[i] - heights[i]));
    EXPECT_LT(worst, 1e-3f) << radius;
  }

  // The average of radius 200 counts each grid point of the circle, several on one cell.
  terrain_hooks.get_land_height = [](float, float) { return 0.0f; };
  fillHeights(0);
  heightAt(138, 138) = 1; // 128 cells from the centre on both axes: four grid points fall on it
  int points = 0, on_cell = 0;
  for (int z = -190; z <= 210; z++)
    for (int x = -190; x <= 210; x++)
      if ((x - 10) * (x - 10) + (z - 10) * (z - 10) < 200 * 200)
      {
        points++;
        on_cell += (x & 255) == 138 && (z & 255) == 138;
      }
  EXPECT_EQ(on_cell, 4);
  EXPECT_FLOAT_EQ(get_average_circle_height(10, 10, 200), float(on_cell) / float(points + 1));
}

TEST_F(GenTest, RadiiAboveTheBoundAreRefused)
{
  fastNoiseWorld();
  memcpy(heights, hmap, sizeof(heights));
  EXPECT_STREQ(genCrater(Point2(5, 5), 1025, 1, hmap), "genCrater: the radius must be at most 1024");
  EXPECT_STREQ(flatten_circle(5, 5, 1e9f, 4, 0.5f, 2), "flatten_circle: the radius must be at most 1024");
  EXPECT_EQ(memcmp(heights, hmap, sizeof(heights)), 0);
  EXPECT_TRUE(isnan(get_average_circle_height(5, 5, 1025)));
  EXPECT_TRUE(isnan(get_average_circle_height(NAN, 5, 1)));
  EXPECT_STREQ(circleRefusal("f", 5, 5, 1025), "f: the radius must be at most 1024");
  EXPECT_EQ(circleRefusal("f", 5, 5, 1024), nullptr);
  EXPECT_EQ(addSimplexNoise(0, 1, 256, 1 << 30, 0.9f), nullptr); // octaves cut to 32
  EXPECT_TRUE(worldFinite());

  // At the bound itself the rule holds: flattening 1024 moves a cell once per grid point on it.
  fillHeights(2);
  EXPECT_EQ(flatten_circle(5, 5, 1024, 4, 0.5f, 2), nullptr);
  EXPECT_TRUE(worldFinite());
  EXPECT_NEAR(heightAt(5, 5), 4, 1e-3f);

  fillHeights(1);
  heightAt(200, 100) = 6;
  alignas(16) float r[4];
  _mm_store_ps(r, calcSquareDepth(_mm_setr_ps(3, 0, 3, 0), 1e9f, false));
  EXPECT_EQ(r[0], 6); // the whole world once: a square of half size 128 covers it already
  _mm_store_ps(r, calcSquareDepth(_mm_setr_ps(3, 0, 3, 0), NAN, false));
  EXPECT_TRUE(isnan(r[0]));
}
