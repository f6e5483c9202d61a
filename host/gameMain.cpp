// gameMain.cpp -- WinMain: the data folder, clock, settings, window and device, the game systems,
// the main loop, and the closing sequence.
#include "host/appSettings.h"
#include "host/gameSystems.h"
#include "host/gameWindow.h"
#include "host/gameWiring.h"
#include "host/gpuLoad.h"
#include "host/mainLoop.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/dynVBWriter.h"
#include "render/font.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/folderWatch.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <stdlib.h>

// Brings the game up in dependency order, runs the main loop until it returns, then closes the
// systems. Settings are loaded before the window and the device, because the device takes its size
// from them and the cursor is clipped only in fullscreen. Without a window class the process
// simply exits; without a device it stops with a fatal message.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
  wire_game();
  app_instance = instance;
  if (!get_exe_path(app_path, sizeof app_path))
    app_path[0] = 0;
  debug("app path: '%s'", app_path);
  init_ref_time();
  // The seed is the clock's value, so the clock has to be initialized first; the start-up time
  // logged below also counts from here, not from the process's start.
  game_rnd_seed = uint64_t(get_ref_time());
  set_update_rate(20, 5);
  int64_t start = get_ref_time();

  if (!register_window_class())
    exit(0);
  load_app_settings();
  isFullscreen = app_window.fullscreen;

  create_main_window();
  init_folder_watch();
  init_input(app_hwnd);
  if (!init_d3d(app_hwnd, app_window.width, app_window.height))
    fatal("can't create the Direct3D 9 device for the game window");
  if (isFullscreen)
    clip_cursor_to_window(app_hwnd);
  common_vb_writer.create(COMMON_VB_SIZE);
  init_gpu_load();
  init_font();
  show_splash("Loading...", -1);

  init_game_systems();
  debug("total start-up time: %d ms", get_time_msec(get_ref_time() - start));
  debug("free video memory: %u MB", get_free_texmem() >> 20);

  run_main_loop();
  close_all_systems();
  return 0;
}
