// world_high_test.cpp -- the world at high quality on Wine's Direct3D 9, the same seeded world
// and camera as the low-quality test: the deferred pass with every high-quality shader and
// variant drawing, shadows under balls, land shadows at each setting, the anti-aliasing on a
// staircase and on the world, the pass's state for the shaders that follow, switching quality
// and a device reset. Screenshots go to the build folder beside the low-quality ones.
#include "tests/render/world_fixture.h"
#include "render/hmRender.h"
#include "render/postfx.h"
#include "render/renderHooks.h"
#include "render/renderScene.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "host/appSettings.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/refTime.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

using namespace HeightmapData;

namespace
{
const int W = WORLD_W, H = WORLD_H;

class WorldHighTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    use_world_quality(1);
    set_sky_sun_dir(make4(-0.3f, 0.9f, -0.3f, 0), false);
    use_wireframe = false;
  }
  void TearDown() override
  {
    use_wireframe = false;
    RenderHooks none = render_default_hooks();
    render_hooks.render_entity = none.render_entity;
    render_hooks.render_entity_shadow = none.render_entity_shadow;
    render_hooks.render_debug_vis_entity = none.render_debug_vis_entity;
  }
  static uint32_t sky_pixel(const Picture &p) { return p.at(W / 2, 3); }

  // The ground point at the red field's centre and its pixel.
  static vec4f field_ground(int &x, int &y)
  {
    vec4f g = make4(float(field_x), heightAt(field_x, field_z), float(field_z), 1);
    EXPECT_TRUE(project(g, x, y));
    return g;
  }
};

// Balls of the frame's shadow pass, all over the red field's centre with their shadow on it: 3
// cells in radius, about the field's size.
int ball_count;
void balls_over_the_field(float)
{
  vec4f g = make4(float(field_x), heightAt(field_x, field_z), float(field_z), 1);
  for (int i = 0; i < ball_count; i++)
    render_shadow_ball(g + 9.0f * sun_dir, 3.0f);
}
} // namespace

TEST_F(WorldHighTest, SkyWaterAndLandBesideTheLowQuality)
{
  Picture high = frame();
  save_png("world_high.png", high);
  uint32_t sky = sky_pixel(high);
  EXPECT_GT(blue(sky), red(sky)) << std::hex << sky;
  EXPECT_GT(blue(sky), 120) << std::hex << sky;
  expect_red_field(high);
  int cx, cz, x, y;
  ASSERT_TRUE(find_cell([](int x, int z) { return waterAt(x, z).depth > 1.5f && tmpw[z & 255][x & 255].depth > 1.5f; },
                        cx, cz, x, y));
  uint32_t water = high.at(x, y);
  EXPECT_GT(blue(water), red(water) + 10) << std::hex << water << " at cell " << cx << "," << cz;

  use_world_quality(0);
  Picture low = frame();
  expect_red_field(low);
  save_side_by_side("world_low_high.png", low, high);
  // Back at high quality the same picture again.
  use_world_quality(1);
  Picture again = frame();
  EXPECT_EQ(sky_pixel(again), sky);
  expect_red_field(again);
}

TEST_F(WorldHighTest, ShadowUnderABallInEveryVariant)
{
  int x, y;
  field_ground(x, y);
  ball_count = 0;
  render_hooks.render_entity_shadow = balls_over_the_field;
  Picture unshaded = frame();
  uint32_t lit = unshaded.at(x, y);
  // 1, 2, 4 and 8 balls draw one variant each, 15 all four.
  for (int n : {1, 2, 4, 8, 15})
  {
    ball_count = n;
    Picture p = frame();
    if (n == 15)
      save_png("world_high_shadow.png", p);
    uint32_t shaded = p.at(x, y);
    EXPECT_LT(brightness(shaded) * 10, brightness(lit) * 8) << n << " balls: " << std::hex << shaded << " lit " << lit;
    // Far from the balls nothing changes.
    EXPECT_EQ(sky_pixel(p), sky_pixel(unshaded));
  }
  // With object shadows off the pass runs without balls.
  use_obj_shadows = false;
  EXPECT_EQ(frame().at(x, y), lit);
  use_obj_shadows = true;
}

TEST_F(WorldHighTest, LandShadowsAtEachSetting)
{
  // A low sun from the west: slopes facing away and land behind hills lie in shadow.
  set_sky_sun_dir(make4(-0.95f, 0.2f, 0.2f, 0), false);
  std::vector<uint32_t> apertures[3];
  for (int q = 0; q < 3; q++)
  {
    land_shadow_quality = q;
    set_land_dirty();
    Picture p = frame();
    int w, h;
    apertures[q] = read_pixels(HeightmapRenderer::aperTexNew, w, h);
    ASSERT_EQ(w, 256);
    // Target 1's alpha holds the land's sun visibility: both sun and shadow in view.
    std::vector<uint32_t> g1 = read_pixels(screen_rt_b, w, h);
    int lit = 0, shaded = 0;
    for (uint32_t c : g1)
    {
      lit += (c >> 24) > 200;
      shaded += (c >> 24) < 50;
    }
    EXPECT_GT(shaded, W * H / 50) << q;
    EXPECT_GT(lit, W * H / 10) << q;
    char name[64];
    snprintf(name, sizeof name, "world_high_land_shadows_%d.png", q);
    save_png(name, p);
  }
  // Farther marches see higher horizons somewhere.
  EXPECT_NE(apertures[0], apertures[1]);
  EXPECT_NE(apertures[1], apertures[2]);
  land_shadow_quality = 2;
}

