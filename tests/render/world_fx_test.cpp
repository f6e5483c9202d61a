// world_fx_test.cpp -- the common effects over the world on Wine's Direct3D 9: glow and blend
// particles composited through the single floating-point target and through the two targets,
// checked against the same frame without them; dense smoke in its own colour; a trail and a
// lightning bolt across the view; the shipped effects script's effects by name. Screenshots go to
// the build folder.
#include "tests/render/world_fixture.h"
#include "render/commonFx.h"
#include "render/errorBar.h"
#include "render/fxScript.h"
#include "render/lightning.h"
#include "render/particles.h"
#include "render/postfx.h"
#include "render/trailFx.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <stdlib.h>

namespace
{
// The effects drawn through the floating-point target (the start-up's choice under Wine) or, as
// on adapters without it, through the two targets.
void use_fx_targets(bool single)
{
  Texture *fp16 = postfx_fp16_rt;
  ASSERT_TRUE(fp16);
  if (!single)
    postfx_fp16_rt = nullptr;
  init_common_fx();
  postfx_fp16_rt = fp16;
}

class WorldFxTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    use_world_quality(0);
    use_fx_targets(true);
  }
  void TearDown() override
  {
    use_world_quality(0);
    use_fx_targets(true);
  }
};

vec4f ground(float dx, float dz, float up)
{
  float x = float(field_x) + dx, z = float(field_z) + dz;
  return make4(x, ground_at(x, z) + up, z, 1);
}

void spawn_glow(vec4f p, float size, D3dColor color)
{
  add_glow_particle(p, zero4(), zero4(), 10, 0, size, color, 64, 64, 64, 0, 0, nullptr, nullptr, nullptr);
}

void spawn_smoke(vec4f p, float size, D3dColor color)
{
  add_blend_particle(p, zero4(), zero4(), 10, 0, size, color, 0, 0, 128, 0, 0, nullptr, nullptr, nullptr);
}

// The brightest pixel within r of (x, y).
uint32_t brightest_near(const Picture &p, int x, int y, int r)
{
  uint32_t best = 0;
  for (int j = y - r; j <= y + r; j++)
    for (int i = x - r; i <= x + r; i++)
      if (i >= 0 && j >= 0 && i < p.w && j < p.h && brightness(p.at(i, j)) > brightness(best))
        best = p.at(i, j);
  return best;
}

int max_channel_difference(uint32_t a, uint32_t b)
{
  return std::max(abs(red(a) - red(b)), std::max(abs(green(a) - green(b)), abs(blue(a) - blue(b))));
}
} // namespace

TEST_F(WorldFxTest, ParticlesOverTheSceneThroughEachTarget)
{
  const struct
  {
    int quality;
    bool single;
    const char *shot;
  } cases[] = {{0, true, "fx_particles_fp16.png"}, {0, false, "fx_particles_mrt.png"}, {1, true, "fx_particles_high.png"}};
  for (auto c : cases)
  {
    SCOPED_TRACE(c.shot);
    use_world_quality(c.quality);
    use_fx_targets(c.single);
    Picture without = frame();
    // A white glow over the red field, blue smoke on the ground beside it.
    vec4f glow_at = ground(0, 0, 3), smoke_at = ground(-12, 0, 2);
    spawn_glow(glow_at, 2.5f, 0xFFFFFFFF);
    spawn_smoke(smoke_at, 3.5f, 0xFF2050FF);
    Picture with = frame();
    save_side_by_side(c.shot, without, with);

    int x, y;
    ASSERT_TRUE(project(glow_at, x, y));
    uint32_t before = without.at(x, y), after = with.at(x, y);
    EXPECT_GT(green(after), green(before) + 80) << std::hex << before << " " << after;
    EXPECT_GT(blue(after), blue(before) + 80) << std::hex << before << " " << after;
    EXPECT_GE(red(after), red(before)) << std::hex << before << " " << after; // light only adds
    ASSERT_TRUE(project(smoke_at, x, y));
    before = without.at(x, y), after = with.at(x, y);
    EXPECT_GT(blue(after), blue(before) + 30) << std::hex << before << " " << after;
    EXPECT_LT(red(after), red(before) + 10) << std::hex << before << " " << after; // covered, not lit
    // Away from both, the frame is the frame without effects.
    ASSERT_TRUE(project(ground(12, 0, 0), x, y));
    EXPECT_LE(max_channel_difference(without.at(x, y), with.at(x, y)), 2);
    reset_common_fx();
  }
}

