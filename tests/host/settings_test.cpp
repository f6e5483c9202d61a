// settings_test.cpp -- the settings the game starts with: the registry's values over their
// defaults, then the command line over a table of argument lists; the window's rectangles.
#include "host/appSettings.h"
#include "host/windowPlacement.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct Settings
{
  bool fullscreen, aa, vsync, shadows;
  int width, height, quality, land;
};

Settings current()
{
  return {app_window.fullscreen, use_ppaa, app_use_vsync, use_obj_shadows, app_window.width, app_window.height,
          gfx_quality, land_shadow_quality};
}

void read_settings(const ConfigSettings &registry, std::vector<const char *> args)
{
  args.insert(args.begin(), "game.exe");
  apply_app_settings(registry, int(args.size()), args.data());
}

struct SettingsTest : testing::Test
{
  void SetUp() override
  {
    use_obj_shadows = true;
    land_shadow_quality = 2;
    gfx_quality = 1;
    use_ppaa = true; // the value before the settings are read
  }
};
}

// No registry values and no arguments: windowed at the window's own size, vertical sync on,
// anti-aliasing off, object shadows on, land shadows 2, high quality.
TEST_F(SettingsTest, Defaults)
{
  read_settings(app_config_defaults(), {});
  Settings s = current();
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.aa);
  EXPECT_TRUE(s.vsync);
  EXPECT_TRUE(s.shadows);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_EQ(s.quality, 1);
  EXPECT_EQ(s.land, 2);
  EXPECT_FALSE(app_window.use_msaa);
  EXPECT_TRUE(app_window.scene_in_backbuffer);
}

// Each argument list over the defaults: exact, case-sensitive matches; the last one wins.
TEST_F(SettingsTest, CommandLine)
{
  struct Case
  {
    std::vector<const char *> args;
    Settings want;
  } cases[] = {
      {{"-720"}, {false, false, true, true, 1280, 720, 1, 2}},
      {{"-360"}, {false, false, true, true, 640, 360, 1, 2}},
      {{"-1024", "-720"}, {false, false, true, true, 1280, 720, 1, 2}},
      {{"-720", "-1024"}, {false, false, true, true, 1280, 1024, 1, 2}},
      {{"-aa"}, {false, true, true, true, 0, 0, 1, 2}},
      {{"-aa", "-noaa"}, {false, false, true, true, 0, 0, 1, 2}},
      {{"-novs"}, {false, false, false, true, 0, 0, 1, 2}},
      {{"-novs", "-vs"}, {false, false, true, true, 0, 0, 1, 2}},
      {{"-win", "-fullscr"}, {true, false, true, true, 0, 0, 1, 2}},
      {{"-fullscr", "-win"}, {false, false, true, true, 0, 0, 1, 2}},
      {{"-gfx-low"}, {false, false, true, true, 0, 0, 0, 2}},
      {{"-gfx-low", "-gfx-high"}, {false, false, true, true, 0, 0, 1, 2}},
      {{"-GFX-LOW", "-Fullscr", "-720x", "720", "--720", "-aa "}, {false, false, true, true, 0, 0, 1, 2}},
      {{"", "-gfx-low", "junk", "-360"}, {false, false, true, true, 640, 360, 0, 2}},
  };
  for (const Case &c : cases)
  {
    SetUp();
    read_settings(app_config_defaults(), c.args);
    Settings s = current(), w = c.want;
    std::string name;
    for (const char *a : c.args)
      name += std::string("'") + a + "' ";
    EXPECT_EQ(s.fullscreen, w.fullscreen) << name;
    EXPECT_EQ(s.aa, w.aa) << name;
    EXPECT_EQ(s.vsync, w.vsync) << name;
    EXPECT_EQ(s.width, w.width) << name;
    EXPECT_EQ(s.height, w.height) << name;
    EXPECT_EQ(s.quality, w.quality) << name;
  }
}

// The registry's values, and the command line over them.
TEST_F(SettingsTest, CommandLineOverridesTheRegistry)
{
  ConfigSettings reg = app_config_defaults();
  reg.fullscreen = true;
  reg.antialiasing = true;
  reg.vsync = false;
  reg.object_shadows = false;
  reg.land_shadows = 0;
  reg.gfx_quality = 0;
  read_settings(reg, {});
  Settings s = current();
  EXPECT_TRUE(s.fullscreen);
  EXPECT_TRUE(s.aa);
  EXPECT_FALSE(s.vsync);
  EXPECT_FALSE(s.shadows);
  EXPECT_EQ(s.land, 0);
  EXPECT_EQ(s.quality, 0);
  read_settings(reg, {"-win", "-noaa", "-vs", "-gfx-high"});
  s = current();
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.aa);
  EXPECT_TRUE(s.vsync);
  EXPECT_EQ(s.quality, 1);
}

// The land-shadow setting indexes three shaders: whatever reaches it is kept within 0..2.
TEST_F(SettingsTest, LandShadowsClamped)
{
  for (int v : {-5, -1, 0, 1, 2, 3, 1000})
  {
    ConfigSettings reg = app_config_defaults();
    reg.land_shadows = v;
    read_settings(reg, {});
    EXPECT_EQ(land_shadow_quality, v < 0 ? 0 : v > 2 ? 2 : v) << v;
  }
}

TEST(WindowPlacement, CentredInTheWorkArea)
{
  struct Case
  {
    IntRect work;
    int w, h;
    IntRect want;
  } cases[] = {
      {{0, 0, 1280, 720}, 640, 360, {320, 180, 960, 540}},
      {{0, 0, 1280, 720}, 641, 361, {319, 179, 960, 540}},         // odd remainders truncate
      {{100, 50, 1380, 770}, 640, 360, {420, 230, 1060, 590}},     // offset work area
      {{0, 0, 1280, 720}, 1280, 1024, {0, -152, 1280, 872}},       // taller than the area
      {{0, 0, 1280, 720}, 1281, 723, {0, -1, 1281, 722}},          // -1/2 truncates toward zero
      {{0, 0, 1280, 720}, 0, 0, {640, 360, 640, 360}},             // no size given
  };
  for (const Case &c : cases)
  {
    IntRect r = centred_client_rect(c.work, c.w, c.h);
    EXPECT_EQ(r.left, c.want.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.want.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.want.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.w << "x" << c.h;
  }
}

// Leaving fullscreen: the remembered placement, or half the back buffer for the device and the
// back buffer's size at (0, 0) for the window when nothing was remembered.
TEST(WindowPlacement, BackFromFullscreen)
{
  WindowedPlacement none;
  int w, h;
  windowed_device_size(none, 1280, 720, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  IntRect r = windowed_rect(none, 1280, 720);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 720);

  WindowedPlacement half;
  half.clientWidth = 800;
  windowed_device_size(half, 1280, 720, w, h);
  EXPECT_EQ(w, 640) << "one side unknown counts as none";

  WindowedPlacement kept;
  kept.clientWidth = 800;
  kept.clientHeight = 600;
  kept.rect = {10, 20, 826, 659};
  windowed_device_size(kept, 1280, 720, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  r = windowed_rect(kept, 1280, 720);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 659);
}
