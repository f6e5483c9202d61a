// gameWiring.cpp -- the game program's one wiring file: every call up a layer, from the base
// library, the terrain, the renderer and the sound layer, meets the service that answers it.
// The game-logic library's functions are null while no library is bound: its entries ask first.
#include "host/gameWiring.h"
#include "host/appSettings.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/gameSystems.h"
#include "host/gameWindow.h"
#include "host/mainLoop.h"
#include "host/sound.h"
#include "host/soundHooks.h"
#include "host/soundWiring.h"
#include "render/commonFx.h"
#include "render/d3d_device.h"
#include "render/errorBar.h"
#include "render/hmRenderFlow.h"
#include "render/renderHooks.h"
#include "render/font.h"
#include "render/renderScene.h"
#include "render/sceneView.h"
#include "render/sky.h"
#include "terrain/hmHooks.h"
#include "libs/inc/misc/baseHooks.h"

// Fills the hook tables of the base library, the renderer, the terrain and the sound layer, so
// that they can call up into the game without naming its functions. Each entry is a function's
// address or a lambda without captures, which serves where a variable is read, arguments differ or
// a pointer may be null. It only stores pointers, so it can run before any of the systems behind
// them has started.
void wire_game()
{
  BaseHooks &b = base_hooks;
  b.closing_routine = close_all_systems;
  b.window_title = [] { return game_window_title; };
  // Read at every call rather than copied once, so a device reset shows at the next call.
  b.input_area_width = [] { return d3d_wd; };
  b.input_area_height = [] { return d3d_ht; };
  b.is_fullscreen = [] { return isFullscreen; };

  RenderHooks &r = render_hooks;
  r.draw_game_frame = draw_game_frame;
  r.draw_splash = draw_splash;
  r.app_after_resize = app_after_resize;
  r.get_camera_tm = get_camera_tm;
  r.get_camera_zoom = get_camera_zoom;
  r.get_frame_color = get_frame_color;
  r.get_camera_positions = [](vec4f &current, vec4f &previous) {
    current = cam_pos;
    previous = cam_prev_pos;
  };
  r.set_sound_listener = [](vec4f pos, vec4f velocity, vec4f front, vec4f top) {
    set_listener_pos(pos, velocity, front, top);
    apply_3d_sound();
  };
  // The pointer is tested at every call, not once here, because init_game_systems loads the
  // library after the wiring is done.
  r.render_entity = [](float t) {
    if (render_entity)
      render_entity(t);
  };
  r.render_entity_shadow = [](float t) {
    if (render_entity_shadow)
      render_entity_shadow(t);
  };
  r.render_debug_vis_entity = [](float t) {
    if (render_debug_vis_entity)
      render_debug_vis_entity(t);
  };
  r.render_building = [](const HeightmapData::Surface &cell, int x, int z) {
    if (render_building)
      render_building(cell, x, z);
  };

  TerrainHooks &t = terrain_hooks;
  t.show_splash = show_splash;
  t.grab_scene_image = grab_scene_image;
  t.set_error_message = set_error_message;
  t.reset_common_fx = reset_common_fx;
  t.set_land_dirty = set_land_dirty;
  t.set_sun_dir = [](__m128 dir) { set_sky_sun_dir(dir, false); };
  // Taken from cur_view_itm, the view's own matrix, whereas get_camera_positions above hands out
  // cam_pos.
  t.get_camera_pos = [] { return cur_view_itm.row[3]; };
  t.reset_update_time = reset_update_time;
  wire_sound_into_terrain();
  // With no library bound the land counts as height 0.
  t.get_land_height = [](float x, float z) { return get_land_height ? get_land_height(x, z) : 0.0f; };
  t.local_player_gen_start = [] { local_player->onWorldGenStart(); };
  t.local_player_gen_end = [] { local_player->onWorldGenEnd(); };
  t.remove_all_entity = [] {
    if (remove_all_entity)
      remove_all_entity();
  };
  t.bind_entity = [](HSQUIRRELVM vm) {
    if (bind_entity)
      bind_entity(vm);
  };
  // Passed as void * so the terrain needs no definition of the player's type; a receiver has to
  // cast it back to exactly that type.
  t.get_local_player = [] { return (void *)local_player; };

  SoundHooks &s = sound_hooks;
  s.camera_prev_pos = [] { return cam_prev_pos; };
  s.main_window = [] { return (void *)app_hwnd; };
}
