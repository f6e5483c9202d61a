// camera.cpp -- camera state, its matrix between two updates, free flight, walking and mouse look.
#include "host/camera.h"
#include "host/appSettings.h"
#include "host/entityLib.h"
#include "host/keyCodes.h"
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/rnd.h"
#include <math.h>

// Keeps position, roll, zoom and tint as previous and current values, so that frames between two
// updates can blend them. end_camera_update makes the current state the previous one;
// free_flight_control or player_control then moves the camera on from there. Between updates,
// mouse_look_update or play_mouse_look turns yaw and pitch at once, and get_camera_tm builds the
// matrix from both states. In play mode the position is taken from local_player, when there is
// one.
vec4f cam_pos = make4(0, 0, 0, 1), cam_prev_pos = make4(0, 0, 0, 1);
float cam_yaw = 0, cam_pitch = 0;
float cam_roll = 0, cam_prev_roll = 0;
float cam_zoom = 1, cam_prev_zoom = 1;
float cam_move_len = 0, cam_prev_move_len = 0;
float dash_forward_timer = 0, dash_back_timer = 0;
int dash = 0;
bool mouse_look = false;
vec4f cur_frame_color = zero4(), prev_frame_color = zero4();

namespace
{
const float TWO_PI = 6.28318548f, HALF_PI = 1.57079637f;
const float MOUSE_SENSITIVITY = 0.002f; // radians per pixel
const float FLY_SPEED = 5.55f, WALK_SPEED = 8.0f;
const float ZOOM_RATE = 20.0f, MAX_ZOOM = 8.0f;
const float DOUBLE_TAP = 0.2f;

// One bool per direction, so W and the up arrow held together still count as 1.
bool held(int a, int b = -1, int c = -1) { return getKeyState(a) || getKeyState(b) || getKeyState(c); }
bool went_down(int a, int b = -1, int c = -1) { return keyDown(a) || keyDown(b) || keyDown(c); }

// x and z of v moved by the whole multiple of 256 that brings x and z into [0, 256).
vec4f home_offset(vec4f v)
{
  // An x of -3 has floor -1 and moves by +256 to 253; 600 moves by -512 to 88.
  float x = -256.0f * floorf(getX(v) * (1.0f / 256)), z = -256.0f * floorf(getZ(v) * (1.0f / 256));
  return make4(x, 0, z, 0);
}

// The mouse's offset from the middle of the back buffer turns the camera (divided by zoom) and the
// cursor goes back to the middle. Returns the yaw taken.
float steer_by_mouse(float zoom)
{
  int cx = base_hooks.input_area_width() / 2, cy = base_hooks.input_area_height() / 2;
  float taken = 0;
  // The first call after mouse_look was off only centres the cursor; measuring from wherever it
  // lay would make the view jump.
  if (mouse_look)
  {
    float mx, my;
    getMousePos(mx, my);
    taken = MOUSE_SENSITIVITY * (mx - float(cx)) / zoom;
    cam_yaw -= taken;
    // A full turn leaves sine and cosine unchanged, and yaw is not interpolated, so the jump does
    // not show.
    if (cam_yaw >= TWO_PI)
      cam_yaw -= TWO_PI;
    else if (cam_yaw <= -TWO_PI)
      cam_yaw += TWO_PI;
    cam_pitch -= MOUSE_SENSITIVITY * (my - float(cy)) / zoom;
    cam_pitch = cam_pitch < -HALF_PI ? -HALF_PI : cam_pitch > HALF_PI ? HALF_PI : cam_pitch;
  }
  setMousePos(float(cx), float(cy));
  mouse_look = shouldHideMouse = true;
  return taken;
}

bool mouse_in_window() { return isMouseOver() && isAppActive; }
}

void set_camera_pos(vec4f pos) { cam_pos = cam_prev_pos = pos; }

void reset_fly_control()
{
  cam_zoom = 1;
  dash_forward_timer = dash_back_timer = 0;
  cam_move_len = cam_prev_move_len = 0;
  dash = 0;
  cam_prev_pos = cam_pos;
  if (local_player)
    local_player->reset();
  mouse_look = false;
}

Matrix44 get_camera_tm(float t)
{
  float f = 20.0f * t;
  float roll = (1 - f) * cam_prev_roll + f * cam_roll;
  float sy = sinf(cam_yaw), cy = cosf(cam_yaw), sp = sinf(cam_pitch), cp = cosf(cam_pitch);
  float sr = sinf(roll), cr = cosf(roll);
  vec4f right0 = make4(cy, 0, sy, 0), up0 = make4(sp * sy, cp, -sp * cy, 0);
  Matrix44 m;
  m.row[0] = _mm_sub_ps(_mm_mul_ps(splat(cr), right0), _mm_mul_ps(splat(sr), up0));
  m.row[1] = _mm_add_ps(_mm_mul_ps(splat(sr), right0), _mm_mul_ps(splat(cr), up0));
  m.row[2] = make4(-cp * sy, sp, cp * cy, 0);
  // The last position's copy nearest the previous one, approached from it; exact at f = 1.
  vec4f nearest = _mm_add_ps(cam_pos, wrap_offset(cam_pos, cam_prev_pos));
  // From x = 255 to x = 1, nearest is 257, so f = 0.5 gives 256 and not 128 across the world.
  m.row[3] = _mm_sub_ps(nearest, _mm_mul_ps(splat(1 - f), _mm_sub_ps(nearest, cam_prev_pos)));
  return m;
}