TEST_F(WorldHighTest, ThePassLeavesItsStateForTheShadersThatFollow)
{
  // A new sun for this frame only (no blend from the last): the objects' shaders in the G-buffer
  // see it, not the last frame's.
  frame();
  set_sky_sun_dir(make4(0.5f, 0.6f, 0.3f, 0), false);
  static float seen_sun[4], seen_sky[4], seen_fog[4];
  render_hooks.render_entity = [](float) {
    d3d->GetVertexShaderConstantF(30, seen_sun, 1);
    d3d->GetVertexShaderConstantF(31 + 4, seen_sky, 1);
    d3d->GetVertexShaderConstantF(8, seen_fog, 1);
  };
  static int bound;
  render_hooks.render_debug_vis_entity = [](float) {
    bound = 0;
    for (DWORD s = 8; s <= 13; s++)
    {
      IDirect3DBaseTexture9 *t = nullptr;
      d3d->GetTexture(s, &t);
      if (t)
      {
        bound++;
        t->Release();
      }
    }
  };
  ball_count = 3;
  render_hooks.render_entity_shadow = balls_over_the_field;
  frame();
  DWORD cull = 0;
  d3d->GetRenderState(D3DRS_CULLMODE, &cull);
  alignas(16) vec4f sun = sky_sun_constant();
  for (int i = 0; i < 4; i++)
  {
    EXPECT_FLOAT_EQ(seen_sun[i], ((const float *)&sun)[i]) << i;
    EXPECT_FLOAT_EQ(seen_sky[i], ((const float *)&sky_colors[4])[i]) << i;
  }
  EXPECT_EQ(seen_fog[0], use_fog ? 1 : 0);
  EXPECT_EQ(cull, DWORD(D3DCULL_CCW)); // the shadow and debug passes turned it off and back on
  EXPECT_EQ(bound, 0);                 // s8..s13 unbound after the composite
}

TEST_F(WorldHighTest, WireframeOnGrey)
{
  use_wireframe = true;
  Picture p = frame();
  save_png("world_high_wireframe.png", p);
  EXPECT_EQ(sky_pixel(p) & 0xFFFFFF, 0xB4B4B4u);
  use_wireframe = false;
  expect_red_field(frame());
}

namespace
{
// Black below a staircase of white: each step 8 pixels wide and one pixel lower than the last.
const int STAIR_TOP = 40;
void draw_staircase(float)
{
  set_render_target(scene_image_tex, 0, false);
  clear_view_color(0xFF000000);
  for (int k = 0; k < W / 8; k++)
  {
    set_viewport(8 * k, 0, 8, STAIR_TOP + k);
    clear_view_color(0xFFFFFFFF);
  }
  set_viewport(0, 0, W, H);
  frame_color = zero4();
  apply_postfx();
}

// The staircase with the anti-aliasing's work targets full of white first: the run passes draw
// only edge pixels, and what they leave elsewhere must never reach the picture.
void draw_staircase_over_stale_targets(float t)
{
  for (Texture *tex : {screen_rt_b, screen_rt_c, screen_rt_d})
  {
    set_render_target(tex, 0, false);
    clear_view_color(0xFFFFFFFF);
  }
  draw_staircase(t);
}
} // namespace

TEST_F(WorldHighTest, AntiAliasingRampsAStaircase)
{
  use_postfx = false;
  Picture hard = frame_of(draw_staircase);
  use_ppaa = true;
  Picture smooth = frame_of(draw_staircase);
  Picture over_stale = frame_of(draw_staircase_over_stale_targets);
  // At low quality the screen-size targets serve the anti-aliasing all the same.
  use_world_quality(0);
  use_ppaa = true;
  Picture low = frame_of(draw_staircase);
  use_world_quality(1);
  save_side_by_side("world_mlaa_staircase.png", hard, smooth);
  EXPECT_EQ(over_stale.px, smooth.px);
  EXPECT_EQ(low.px, smooth.px);
  // Each step's edge is a Z: the upper row darkens toward its left end, the lower row brightens
  // toward its right end, by the cover of the line between the steps' middles.
  const int upper[4] = {143, 175, 207, 239}, lower[4] = {16, 48, 80, 112};
  for (int k = 2; k < 20; k++)
  {
    int row = STAIR_TOP + k; // the first black row of step k
    for (int i = 0; i < 4; i++)
    {
      EXPECT_EQ(green(hard.at(8 * k + i, row - 1)), 255);
      EXPECT_NEAR(green(smooth.at(8 * k + i, row - 1)), upper[i], 2) << "step " << k << " pixel " << i;
      EXPECT_NEAR(green(smooth.at(8 * k + 4 + i, row)), lower[i], 2) << "step " << k << " pixel " << i;
      EXPECT_EQ(green(smooth.at(8 * k + i, row)), 0);
      EXPECT_EQ(green(smooth.at(8 * k + 4 + i, row - 1)), 255);
    }
  }
  // Away from the edge nothing changes.
  EXPECT_EQ(smooth.at(W / 2, 5), hard.at(W / 2, 5));
  EXPECT_EQ(smooth.at(W / 2, H - 5), hard.at(W / 2, H - 5));
}

