// world_fixture.cpp -- the world test's environment: device, data files, the generated world
// and the red field, and the renderer at the quality a test asks for.
#include "tests/render/world_fixture.h"
#include "render/commonFx.h"
#include "render/hmRender.h"
#include "render/postfx.h"
#include "render/renderHooks.h"
#include "render/renderScene.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "render/d3d_shaders.h"
#include "render/dynVBWriter.h"
#include "host/appSettings.h"
#include "terrain/hmHooks.h"
#include "terrain/worldScript.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <gtest/gtest.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <windows.h>

using namespace HeightmapData;

// camera_position() reads this on each call, so a new value moves both the drawn view and the line
// of sight tested by visible().
float camera_height = 40; // set above the ground once the world is there
int field_x, field_z;

namespace
{

// Above the middle of the map, looking north (+z) and 28 degrees down.
Matrix44 test_camera(float)
{
  // 28 degrees is about 0.489 radians. The rows are the camera's right, up and forward axes and
  // its position; forward comes out as (0, -0.47, 0.88), down and to the north.
  float p = 28 * 0.0174532925f;
  Matrix44 m;
  m.row[0] = make4(1, 0, 0, 0);
  m.row[1] = make4(0, cosf(p), sinf(p), 0);
  m.row[2] = make4(0, -sinf(p), cosf(p), 0);
  m.row[3] = camera_position();
  return m;
}

void draw_scene_and_postfx(float t)
{
  render_scene(t);
  apply_postfx();
}

// The start-up's order at low quality: the sky, the land, the post-effects, the quarter targets.
void open_world()
{
  // Set before the init calls, so use_world_quality(0) later finds the quality unchanged and does
  // not switch.
  gfx_quality = 0;
  init_sky();
  init_land_render();
  init_postfx();
  init_common_fx();
  create_low_res_scene_textures();
}

// Shadows and deferred shaders are closed too, although open_world() does not open them, because
// tests may end at high quality.
void close_world()
{
  close_shadows();
  destroy_deferred_shaders();
  close_postfx();
  close_land_render();
  close_sky();
  release_low_res_scene_textures();
}

// The first dry, visible and fairly flat spot in the middle of the view, painted red.
void paint_field()
{
  frame(); // the frame's view, for project()
  int px, py;
  // Looks at the 7 by 7 cells that will be painted: no water, no house, and no height more than 4
  // from the centre's. It captures nothing, so it converts to the plain function pointer
  // find_cell() takes.
  auto dry_flat = [](int x, int z) {
    for (int dz = -3; dz <= 3; dz++)
      for (int dx = -3; dx <= 3; dx++)
        if (waterAt(x + dx, z + dz).depth > 0 || fabsf(heightAt(x + dx, z + dz) - heightAt(x, z)) > 4 ||
            surfaceAt(x + dx, z + dz).isHouse())
          return false;
    return true;
  };
  // On failure this leaves only paint_field(), with nothing painted and field_x and field_z unset.
  ASSERT_TRUE(find_cell(dry_flat, field_x, field_z, px, py));
  for (int dz = -3; dz <= 3; dz++)
    for (int dx = -3; dx <= 3; dx++)
      surfaceAt(field_x + dx, field_z + dz).set(0xFFFF0000, 0, GT_SOIL, ST_OPEN);
  set_land_dirty();
}

class WorldEnv : public ::testing::Environment
{
public:
  void SetUp() override
  {
    open_test_device(WORLD_W, WORLD_H);
    common_vb_writer.create(COMMON_VB_SIZE); // as the host makes it, right after the device
    for (const char *f : {"world.h", "quad.h", "gbuffer.h", "screen.h", "mlaa.h", "land.sh", "water.sh", "sky.sh",
                          "load_float.sh", "load_color.sh", "calc_norm_low.sh", "interp_tex.sh", "map_surf.sh",
                          "map_water.sh", "map_light_low.sh", "postfx_none.sh", "postfx_main.sh", "mlaa_edge.sh",
                          "mlaa_rows.sh", "mlaa_cols.sh", "mlaa_combine.sh", "dr_land.sh", "dr_water.sh",
                          "horizon.sh", "calc_norm.sh", "calc_aper.sh", "map_light.sh", "dr_shadow.sh",
                          "dr_shadow_blur.sh", "dr_calc_light.sh", "dr_final.sh", "sky.nut", "detail.dds",
                          "foam.dds", "fx.h", "particle.h", "effect.sh", "blendPart.sh", "glowPart.sh",
                          "postBlend.sh", "blendfx.dds", "glowfx.dds", "land.h"})
      copy_data_file(f);
    // CopyFileA does not create folders, so both must exist before files are copied into them;
    // "test" receives the effects test's script.
    CreateDirectoryA(make_full_path("gen"), nullptr);
    CreateDirectoryA(make_full_path("test"), nullptr);
    copy_data_file("gen/main.nut");
    copy_data_file("gen/palette.nut");
    ASSERT_TRUE(have_shader_compiler());

    init_ref_time();
    // The hooks are in place before the world is generated and the first frame is drawn.
    render_hooks.get_camera_tm = test_camera;
    terrain_hooks.set_sun_dir = [](__m128 d) { set_sky_sun_dir(d, false); };
    terrain_hooks.set_land_dirty = set_land_dirty;
    scene_image_tex = create_screen_rt();
    ASSERT_TRUE(scene_image_tex);
    open_world();
    use_world_quality(0);
    init_world_script();
    generate_world("main_menu");
    // Needs the generated heights, and must precede paint_field(), whose search depends on where
    // the camera stands.
    camera_height = ground_at(128.5f, 70.5f) + waterAt(128, 70).depth + 30;
    paint_field();
  }
  void TearDown() override
  {
    // Everything made on the device is released before close_d3d() ends it.
    close_world_script();
    close_world();
    release_texture(scene_image_tex);
    close_d3d();
  }
};
::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new WorldEnv);
} // namespace