float get_camera_zoom(float k) { return cam_prev_zoom + (cam_zoom - cam_prev_zoom) * k; }
vec4f get_frame_color(float k) { return lerp4(prev_frame_color, cur_frame_color, k); }

void end_camera_update(float dt)
{
  vec4f home = home_offset(cam_pos);
  cam_pos = cam_prev_pos = _mm_add_ps(cam_pos, home);
  cam_prev_roll = cam_roll;
  cam_prev_move_len = cam_move_len;
  cam_prev_zoom = cam_zoom;
  prev_frame_color = cur_frame_color;
  // The subtracted part lets the tint reach zero instead of only approaching it: with dt = 0.05,
  // alpha 1 becomes 0.975 - 0.025 = 0.95.
  float alpha = (1 - dt / 2) * getW(cur_frame_color) - dt / 2;
  cur_frame_color = max4(cur_frame_color, zero4());
  cur_frame_color = select(_mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1)), splat(alpha > 0 ? alpha : 0), cur_frame_color);
}

void mouse_look_update(float t)
{
  float zoom = cam_prev_zoom + (cam_zoom - cam_prev_zoom) * 20.0f * t;
  if (mouse_in_window())
    steer_by_mouse(zoom);
  else
    mouse_look = shouldHideMouse = false;
}

void free_flight_control(float dt)
{
  Matrix44 m = get_camera_tm(0);
  if (isAppActive)
  {
    float axis[4] = {
        float(held('D', VKEY_RIGHT) - held('A', VKEY_LEFT)),
        float(held('E', VKEY_PRIOR) - held('C', VKEY_NEXT)),
        float(held('W', VKEY_UP) - held('S', VKEY_DOWN)),
        float(held('Q', VKEY_HOME) - held('Z', VKEY_END)),
    };
    vec4f dir[4] = {m.row[0], m.row[1], m.row[2], make4(0, 1, 0, 0)};
    float step = FLY_SPEED * dt * (getKeyState(VKEY_SHIFT) ? 6.0f : 1.0f);
    for (int i = 0; i < 4; i++)
      if (axis[i] != 0)
        cam_pos = _mm_add_ps(cam_pos, _mm_mul_ps(splat(step * axis[i]), dir[i]));
  }
  if (isAppActive && getKeyState(VKEY_MBUTTON))
    cam_zoom = minf(cam_zoom + ZOOM_RATE * dt, MAX_ZOOM);
  else
    cam_zoom = maxf(cam_zoom - ZOOM_RATE * dt, 1.0f);
}

void player_control(float dt)
{
  dash_forward_timer = maxf(dash_forward_timer - dt, 0);
  dash_back_timer = maxf(dash_back_timer - dt, 0);
  // At dt = 0.05 this keeps 0.8 of the roll; the floor at 0 stops a dt above 0.25 from reversing
  // it.
  cam_roll *= maxf(0, 1 - 4 * dt);
  if (!isAppActive)
  {
    mouse_look = shouldHideMouse = false;
    return;
  }
  Matrix44 m = get_camera_tm(0);
  // The first press finds the timer at 0 and only starts it; a second within 0.2 s sets the dash.
  // Releasing the key does not clear dash here.
  if (went_down('S', VKEY_DOWN))
  {
    dash = dash_back_timer > 0 ? -1 : 0;
    dash_back_timer = DOUBLE_TAP;
  }
  if (went_down('W', VKEY_UP, 'Z'))
  {
    dash = dash_forward_timer > 0 ? 1 : 0;
    dash_forward_timer = DOUBLE_TAP;
  }
  float strafe = float(held('D', VKEY_RIGHT) - held('A', VKEY_LEFT, 'Q'));
  // Dash counts as one more forward key: with W held the sum is 2, which leans a diagonal forward
  // but adds no speed, as the length is normalised below.
  float forward = float(held('W', VKEY_UP, 'Z') - held('S', VKEY_DOWN) + dash);
  float vertical = float(held(VKEY_SPACE, VKEY_PRIOR) - held('X', 'C', VKEY_NEXT));
  float speed = WALK_SPEED * dt * (dash != 0 || getKeyState(VKEY_SHIFT) ? 2.0f : 1.0f);
  vec4f dir = _mm_add_ps(_mm_add_ps(_mm_mul_ps(splat(strafe), m.row[0]), _mm_mul_ps(splat(forward), m.row[2])),
                         make4(0, vertical, 0, 0));
  float len = getX(len3(dir));
  // Diagonals are no faster than straight steps, and the test avoids dividing by zero when no key
  // is held.
  dir = len > 0 ? _mm_mul_ps(dir, splat(speed / len)) : zero4();
  if (local_player)
  {
    // The player moves first, so the eye position read next already includes this step.
    local_player->move(dt, speed, dir, m, dash);
    cam_pos = local_player->getEyePos();
  }
  cam_move_len = sqrtf(getX(dir) * getX(dir) + getZ(dir) * getZ(dir));
}

void play_mouse_look(float t)
{
  float moveLen = cam_prev_move_len + (cam_move_len - cam_prev_move_len) * 20.0f * t;
  if (!mouse_in_window())
  {
    mouse_look = shouldHideMouse = false;
    return;
  }
  // The pointer is null while no library is bound, hence the test before the call.
  if (update_spells_ui_mouse && update_spells_ui_mouse(t))
  {
    mouse_look = false; // the spells' interface has the mouse
    return;
  }
  // Turning while moving leans the camera: a step of 0.4 and a turn of 0.2 radians add 0.016.
  // Standing still adds none, and player_control fades it out.
  cam_roll += 0.2f * moveLen * steer_by_mouse(1.0f);
}
