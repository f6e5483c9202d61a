// appSettings.h -- the host's settings state: read from the registry and the command line at
// start, changed by keys, read by the renderer and the game-logic library.
#pragma once
#include "libs/inc/misc/config.h"
#include "libs/inc/misc/gameApi.h"

extern GAME_API bool isFullscreen; // the current window mode; the device reset writes it too
extern GAME_API bool isAppActive;  // the main window is active and not minimised
extern GAME_API bool shouldHideMouse;
extern GAME_API bool app_use_vsync;
extern GAME_API bool use_ppaa;
extern GAME_API bool use_obj_shadows;
extern GAME_API int gfx_quality; // 0 "low", 1 "high"
extern GAME_API const char *gfx_quality_name[3]; // {"low", "high", null}
extern GAME_API int land_shadow_quality; // 0 to 2
extern GAME_API bool use_postfx;         // forced off on low quality
extern GAME_API bool show_fps;           // the help text and the statistics
// Written only by the game-logic library.
extern GAME_API bool use_fog, use_wireframe;

// The window the settings ask for.
struct AppWindow
{
  bool fullscreen = false;
  bool use_msaa = false;           // no hardware multisampling
  bool scene_in_backbuffer = true; // the scene is drawn straight into the back buffer
  int width = 0, height = 0;       // client size; 0 until given or taken from the window
};
extern AppWindow app_window;

// What a missing registry value leaves: fullscreen, anti-aliasing off, vertical sync on, and
// object shadows, land shadows and quality as they are.
ConfigSettings app_config_defaults();
// The registry's values (read over app_config_defaults), then the command line's options from
// argv[1] on: each matched exactly, a later one overriding an earlier one, others ignored.
void apply_app_settings(const ConfigSettings &registry, int argc, const char *const *argv);
