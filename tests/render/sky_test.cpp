// sky_test.cpp -- the sky's colours through the real script machine: the sun's angle handed to
// the script, the built-in colours and the derived ones, the blend between updates, a failing
// script shown once until the next reload, and the game's own "sky.nut" from dawn to night.
#include "render/sky.h"
#include "libs/inc/squirrel/sqbind.h"
#include "libs/inc/misc/paths.h"
#include "tests/libs/squirrel/tempFiles.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
// Colour i of the script is (angle, i, 0): the script reports the angle it was called with.
const char angle_script[] = "function get_sky_colors(angle) {\n"
                            "  local list = []\n"
                            "  for (local i = 0; i < 10; i++) list.append([angle, i, 0])\n"
                            "  return list\n"
                            "}\n";

class SkyTest : public ::testing::Test
{
protected:
  TempFolder dir;
  char saved_app_path[260];

  void SetUp() override
  {
    memcpy(saved_app_path, app_path, sizeof app_path);
    snprintf(app_path, sizeof app_path, "%s", dir.path("").c_str());
  }
  void TearDown() override
  {
    close_sky_script();
    sky_vm.files.clear();
    memcpy(app_path, saved_app_path, sizeof app_path);
  }
  // Starts the sky on a script; returns what the log got meanwhile.
  std::string start(const std::string &script, long long time = 1000000)
  {
    dir.write("sky.nut", script, time);
    testing::internal::CaptureStdout();
    init_sky_script();
    return testing::internal::GetCapturedStdout();
  }
  static float angle_of(vec4f sun)
  {
    vec4f c[SKY_SCRIPT_COLORS];
    compute_sky_colors(sun, c);
    return getX(c[3]);
  }
  static int boxes(const std::string &log)
  {
    int n = 0;
    for (size_t p = log.find("ERROR: Error in sky script:"); p != std::string::npos;
         p = log.find("ERROR: Error in sky script:", p + 1))
      n++;
    return n;
  }
};
} // namespace

TEST_F(SkyTest, TheScriptGetsTheSunsAngleFromTheZenith)
{
  start(angle_script);
  EXPECT_NEAR(getY(sun_dir), 0.316228f, 1e-6f);
  EXPECT_NEAR(getZ(sun_dir), 0.948683f, 1e-6f);
  EXPECT_NEAR(getX(sky_colors[0]), 71.565f, 1e-3f);
  EXPECT_EQ(getY(sky_colors[9]), 9);
  const struct
  {
    vec4f sun;
    float angle;
  } cases[] = {
      {make4(0, 1, 0, 0), 0}, {make4(1, 0, 0, 0), 90}, {make4(0, -1, 0, 0), 180},
      // Past 1 by rounding: the arc cosine's argument is clamped, not NaN.
      {make4(0, 1.0000001f, 0, 0), 0}, {make4(0, -1.0000001f, 0, 0), 180},
  };
  for (auto &c : cases)
    EXPECT_NEAR(angle_of(c.sun), c.angle, 1e-3f) << getY(c.sun);
}

TEST_F(SkyTest, WithoutTheFunctionTheBuiltInColours)
{
  std::string log = start("// no get_sky_colors\n");
  EXPECT_EQ(boxes(log), 0);
  EXPECT_EQ(getX(sky_colors[7]), 3);
  EXPECT_EQ(getZ(sky_colors[7]), 15);
  for (int i : {10, 11})
  {
    EXPECT_FLOAT_EQ(getX(sky_colors[i]), 1);
    EXPECT_FLOAT_EQ(getZ(sky_colors[i]), 1);
    EXPECT_EQ(getW(sky_colors[i]), 0);
  }
}

TEST_F(SkyTest, DerivedColoursFromTheFirstThree)
{
  vec4f c[SKY_COLORS] = {make4(0.1f, 0.2f, 0.3f, 0), make4(1, 2, 3, 0), make4(0.5f, 1, 2, 0)};
  derive_sky_colors(c);
  EXPECT_NEAR(getX(c[10]), 0.1f + 1 * expf(-0.5f / 0.2f), 1e-6f);
  EXPECT_NEAR(getZ(c[10]), 0.3f + 3 * expf(-2 / 0.2f), 1e-6f);
  EXPECT_NEAR(getY(c[11]), 0.2f + 2 * expf(-1), 1e-6f);
}

