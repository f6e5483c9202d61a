// modes_test.cpp -- the game modes natively, through the real input layer over a fake window
// system, the real camera and terrain, and recorders in place of the renderer, the world script
// and the game-logic library: mode switches and keys as tables of key events, the warp's timing,
// the main menu's flight over made-up land.
#include "host/appSettings.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/gameModes.h"
#include "host/keyCodes.h"
#include "host/sound.h"
#include "render/sceneView.h"
#include "terrain/hmData.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include "libs/inc/misc/input.h"
#include "tests/libs/heldKeys.h"
#include "libs/inc/misc/rnd.h"
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>

using namespace HeightmapData;

// What the modes called, in order, as words: "generate_world(game) open_game_menu ...".
static std::string calls;
static void record(const std::string &what) { calls += (calls.empty() ? "" : " ") + what; }
static int world_steps, sky_steps, screenshots, land_dirty, update_time_resets;
static float last_render_t = -1;
static std::string visual_log_text;
static float warp_steps[2]; // the last draw_warp_frame's arguments
static int warp_frames, scene_grabs;
static vec4f sun_dir_set;

// The renderer, the world script and the rest of the game program, recorded.
Matrix44 cur_view_itm;
bool sound_event_logging = false;
void render_scene(float t) { last_render_t = t; }
void apply_postfx() {}
void grab_scene_image() { scene_grabs++; }
void set_land_dirty() { land_dirty++; }
void update_sky(float) { sky_steps++; }
void set_sky_sun_dir(vec4f direction, bool interpolate)
{
  sun_dir_set = direction;
  EXPECT_TRUE(interpolate);
}
void take_screenshot() { screenshots++; }
void update_world(float) { world_steps++; }
void reset_update_time() { update_time_resets++; }
void generate_world(const char *name) { record(std::string("generate_world(") + name + ")"); }
void visual_log(const char *fmt, ...) { visual_log_text = fmt; }
void clear_visual_log() { visual_log_text = "(cleared)"; }
void draw_warp_frame(float step, float effect_time)
{
  warp_frames++;
  warp_steps[0] = step;
  warp_steps[1] = effect_time;
}

// The player's own functions live in the game-logic library; this test is that library.
Player::Player() : pos(zero4()), heightAboveLand(0) {}
const char *Player::getClassName() { return "Player"; }
void Player::onWorldGenStart() {}
void Player::move(float, float, vec4f, const Matrix44 &, int) {}
vec4f Player::getEyePos() { return pos; }
void Player::reset() {}
void Player::onWorldGenEnd() {}

namespace
{
using FakeWindow = HeldKeysInput;

const int CTRL = 0x100, SHIFT = 0x200; // added to a key: held with it

struct ModesTest : testing::Test
{
  FakeWindow window;
  InputSystem *saved = nullptr;

  void SetUp() override
  {
    saved = input_system;
    input_system = &window;
    isAppActive = true;
    clear_input();
    open_main_menu = [] { record("open_main_menu"); };
    open_game_menu = [] { record("open_game_menu"); };
    close_game_menu = [] {
      record("close_game_menu");
      should_close_game_menu = false;
    };
    open_cheat_menu = [] { record("open_cheat_menu"); };
    toggle_monster_spawn = [] { record("toggle_monster_spawn"); };
    toggle_mana_cheat = [] { record("toggle_mana_cheat"); };
    update_spells_ui = [](float) { record("update_spells_ui"); };
    flat_land(0);
    cur_game_mode = nullptr;
    should_close_game_menu = false;
    reset_records();
  }
  void TearDown() override
  {
    set_game_mode(nullptr);
    input_system = saved;
    isAppActive = false;
    clear_input();
    open_main_menu = nullptr;
    open_game_menu = nullptr;
    close_game_menu = nullptr;
    open_cheat_menu = nullptr;
    toggle_monster_spawn = nullptr;
    toggle_mana_cheat = nullptr;
    update_spells_ui = nullptr;
  }
  void reset_records()
  {
    calls.clear();
    world_steps = sky_steps = screenshots = land_dirty = update_time_resets = 0;
    warp_frames = scene_grabs = 0;
    last_render_t = -1;
  }
  static void flat_land(float height)
  {
    for (int i = 0; i < HMAP_CELLS; i++)
      hmap[i] = target_hmap[i] = height;
    memset(water, 0, sizeof water);
  }

