// morph_test.cpp -- heights morph toward their targets; the land-moving sound in eight groups.
#include "tests/terrain/terrainTest.h"
#include <vector>

using namespace HeightmapData;
using namespace terrain_test;

namespace
{
struct SoundLog
{
  std::vector<std::string> calls;
  float min_dist = 0, max_dist = 0;
  alignas(16) float pos[4] = {};
};
SoundLog sound_log;
float camera_x, camera_z;

void recordSounds()
{
  sound_log = SoundLog();
  terrain_hooks.get_camera_pos = [] { return _mm_setr_ps(camera_x, 50, camera_z, 1); };
  terrain_hooks.is_sound_playing = [](unsigned) { return false; };
  terrain_hooks.get_sound_event_channel = [](int id) {
    sound_log.calls.push_back("channel " + std::to_string(id));
    return 77u;
  };
  terrain_hooks.set_sound_3d_params = [](unsigned, float lo, float hi) {
    sound_log.min_dist = lo;
    sound_log.max_dist = hi;
  };
  terrain_hooks.set_sound_3d_pos = [](unsigned, __m128 p, __m128) { _mm_store_ps(sound_log.pos, p); };
  terrain_hooks.set_relative_sound_pos = [](unsigned, float) { sound_log.calls.push_back("seek"); };
  terrain_hooks.slide_sound_volume = [](unsigned, float v, int ms) {
    sound_log.calls.push_back("slide " + std::to_string(int(v)) + " " + std::to_string(ms));
  };
  terrain_hooks.play_sound = [](unsigned, bool restart) { sound_log.calls.push_back(restart ? "play restart" : "play"); };
  terrain_hooks.fade_out_and_stop_sound = [](unsigned, int ms) { sound_log.calls.push_back("fade " + std::to_string(ms)); };
}

float groupWeight(int g)
{
  alignas(16) float s[4];
  _mm_store_ps(s, land_sound[g].sum);
  return s[3];
}
}

class MorphTest : public TerrainTest
{
protected:
  void SetUp() override
  {
    TerrainTest::SetUp();
    camera_x = camera_z = 0;
    recordSounds();
  }
};

TEST_F(MorphTest, StepRule)
{
  static float out[HMAP_CELLS];
  struct Case
  {
    float gap, dt, moved;
  } cases[] = {
    {10, 0.05f, 10 * (0.2f * 0.05f) + 0.05f}, // 0.15
    {-10, 0.05f, -(10 * (0.2f * 0.05f) + 0.05f)},
    {0.0005f, 0.05f, 0.0005f}, // closes at once: |d| k + dt > |d|
    {10, 5, 10},               // k = 1
    {3, 20, 3},
  };
  for (const Case &c : cases)
  {
    target_hmap[0] = c.gap;
    morphHmap(c.dt, out);
    EXPECT_EQ(out[0], c.moved) << c.gap << " " << c.dt;
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(hmap[0], 0); // morphHmap leaves hmap alone
  }
  EXPECT_FLOAT_EQ(10 * (0.2f * 0.05f) + 0.05f, 0.15f);
}

TEST_F(MorphTest, UpdateSkipsStillGroupsOfFour)
{
  for (int i = 0; i < 4; i++)
    target_hmap[cellIndex(40 + i, 9)] = 0.0005f; // the whole group is within 0.001: skipped
  target_hmap[cellIndex(80, 9)] = 0.0005f;       // shares its group with a larger gap: closes
  target_hmap[cellIndex(81, 9)] = 10;
  updateHmap(0.05f);
  EXPECT_EQ(heightAt(40, 9), 0);
  EXPECT_EQ(heightAt(80, 9), 0.0005f);
  EXPECT_FLOAT_EQ(heightAt(81, 9), 0.15f);
  for (int k = 0; k < 5; k++)
    updateHmap(0.05f);
  EXPECT_EQ(heightAt(43, 9), 0);
}

