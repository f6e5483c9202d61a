// gameModes.cpp -- the mode switch, the main menu over its world, and the keys every mode shares.
#include "host/gameModes.h"
#include "host/appSettings.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/keyCodes.h"
#include "host/mainLoop.h"
#include "host/screenshot.h"
#include "render/hmRenderFlow.h"
#include "render/postfx.h"
#include "render/renderScene.h"
#include "render/sky.h"
#include "terrain/hmGen.h"
#include "terrain/worldScript.h"
#include "libs/inc/misc/input.h"

GameMode *cur_game_mode = nullptr;
MainMenuMode main_menu_mode;
DevGameMode dev_mode;
PlayGameMode play_mode;
GameMenuMode game_menu_mode;
WarpMode warp_mode;

void GameMode::enter(GameMode *) {}
void GameMode::leave(GameMode *) {}
void GameMode::update(float) {}
void GameMode::render(float) {}
void GameMode::drawOverlay(float) {}
void GameMode::reserved() {}

void set_game_mode(GameMode *mode)
{
  if (mode == cur_game_mode)
    return;
  GameMode *old = cur_game_mode;
  if (old)
    old->leave(mode);
  cur_game_mode = mode;
  if (mode)
    mode->enter(old);
}

void go_to_main_menu()
{
  generate_world("main_menu");
  set_game_mode(&main_menu_mode);
}

void create_warp_shader() {}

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
    land_shadow_quality = (quality + 1) % 3;
  }
  else if (keyDown(VKEY_F5))
    use_postfx = !use_postfx;
  if (keyDown(VKEY_F6))
    use_ppaa = !use_ppaa;
}

// The camera starts on the world's origin, just above the highest land and water around it.
void MainMenuMode::enter(GameMode *)
{
  float depth = _mm_cvtss_f32(HeightmapData::calcSquareDepth(_mm_setr_ps(0, -5, 0, 1), 5, true));
  set_camera_pos(_mm_setr_ps(0, depth, 0, 1));
  cam_yaw = cam_pitch = cam_roll = cam_prev_roll = 0;
  if (open_main_menu)
    open_main_menu();
}

void MainMenuMode::leave(GameMode *)
{
  if (close_game_menu)
    close_game_menu();
}

void MainMenuMode::update(float dt)
{
  end_camera_update(dt);
  common_keys();
  cur_view_itm = get_camera_tm(dt);
  if (update_game_menu)
    update_game_menu(dt);
  set_land_dirty();
  update_sky(dt);
  update_world(dt);
}

void MainMenuMode::render(float t)
{
  render_scene(t);
  apply_postfx();
}

void MainMenuMode::drawOverlay(float t)
{
  if (draw_game_menu)
    draw_game_menu(t);
}
