// camera_test.cpp -- the camera through the real input layer over a fake window system: the
// matrix between two updates, gliding over the world's edge, long flight staying wrapped, mouse
// look's yaw wrap and pitch clamp, the dash rules, the tint's fade.
#include "host/appSettings.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/keyCodes.h"
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/input.h"
#include "tests/libs/heldKeys.h"
#include <gtest/gtest.h>
#include <math.h>

namespace
{
class FakeWindow : public HeldKeysInput
{
public:
  int cursorX = -1, cursorY = -1; // where the camera put the cursor

  void moveCursor(HWND, int x, int y) override
  {
    cursorX = x;
    cursorY = y;
  }
  bool cursorOverClient(HWND) override { return true; }
};

struct CameraTest : testing::Test
{
  FakeWindow window;
  InputSystem *saved = nullptr;

  void SetUp() override
  {
    saved = input_system;
    input_system = &window;
    reset();
  }
  // The camera and the input as at the start of a test.
  void reset()
  {
    for (bool &k : window.held)
      k = false;
    base_hooks.input_area_width = [] { return 640; };
    base_hooks.input_area_height = [] { return 480; };
    isAppActive = true;
    clear_input();
    update_mouse_over();
    set_camera_pos(make4(10, 5, 20, 1));
    cam_yaw = cam_pitch = cam_roll = cam_prev_roll = 0;
    cam_zoom = cam_prev_zoom = 1;
    cur_frame_color = prev_frame_color = zero4();
    reset_fly_control();
  }
  void TearDown() override
  {
    input_system = saved;
    base_hooks = base_default_hooks();
    isAppActive = false;
    clear_input();
  }

  void press(int key)
  {
    window.held[key] = true;
    push_input_event(INPUT_KEY_DOWN, key, 0, 0, -1, -1);
  }
  void release(int key)
  {
    window.held[key] = false;
    push_input_event(INPUT_KEY_UP, key, 0, 0, -1, -1);
  }
  void move_mouse(int x, int y) { push_input_event(INPUT_MOUSE_MOVE, 0, 0, 0, x, y); }
  // One play update with the keys' changes since the last.
  void play_update()
  {
    end_camera_update(0.05f);
    player_control(0.05f);
    clear_input();
  }
};

void expect_same(vec4f a, vec4f b, const char *what)
{
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(laneBits(a, i), laneBits(b, i)) << what << " lane " << i;
}
}

// t = 0.05 is the last update's state exactly; t = 0 the previous position, with the current
// yaw and pitch either way.
TEST_F(CameraTest, MatrixAtTheEndsOfTheUpdate)
{
  cam_prev_pos = make4(100.1f, 7.3f, 33.3f, 1);
  cam_pos = make4(101.7f, 7.9f, 31.1f, 1);
  cam_prev_roll = 0.3f;
  cam_roll = -0.2f;
  cam_yaw = 0.7f;
  cam_pitch = -0.4f;
  Matrix44 last = get_camera_tm(0.05f), prev = get_camera_tm(0);
  expect_same(last.row[3], cam_pos, "position at 0.05");
  expect_same(prev.row[3], cam_prev_pos, "position at 0");
  // Roll -0.2 at the end: row 0 = cos r right0 - sin r up0, with right0 = (cos y, 0, sin y).
  float sy = sinf(0.7f), cy = cosf(0.7f), sp = sinf(-0.4f);
  EXPECT_FLOAT_EQ(getX(last.row[0]), cosf(-0.2f) * cy - sinf(-0.2f) * sp * sy);
  EXPECT_FLOAT_EQ(getY(prev.row[0]), -sinf(0.3f) * cosf(-0.4f));
  expect_same(last.row[2], prev.row[2], "forward does not depend on t");
  EXPECT_FLOAT_EQ(getZ(last.row[2]), cosf(-0.4f) * cy);
  EXPECT_EQ(getW(last.row[3]), 1.0f);
}