// Anti-aliasing is switched off on each call, even when the quality stays the same, so a test that
// wants it sets use_ppaa afterwards.
void use_world_quality(int quality)
{
  use_postfx = quality == 1;
  use_ppaa = false;
  if (quality != gfx_quality)
    set_world_quality(quality);
}

// The w of 1 makes this a point, which also suits it as the last row of the camera matrix.
vec4f camera_position() { return make4(128.5f, camera_height, 70.5f, 1); }

// Retries until render_frame() accepts the frame, then reads the back buffer before presenting,
// since its contents may not survive that. The draw hook stays installed afterwards.
Picture frame_of(void (*draw)(float), float t)
{
  render_hooks.draw_game_frame = draw;
  while (!render_frame(t))
    Sleep(1);
  flush_gpu();
  Picture p;
  p.px = read_pixels(nullptr, p.w, p.h);
  present_frame();
  return p;
}

Picture frame(float t) { return frame_of(draw_scene_and_postfx, t); }

void save_png(const char *name, const Picture &p)
{
  std::vector<uint8_t> rgb(size_t(p.w) * p.h * 3);
  for (size_t i = 0; i < p.px.size(); i++)
  {
    // Alpha is dropped: 0xFFFF8000 becomes the bytes 255, 128, 0.
    rgb[i * 3] = uint8_t(p.px[i] >> 16);
    rgb[i * 3 + 1] = uint8_t(p.px[i] >> 8);
    rgb[i * 3 + 2] = uint8_t(p.px[i]);
  }
  std::string path = std::string(WORLD_SHOT_DIR) + name;
  stbi_write_png(path.c_str(), p.w, p.h, 3, rgb.data(), p.w * 3);
}