// Thirty dark puffs over one another: their cover sums past 1 in the floating-point target, and
// the pixel takes their colour, not their summed colour burnt toward white.
TEST_F(WorldFxTest, DenseSmokeKeepsItsColour)
{
  Picture without = frame();
  vec4f at = ground(0, 0, 2);
  for (int i = 0; i < 30; i++)
    spawn_smoke(at, 3, 0xFF383838);
  Picture with = frame();
  save_side_by_side("fx_dense_smoke.png", without, with);
  int x, y;
  ASSERT_TRUE(project(at, x, y));
  uint32_t c = with.at(x, y);
  EXPECT_LT(brightness(c), 3 * 80) << std::hex << c;
  EXPECT_LT(abs(red(c) - green(c)), 16) << std::hex << c; // grey: the red field is covered
  reset_common_fx();
}

TEST_F(WorldFxTest, TrailAndBoltDrawnAcrossTheView)
{
  Picture without = frame();
  // A trail along the row in front of the field from west to east, a bolt arching over the field.
  vec4f side = make4(0, 0.8f, 0, 0);
  int trail = add_trail_fx(ground(-9, -5, 3), zero4(), side, 1.2f, 0xFFFFB040);
  ASSERT_GE(trail, 0);
  for (int i = 1; i < 12; i++)
    add_trail_point(trail, ground(-9 + 1.5f * float(i), -5, 3), zero4(), side);
  // At its half life the whole bolt is lit: drawn 0.05 s after the update, lifetime 0.1 s.
  add_lightning_fx(ground(-8, 3, 1), ground(8, 3, 1), make4(4, 14, 0, 0), 0.6f, 6, 0.6f, 0.1f, 0xFFA0C0FF, 32);
  Picture with = frame();
  save_side_by_side("fx_trail_bolt.png", without, with);

  auto added = [&](vec4f p) {
    int x, y;
    EXPECT_TRUE(project(p, x, y));
    return brightness(brightest_near(with, x, y, 1)) - brightness(brightest_near(without, x, y, 1));
  };
  const Trail &tr = trails[trail];
  EXPECT_GT(added(tr.points[tr.head].pos), 150);                            // the head sprite
  EXPECT_GT(added(tr.points[(tr.head + 3) % TRAIL_POINTS].pos), 60);       // the ribbon, fading to the tail
  ASSERT_EQ(bolt_list.size(), 1);
  const LightningBolt &bolt = bolt_list[0];
  EXPECT_GT(added(bolt.points[bolt.points.size() / 2].pos), 60);
  reset_common_fx();
}

TEST_F(WorldFxTest, TheShippedScriptsEffectsByName)
{
  copy_data_file("test/fx.nut");
  init_fx_script();
  ASSERT_EQ(error_message_text.size() > 0 ? error_message_text[0] : 0, 0) << error_message_text.dataPtr();
  Picture without = frame();
  vec4f up = make4(0, 1, 0, 0), none = zero4();
  call_fx_script("fire", ground(-6, 4, 0), up, none, 5);
  call_fx_script("magic", ground(6, 4, 2), none, make4(0.3f, 0.6f, 1, 0), 30);
  call_fx_script("sparks", ground(0, -2, 1), up, none, 40);
  call_fx_script("smoke", ground(-12, 8, 0), make4(0.4f, 0, 0, 0), none, 5);
  call_fx_script("splash", ground(10, -4, 0), make4(0, -3, 0, 0), none, 1);
  for (int i = 0; i < 8; i++)
  {
    update_common_fx(FX_UPDATE_STEP);
    update_fx_script(FX_UPDATE_STEP);
  }
  EXPECT_EQ(error_message_text.size() > 0 ? error_message_text[0] : 0, 0) << error_message_text.dataPtr();
  EXPECT_GT(glow_pool.liveCount(), 30);
  EXPECT_GT(blend_pool.liveCount(), 10);
  Picture with = frame();
  save_side_by_side("fx_script.png", without, with);
  int x, y;
  ASSERT_TRUE(project(ground(-6, 4, 0.6f), x, y));
  EXPECT_GT(brightness(brightest_near(with, x, y, 4)), brightness(brightest_near(without, x, y, 4)) + 60);

  // A name the script does not define: the error bar, and the game goes on.
  call_fx_script("no_such_effect", none, none, none, 0);
  EXPECT_STREQ(error_message_text.dataPtr(), "Error in fx script:\nNo 'no_such_effect' function in script");
  set_error_message(nullptr);
  close_fx_script();
  reset_common_fx();
}
