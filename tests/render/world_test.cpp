// world_test.cpp -- the world at low quality on Wine's Direct3D 9: the main menu's seeded world
// from a fixed camera, with every shader compiled by our compiler. Pixels are checked where the
// answer is known (sky above the horizon, water where the world has water, a red field where the
// land is painted red, the world map's water and land); hot reloads of "sky.nut" and of a land
// shader change the picture; a device reset keeps the picture, also in the first blended frame.
// Screenshots go to the build folder (WORLD_SHOT_DIR); world_fixture.h sets the world up.
#include "tests/render/world_fixture.h"
#include "render/hmRender.h"
#include "render/postfx.h"
#include "render/renderHooks.h"
#include "render/renderScene.h"
#include "render/sky.h"
#include "render/d3d_shaders.h"
#include "host/appSettings.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <gtest/gtest.h>
#include <windows.h>

using namespace HeightmapData;

namespace
{
const int W = WORLD_W, H = WORLD_H;

class WorldTest : public ::testing::Test
{
protected:
  // The picture at noon with a sun from the south-west.
  void SetUp() override
  {
    use_world_quality(0);
    set_sky_sun_dir(make4(-0.3f, 0.9f, -0.3f, 0), false);
  }
  static uint32_t sky_pixel(const Picture &p) { return p.at(W / 2, 3); }
};
} // namespace

TEST_F(WorldTest, SkyWaterAndLandWhereTheWorldHasThem)
{
  Picture p = frame();
  save_png("world_low.png", p);
  // Above the horizon: the day sky, blue over the land's haze.
  uint32_t sky = sky_pixel(p);
  EXPECT_GT(blue(sky), red(sky)) << std::hex << sky;
  EXPECT_GT(blue(sky), 120) << std::hex << sky;
  expect_red_field(p);
  // Deep water where the world has it: blue over red.
  int cx, cz, x, y;
  ASSERT_TRUE(find_cell([](int x, int z) { return waterAt(x, z).depth > 0.5f && tmpw[z & 255][x & 255].depth > 0.5f; },
                        cx, cz, x, y));
  uint32_t water = p.at(x, y);
  EXPECT_GT(blue(water), red(water) + 10) << std::hex << water << " at cell " << cx << "," << cz;
}

TEST_F(WorldTest, WorldMapShowsWaterAndLand)
{
  frame();
  int w, h;
  std::vector<uint32_t> map = read_pixels(HeightmapRenderer::mapTex, w, h);
  ASSERT_EQ(w, 512);
  Picture m{map, w, h};
  save_png("world_map.png", m);
  uint32_t field = m.at(2 * field_x, 2 * field_z);
  EXPECT_GT(red(field), 2 * blue(field)) << std::hex << field;
  int deep = -1;
  for (int i = 0; i < HMAP_CELLS && deep < 0; i++)
    if ((&water[0][0])[i].depth > 1)
      deep = i;
  ASSERT_GE(deep, 0);
  uint32_t lake = m.at(2 * (deep & 255), 2 * (deep >> 8));
  EXPECT_GT(blue(lake), red(lake) + 20) << std::hex << lake;
}

TEST_F(WorldTest, FirstBlendedFrameAfterAResetIsTheLand)
{
  Picture before = frame(0);
  ASSERT_TRUE(resize_d3d(W, H, false, true));
  // What the host does after every reset.
  set_land_dirty();
  create_low_res_scene_textures();
  // At k = 0 the frame shows the old normals only: they must hold the land, not undefined content.
  Picture after = frame(0);
  save_png("world_after_reset.png", after);
  expect_red_field(after);
  int x, y;
  ASSERT_TRUE(project(make4(float(field_x), heightAt(field_x, field_z), float(field_z), 1), x, y));
  EXPECT_NEAR(red(after.at(x, y)), red(before.at(x, y)), 6);
  EXPECT_EQ(sky_pixel(after), sky_pixel(before));
}

TEST_F(WorldTest, SkyScriptReloadChangesTheSky)
{
  std::string original = read_data_file("sky.nut");
  uint32_t before = sky_pixel(frame());
  // A green sky: horizon and zenith colours green.
  rewrite_data_file("sky.nut",
                    original + "\nfunction get_sky_colors(angle) { local g = [0.1, 0.9, 0.1]\n"
                               "  return [g, [0, 0, 0], [1, 1, 1], [0, 0, 0], [1, 1, 1], [0.3, 0.3, 0.3],\n"
                               "          [0, 0.1, 0.2], [1, 1, 1], [8, 0, 0], [1, 0, 0]] }\n",
                    5);
  reload_sky_script();
  Picture p = frame();
  save_png("world_green_sky.png", p);
  uint32_t sky = sky_pixel(p);
  EXPECT_NE(sky, before);
  EXPECT_GT(green(sky), 2 * red(sky)) << std::hex << sky;
  EXPECT_GT(green(sky), 2 * blue(sky)) << std::hex << sky;
  rewrite_data_file("sky.nut", original, 10);
  reload_sky_script();
  EXPECT_EQ(sky_pixel(frame()), before);
}

