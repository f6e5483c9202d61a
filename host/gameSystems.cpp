// gameSystems.cpp -- the game systems started and closed in their fixed orders, the settings
// read at start, and what follows every device reset.
#include "host/gameSystems.h"
#include "host/appSettings.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/gameModes.h"
#include "host/gpuLoad.h"
#include "host/mainLoop.h"
#include "host/sound.h"
#include "host/soundScript.h"
#include "render/commonFx.h"
#include "render/fxScript.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/debugVis.h"
#include "render/dynVBWriter.h"
#include "render/font.h"
#include "render/hmRender.h"
#include "render/postfx.h"
#include "render/renderScene.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "render/uiPrimitives.h"
#include "terrain/worldScript.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/folderWatch.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/rnd.h"
#include <inttypes.h>

// Starts the game's subsystems in one order, takes them down in another, and remakes what depends
// on the screen size after a device reset. Settings are layered: the defaults are filled in, the
// stored settings are read over them, and the result is applied with the command line.
// close_all_systems wraps close_game_systems and then drops what the game systems drew with, such
// as the font, the shared vertex writer and the device.
void load_app_settings()
{
  ConfigSettings registry = app_config_defaults();
  read_config_settings(registry);
  apply_app_settings(registry, __argc, __argv);
}

void init_game_systems()
{
  set_update_rate(20, 5);
  init_sound(true);
  init_sound_script("sound/sound.nut");
  set_listener_3d_factors(1, 1, 1);
  debug("Graphics quality: %s", gfx_quality_name[gfx_quality]);

  scene_image_tex = create_screen_rt();
  if (!scene_image_tex)
    fatal("can't create scene image texture");
  // Only quality 1 gets the low-resolution targets and the deferred shaders; any other value turns
  // use_postfx off before init_postfx runs.
  if (gfx_quality == 1)
  {
    create_low_res_scene_textures();
    create_deferred_shaders();
  }
  else
    use_postfx = false;
  init_sky();
  init_land_render();
  init_postfx();
  create_warp_shader();
  init_debug_vis();

  debug("game_rnd_seed=%" PRIu64 ";", game_rnd_seed);
  setMousePos(float(d3d_wd / 2), float(d3d_ht / 2));

  load_entity_library("../compiler/", "main.ls");
  // From here on the tested pointers belong to the game-logic library loaded just above, and they
  // are null while none is bound.
  if (init_inst_render)
    init_inst_render();
  init_common_fx();
  init_fx_script();
  init_shadows();
  if (init_new_gui)
    init_new_gui();
  if (init_spells_ui)
    init_spells_ui();
  init_ui_image_state(scene_image_state, nullptr, nullptr);
  if (init_entity)
    init_entity();

  init_world_script();
  go_to_main_menu();
  // Without a player the camera stays where it was.
  if (local_player)
    cam_pos = local_player->getEyePos();
}

void close_game_systems()
{
  if (remove_all_entity)
    remove_all_entity();
  close_world_script();
  if (close_spells_ui)
    close_spells_ui();
  if (close_entity)
    close_entity();
  // The steps above that call into the library, remove_all_entity, close_spells_ui and
  // close_entity, have to come before this.
  close_entity_library();
  close_debug_vis();
  close_fx_script();
  close_postfx();
  close_land_render();
  close_sky();
  close_shadows();
  destroy_deferred_shaders();
  for (int i = 3; i >= 0; i--)
  {
    release_texture(low_res_scene_tex[i]);
    low_res_scene_tex[i] = nullptr;
  }
  release_texture(scene_image_tex);
  scene_image_tex = nullptr;
  close_sound_script();
  close_sound();
}

void close_all_systems()
{
  debug("closing...");
  close_game_systems();
  close_font();
  common_vb_writer.release();
  close_gpu_load();
  // The device goes after the textures and the vertex writer that live on it.
  close_d3d();
  close_folder_watch();
  clear_input();
  debug("closed all systems");
}

void app_after_resize()
{
  create_low_res_scene_textures();
  update_font_scale();
  set_land_dirty();
  if (spells_ui_after_resize)
    spells_ui_after_resize();
}

