// world_test.cpp -- the world at low quality on Wine's Direct3D 9: the main menu's seeded world
// from a fixed camera, with every shader compiled by our compiler. Pixels are checked where the
// answer is known (sky above the horizon, water where the world has water, a red field where the
// land is painted red, the world map's water and land); hot reloads of "sky.nut" and of a land
// shader change the picture; a device reset keeps the picture, also in the first blended frame.
// Screenshots go to the build folder (WORLD_SHOT_DIR).
#include "render/hmRender.h"
#include "render/postfx.h"
#include "render/renderHooks.h"
#include "host/appSettings.h"
#include "render/renderScene.h"
#include "render/sky.h"
#include "render/d3d_shaders.h"
#include "terrain/hmHooks.h"
#include "terrain/worldScript.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <gtest/gtest.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <string>
#include <windows.h>

using namespace HeightmapData;

namespace
{
// Left of where the launcher test centres its window, which its screenshots must see alone.
const int W = 320, H = 180;

float camera_height = 40; // set above the ground once the world is there

// Above the middle of the map, looking north (+z) and 28 degrees down.
Matrix44 test_camera(float)
{
  float p = 28 * 0.0174532925f;
  Matrix44 m;
  m.row[0] = make4(1, 0, 0, 0);
  m.row[1] = make4(0, cosf(p), sinf(p), 0);
  m.row[2] = make4(0, -sinf(p), cosf(p), 0);
  m.row[3] = make4(128.5f, camera_height, 70.5f, 1);
  return m;
}

void copy_data_file(const char *name)
{
  std::string from = std::string(WORLD_DATA_DIR) + name;
  ASSERT_TRUE(CopyFileA(from.c_str(), make_full_path(name), FALSE)) << name;
}

// A file of the data folder rewritten, its time moved on so the reload checks see the change.
void rewrite_data_file(const char *name, const std::string &text, int seconds_ahead)
{
  write_data_file(name, text.data(), text.size());
  HANDLE f = CreateFileA(make_full_path(name), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart += uint64_t(seconds_ahead) * 10000000;
  FILETIME ft = {t.LowPart, t.HighPart};
  SetFileTime(f, nullptr, nullptr, &ft);
  CloseHandle(f);
}

std::string read_data_file(const char *name)
{
  std::string text;
  FILE *f = fopen(make_full_path(name), "rb");
  char buf[4096];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  if (f)
    fclose(f);
  return text;
}

void draw_scene_and_postfx(float t)
{
  render_scene(t);
  apply_postfx();
}

struct Picture
{
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// One frame of the world, t seconds after the update, read back from the back buffer.
Picture frame(float t = 0.05f)
{
  render_hooks.draw_game_frame = [](float ft) { draw_scene_and_postfx(ft); };
  while (!render_frame(t))
    Sleep(1);
  flush_gpu();
  Picture p;
  p.px = read_pixels(nullptr, p.w, p.h);
  present_frame();
  return p;
}

void save_png(const char *name, const Picture &p)
{
  std::vector<uint8_t> rgb(size_t(p.w) * p.h * 3);
  for (size_t i = 0; i < p.px.size(); i++)
  {
    rgb[i * 3] = uint8_t(p.px[i] >> 16);
    rgb[i * 3 + 1] = uint8_t(p.px[i] >> 8);
    rgb[i * 3 + 2] = uint8_t(p.px[i]);
  }
  std::string path = std::string(WORLD_SHOT_DIR) + name;
  stbi_write_png(path.c_str(), p.w, p.h, 3, rgb.data(), p.w * 3);
}

int red(uint32_t c) { return int((c >> 16) & 255); }
int green(uint32_t c) { return int((c >> 8) & 255); }
int blue(uint32_t c) { return int(c & 255); }

// The screen pixel of a world point under the frame's matrices; false when behind or outside.
bool project(vec4f p, int &x, int &y)
{
  vec4f c = transform(p, cur_glob_tm);
  float w = getW(c);
  if (w <= 0.1f)
    return false;
  x = int((getX(c) / w + 1) * 0.5f * W);
  y = int((1 - getY(c) / w) * 0.5f * H);
  return x >= 2 && y >= 2 && x < W - 2 && y < H - 2;
}

float ground_at(float x, float z) { return hmap[cellIndex(int(floorf(x + 0.5f)), int(floorf(z + 0.5f)))]; }

// Whether the straight line from the camera to p passes above the land and the water.
bool visible(vec4f p)
{
  vec4f cam = make4(128.5f, camera_height, 70.5f, 1);
  for (int i = 1; i < 196; i++)
  {
    vec4f q = lerp4(cam, p, float(i) / 200);
    Water w = waterAt(int(floorf(getX(q) + 0.5f)), int(floorf(getZ(q) + 0.5f)));
    if (ground_at(getX(q), getZ(q)) + w.depth > getY(q) + 0.05f)
      return false;
  }
  return true;
}

// A visible cell of the frame's view matching the test, with its pixel.
template <class Test>
bool find_cell(Test test, int &cx, int &cz, int &px, int &py, int z0 = 100, int z1 = 180, int x0 = 96, int x1 = 160)
{
  for (int z = z0; z < z1; z += 3)
    for (int x = x0; x < x1; x += 3)
    {
      if (!test(x, z))
        continue;
      vec4f p = make4(float(x), hmap[cellIndex(x, z)] + waterAt(x, z).depth, float(z), 1);
      if (visible(p) && project(p, px, py))
      {
        cx = x;
        cz = z;
        return true;
      }
    }
  return false;
}

// The red field: a square of land painted pure red on the ground in view.
int field_x, field_z;

class WorldEnv : public ::testing::Environment
{
public:
  void SetUp() override
  {
    open_test_device(W, H);
    for (const char *f : {"world.h", "quad.h", "land.sh", "water.sh", "sky.sh", "load_float.sh", "load_color.sh",
                          "calc_norm_low.sh", "interp_tex.sh", "map_surf.sh", "map_water.sh", "map_light_low.sh",
                          "postfx_none.sh", "sky.nut", "detail.dds"})
      copy_data_file(f);
    CreateDirectoryA(make_full_path("gen"), nullptr);
    copy_data_file("gen/main.nut");
    copy_data_file("gen/palette.nut");
    ASSERT_TRUE(have_shader_compiler());

    init_ref_time();
    render_hooks.get_camera_tm = test_camera;
    terrain_hooks.set_sun_dir = [](__m128 d) { set_sky_sun_dir(d, false); };
    terrain_hooks.set_land_dirty = set_land_dirty;
    gfx_quality = 0;
    scene_image_tex = create_screen_rt();
    ASSERT_TRUE(scene_image_tex);
    init_sky();
    init_land_render();
    init_postfx();
    create_low_res_scene_textures();
    init_world_script();
    generate_world("main_menu");
    camera_height = ground_at(128.5f, 70.5f) + waterAt(128, 70).depth + 30;
    paint_field();
  }
  void TearDown() override
  {
    close_world_script();
    close_postfx();
    close_land_render();
    close_sky();
    release_low_res_scene_textures();
    release_texture(scene_image_tex);
    close_d3d();
  }

  // The first dry, visible and fairly flat spot in the middle of the view, painted red.
  static void paint_field()
  {
    frame(); // the frame's view, for project()
    int px, py;
    auto dry_flat = [](int x, int z) {
      for (int dz = -3; dz <= 3; dz++)
        for (int dx = -3; dx <= 3; dx++)
          if (waterAt(x + dx, z + dz).depth > 0 || fabsf(heightAt(x + dx, z + dz) - heightAt(x, z)) > 4 ||
              surfaceAt(x + dx, z + dz).isHouse())
            return false;
      return true;
    };
    ASSERT_TRUE(find_cell(dry_flat, field_x, field_z, px, py));
    for (int dz = -3; dz <= 3; dz++)
      for (int dx = -3; dx <= 3; dx++)
        surfaceAt(field_x + dx, field_z + dz).set(0xFFFF0000, 0, GT_SOIL, ST_OPEN);
    set_land_dirty();
  }
};
::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new WorldEnv);

class WorldTest : public ::testing::Test
{
protected:
  // The picture at noon with a sun from the south-west.
  void SetUp() override { set_sky_sun_dir(make4(-0.3f, 0.9f, -0.3f, 0), false); }

  static void expect_red_field(const Picture &p)
  {
    int x, y;
    ASSERT_TRUE(project(make4(float(field_x), heightAt(field_x, field_z), float(field_z), 1), x, y));
    uint32_t c = p.at(x, y);
    EXPECT_GT(red(c), 60) << std::hex << c;
    EXPECT_GT(red(c), 2 * green(c)) << std::hex << c;
    EXPECT_GT(red(c), 2 * blue(c)) << std::hex << c;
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
  gfx_quality = 1;
  init_land_render();
  EXPECT_EQ(HeightmapRenderer::foamTex, nullptr);
  copy_data_file("foam.dds");
  init_land_render();
  EXPECT_NE(HeightmapRenderer::foamTex, nullptr);
  EXPECT_TRUE(DeleteFileA(make_full_path("foam.dds")));
  gfx_quality = 0;
  init_land_render();
  EXPECT_EQ(HeightmapRenderer::foamTex, nullptr);
  expect_red_field(frame());
}

// The frame rate of the world against an empty frame, at 1280x720; run by hand with
// --gtest_also_run_disabled_tests (the window is resized for it).
TEST_F(WorldTest, DISABLED_FramesPerSecond)
{
  set_window_rect(0, 0, 1280, 720);
  ASSERT_TRUE(resize_d3d(1280, 720, false, true));
  set_land_dirty();
  create_low_res_scene_textures();
  auto rate = [](void (*draw)(float), int frames) {
    render_hooks.draw_game_frame = draw;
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
  double empty = rate([](float) { clear_view(0xFF000000); }, 60);
  double world = rate(draw_scene_and_postfx, 60);
  // The parts, each alone in a frame: the land update, then each draw over a cleared target.
  double update = rate([](float t) { update_land_render(t); }, 30);
  double land = rate([](float) { set_render_target(scene_image_tex, 0, true); clear_view(0); render_land(); }, 30);
  double water = rate([](float) { set_render_target(scene_image_tex, 0, true); clear_view(0); render_water(0.5f); }, 30);
  double sky = rate([](float) { set_render_target(scene_image_tex, 0, true); clear_view(0); render_sky(); }, 30);
  double post = rate([](float) { apply_postfx(); }, 30);
  printf("alone: land update %.1f, land %.1f, water %.1f, full-screen sky %.1f, post-effect %.1f\n", update, land,
         water, sky, post);
  printf("frames per second at 1280x720, low quality: empty %.1f, world %.1f (%.2f of empty)\n", empty, world,
         world / empty);
}
