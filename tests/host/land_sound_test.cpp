// land_sound_test.cpp -- the terrain's land-moving sound through the wired sound layer and the
// game's own sound script: moving land is heard as a 3D rumble that fades when the land stops.
#include "host/sound.h"
#include "host/soundScript.h"
#include "host/soundWiring.h"
#include "terrain/hmData.h"
#include "terrain/hmHooks.h"
#include "libs/inc/misc/paths.h"
#include "deps/bass/src/record.h"
#include <gtest/gtest.h>
#include <string.h>

namespace
{
double mean_square(size_t from)
{
  const std::vector<int16_t> &r = bass_recording();
  double sum = 0;
  for (size_t i = from; i < r.size(); i++)
    sum += double(r[i]) * r[i];
  return sum / double(r.size() - from);
}
}

TEST(LandSound, MovingHeightsRumbleThroughTheSoundScript)
{
  using namespace HeightmapData;
  char saved[260];
  memcpy(saved, app_path, sizeof app_path);
  snprintf(app_path, sizeof app_path, "%s/", VELMORA_BIN_DIR);
  HeightmapData::reset();
  wire_sound_into_terrain();
  bass_record_output(true);
  ASSERT_TRUE(init_sound(true));
  set_listener_3d_factors(1, 1, 1);
  init_sound_script("sound/sound.nut");

  for (int x = 0; x < 8; x++) // a hill rising ten cells east of the camera
    target_hmap[cellIndex(10 + x, 2)] = 20;
  for (int i = 0; i < 10; i++)
  {
    updateHmap(0.05f);
    apply_3d_sound();
    bass_record_step(2205);
  }
  int playing = 0;
  unsigned channel = 0;
  for (const LandSoundGroup &g : land_sound)
    if (is_sound_playing(g.channel))
    {
      playing++;
      channel = g.channel;
    }
  EXPECT_EQ(playing, 1) << "one group moves";
  vec4f pos;
  ASSERT_TRUE(get_sound_3d_pos(channel, pos));
  EXPECT_GT(_mm_cvtss_f32(pos), 10) << "placed at the hill";
  EXPECT_GT(mean_square(0), 1e4) << "heard";

  memcpy(target_hmap, hmap, sizeof hmap); // the land stops
  size_t still = bass_recording().size();
  for (int i = 0; i < 10; i++)
  {
    updateHmap(0.05f);
    bass_record_step(2205);
  }
  EXPECT_FALSE(is_sound_playing(channel));
  EXPECT_LT(mean_square(still + 2 * 4410), 1.0) << "silent after the 50 ms fade";

  close_sound_script();
  close_sound();
  bass_record_output(false);
  terrain_hooks = terrain_default_hooks();
  memcpy(app_path, saved, sizeof app_path);
}
