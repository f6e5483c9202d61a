// water_test.cpp -- the water simulation on small fixtures: spreading, blocking, films, foam, wrap.
#include "tests/terrain/terrainTest.h"
#include "terrain/hmGen.h"
#include "terrain/hmUtil.h"

using namespace HeightmapData;
using namespace terrain_test;

using WaterTest = TerrainTest;

namespace
{
// Runs simWater on small hand-made fixtures and checks depth, velocity and foam, by worked numbers
// and against a plain copy of the step. The planes are global: SetUp resets them, then a test sets
// land and water through heightAt and waterAt before it steps. referenceStep keeps its water in
// ref_now and ref_old but reads the same heights as simWater, so both must start from the same
// water. totalWater sums in double to keep rounding over the whole grid below the tolerance of the
// tests.
double totalWater()
{
  double s = 0;
  for (auto &row : water)
    for (Water &w : row)
      s += w.depth;
  return s;
}
}

TEST_F(WaterTest, OneWetCellSpreadsToItsFourNeighbours)
{
  struct Case
  {
    int x, z;
  } cases[] = {{100, 60}, {0, 0}, {255, 255}}; // the last two across the wrap
  for (const Case &c : cases)
  {
    // Called again for each case: water left from the case before would spoil the total of 1.
    SetUp();
    waterAt(c.x, c.z).depth = 1;
    simWater(0.05f);
    // A drop of 1 gives each face a speed of 10 * 0.05 = 0.5. The four add up to 2, times 4 * 0.05
    // makes 0.4 leaving, 0.1 through each face.
    EXPECT_FLOAT_EQ(waterAt(c.x, c.z).depth, 0.6f);
    for (int k = 0; k < 4; k++)
    {
      // k from 0 to 3 gives +x, -x, +z and -z. The result can be -1 or 256, which waterAt has to
      // wrap.
      int nx = c.x + (k == 0) - (k == 1), nz = c.z + (k == 2) - (k == 3);
      EXPECT_FLOAT_EQ(waterAt(nx, nz).depth, 0.1f) << nx << "," << nz;
    }
    EXPECT_EQ(waterAt(c.x + 1, c.z + 1).depth, 0);
    EXPECT_NEAR(totalWater(), 1, 1e-6);
    EXPECT_EQ(tmpw[c.z & 255][c.x & 255].depth, 1); // the state before the step
  }
}

TEST_F(WaterTest, StillWaterStaysStill)
{
  for (auto &row : water)
    for (Water &w : row)
      w = Water{1, 0, 0, 0.5f};
  simWater(0.05f);
  for (auto &row : water)
    for (Water &w : row)
    {
      ASSERT_EQ(w.depth, 1);
      ASSERT_EQ(w.vx, 0);
      ASSERT_EQ(w.vz, 0);
      ASSERT_FLOAT_EQ(w.foam, 0.5f * (1 - 5 * 0.05f)); // averaged over equal neighbours, decayed
    }
  simWater(0.2f); // decay max(0, 1 - 5 dt) is 0
  EXPECT_EQ(waterAt(3, 3).foam, 0);
}

TEST_F(WaterTest, HigherDryGroundBlocksItsFace)
{
  heightAt(51, 40) = 5; // east of the wet cell
  waterAt(50, 40).depth = 1;
  simWater(0.05f);
  // The levels are 1 and 5, so the push is out of the dry cell, which has nothing to give: the
  // face closes and its velocity becomes 0.
  EXPECT_EQ(waterAt(50, 40).vx, 0);
  EXPECT_GE(waterAt(50, 40).foam, 0.01f);
  EXPECT_EQ(waterAt(51, 40).depth, 0);
  EXPECT_FLOAT_EQ(waterAt(49, 40).depth, 0.1f);
  EXPECT_FLOAT_EQ(waterAt(50, 41).depth, 0.1f);
  // Three open faces at 0.5 each: 1.5 * 0.2 = 0.3 leaves.
  EXPECT_FLOAT_EQ(waterAt(50, 40).depth, 0.7f);
}

