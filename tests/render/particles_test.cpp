// particles_test.cpp -- the particle pools: stepping, delay, interpolation, wrap, ramps, free-list
// reuse and growth, the instances written for the draw, and the refused spawns and late frames.
#include "render/commonFx.h"
#include "render/particles.h"
#include "render/sceneView.h"
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>

namespace
{
const float DT = FX_UPDATE_STEP;

void camera_at(vec4f pos)
{
  cur_view_itm = identity44();
  cur_view_itm.row[3] = pos;
}

// A particle of the blend pool with the given life and delay, moving along x at 1 cell/s.
void spawn(float life, float delay, vec4f pos = make4(10, 5, 10, 1), vec4f vel = make4(1, 0, 0, 0),
           const ColorRamp *colors = nullptr, D3dColor color = 0xFFFFFFFF)
{
  blend_pool.spawn(pos, vel, zero4(), life, delay, 1, color, 0, 0, 16, 0, 0, colors, nullptr, nullptr);
}

std::vector<ParticleInstance> drawn(const ParticlePool &pool, float t, float f)
{
  std::vector<ParticleInstance> out(pool.records.size() + 1);
  int index = 0;
  int n = pool.write(index, t, f, (char *)out.data(), int(out.size()));
  EXPECT_EQ(index, pool.records.size());
  out.resize(size_t(n));
  return out;
}

class ParticlesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    reset_common_fx();
    camera_at(make4(0, 0, 0, 1));
  }
};
} // namespace

TEST_F(ParticlesTest, StepAddsAccelerationAndDragThenMoves)
{
  Particle p;
  p.pos = make4(1, 2, 3, 1);
  p.vel = make4(2, 0, 0, 0.5f);     // drag 0.5 per second
  p.accel = make4(0, -10, 0, 0.1f); // the drag grows by 0.1 per second
  p.step(0.05f);
  EXPECT_FLOAT_EQ(getX(p.vel), 2 - 2 * 0.5f * 0.05f);
  EXPECT_FLOAT_EQ(getY(p.vel), -0.5f);
  EXPECT_FLOAT_EQ(getW(p.vel), 0.505f);
  EXPECT_FLOAT_EQ(getX(p.pos), 1 + getX(p.vel) * 0.05f);
  EXPECT_FLOAT_EQ(getY(p.pos), 2 - 0.5f * 0.05f);
  EXPECT_FLOAT_EQ(getW(p.pos), 1); // the drag never moves w
  EXPECT_FLOAT_EQ(getX(p.prevPos), 1);
}

TEST_F(ParticlesTest, DelayedParticleStepsTheRestOfItsIntervalAndShowsWhenItsDelayEnds)
{
  spawn(1, 0.02f);
  const Particle &p = blend_pool.records[0];
  EXPECT_FLOAT_EQ(p.age, -0.02f);
  EXPECT_FLOAT_EQ(getX(p.prevPos), 10);
  EXPECT_NEAR(getX(p.pos), 10.03f, 1e-5f); // a step of 0.03 s at 1 cell/s
  struct
  {
    float t;
    size_t count;
    float x;
  } frames[] = {{0.019f, 0, 0}, {0.02f, 1, 10}, {0.035f, 1, 10.015f}, {0.05f, 1, 10.03f}};
  for (auto &fr : frames)
  {
    std::vector<ParticleInstance> q = drawn(blend_pool, fr.t, fr.t / DT);
    ASSERT_EQ(q.size(), fr.count) << fr.t;
    if (fr.count)
    {
      EXPECT_NEAR(q[0].x, fr.x, 1e-5f) << fr.t;
    }
  }
}

TEST_F(ParticlesTest, SpawnWithoutDelayStepsAWholeInterval)
{
  spawn(1, 0);
  EXPECT_NEAR(getX(blend_pool.records[0].pos), 10.05f, 1e-5f);
  spawn(1, 0.05f); // the delay ends exactly at the interval's end: nothing moves yet
  EXPECT_FLOAT_EQ(getX(blend_pool.records[1].pos), 10);
}