// A camera that crossed the world's edge between two updates glides across it.
TEST_F(CameraTest, GlidesOverTheWorldEdge)
{
  cam_prev_pos = make4(255.5f, 3, 0.25f, 1);
  cam_pos = make4(0.5f, 3, 255.75f, 1); // moved +1 on x and -0.5 on z, over both edges
  Matrix44 mid = get_camera_tm(0.025f);
  EXPECT_FLOAT_EQ(getX(mid.row[3]), 256.0f);
  EXPECT_FLOAT_EQ(getZ(mid.row[3]), 0.0f);
  // The next update brings both back to the same copy, in [0, 256), without a jump.
  end_camera_update(0.05f);
  EXPECT_FLOAT_EQ(getX(cam_pos), 0.5f);
  EXPECT_FLOAT_EQ(getZ(cam_pos), 255.75f);
  expect_same(cam_prev_pos, cam_pos, "previous follows");
}

// Free flight of any length: both positions stay near the home copy, and every frame in between
// moves smoothly from one update to the next.
TEST_F(CameraTest, LongFlightStaysWrapped)
{
  cam_yaw = 0.6f;
  window.held['W'] = true;
  window.held[VKEY_SHIFT] = true;
  float lastX = 0;
  for (int update = 0; update < 100000; update++)
  {
    end_camera_update(0.05f);
    free_flight_control(0.05f);
    ASSERT_GE(getX(cam_prev_pos), 0.0f);
    ASSERT_LT(getX(cam_prev_pos), 256.0f);
    ASSERT_LT(fabsf(getX(cam_pos)), 260.0f);
    float step = getX(get_camera_tm(0.025f).row[3]) - getX(cam_prev_pos);
    ASSERT_NEAR(step, -0.5f * 5.55f * 6 * 0.05f * sinf(0.6f), 1e-3f) << "update " << update;
    lastX = getX(cam_pos);
  }
  EXPECT_LT(fabsf(lastX), 260.0f);
}

// Free flight: each axis from its two key groups, Shift six times faster, a zero axis adds nothing.
TEST_F(CameraTest, FreeFlightAxes)
{
  struct Case
  {
    int keys[3];
    vec4f move; // per second, yaw and pitch 0: right +x, up +y, forward +z
  } cases[] = {
      {{'W', 0, 0}, make4(0, 0, 5.55f, 0)},
      {{VKEY_DOWN, 0, 0}, make4(0, 0, -5.55f, 0)},
      {{'W', 'S', 0}, make4(0, 0, 0, 0)},
      {{'W', VKEY_UP, 0}, make4(0, 0, 5.55f, 0)}, // one group counts once
      {{'D', VKEY_PRIOR, 0}, make4(5.55f, 5.55f, 0, 0)},
      {{'Z', 0, 0}, make4(0, -5.55f, 0, 0)},
      {{VKEY_HOME, VKEY_SHIFT, 0}, make4(0, 6 * 5.55f, 0, 0)},
  };
  for (const Case &c : cases)
  {
    reset();
    for (int k : c.keys)
      window.held[k] = k != 0;
    vec4f before = cam_pos;
    free_flight_control(1.0f);
    vec4f d = _mm_sub_ps(cam_pos, before);
    for (int i = 0; i < 3; i++)
    {
      float got[4], want[4];
      _mm_storeu_ps(got, d);
      _mm_storeu_ps(want, c.move);
      EXPECT_NEAR(got[i], want[i], 1e-4f) << "keys " << c.keys[0] << "," << c.keys[1] << " lane " << i;
    }
  }
  reset();
  isAppActive = false;
  window.held['W'] = true;
  vec4f before = cam_pos;
  free_flight_control(1.0f);
  expect_same(cam_pos, before, "inactive window");
}

TEST_F(CameraTest, ZoomWithTheMiddleButton)
{
  window.held[VKEY_MBUTTON] = true;
  free_flight_control(0.05f);
  EXPECT_FLOAT_EQ(cam_zoom, 2.0f);
  for (int i = 0; i < 10; i++)
    free_flight_control(0.05f);
  EXPECT_FLOAT_EQ(cam_zoom, 8.0f);
  window.held[VKEY_MBUTTON] = false;
  free_flight_control(0.2f);
  EXPECT_FLOAT_EQ(cam_zoom, 4.0f);
  free_flight_control(1.0f);
  EXPECT_FLOAT_EQ(cam_zoom, 1.0f);
}

