// modes_warp_test.cpp -- the warp's frame on Wine's Direct3D 9 with the game's "warpEffect.sh"
// compiled by our d3dcompiler_43.dll, read back from the back buffer: a step of 0 redraws the
// scene image as it is; a step turns it about the middle, draws it outward and washes it toward
// pale blue, the more the longer the warp has run.
#include "host/gameModes.h"
#include "render/d3d_shaders.h"
#include "render/renderScene.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/paths.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>

namespace
{
const int W = 64, H = 64;

void copy_data(const char *name)
{
  std::string text;
  FILE *f = fopen((std::string(DATA_SOURCE_DIR) + name).c_str(), "rb");
  ASSERT_TRUE(f) << name;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  fclose(f);
  write_data_file(name, text.data(), text.size());
}

struct DeviceEnv : ::testing::Environment
{
  void SetUp() override
  {
    open_test_device(W, H);
    load_shader_compiler();
    copy_data("quad.h");
    copy_data("warpEffect.sh");
    create_warp_shader();
    scene_image_tex = create_rt_texture(W, H, 1);
  }
  void TearDown() override
  {
    release_texture(scene_image_tex);
    close_d3d();
  }
};
::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new DeviceEnv);

// The scene image: a dark red left half, a blue right half, a white square in the middle.
std::vector<uint32_t> paint_scene()
{
  set_render_target(scene_image_tex, 0, false);
  set_zenable(false);
  d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d3d->BeginScene();
  clear_view_color(0xFF800000);
  prepare_flat_drawing();
  draw_flat_rect(0xFF0000C0, 0, -1, 1, 1);
  draw_flat_rect(0xFFFFFFFF, -0.25f, -0.25f, 0.25f, 0.25f);
  d3d->EndScene();
  int w, h;
  return read_pixels(scene_image_tex, w, h);
}

std::vector<uint32_t> warp_frame(float step, float effect_time)
{
  d3d->BeginScene();
  draw_warp_frame(step, effect_time);
  d3d->EndScene();
  int w, h;
  std::vector<uint32_t> p = read_pixels(nullptr, w, h);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  return p;
}

int channel(uint32_t argb, int shift) { return int((argb >> shift) & 255); }

void expect_colour(uint32_t got, int r, int g, int b, const char *where)
{
  EXPECT_NEAR(channel(got, 16), r, 4) << where;
  EXPECT_NEAR(channel(got, 8), g, 4) << where;
  EXPECT_NEAR(channel(got, 0), b, 4) << where;
}
}

TEST(Warp, StepZeroRedrawsThePicture)
{
  std::vector<uint32_t> scene = paint_scene();
  ASSERT_EQ(scene.size(), size_t(W * H));
  std::vector<uint32_t> frame = warp_frame(0, 0.5f);
  ASSERT_EQ(frame.size(), scene.size());
  int off = 0;
  for (size_t i = 0; i < scene.size(); i++)
    off += (frame[i] & 0xFFFFFF) != (scene[i] & 0xFFFFFF);
  EXPECT_EQ(off, 0);
}

// Washed by 2 step time toward (191, 217, 255); a point of the left half turned and drawn in
// stays in the red; the square's edge moves.
TEST(Warp, StepTurnsAndWashes)
{
  std::vector<uint32_t> scene = paint_scene();
  std::vector<uint32_t> frame = warp_frame(0.1f, 0.5f);
  expect_colour(frame[32 * W + 32], 255 - 6, 255 - 4, 255, "the middle, washed by 0.1");
  expect_colour(frame[32 * W + 8], 128 + 6, 22, 26, "the left half, washed by 0.1");
  int off = 0;
  for (size_t i = 0; i < scene.size(); i++)
    off += (frame[i] & 0xFFFFFF) != (scene[i] & 0xFFFFFF);
  EXPECT_GT(off, W * H / 2) << "the wash changes every pixel but white's blue";

  paint_scene();
  std::vector<uint32_t> later = warp_frame(0.1f, 0.9f);
  expect_colour(later[32 * W + 8], 128 + 11, 39, 46, "the left half, washed by 0.18");
}