  // One update of the current mode after the key went down (and up again, for PrintScreen's
  // release), with its modifiers held.
  void update_with_key(int key, bool release = false)
  {
    for (int mod : {CTRL, SHIFT})
      window.held[mod == CTRL ? VKEY_CONTROL : VKEY_SHIFT] = (key & mod) != 0;
    key &= 0xFF;
    if (key)
    {
      window.held[key] = true;
      push_input_event(INPUT_KEY_DOWN, key, 0, 0, -1, -1);
      if (release)
      {
        window.held[key] = false;
        push_input_event(INPUT_KEY_UP, key, 0, 0, -1, -1);
      }
    }
    cur_game_mode->update(0.05f);
    clear_input();
    for (bool &k : window.held)
      k = false;
  }
};

const char *mode_name(GameMode *m)
{
  return m == &main_menu_mode ? "main menu" : m == &dev_mode ? "developer" : m == &play_mode ? "play"
    : m == &game_menu_mode ? "game menu" : m == &warp_mode ? "warp" : "none";
}
}

// Every switch a key makes, with the library's calls of the modes left and entered. The game
// menu of each case was entered from play.
TEST_F(ModesTest, KeysSwitchModes)
{
  struct Case
  {
    GameMode *from;
    int key;
    GameMode *to;
    const char *calls;
  } cases[] = {
      {&main_menu_mode, VKEY_ESCAPE, &main_menu_mode, ""},
      {&play_mode, VKEY_ESCAPE, &game_menu_mode, "open_game_menu update_spells_ui"},
      {&dev_mode, VKEY_ESCAPE, &game_menu_mode, "open_game_menu"},
      {&game_menu_mode, VKEY_ESCAPE, &game_menu_mode, ""},
      {&game_menu_mode, VKEY_F9, &dev_mode, "close_game_menu"},
      {&main_menu_mode, VKEY_F9, &dev_mode, "close_game_menu"},
      {&play_mode, VKEY_F9, &dev_mode, "update_spells_ui"},
      {&dev_mode, VKEY_F9, &play_mode, ""},
      {&play_mode, CTRL | VKEY_F12, &game_menu_mode, "open_game_menu open_cheat_menu update_spells_ui"},
      {&game_menu_mode, CTRL | VKEY_F12, &game_menu_mode, "open_cheat_menu"},
      {&play_mode, VKEY_F12, &play_mode, "update_spells_ui"},
      {&dev_mode, 'G', &dev_mode, "generate_world(game)"},
      {&play_mode, 'G', &play_mode, "update_spells_ui"},
      {&play_mode, CTRL | 'G', &play_mode, "generate_world(game) update_spells_ui"},
      {&main_menu_mode, 'G', &main_menu_mode, ""},
      {&main_menu_mode, CTRL | 'G', &main_menu_mode, "generate_world(main_menu)"},
      {&game_menu_mode, CTRL | 'G', &game_menu_mode, "generate_world(game)"},
      {&dev_mode, 'M', &dev_mode, ""},
      {&dev_mode, CTRL | 'M', &dev_mode, "toggle_monster_spawn"},
      {&main_menu_mode, CTRL | 'N', &main_menu_mode, "toggle_mana_cheat"},
      {&dev_mode, SHIFT | 'N', &dev_mode, ""},
  };
  for (const Case &c : cases)
  {
    set_game_mode(nullptr);
    if (c.from == &game_menu_mode)
      set_game_mode(&play_mode);
    set_game_mode(c.from);
    reset_records();
    update_with_key(c.key);
    EXPECT_STREQ(mode_name(cur_game_mode), mode_name(c.to)) << mode_name(c.from) << ", key " << c.key;
    EXPECT_EQ(calls, c.calls) << mode_name(c.from) << ", key " << c.key;
  }

  // Nothing while the window is inactive.
  set_game_mode(&play_mode);
  isAppActive = false;
  update_with_key(VKEY_ESCAPE);
  EXPECT_EQ(cur_game_mode, &play_mode);
  update_with_key(CTRL | 'G');
  EXPECT_EQ(calls.find("generate_world"), std::string::npos);
}

// Setting the current mode calls neither leave nor enter; every other switch calls leave, then
// enter with the mode left.
TEST_F(ModesTest, SetGameMode)
{
  set_game_mode(&main_menu_mode);
  EXPECT_EQ(calls, "open_main_menu");
  set_game_mode(&main_menu_mode);
  EXPECT_EQ(calls, "open_main_menu");
  set_game_mode(&game_menu_mode);
  EXPECT_EQ(calls, "open_main_menu close_game_menu open_game_menu");
  EXPECT_EQ(game_menu_mode.previous, &main_menu_mode);

  reset_records();
  go_to_main_menu();
  EXPECT_EQ(calls, "generate_world(main_menu) close_game_menu open_main_menu");
  EXPECT_EQ(cur_game_mode, &main_menu_mode);
}