// The yaw wraps only once past a full turn; the pitch stops at a quarter turn exactly. The first
// frame over the window only centres the cursor.
TEST_F(CameraTest, MouseLook)
{
  move_mouse(500, 240);
  mouse_look_update(0);
  EXPECT_TRUE(mouse_look);
  EXPECT_TRUE(shouldHideMouse);
  EXPECT_EQ(cam_yaw, 0.0f) << "the first frame only centres the cursor";
  EXPECT_EQ(window.cursorX, 320);
  EXPECT_EQ(window.cursorY, 240);

  cam_yaw = -6.2f; // 180 px right: yaw -0.36, past -2 pi
  mouse_look_update(0);
  EXPECT_NEAR(cam_yaw, -6.56f + 6.2831855f, 1e-5f);
  cam_yaw = -5.9f;
  mouse_look_update(0);
  EXPECT_NEAR(cam_yaw, -6.26f, 1e-5f) << "not yet a full turn";

  move_mouse(320, 479);
  for (int i = 0; i < 5; i++)
    mouse_look_update(0);
  EXPECT_EQ(cam_pitch, -1.57079637f);
  move_mouse(320, 0);
  for (int i = 0; i < 10; i++)
    mouse_look_update(0);
  EXPECT_EQ(cam_pitch, 1.57079637f);

  // Zoomed in four times, the mouse turns a quarter as fast.
  cam_pitch = 0;
  cam_zoom = cam_prev_zoom = 4;
  move_mouse(320, 340);
  mouse_look_update(0);
  EXPECT_NEAR(cam_pitch, -0.05f, 1e-6f);

  isAppActive = false;
  mouse_look_update(0);
  EXPECT_FALSE(mouse_look);
  EXPECT_FALSE(shouldHideMouse);
}

// Play mode: turning rolls the camera by 0.2 of the yaw taken times the step length; the roll
// decays each update.
TEST_F(CameraTest, PlayMouseLookRolls)
{
  cam_move_len = cam_prev_move_len = 0.4f;
  move_mouse(400, 240);
  play_mouse_look(0);
  play_mouse_look(0);
  EXPECT_NEAR(cam_yaw, -0.16f, 1e-6f);
  EXPECT_NEAR(cam_roll, 0.2f * 0.4f * 0.16f, 1e-7f);
  float roll = cam_roll;
  player_control(0.05f);
  EXPECT_NEAR(cam_roll, roll * 0.8f, 1e-7f);
}