TEST_F(ParticlesTest, InterpolationFactor)
{
  const struct
  {
    float age, t, f, k;
  } cases[] = {
      {0.1f, 0.02f, 0.4f, 0.4f},      // plain: f
      {0.1f, 0.1f, 2, 1},             // a late frame stops at the update's position
      {-0.02f, 0.035f, 0.7f, 0.5f},   // the delay ended at 0.02 of 0.05 s
      {-0.2f, 0.25f, 5, 0},           // late frame, the delay ends past the interval
      {-0.05f, 0.05f, 1, 0},          // ... exactly at its end: 0 over 0
      {-0.02f, 0.035f, 0, 0},         // f of 0
      {-0.02f, 0.035f, NAN, 0},
  };
  for (auto &c : cases)
    EXPECT_FLOAT_EQ(particle_lerp_factor(c.age, c.t, c.f), c.k) << c.age << " " << c.t << " " << c.f;
}

TEST_F(ParticlesTest, LateFrameDrawsADelayedParticleWhereItIs)
{
  spawn(1, 0.2f);  // not moved until its delay ends
  spawn(1, 0.05f); // the interval ends as the delay does
  for (float f : {5.0f, 1.0f, 0.0f})
  {
    std::vector<ParticleInstance> q = drawn(blend_pool, 0.25f, f);
    ASSERT_EQ(q.size(), 2u) << f;
    for (auto &i : q)
    {
      EXPECT_FLOAT_EQ(i.x, 10) << f;
      EXPECT_FLOAT_EQ(i.z, 10) << f;
    }
  }
}

TEST_F(ParticlesTest, ExpiredRecordIsReusedLastFreedFirst)
{
  spawn(0.1f, 0); // 0
  spawn(1, 0);    // 1
  spawn(0.1f, 0); // 2
  update_common_fx(DT);
  EXPECT_EQ(blend_pool.liveCount(), 3);
  update_common_fx(DT); // ages reach 0.1: records 0 then 2 freed
  EXPECT_EQ(blend_pool.records[0].life, -1);
  EXPECT_EQ(blend_pool.records[2].life, -1);
  EXPECT_EQ(blend_pool.freeHead, 2);
  spawn(1, 0);
  EXPECT_GT(blend_pool.records[2].life, 0);
  EXPECT_EQ(blend_pool.freeHead, 0);
  spawn(1, 0);
  EXPECT_GT(blend_pool.records[0].life, 0);
  EXPECT_EQ(blend_pool.records.size(), 3);
}

TEST_F(ParticlesTest, ReservedRoomThenGrowth)
{
  const Particle *storage = blend_pool.records.dataPtr();
  for (int i = 0; i < PARTICLE_RESERVE; i++)
    spawn(10, 0);
  EXPECT_EQ(blend_pool.records.dataPtr(), storage); // no reallocation up to the reserve
  spawn(10, 0);
  EXPECT_EQ(blend_pool.liveCount(), PARTICLE_RESERVE + 1);
}

TEST_F(ParticlesTest, PoolsStopAtTheirCapWithOneLogLine)
{
  for (int i = 0; i < PARTICLE_CAP; i++)
    glow_pool.spawn(zero4(), zero4(), zero4(), 10, 0, 1, 0, 0, 0, 8, 0, 0, nullptr, nullptr, nullptr);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; i++)
    glow_pool.spawn(zero4(), zero4(), zero4(), 10, 0, 1, 0, 0, 0, 8, 0, 0, nullptr, nullptr, nullptr);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(glow_pool.records.size(), PARTICLE_CAP);
  EXPECT_EQ(log, "glow particles: all 100000 in use, spawns refused\n");
  // A freed record is still taken at the cap.
  glow_pool.records[7].life = 0.01f;
  glow_pool.update(DT);
  glow_pool.spawn(zero4(), zero4(), zero4(), 10, 0, 1, 0x12345678, 0, 0, 8, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(glow_pool.records[7].color, 0x12345678u);
}

TEST_F(ParticlesTest, SpawnWithoutLifeIsRefusedAndLosesNoRecord)
{
  spawn(0.1f, 0);
  update_common_fx(DT);
  update_common_fx(DT); // record 0 freed
  const struct
  {
    float life, delay;
  } refused[] = {{0, 0}, {-1, 0}, {NAN, 0}, {-INFINITY, 0}, {1, NAN}};
  for (auto c : refused)
  {
    spawn(c.life, c.delay);
    EXPECT_EQ(blend_pool.freeHead, 0) << c.life << " " << c.delay;
    EXPECT_EQ(blend_pool.records.size(), 1) << c.life << " " << c.delay;
  }
  spawn(1, 0);
  EXPECT_GT(blend_pool.records[0].life, 0);
  EXPECT_EQ(blend_pool.records.size(), 1);
}