// The main menu's Play: a new world "game", then play. The game menu's Resume: back to the mode
// it was opened from, the world not advanced while it was open.
TEST_F(ModesTest, MenusClose)
{
  set_game_mode(&main_menu_mode);
  reset_records();
  should_close_game_menu = true;
  update_with_key(0);
  EXPECT_EQ(cur_game_mode, &play_mode);
  EXPECT_EQ(calls, "generate_world(game) close_game_menu");

  for (GameMode *from : {(GameMode *)&play_mode, (GameMode *)&dev_mode})
  {
    set_game_mode(from);
    update_with_key(VKEY_ESCAPE);
    reset_records();
    for (int i = 0; i < 5; i++)
      update_with_key(0);
    EXPECT_EQ(world_steps, 0) << "the world stands still";
    EXPECT_EQ(sky_steps, 0);
    EXPECT_EQ(land_dirty, 5) << "the land is drawn each frame all the same";
    game_menu_mode.render(0.013f);
    EXPECT_EQ(last_render_t, 0.05f) << "the last update's picture";
    should_close_game_menu = true;
    update_with_key(0);
    EXPECT_EQ(cur_game_mode, from);
    EXPECT_FALSE(should_close_game_menu);
  }
  reset_records();
  update_with_key(0);
  EXPECT_EQ(world_steps, 1) << "the world goes on";
  EXPECT_EQ(sky_steps, 1);
}

// The keys that change settings: F5 and Shift+F5 exclusive, the land shadows within their three
// settings whatever the registry held, PrintScreen when it is let go.
TEST_F(ModesTest, SettingKeys)
{
  set_game_mode(&play_mode);
  struct Case
  {
    int key;
    int shadowsBefore, shadowsAfter;
    bool postfx, ppaa, fps; // after, from all true
  } cases[] = {
      {VKEY_F1, 2, 2, true, true, false},
      {VKEY_F5, 2, 2, false, true, true},
      {VKEY_F6, 2, 2, true, false, true},
      {SHIFT | VKEY_F5, 0, 1, true, true, true},
      {SHIFT | VKEY_F5, 1, 2, true, true, true},
      {SHIFT | VKEY_F5, 2, 0, true, true, true},
      {SHIFT | VKEY_F5, 7, 0, true, true, true},
      {SHIFT | VKEY_F5, -4, 1, true, true, true},
      {CTRL | VKEY_F5, 1, 1, false, true, true},
  };
  for (const Case &c : cases)
  {
    use_postfx = use_ppaa = show_fps = true;
    land_shadow_quality = c.shadowsBefore;
    update_with_key(c.key);
    EXPECT_EQ(land_shadow_quality, c.shadowsAfter) << "key " << c.key << " from " << c.shadowsBefore;
    EXPECT_EQ(use_postfx, c.postfx) << "key " << c.key;
    EXPECT_EQ(use_ppaa, c.ppaa) << "key " << c.key;
    EXPECT_EQ(show_fps, c.fps) << "key " << c.key;
  }
  land_shadow_quality = 2;

  // PrintScreen counts when it is let go; Windows sends only that for it.
  update_with_key(VKEY_SNAPSHOT);
  EXPECT_EQ(screenshots, 0);
  update_with_key(VKEY_SNAPSHOT, true);
  EXPECT_EQ(screenshots, 1);
  set_game_mode(&main_menu_mode);
  update_with_key(VKEY_SNAPSHOT, true);
  EXPECT_EQ(screenshots, 2) << "in every mode";
}

TEST_F(ModesTest, SoundEventLogging)
{
  set_game_mode(&play_mode);
  sound_event_logging = false;
  update_with_key(VKEY_F3);
  EXPECT_FALSE(sound_event_logging) << "Ctrl+F3 only";
  update_with_key(CTRL | VKEY_F3);
  EXPECT_TRUE(sound_event_logging);
  EXPECT_EQ(visual_log_text, "logging sound events");
  update_with_key(CTRL | VKEY_F3);
  EXPECT_FALSE(sound_event_logging);
  EXPECT_EQ(visual_log_text, "(cleared)");
}

