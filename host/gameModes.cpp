// gameModes.cpp -- the mode switch, the five modes, the main menu's flight over its world, the
// warp's timing, and the keys every mode shares.
#include "host/gameModes.h"
#include "host/appSettings.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/keyCodes.h"
#include "host/mainLoop.h"
#include "host/screenshot.h"
#include "host/sound.h"
#include "render/errorBar.h"
#include "render/hmRenderFlow.h"
#include "render/postfx.h"
#include "render/renderScene.h"
#include "render/sky.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include "terrain/noise.h"
#include "terrain/worldScript.h"
#include "libs/inc/misc/input.h"
#include <math.h>
#include <utility>

// Keeps one current mode out of five global objects and lets it drive camera, world and drawing.
// An update steers the camera, stores cur_view_itm and, except in the in-game menu and the warp,
// advances sky and world; a render draws the scene t seconds past that update. Modes change in the
// middle of an update, from a key or a closing menu, through set_game_mode. The menu and spell
// functions are called through pointers, each tested for null first.
GameMode *cur_game_mode = nullptr;
MainMenuMode main_menu_mode;
DevGameMode dev_mode;
PlayGameMode play_mode;
GameMenuMode game_menu_mode;
WarpMode warp_mode;
MenuFlight menu_flight;

void GameMode::enter(GameMode *) {}
void GameMode::leave(GameMode *) {}
void GameMode::update(float) {}
void GameMode::render(float) {}
void GameMode::drawOverlay(float) {}
void GameMode::reserved() {}

void set_game_mode(GameMode *mode)
{
  // Escape inside the in-game menu asks for that menu again; without this check its previous would
  // become the menu itself, and closing it would lead nowhere.
  if (mode == cur_game_mode)
    return;
  GameMode *old = cur_game_mode;
  if (old)
    old->leave(mode);
  // Set between the two calls: leave still sees the old mode as current, enter already sees the
  // new one.
  cur_game_mode = mode;
  if (mode)
    mode->enter(old);
}

void go_to_main_menu()
{
  // The world comes first, because the menu's enter measures the land to place the camera.
  generate_world("main_menu");
  set_game_mode(&main_menu_mode);
}

void common_keys()
{
  if (!isAppActive)
    return;
  if (keyUp(VKEY_SNAPSHOT))
    take_screenshot();
  if (keyDown(VKEY_F1))
    show_fps = !show_fps;
  if (keyDown(VKEY_F5) && getKeyState(VKEY_SHIFT))
  {
    // Within the three land-shadow shaders, whatever the setting held before.
    int quality = land_shadow_quality < 0 ? 0 : land_shadow_quality > 2 ? 2 : land_shadow_quality;
    // Steps 0, 1, 2 and back to 0; a stored 7 counts as 2 and so becomes 0.
    land_shadow_quality = (quality + 1) % 3;
  }
  else if (keyDown(VKEY_F5))
    use_postfx = !use_postfx;
  if (keyDown(VKEY_F6))
    use_ppaa = !use_ppaa;
  if (keyDown(VKEY_F9))
    set_game_mode(cur_game_mode == &dev_mode ? (GameMode *)&play_mode : &dev_mode);
  if (keyDown(VKEY_ESCAPE) && cur_game_mode != &main_menu_mode)
    set_game_mode(&game_menu_mode);
  dev_keys();
}

void erode_land()
{
  HeightmapData::ErosionParams p;
  p.Kq = 0.1f;
  p.Kw = 0.001f;
  p.Kr = 0.9f;
  p.Kd = 0.9f;
  p.Ki = 0.1f;
  p.minSlope = 0.05f;
  p.g = 20;
  p.depositBlend = 2;
  p.reactionTime = 100;
  HeightmapData::genDropletErosion(92160, p);
  for (int i = 0; i < HeightmapData::HMAP_CELLS; i++)
    std::swap(HeightmapData::hmap[i], HeightmapData::target_hmap[i]);
  set_land_dirty();
  reset_update_time();
}