TEST_F(WorldHighTest, AntiAliasingBlendsOnlyAcrossEdges)
{
  use_postfx = false; // the plain copy: the main effect's glow is not a blend
  Picture hard = frame();
  use_ppaa = true;
  Picture smooth = frame();
  use_ppaa = false;
  save_side_by_side("world_high_mlaa.png", hard, smooth);
  int changed = 0;
  for (int y = 1; y < H - 1; y++)
    for (int x = 1; x < W - 1; x++)
    {
      uint32_t a = hard.at(x, y), b = smooth.at(x, y);
      if (a == b)
        continue;
      changed += abs(brightness(a) - brightness(b)) > 30;
      // A blend of the pixel with its four neighbours: within their range in every channel.
      for (int (*ch)(uint32_t) : {red, green, blue})
      {
        int lo = ch(a), hi = ch(a);
        for (uint32_t n : {hard.at(x - 1, y), hard.at(x + 1, y), hard.at(x, y - 1), hard.at(x, y + 1)})
        {
          lo = std::min(lo, ch(n));
          hi = std::max(hi, ch(n));
        }
        EXPECT_GE(ch(b), lo - 1) << x << "," << y;
        EXPECT_LE(ch(b), hi + 1) << x << "," << y;
      }
    }
  EXPECT_GT(changed, 20); // the silhouettes of hills against the sky and the field's border
  EXPECT_EQ(sky_pixel(smooth), sky_pixel(hard));
}

TEST_F(WorldHighTest, DeviceResetKeepsThePicture)
{
  Picture before = frame(0);
  ASSERT_TRUE(resize_d3d(W, H, false, true));
  set_land_dirty();
  create_low_res_scene_textures();
  Picture after = frame(0);
  save_png("world_high_after_reset.png", after);
  expect_red_field(after);
  EXPECT_EQ(sky_pixel(after), sky_pixel(before));
  int x, y;
  field_ground(x, y);
  EXPECT_NEAR(red(after.at(x, y)), red(before.at(x, y)), 6);
  // The anti-aliasing's stencil on the new depth surface.
  use_ppaa = true;
  Picture smooth = frame(0);
  use_ppaa = false;
  expect_red_field(smooth);
  EXPECT_EQ(sky_pixel(smooth), sky_pixel(before));
  EXPECT_NE(smooth.px, after.px); // edges were smoothed
}

// The frame rate of the world at both qualities against an empty frame, at 1280x720, in one run:
// the best of three rounds, each measuring every case in turn, since the machine is shared. By
// hand with --gtest_also_run_disabled_tests (the window is resized for it).
TEST_F(WorldHighTest, DISABLED_FramesPerSecond)
{
  set_window_rect(0, 0, 1280, 720);
  ASSERT_TRUE(resize_d3d(1280, 720, false, true));
  set_land_dirty();
  create_low_res_scene_textures();
  auto rate = [](void (*draw)(float), int frames) {
    render_hooks.draw_game_frame = draw;
    for (int i = 0; i < 3;) // the throttle's queue filled first
      i += render_frame(0.025f) ? (present_frame(), 1) : 0;
    int64_t start = get_ref_time();
    for (int i = 0; i < frames;)
      if (render_frame(0.025f))
      {
        present_frame();
        i++;
      }
    flush_gpu();
    return frames * 1000000.0 / get_time_usec(get_ref_time() - start);
  };
  auto world = [](float t) {
    render_scene(t);
    apply_postfx();
  };
  save_png("world_high_1280.png", frame());
  double empty = 0, low = 0, high = 0, high_aa = 0;
  for (int round = 0; round < 3; round++)
  {
    empty = std::max(empty, rate([](float) { clear_view(0xFF000000); }, 60));
    use_world_quality(1);
    high = std::max(high, rate(world, 30));
    use_ppaa = true;
    high_aa = std::max(high_aa, rate(world, 30));
    use_world_quality(0);
    low = std::max(low, rate(world, 30));
  }
  save_png("world_low_1280.png", frame());
  printf("frames per second at 1280x720: empty %.1f, low %.1f, high %.1f, high with anti-aliasing %.1f\n", empty,
         low, high, high_aa);
  printf("as ratios of the empty frame: low %.3f, high %.3f, high with anti-aliasing %.3f\n", low / empty,
         high / empty, high_aa / empty);
  printf("high against low %.3f, with anti-aliasing against without %.3f\n", high / low, high_aa / high);
}