// R: the drops of the developer's erosion run on the heights, which then trade places with the
// targets, so the land morphs from what it was to the eroded land. H: water everywhere.
TEST_F(ModesTest, ErosionAndWaterKeys)
{
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      hmap[z * HMAP_SIZE + x] = target_hmap[z * HMAP_SIZE + x] = 8 * sinf(x * 0.1f) * cosf(z * 0.07f) + 0.02f * x;
  static float before[HMAP_CELLS], eroded[HMAP_CELLS];
  memcpy(before, hmap, sizeof before);

  ErosionParams p;
  p.Kq = 0.1f, p.Kw = 0.001f, p.Kr = 0.9f, p.Kd = 0.9f, p.Ki = 0.1f, p.minSlope = 0.05f, p.g = 20;
  p.depositBlend = 2, p.reactionTime = 100;
  game_rnd_seed = 12345;
  ASSERT_EQ(genDropletErosion(92160, p), nullptr);
  memcpy(eroded, hmap, sizeof eroded);
  memcpy(hmap, before, sizeof before);
  memcpy(target_hmap, before, sizeof before);

  game_rnd_seed = 12345;
  set_game_mode(&dev_mode);
  reset_records();
  update_with_key('R');
  EXPECT_EQ(memcmp(hmap, before, sizeof before), 0) << "the land starts where it was";
  EXPECT_EQ(memcmp(target_hmap, eroded, sizeof eroded), 0) << "and morphs to the eroded heights";
  EXPECT_NE(memcmp(eroded, before, sizeof before), 0);
  EXPECT_EQ(update_time_resets, 1);
  EXPECT_GE(land_dirty, 1);

  float depth = water[10][20].depth;
  update_with_key('H');
  EXPECT_EQ(water[10][20].depth, depth + 1.0f);
}

// The warp: one second of updates, then play in a new world; the first frame is the old world,
// every later one moves the effect on by the time since the last warp frame, or redraws it
// unmoved when that is under 0.01 s.
TEST_F(ModesTest, WarpTiming)
{
  set_game_mode(&play_mode);
  set_game_mode(&warp_mode);
  reset_records();

  warp_mode.render(0.03f);
  EXPECT_EQ(last_render_t, 0.05f) << "the first frame: the old world";
  EXPECT_EQ(warp_frames, 0);
  EXPECT_EQ(scene_grabs, 1);

  struct Frame
  {
    float t;
    bool updateBefore;
    float step, effectTime;
  } frames[] = {
      {0.02f, false, 0.02f, 0.02f},
      {0.025f, false, 0, 0.02f}, // 0.005 s after the last warp frame
      {0.04f, false, 0.02f, 0.04f},
      {0.045f, true, 0.055f, 0.095f}, // the update moved the last frame 0.05 s back
      {0.05f, false, 0, 0.095f},
  };
  for (const Frame &f : frames)
  {
    if (f.updateBefore)
      update_with_key(0);
    warp_mode.render(f.t);
    EXPECT_NEAR(warp_steps[0], f.step, 1e-6f) << "frame at " << f.t;
    EXPECT_NEAR(warp_steps[1], f.effectTime, 1e-6f) << "frame at " << f.t;
  }
  EXPECT_EQ(scene_grabs, 6) << "each frame feeds the next";

  for (int i = 2; i < 20; i++)
  {
    update_with_key(0);
    ASSERT_EQ(cur_game_mode, &warp_mode) << "after " << i << " updates";
  }
  EXPECT_EQ(world_steps, 0) << "the warp does not advance the world";
  EXPECT_EQ(calls, "");
  update_with_key(VKEY_ESCAPE); // the warp has no keys
  EXPECT_EQ(cur_game_mode, &play_mode);
  EXPECT_EQ(calls, "generate_world(game)");
}