TEST_F(WaterTest, ThinFilmsStayPut)
{
  // One wet cell on flat ground would send out 0.4 of its depth in a step of 0.05 s: films up
  // to 0.0025 move no more than 0.001 and stay.
  struct Case
  {
    float depth;
    bool moves;
  } cases[] = {{0.002f, false}, {0.0024f, false}, {0.003f, true}};
  for (const Case &c : cases)
  {
    SetUp();
    waterAt(20, 20).depth = c.depth;
    simWater(0.05f);
    EXPECT_EQ(waterAt(20, 20).depth < c.depth, c.moves) << c.depth;
    EXPECT_EQ(waterAt(21, 20).depth > 0, c.moves) << c.depth;
  }
}

TEST_F(WaterTest, ACellNeverLosesMoreThanItHad)
{
  waterAt(20, 20).depth = 1;
  simWater(1); // out = 160 d: cut to the depth
  EXPECT_EQ(waterAt(20, 20).depth, 0);
  // The cut amount is still shared out by the faces' rates, a quarter to each neighbour here, so
  // nothing is lost.
  EXPECT_NEAR(totalWater(), 1, 1e-6);
  for (auto &row : water)
    for (Water &w : row)
      ASSERT_GE(w.depth, 0);
  simWater(40); // damping max(0, 1 - 0.03 dt) is 0
  for (auto &row : water)
    for (Water &w : row)
      ASSERT_TRUE(isfinite(w.vx) && isfinite(w.vz) && w.foam <= 1);
}

TEST_F(WaterTest, AddWaterRaisesEveryCell)
{
  waterAt(1, 2).depth = 0.5f;
  addWater(0.25f);
  EXPECT_EQ(waterAt(1, 2).depth, 0.75f);
  EXPECT_EQ(waterAt(200, 100).depth, 0.25f);
  addWater(-1);
  EXPECT_EQ(waterAt(200, 100).depth, -0.75f); // no clamping
}

// Under ASan: velocities that are not numbers, or huge, trace back to cells inside the planes.
TEST_F(WaterTest, NonFiniteVelocitiesStayInsideTheGrid)
{
  for (int x = 0; x < 12; x++)
    waterAt(x, 7) = Water{1, x % 3 ? NAN : 3e9f, x % 2 ? -INFINITY : 1e30f, 0};
  waterAt(255, 255) = Water{1, -3e9f, NAN, 0};
  simWater(0.05f);
  // The second step traces back along the velocities the first one wrote.
  simWater(0.05f);
  EXPECT_EQ(waterAt(100, 100).depth, 0);
}