void dev_keys()
{
  // G, H and R work bare in developer mode and with Ctrl elsewhere; the keys after the second
  // return need Ctrl in every mode.
  bool ctrl = getKeyState(VKEY_CONTROL);
  if (!isAppActive || (cur_game_mode != &dev_mode && !ctrl))
    return;
  if (keyDown('G'))
    generate_world(cur_game_mode == &main_menu_mode ? "main_menu" : "game");
  if (keyDown('H'))
    HeightmapData::addWater(1.0f);
  if (keyDown('R'))
    erode_land();
  if (!ctrl)
    return;
  if (keyDown('M') && toggle_monster_spawn)
    toggle_monster_spawn();
  if (keyDown('N') && toggle_mana_cheat)
    toggle_mana_cheat();
  if (keyDown(VKEY_F12))
  {
    set_game_mode(&game_menu_mode);
    if (open_cheat_menu)
      open_cheat_menu();
  }
  if (keyDown(VKEY_F3))
  {
    sound_event_logging = !sound_event_logging;
    if (sound_event_logging)
      visual_log("logging sound events");
    else
      clear_visual_log();
  }
}

// The camera starts on the world's origin, just above the highest land and water around it.
void MainMenuMode::enter(GameMode *)
{
  float depth = _mm_cvtss_f32(HeightmapData::calcSquareDepth(make4(0, -5, 0, 1), 5, true));
  set_camera_pos(make4(0, depth, 0, 1));
  menu_flight = MenuFlight();
  cam_yaw = cam_pitch = cam_roll = cam_prev_roll = 0;
  if (open_main_menu)
    open_main_menu();
}

void MainMenuMode::leave(GameMode *)
{
  if (close_game_menu)
    close_game_menu();
}

static float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Each coordinate into [0, 256) by the fraction of a turn of the world.
static float wrap_menu_coord(float v)
{
  // Adding 16 turns keeps the value positive down to -4096, since truncf rounds toward zero: -10
  // gives 15.9609 and wraps to 246, 300 gives 17.1719 and wraps to 44.
  float f = v / 256 + 16;
  return 256 * (f - truncf(f));
}

// Ten units a second forward, turning by smooth noise, pitching up before land and down to it
// again, never closer than 0.5 above land or water.
void MainMenuMode::update(float dt)
{
  MenuFlight &m = menu_flight;
  end_camera_update(dt);
  m.prevYaw = m.yaw;
  m.prevPitch = m.pitch;
  // render leaves interpolated angles in the camera, so each update starts again from the flight's
  // own.
  cam_yaw = m.yaw;
  cam_pitch = m.pitch;
  m.time += dt;
  common_keys();

  vec4f forward = get_camera_tm(dt).row[2];
  cam_pos = _mm_add_ps(cam_pos, _mm_mul_ps(splat(10 * dt), forward));

  float n = noise1(0.1f * m.time), a = 0.5f, x = 0.2f * m.time + 0.5f;
  for (int i = 0; i < 5; i++)
  {
    n += a * noise1(x);
    a /= 2;
    x = 2 * x + 0.5f;
  }
  float wantYaw = 0.04f * n;

  vec4f ahead = _mm_mul_ps(splat(10), forward);
  vec4f probe = _mm_sub_ps(_mm_add_ps(cam_pos, ahead), make4(0, 5, 0, 0));
  float d = _mm_cvtss_f32(HeightmapData::calcSquareDepth(probe, 10, true));
  float wantPitch = 0;
  // The probe lies 5 below a point ten units ahead. A depth from -10 to 0 is a comfortable height
  // and asks for no turn; above 0 the flight climbs, below -10 it descends, with the drop capped
  // at 10. In level flight a depth of 5 asks for atan2(5, 10), about 0.46 radians.
  if (d > 0 || d < -10)
    wantPitch = atan2f(fmaxf(d, -10) + getY(ahead), 10) - m.pitch;

  float most = dt / 2;
  // The wanted turn is limited, then the rate closes a fifth of the gap per update. At dt 0.05 the
  // limit is 0.025, so a strong demand from rest gives rates of 0.005, 0.009 and so on.
  m.pitchRate += (clampf(wantPitch, -most, most) - m.pitchRate) * 0.2f;
  m.pitch += m.pitchRate;
  m.yawRate += (clampf(wantYaw, -most, most) - m.yawRate) * 0.2f;
  m.yaw += m.yawRate;
  cam_roll = -10 * m.yawRate;

  float g = _mm_cvtss_f32(HeightmapData::calcSquareDepth(_mm_sub_ps(cam_pos, make4(0, 0.5f, 0, 0)), 0.5f, true));
  float y = getY(cam_pos) + (g > 0 ? g : 0);
  cam_pos = make4(wrap_menu_coord(getX(cam_pos)), y, wrap_menu_coord(getZ(cam_pos)), getW(cam_pos));

  cur_view_itm = get_camera_tm(dt);
  if (update_game_menu)
    update_game_menu(dt);
  set_land_dirty();
  update_sky(dt);
  update_world(dt);

  if (should_close_game_menu)
  {
    generate_world("game");
    set_game_mode(&play_mode);
  }
}