TEST_F(ParticlesTest, DrawnNextToTheCameraAcrossTheWorldsSeam)
{
  camera_at(make4(30, 0, 250, 1));
  spawn(1, 0, make4(230, 4, 250, 1), zero4()); // 200 cells east of the camera
  spawn(1, 0, make4(30, 4, 5, 1), zero4());    // 11 cells north across the seam
  std::vector<ParticleInstance> q = drawn(blend_pool, 0, 0);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].x, 30 - 56);
  EXPECT_FLOAT_EQ(q[0].z, 250);
  EXPECT_FLOAT_EQ(q[1].x, 30);
  EXPECT_FLOAT_EQ(q[1].z, 261);
}

TEST_F(ParticlesTest, DrawnFromTheStartToTheEndOfItsLifeOnly)
{
  spawn(0.1f, 0);
  EXPECT_EQ(drawn(blend_pool, 0, 0).size(), 1u); // n = 0
  update_common_fx(DT);
  EXPECT_EQ(drawn(blend_pool, DT, 1).size(), 1u); // n = 1
  EXPECT_EQ(drawn(blend_pool, nextafterf(DT, 1), 1).size(), 0u);
}

TEST_F(ParticlesTest, InstanceCarriesTheCellAndTheRampsAtItsAge)
{
  FloatRamp rolls(0, 2);
  blend_pool.spawn(make4(1, 2, 3, 1), zero4(), zero4(), 1, 0, 3, 0x80FF4020, 64, 128, 32, 0.5f, 2, nullptr,
                   &size_05_2_anim, &rolls);
  std::vector<ParticleInstance> q = drawn(blend_pool, 0.025f, 0.5f); // n = 0.025
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].u, 80.0f / 512);
  EXPECT_FLOAT_EQ(q[0].v, 144.0f / 256);
  EXPECT_FLOAT_EQ(q[0].du, 16.0f / 512);
  EXPECT_FLOAT_EQ(q[0].dv, -16.0f / 256);
  EXPECT_FLOAT_EQ(q[0].size, 3 * size_05_2_anim.get(0.025f));
  EXPECT_FLOAT_EQ(q[0].roll, 0.5f + 2 * rolls.get(0.025f));
  EXPECT_EQ(q[0].color, 0x80FF4020u);
}

TEST_F(ParticlesTest, ColourRampTimesTheParticleColour)
{
  spawn(1, 0, make4(0, 0, 0, 1), zero4(), &glow_std_fade_anim, 0xFFFFFFFF);
  spawn(1, 0, make4(0, 0, 0, 1), zero4(), &blend_std_fade_anim, 0xFF204080);
  struct
  {
    float n;
    D3dColor glow, blend;
  } ages[] = {{0, 0, 0x00204080}, {1, 0, 0x00204080}};
  for (auto &a : ages)
  {
    std::vector<ParticleInstance> q = drawn(blend_pool, a.n, 0);
    ASSERT_EQ(q.size(), 2u) << a.n;
    EXPECT_EQ(q[0].color, a.glow) << a.n;
    EXPECT_EQ(q[1].color, a.blend) << a.n;
  }
  // The glow ramp is at its brightest near n = 0.1.
  std::vector<ParticleInstance> q = drawn(blend_pool, 0.1f, 0);
  EXPECT_GE(q[0].color & 0xFF, 254u);
  EXPECT_GE(q[0].color >> 24, 254u);
}

TEST_F(ParticlesTest, WriteStopsWhenTheRoomIsUsedAndGoesOnFromThere)
{
  for (int i = 0; i < 5; i++)
    spawn(1, 0);
  blend_pool.records[1].life = -1; // a free record in between is skipped, not counted
  ParticleInstance out[3];
  int index = 0;
  EXPECT_EQ(blend_pool.write(index, 0, 0, (char *)out, 3), 3);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(blend_pool.write(index, 0, 0, (char *)out, 3), 1);
  EXPECT_EQ(index, 5);
}