namespace
{
// The step in its plain form, one cell at a time, the depth moved by scattering in row order:
// the reference for the vector step, which differs only in the order of the depth sums.
Water ref_now[HMAP_SIZE][HMAP_SIZE], ref_old[HMAP_SIZE][HMAP_SIZE];

// Works in two passes over the grid. The first writes all velocities and foam from ref_old; the
// second moves depth and needs the new velocities of the cells at x - 1 and z - 1 as well, so the
// passes can't be merged.
void referenceStep(float dt)
{
  memcpy(ref_old, ref_now, sizeof(ref_old));
  auto old = [](int x, int z) -> const Water & { return ref_old[z & 255][x & 255]; };
  auto now = [](int x, int z) -> Water & { return ref_now[z & 255][x & 255]; };
  auto level = [&](int x, int z) { return heightAt(x, z) + old(x, z).depth; };
  auto sample = [&](float Water::*field, float px, float pz, float &v, float &foam) {
    int ix = floorInt(px), iz = floorInt(pz);
    float fx = px - float(ix), fz = pz - float(iz);
    const Water &a = old(ix, iz), &b = old(ix + 1, iz), &c = old(ix, iz + 1), &d = old(ix + 1, iz + 1);
    v = bilinear(a.*field, b.*field, c.*field, d.*field, fx, fz);
    foam = bilinear(a.foam, b.foam, c.foam, d.foam, fx, fz);
  };
  // Tells whether the cell a face would draw from has nothing to give. Its limit is the smaller of
  // its depth and its surface above the other cell's ground: depth 1 on ground 0 beside ground 5
  // gives min(1, -4), so the face is closed.
  auto blocked = [&](float v, int x0, int z0, int x1, int z1) {
    float from0 = fminf(old(x0, z0).depth, level(x0, z0) - heightAt(x1, z1));
    float from1 = fminf(old(x1, z1).depth, level(x1, z1) - heightAt(x0, z0));
    return v >= 0 ? from0 <= 0 : from1 <= 0;
  };
  const float damping = fmaxf(0, 1 - 0.03f * dt), pressure = 10 * dt, outflow = 4 * dt, decay = fmaxf(0, 1 - 5 * dt);
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      const Water &w = old(x, z);
      // vx belongs to the face between x and x + 1, vz to the one between z and z + 1; a higher
      // level on the near side pushes in the positive direction.
      float ax = (level(x, z) - level(x + 1, z)) * pressure, az = (level(x, z) - level(x, z + 1)) * pressure;
      // The other velocity component isn't stored on this face, so it is the mean of the four
      // faces around it.
      float cvz = (w.vz + old(x + 1, z).vz + old(x, z - 1).vz + old(x + 1, z - 1).vz) / 4;
      float cvx = (old(x - 1, z).vx + w.vx + old(x, z + 1).vx + old(x - 1, z + 1).vx) / 4;
      float vx, fx, vz, fz, extra = 0;
      sample(&Water::vx, float(x) - w.vx * dt, float(z) - cvz * dt, vx, fx);
      vx = vx * damping + ax;
      if (blocked(vx, x, z, x + 1, z))
        vx = 0, extra += 0.01f;
      sample(&Water::vz, float(x) - cvx * dt, float(z) - w.vz * dt, vz, fz);
      vz = vz * damping + az;
      if (blocked(vz, x, z, x, z + 1))
        vz = 0, extra += 0.01f;
      // The two traced foams weigh 2 each and the four neighbours 1 each, hence the 8: an even
      // foam of 0.5 gives (2 + 2) / 8 = 0.5 before decay.
      float foam = ((fx + fz) * 2 + old(x, z + 1).foam + old(x - 1, z).foam + old(x + 1, z).foam + old(x, z - 1).foam) / 8 *
                     decay + 3.2f * ax * ax + 3.2f * az * az + extra;
      now(x, z) = Water{w.depth, vx, vz, fminf(foam, 1)};
    }
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float d = old(x, z).depth;
      // Written as a negation so that a depth that is not a number is skipped too.
      if (!(d > 0))
        continue;
      const int nx[4] = {x - 1, x, x + 1, x}, nz[4] = {z, z - 1, z, z + 1};
      // Rates count outward flow as positive, so the two faces stored in the cells at x - 1 and z
      // - 1 change sign.
      float rate[4] = {-now(x - 1, z).vx, -now(x, z - 1).vz, now(x, z).vx, now(x, z).vz}, total = 0;
      for (int k = 0; k < 4; k++)
      {
        if (rate[k] < 0 || heightAt(nx[k], nz[k]) > heightAt(x, z) + d)
          rate[k] = 0;
        total += rate[k];
      }
      float out = total * outflow;
      // Also keeps a total of 0 away from the division below.
      if (out <= 0.001f)
        continue;
      // Cut to the old depth, not to the one in ref_now, which may already hold water from
      // neighbours handled earlier.
      out = fminf(out, d);
      now(x, z).depth -= out;
      for (int k = 0; k < 4; k++)
        now(nx[k], nz[k]).depth += out * rate[k] / total;
    }
}
}

TEST_F(WaterTest, VectorStepMatchesThePlainStep)
{
  game_rnd_seed = 17;
  makeFastNoise(hmap, 3, 0.5f);
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      float level = 2.5f + sinf(x * 0.3f) * cosf(z * 0.2f); // waves over hills, dry tops
      waterAt(x, z).depth = fmaxf(0, level - heightAt(x, z));
    }
  // Must be copied before the first step, so both simulations start alike.
  memcpy(ref_now, water, sizeof(water));
  for (int step = 0; step < 8; step++)
  {
    simWater(0.05f);
    referenceStep(0.05f);
  }
  double worst = 0, moving = 0;
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      const Water &a = water[z][x], &b = ref_now[z][x];
      worst = fmax(worst, fabs(a.depth - b.depth) + fabs(a.vx - b.vx) + fabs(a.vz - b.vz) + fabs(a.foam - b.foam));
      moving += fabs(b.vx) + fabs(b.vz);
    }
  EXPECT_LT(worst, 1e-5);
  EXPECT_GT(moving, 1000); // the fixture really flows
}