void MainMenuMode::render(float t)
{
  const MenuFlight &m = menu_flight;
  // With 20 updates a second t spans 0 to 0.05, so k runs from 0 to 1; at 0.025 the view is
  // halfway between the last two updates' angles.
  float k = 20 * t;
  cam_yaw = m.prevYaw + (m.yaw - m.prevYaw) * k;
  cam_pitch = m.prevPitch + (m.pitch - m.prevPitch) * k;
  render_scene(t);
  apply_postfx();
}

void MainMenuMode::drawOverlay(float t)
{
  if (draw_game_menu)
    draw_game_menu(t);
}

void DevGameMode::enter(GameMode *)
{
  // The menu flight banks the camera in its turns; the roll is cleared so that free flight starts
  // level.
  cam_roll = 0;
  mouse_look = false;
}

void DevGameMode::update(float dt)
{
  end_camera_update(dt);
  free_flight_control(dt);
  cur_view_itm = get_camera_tm(dt);
  common_keys();
  update_sky(dt);
  if (getKeyState(VKEY_RBUTTON))
    set_sky_sun_dir(get_camera_tm(0).row[2], true);
  update_world(dt);
}

void DevGameMode::render(float t)
{
  mouse_look_update(t);
  render_scene(t);
  apply_postfx();
}

void PlayGameMode::enter(GameMode *) { reset_fly_control(); }

void PlayGameMode::update(float dt)
{
  end_camera_update(dt);
  player_control(dt);
  cur_view_itm = get_camera_tm(dt);
  common_keys();
  update_sky(dt);
  update_world(dt);
  if (update_spells_ui)
    update_spells_ui(dt);
}

void PlayGameMode::render(float t)
{
  play_mouse_look(t);
  render_scene(t);
  apply_postfx();
}

void PlayGameMode::drawOverlay(float t)
{
  if (draw_spells_ui)
    draw_spells_ui(t);
}

void GameMenuMode::enter(GameMode *from)
{
  previous = from;
  if (open_game_menu)
    open_game_menu();
}

void GameMenuMode::leave(GameMode *)
{
  if (close_game_menu)
    close_game_menu();
}

// The world does not advance: no world step, no sky, no camera control.
void GameMenuMode::update(float dt)
{
  end_camera_update(dt);
  common_keys();
  cur_view_itm = get_camera_tm(dt);
  if (update_game_menu)
    update_game_menu(dt);
  set_land_dirty();
  if (should_close_game_menu)
    set_game_mode(previous);
}

// The state of the last update, however far the frame is past it.
void GameMenuMode::render(float)
{
  // One full update step at 20 updates a second, so the picture stays the same whatever t is.
  render_scene(0.05f);
  apply_postfx();
}

void GameMenuMode::drawOverlay(float t)
{
  if (draw_game_menu)
    draw_game_menu(t);
}

void WarpMode::enter(GameMode *)
{
  timeLeft = 1;
  effectTime = 0;
  lastFrameTime = 0;
  firstFrame = true;
}

void WarpMode::update(float dt)
{
  // A frame at 0.04 followed by an update of 0.05 leaves -0.01 here; the next frame at 0.01 then
  // gets a step of 0.02.
  lastFrameTime -= dt; // frame times count from the last update
  timeLeft -= dt;
  if (timeLeft <= 0)
  {
    reset_fly_control();
    generate_world("game");
    set_game_mode(&play_mode);
  }
}

// The first frame is the old world's last picture; every later one warps the frame before it.
void WarpMode::render(float t)
{
  if (firstFrame)
  {
    firstFrame = false;
    render_scene(0.05f);
    apply_postfx();
    grab_scene_image();
    return;
  }
  float step = 0;
  // Shorter gaps leave lastFrameTime alone, so they add up: frames 0.004 apart give steps of 0, 0
  // and 0.012.
  if (t - lastFrameTime >= 0.01f)
  {
    step = t - lastFrameTime;
    lastFrameTime = t;
    effectTime += step;
  }
  draw_warp_frame(step, effectTime);
  grab_scene_image();
}