TEST_F(WorldTest, LandShaderReloadChangesTheLand)
{
  std::string original = read_data_file("land.sh");
  std::string magenta = original;
  size_t at = magenta.find("return float4(lerp(i.tint, albedo * light, i.keep), 1);");
  ASSERT_NE(at, std::string::npos);
  magenta.insert(at, "return float4(1, 0, 1, 1);\n    ");
  rewrite_data_file("land.sh", magenta, 5);
  reload_shaders(false);
  Picture p = frame();
  save_png("world_magenta_land.png", p);
  int x, y;
  ASSERT_TRUE(project(make4(float(field_x), heightAt(field_x, field_z), float(field_z), 1), x, y));
  EXPECT_EQ(p.at(x, y) & 0xFFFFFF, 0xFF00FFu);
  rewrite_data_file("land.sh", original, 10);
  reload_shaders(false);
  expect_red_field(frame());
}

TEST_F(WorldTest, NearWindowOfBuildingsDrawsNoPatches)
{
  // Every cell of the near window (the camera cell -33..+30) a building, which no library draws
  // here: where dry land was, the sky shows through.
  int cx, cz, x, y;
  // Far from water: the shore's water quads reach under the land next to them.
  auto inland = [](int x, int z) {
    for (int dz = -2; dz <= 2; dz++)
      for (int dx = -2; dx <= 2; dx++)
        if (waterAt(x + dx, z + dz).depth > 0 || tmpw[(z + dz) & 255][(x + dx) & 255].depth > 0)
          return false;
    return true;
  };
  ASSERT_TRUE(find_cell(inland, cx, cz, x, y, 86, 98, 100, 156));
  uint32_t land = frame().at(x, y);
  std::vector<Surface> saved(surface, surface + HMAP_CELLS);
  for (int z = 71 - 33; z <= 71 + 30; z++)
    for (int x = 129 - 33; x <= 129 + 30; x++)
      surfaceAt(x, z).setGroundType(GT_HOUSE);
  Picture p = frame();
  save_png("world_near_buildings.png", p);
  EXPECT_NE(p.at(x, y), land);
  uint32_t c = p.at(x, y); // the sky's light blue
  EXPECT_GT(blue(c), 200) << std::hex << c;
  EXPECT_GT(blue(c), red(c) + 20) << std::hex << c;
  std::copy(saved.begin(), saved.end(), surface);
  EXPECT_EQ(frame().at(x, y), land);
}

TEST_F(WorldTest, SkyFromDawnToNight)
{
  // The sun ahead of the camera (north) at falling heights: day, golden hour, sunset, dusk, night.
  const struct
  {
    float elevation;
    const char *shot;
  } suns[] = {{40, "world_sun_40.png"}, {10, "world_sun_10.png"}, {1, "world_sun_01.png"},
              {-5, "world_sun_-05.png"}, {-30, "world_sun_-30.png"}};
  int last = 1 << 30;
  uint32_t day = 0;
  for (auto &s : suns)
  {
    float a = s.elevation * 0.0174532925f;
    set_sky_sun_dir(make4(0.25f, sinf(a), cosf(a), 0), false);
    Picture p = frame();
    save_png(s.shot, p);
    uint32_t sky = p.at(W / 2, H / 3); // low in the sky, near the sun's side
    int brightness = red(sky) + green(sky) + blue(sky);
    EXPECT_LT(brightness, last) << s.elevation;
    last = brightness;
    if (s.elevation == 40)
      day = sky;
    if (s.elevation == 1)
    {
      // Sunset: warmer than the day sky.
      EXPECT_GT(red(sky) - blue(sky), red(day) - blue(day)) << std::hex << sky;
    }
  }
  EXPECT_LT(last, 100); // night
}

TEST_F(WorldTest, FoamIsLoadedWhenItsFileIsThere)
{
  // The high-quality water's foam: a missing file is no reason to stop.
  EXPECT_TRUE(DeleteFileA(make_full_path("foam.dds")));
  gfx_quality = 1;
  init_land_render();
  EXPECT_EQ(HeightmapRenderer::foamTex, nullptr);
  copy_data_file("foam.dds");
  init_land_render();
  EXPECT_NE(HeightmapRenderer::foamTex, nullptr);
  gfx_quality = 0;
  init_land_render();
  EXPECT_EQ(HeightmapRenderer::foamTex, nullptr);
  expect_red_field(frame());
}