// Entering the main menu puts the camera at the origin, 5 above the highest land and water
// within 5 of it; the flight then goes 10 units a second with the camera's yaw, pitch and roll
// its own, turning no faster than the clamp allows.
TEST_F(ModesTest, MenuFlightOverFlatLand)
{
  flat_land(3);
  water[2][1].depth = 1.5f; // cell (1, 2)
  set_camera_pos(make4(100, 100, 100, 1));
  cam_yaw = 1;
  set_game_mode(&main_menu_mode);
  EXPECT_FLOAT_EQ(getX(cam_pos), 0);
  EXPECT_FLOAT_EQ(getY(cam_pos), 4.5f + 5);
  EXPECT_FLOAT_EQ(getZ(cam_pos), 0);
  EXPECT_EQ(cam_yaw, 0.0f);
  water[2][1].depth = 0;
  set_camera_pos(make4(0, 8, 0, 1));

  float lastYawRate = 0;
  for (int i = 0; i < 400; i++)
  {
    vec4f before = cam_pos;
    float yaw = menu_flight.yaw;
    update_with_key(0);
    ASSERT_EQ(cam_yaw, yaw) << "the camera flies with the menu's yaw of the last update";
    float dx = getX(cam_pos) - getX(before), dz = getZ(cam_pos) - getZ(before);
    dx -= 256 * roundf(dx / 256);
    dz -= 256 * roundf(dz / 256);
    // The wrap into the world keeps x and z to 1/2048 of a unit.
    ASSERT_NEAR(sqrtf(dx * dx + dz * dz), 0.5f, 1e-3f) << "update " << i;
    ASSERT_NEAR(getY(cam_pos), 8, 1e-4f) << "level flight 5 above flat land";
    ASSERT_LE(fabsf(menu_flight.yawRate), 0.025f);
    ASSERT_LE(fabsf(menu_flight.yawRate - lastYawRate), 0.2f * (0.025f + fabsf(lastYawRate)) + 1e-7f);
    ASSERT_EQ(cam_roll, -10 * menu_flight.yawRate);
    ASSERT_EQ(menu_flight.pitch, 0.0f);
    ASSERT_GE(getX(cam_pos), 0.0f);
    ASSERT_LT(getX(cam_pos), 256.0f);
    ASSERT_GE(getZ(cam_pos), 0.0f);
    ASSERT_LT(getZ(cam_pos), 256.0f);
    lastYawRate = menu_flight.yawRate;
  }
  EXPECT_NEAR(menu_flight.time, 20.0f, 1e-3f);
  EXPECT_GT(fabsf(menu_flight.yaw), 0.01f) << "the noise turns the flight";
  EXPECT_EQ(world_steps, 400);
  EXPECT_EQ(sky_steps, 400);

  // A frame between two updates turns the camera between their yaws.
  main_menu_mode.render(0.025f);
  EXPECT_FLOAT_EQ(cam_yaw, (menu_flight.prevYaw + menu_flight.yaw) / 2);
  EXPECT_EQ(last_render_t, 0.025f);
}

// A wall of land ahead: the flight pitches up before it and never goes under 0.5 above it. High
// over a deep valley: it pitches down, no faster than the clamp.
TEST_F(ModesTest, MenuFlightClimbsAndDescends)
{
  set_game_mode(&main_menu_mode);
  for (int z = 30; z < 90; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      hmap[z * HMAP_SIZE + x] = 30;
  set_camera_pos(make4(10, 5, 0, 1));
  bool climbed = false;
  for (int i = 0; i < 120; i++)
  {
    update_with_key(0);
    float ground = getY(cam_pos) + _mm_cvtss_f32(calcSquareDepth(cam_pos, 0.5f, true));
    // The wrap after the lift moves x and z by up to 1/4096, on the wall's 30-unit cliff 0.01 up.
    ASSERT_GE(getY(cam_pos), ground + 0.5f - 0.01f) << "update " << i;
    if (getZ(cam_pos) < 30)
      climbed |= menu_flight.pitch > 0.1f;
  }
  EXPECT_TRUE(climbed) << "pitched up before the wall";

  flat_land(-40);
  set_camera_pos(make4(0, 20, 0, 1));
  menu_flight = MenuFlight();
  float pitch = 0;
  for (int i = 0; i < 10; i++)
  {
    update_with_key(0);
    ASSERT_LT(menu_flight.pitch, pitch) << "update " << i;
    ASSERT_GE(menu_flight.pitchRate, -0.025f);
    pitch = menu_flight.pitch;
  }
}

// Flight across the world's edge comes back in on the other side.
TEST_F(ModesTest, MenuFlightWraps)
{
  set_game_mode(&main_menu_mode);
  set_camera_pos(make4(255.9f, 5, 10, 1));
  menu_flight.yaw = -1.57079637f; // forward is +x
  update_with_key(0);
  EXPECT_NEAR(getX(cam_pos), 0.4f, 1e-3f);
  EXPECT_NEAR(getZ(cam_pos), 10, 1e-3f);
}

// Developer mode: the right mouse button sets the sun along the camera.
TEST_F(ModesTest, DeveloperSun)
{
  set_game_mode(&dev_mode);
  cam_yaw = 0.5f;
  cam_pitch = -0.3f;
  window.held[VKEY_RBUTTON] = true;
  dev_mode.update(0.05f);
  window.held[VKEY_RBUTTON] = false;
  vec4f forward = get_camera_tm(0).row[2];
  EXPECT_FLOAT_EQ(getX(sun_dir_set), getX(forward));
  EXPECT_FLOAT_EQ(getY(sun_dir_set), getY(forward));
}