// The height comes from the left picture, so the right one must be at least as tall. With two
// 320-pixel pictures, column 320 is the right one's column 0.
void save_side_by_side(const char *name, const Picture &left, const Picture &right)
{
  Picture both;
  both.w = left.w + right.w;
  both.h = left.h;
  both.px.resize(size_t(both.w) * both.h);
  for (int y = 0; y < both.h; y++)
    for (int x = 0; x < both.w; x++)
      both.px[size_t(y) * both.w + x] = x < left.w ? left.at(x, y) : right.at(x - left.w, y);
  save_png(name, both);
}

// Uses the matrices of the last frame drawn, so a frame must come first. Clip y points up and rows
// go down: x/w = 0 and y/w = 0.5 give pixel (160, 45). The two-pixel margin lets callers read
// close neighbours. A point behind the camera leaves x and y untouched.
bool project(vec4f p, int &x, int &y)
{
  vec4f c = transform(p, cur_glob_tm);
  float w = getW(c);
  if (w <= 0.1f)
    return false;
  x = int((getX(c) / w + 1) * 0.5f * WORLD_W);
  y = int((1 - getY(c) / w) * 0.5f * WORLD_H);
  return x >= 2 && y >= 2 && x < WORLD_W - 2 && y < WORLD_H - 2;
}

// Takes the nearest cell, halves going up: 128.5 reads cell 129. floorf keeps negative coordinates
// right, where a bare cast would round toward zero.
float ground_at(float x, float z) { return hmap[cellIndex(int(floorf(x + 0.5f)), int(floorf(z + 0.5f)))]; }

bool visible(vec4f p)
{
  vec4f cam = camera_position();
  // Samples stop at 195/200 of the way, so the ground around p does not hide p itself. Over 100
  // units the step is half a unit; anything thinner can slip between samples.
  for (int i = 1; i < 196; i++)
  {
    vec4f q = lerp4(cam, p, float(i) / 200);
    Water w = waterAt(int(floorf(getX(q) + 0.5f)), int(floorf(getZ(q) + 0.5f)));
    if (ground_at(getX(q), getZ(q)) + w.depth > getY(q) + 0.05f)
      return false;
  }
  return true;
}

// Tries every third cell, row by row from z0, and returns the first match. The pixel is that of
// the water surface where there is water. cx and cz change only on success, but px and py may be
// overwritten by a rejected cell.
bool find_cell(bool (*test)(int x, int z), int &cx, int &cz, int &px, int &py, int z0, int z1, int x0, int x1)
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

void expect_red_field(const Picture &p)
{
  int x, y;
  ASSERT_TRUE(project(make4(float(field_x), heightAt(field_x, field_z), float(field_z), 1), x, y));
  uint32_t c = p.at(x, y);
  // Lighting changes the shade, so the test is on proportion: 150, 40, 30 passes, while 150, 80,
  // 30 fails on green.
  EXPECT_GT(red(c), 60) << std::hex << c;
  EXPECT_GT(red(c), 2 * green(c)) << std::hex << c;
  EXPECT_GT(red(c), 2 * blue(c)) << std::hex << c;
}

void copy_data_file(const char *name)
{
  std::string from = std::string(WORLD_DATA_DIR) + name;
  ASSERT_TRUE(CopyFileA(from.c_str(), make_full_path(name), FALSE)) << name;
}

void rewrite_data_file(const char *name, const std::string &text, int seconds_ahead)
{
  write_data_file(name, text.data(), text.size());
  // The file is reopened after the write, because writing would set its time again.
  HANDLE f = CreateFileA(make_full_path(name), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // File times count 100-nanosecond units, 10,000,000 to the second. Joining the halves into 64
  // bits carries an overflow of the low half into the high one.
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart += uint64_t(seconds_ahead) * 10000000;
  FILETIME ft = {t.LowPart, t.HighPart};
  SetFileTime(f, nullptr, nullptr, &ft);
  CloseHandle(f);
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// line endings as stored.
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