TEST_F(MorphTest, StillLandIsSilent)
{
  updateHmap(0.05f);
  for (int g = 0; g < 8; g++)
    EXPECT_EQ(groupWeight(g), 0);
  EXPECT_EQ(sound_log.calls, std::vector<std::string>(8, "fade 50"));
  for (float h : hmap)
    ASSERT_EQ(h, 0);
}

// A group whose channel still plays keeps it: only its place and distances change, with no new
// channel, no random start and no restart; a channel that stopped is replaced.
TEST_F(MorphTest, AChannelStillPlayingIsKept)
{
  for (bool playing : {true, false})
  {
    SetUp();
    static bool still_playing;
    still_playing = playing;
    terrain_hooks.is_sound_playing = [](unsigned ch) { return still_playing && ch == 55; };
    land_sound[0].channel = 55;
    target_hmap[cellIndex(8, 3)] = 2; // group 0 of a camera at (0, 0)
    game_rnd_seed = 5;
    updateHmap(0.05f);
    std::vector<std::string> expect(7, "fade 50");
    if (!playing)
      expect.insert(expect.begin(), {"channel 23", "seek", "slide 1 50", "play restart"});
    EXPECT_EQ(sound_log.calls, expect) << playing;
    EXPECT_EQ(land_sound[0].channel, playing ? 55u : 77u);
    EXPECT_EQ(game_rnd_seed, advanced(5, playing ? 0 : 1));
    EXPECT_EQ(sound_log.max_dist, 256); // placed all the same
    EXPECT_EQ(sound_log.pos[0], 8);
  }
}

TEST_F(MorphTest, MovingLandPlaysInItsGroup)
{
  struct Case
  {
    float cam_x, cam_z;
    int x, z, group;
  } cases[] = {
    {0, 0, 128, 0, 0},   // 128 east is not folded
    {129, 0, 0, 0, 0},   // -129 wraps to 127
    {0.4f, 0, 252, 0, 1}, // dx < 0
    {0, 0, 4, 250, 6},   // dz = -6 < 0, |dz| > |dx|
    {0, 0, 8, 3, 0},
    {0, 0, 248, 12, 5},  // dx = -8, dz = 12
  };
  for (const Case &c : cases)
  {
    SetUp();
    camera_x = c.cam_x;
    camera_z = c.cam_z;
    target_hmap[cellIndex(c.x + 1, c.z)] = 2;
    heightAt(c.x + 2, c.z) = 3;
    target_hmap[cellIndex(c.x + 2, c.z)] = 3;
    game_rnd_seed = 5;
    updateHmap(0.05f);
    for (int g = 0; g < 8; g++)
      EXPECT_EQ(groupWeight(g), g == c.group ? 2 : 0) << "cell " << c.x << "," << c.z << " group " << g;
    // A fresh channel for "land_moving" at the group's weighted centre, started at a random point.
    EXPECT_EQ(game_rnd_seed, advanced(5, 1));
    EXPECT_EQ(sound_log.calls[size_t(c.group)], "channel 23");
    EXPECT_EQ(sound_log.calls[size_t(c.group) + 1], "seek");
    EXPECT_EQ(sound_log.calls[size_t(c.group) + 2], "slide 1 50");
    EXPECT_EQ(sound_log.calls[size_t(c.group) + 3], "play restart");
    EXPECT_EQ(sound_log.calls.size(), 11u);
    EXPECT_EQ(sound_log.min_dist, 10 * powf(2, 0.33333f));
    EXPECT_EQ(sound_log.max_dist, 256);
    int cx = int(floorf(c.cam_x + 0.5f)), dx = c.x - cx;
    dx = dx > 128 ? dx - 256 : dx < -128 ? dx + 256 : dx;
    EXPECT_EQ(sound_log.pos[0], float(cx + dx));
    EXPECT_EQ(sound_log.pos[1], 3); // the highest of the four heights
    EXPECT_EQ(sound_log.pos[3], 1);
  }
}