// Double taps: the second key-down within 0.2 s dashes; a dash goes on with no key held until the
// next key-down of a forward or backward key.
TEST_F(CameraTest, DashRules)
{
  struct Step
  {
    int down, up; // key pressed and released before the update (0 none)
    int dash;      // after the update
    float moveLen; // the step's horizontal length: 8 dt, doubled while dashing or with Shift
  };
  struct Case
  {
    const char *what;
    std::vector<Step> steps;
  } cases[] = {
      {"one tap", {{'W', 0, 0, 0.4f}, {0, 'W', 0, 0}}},
      {"double tap", {{'W', 0, 0, 0.4f}, {0, 'W', 0, 0}, {'W', 0, 1, 0.8f}, {0, 'W', 1, 0.8f}, {0, 0, 1, 0.8f}}},
      {"taps 0.25 s apart", {{'W', 0, 0, 0.4f}, {0, 'W', 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {'W', 0, 0, 0.4f}}},
      {"W then Up", {{'W', 0, 0, 0.4f}, {0, 'W', 0, 0}, {VKEY_UP, 0, 1, 0.8f}}},
      {"Z is forward too", {{'Z', 0, 0, 0.4f}, {0, 'Z', 0, 0}, {'Z', 0, 1, 0.8f}}},
      {"backward", {{'S', 0, 0, 0.4f}, {0, 'S', 0, 0}, {VKEY_DOWN, 0, -1, 0.8f}, {0, VKEY_DOWN, -1, 0.8f}}},
      {"a dash ends at the next tap", {{'W', 0, 0, 0.4f}, {0, 'W', 0, 0}, {'W', 0, 1, 0.8f}, {0, 'W', 1, 0.8f},
                                       {0, 0, 1, 0.8f}, {0, 0, 1, 0.8f}, {0, 0, 1, 0.8f}, {'S', 0, 0, 0.4f}}},
      {"forward and back together", {{'W', 0, 0, 0.4f}, {'S', 0, 0, 0}}},
      {"Shift doubles", {{VKEY_SHIFT, 0, 0, 0}, {'W', 0, 0, 0.8f}}},
      {"a strafe", {{'A', 0, 0, 0.4f}, {'D', 0, 0, 0}}},
  };
  for (const Case &c : cases)
  {
    reset();
    int n = 0;
    for (const Step &s : c.steps)
    {
      if (s.down)
        press(s.down);
      if (s.up)
        release(s.up);
      vec4f before = cam_pos;
      play_update();
      EXPECT_EQ(dash, s.dash) << c.what << ", update " << n;
      // No player: the camera stays, and the step's horizontal length is what it would walk.
      expect_same(cam_pos, before, c.what);
      EXPECT_NEAR(cam_move_len, s.moveLen, 1e-5f) << c.what << ", update " << n;
      n++;
    }
    reset_fly_control();
    EXPECT_EQ(dash, 0) << c.what;
  }
}

// The tint fades: alpha (1 - dt/2) a - dt/2, never below 0; colours never below 0.
TEST_F(CameraTest, FrameColourFades)
{
  cur_frame_color = make4(1, -0.5f, 0.25f, 1);
  end_camera_update(0.05f);
  EXPECT_FLOAT_EQ(getW(cur_frame_color), 0.975f * 1 - 0.025f);
  EXPECT_EQ(getY(cur_frame_color), 0.0f);
  EXPECT_EQ(getX(cur_frame_color), 1.0f);
  EXPECT_FLOAT_EQ(getW(prev_frame_color), 1.0f);
  EXPECT_FLOAT_EQ(getW(get_frame_color(0.5f)), (1 + 0.95f) / 2);
  for (int i = 0; i < 100; i++)
    end_camera_update(0.05f);
  EXPECT_EQ(getW(cur_frame_color), 0.0f);
}

// With a local player, play mode moves the player by the step and puts the camera at its eye;
// reset_fly_control resets the player too; the spells' interface may take the mouse.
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
struct FakePlayer : Player
{
  int moves = 0, resets = 0;
  float lastSpeed = 0;
  int lastDash = 0;
  vec4f lastDir = zero4();
  void move(float, float speed, vec4f dir, const Matrix44 &, int d) override
  {
    moves++;
    lastSpeed = speed;
    lastDir = dir;
    lastDash = d;
    pos = _mm_add_ps(pos, dir);
  }
  vec4f getEyePos() override { return _mm_add_ps(pos, make4(0, 1.5f, 0, 0)); }
  void reset() override { resets++; }
};
}

TEST_F(CameraTest, PlayerMovesTheCamera)
{
  FakePlayer player;
  player.pos = make4(100, 10, 50, 1);
  local_player = &player;
  reset_fly_control();
  EXPECT_EQ(player.resets, 1);
  press('D');
  play_update();
  EXPECT_EQ(player.moves, 1);
  EXPECT_FLOAT_EQ(player.lastSpeed, 0.4f);
  EXPECT_FLOAT_EQ(getX(player.lastDir), 0.4f) << "a strafe to the right at yaw 0";
  expect_same(cam_pos, make4(100.4f, 11.5f, 50, 1), "the camera at the player's eye");
  EXPECT_FLOAT_EQ(cam_move_len, 0.4f);

  static bool taken;
  update_spells_ui_mouse = [](float) { return taken; };
  taken = true;
  mouse_look = true;
  move_mouse(400, 240);
  play_mouse_look(0);
  EXPECT_FALSE(mouse_look) << "the interface has the mouse";
  EXPECT_EQ(cam_yaw, 0.0f);
  taken = false;
  play_mouse_look(0);
  EXPECT_TRUE(mouse_look);
  update_spells_ui_mouse = nullptr;
  local_player = nullptr;
}