TEST_F(SkyTest, TheFrameBlendsThePreviousAndCurrentUpdate)
{
  start(angle_script);
  set_sky_sun_dir(make4(0, 1, 0, 0), false); // overhead at once: angle 0
  update_sky(0.05f);
  set_sky_sun_dir(make4(0, 0, 2, 0), true); // toward the horizon: angle 90, blended
  EXPECT_EQ(getX(sky_colors[0]), 0);         // unchanged until the frame's blend
  interpolate_sky(0.5f);
  EXPECT_FLOAT_EQ(getX(sky_colors[0]), 45);
  EXPECT_NEAR(getY(sun_dir), 0.7071068f, 1e-6f); // blended, then made unit again
  interpolate_sky(1);
  EXPECT_FLOAT_EQ(getX(sky_colors[0]), 90);
  set_sky_sun_dir(zero4(), false); // a zero sun stays zero
  EXPECT_EQ(getX(len3(sun_dir)), 0);
}

TEST_F(SkyTest, AFailingScriptShowsItsErrorOnceUntilTheNextReload)
{
  // Nine colours: the tenth read fails.
  const char short_list[] = "function get_sky_colors(angle) { local l = []; for (local i = 0; i < 9; i++) "
                            "l.append([1, 1, 1]); return l }\n";
  std::string log = start(short_list);
  EXPECT_EQ(boxes(log), 1);
  EXPECT_EQ(getZ(sky_colors[7]), 15); // built-in over the items already read
  EXPECT_EQ(getX(sky_colors[0]), 1);

  SQInteger top = sq_gettop(sky_vm.vm);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 5; i++)
    set_sky_sun_dir(make4(0, 1, float(i), 0), false);
  EXPECT_EQ(boxes(testing::internal::GetCapturedStdout()), 0);
  EXPECT_EQ(sq_gettop(sky_vm.vm), top); // the failed reads left the stack as they found it

  // A changed file that still fails: shown again, once.
  dir.write("sky.nut", "function get_sky_colors(angle) { return [[1, 2]] }\n", 2000000);
  testing::internal::CaptureStdout();
  reload_sky_script();
  set_sky_sun_dir(make4(0, 1, 0, 0), false);
  EXPECT_EQ(boxes(testing::internal::GetCapturedStdout()), 1);

  // Mended: the script's colours again.
  dir.write("sky.nut", angle_script, 3000000);
  testing::internal::CaptureStdout();
  reload_sky_script();
  EXPECT_EQ(boxes(testing::internal::GetCapturedStdout()), 0);
  EXPECT_FLOAT_EQ(getY(sky_colors[9]), 9);
}

TEST_F(SkyTest, NothingHappensWithoutAChange)
{
  start(angle_script);
  set_sky_sun_dir(make4(0, 1, 0, 0), true);
  reload_sky_script();
  EXPECT_NEAR(getX(sky_colors[0]), 71.565f, 1e-3f); // no recompute: the frame still the start's
}

// The game's own script: a sky worth looking at from noon through sunset to night.
TEST_F(SkyTest, TheGamesSkyFromNoonToNight)
{
  std::string text;
  {
    FILE *f = fopen(SKY_DATA_DIR "sky.nut", "rb");
    ASSERT_TRUE(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    fclose(f);
  }
  EXPECT_EQ(boxes(start(text)), 0);
  auto colors = [](float angle, vec4f out[SKY_COLORS]) {
    float a = angle * 0.0174532925f;
    compute_sky_colors(make4(sinf(a), cosf(a), 0, 0), out);
    derive_sky_colors(out);
  };
  auto brightness = [](vec4f c) { return getX(c) + getY(c) + getZ(c); };
  vec4f noon[SKY_COLORS], sunset[SKY_COLORS], night[SKY_COLORS];
  colors(20, noon);
  colors(88, sunset);
  colors(130, night);
  for (vec4f *set : {noon, sunset, night})
    for (int i = 0; i < SKY_COLORS; i++)
      for (int c = 0; c < 3; c++)
      {
        float v = set[i][c];
        EXPECT_TRUE(v >= -2 && v <= 20) << i << " " << c << " " << v;
      }
  // Noon: a blue sky overhead, lighter at the horizon; white sunlight.
  EXPECT_GT(getZ(noon[11]), getX(noon[11]) * 2);
  EXPECT_GT(brightness(noon[0]), brightness(noon[11]));
  EXPECT_GT(getZ(noon[4]), 0.8f);
  // Sunset: a warm horizon and warm light.
  EXPECT_GT(getX(sunset[0]), getZ(sunset[0]) * 2);
  EXPECT_GT(getX(sunset[4]), getZ(sunset[4]) * 2);
  // Night: dark, no sunlight, a little blue ambient.
  EXPECT_LT(brightness(night[0]), 0.3f);
  EXPECT_EQ(brightness(night[4]), 0);
  EXPECT_GT(getZ(night[5]), getX(night[5]));
  EXPECT_LT(brightness(night[5]), brightness(noon[5]) / 3);
}
