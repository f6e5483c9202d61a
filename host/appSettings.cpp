// appSettings.cpp -- the settings' values before the host reads them, and the reading rules of
// the registry's values and the command line.
#include "host/appSettings.h"
#include <string.h>

// Settings start as globals with usable values, and apply_app_settings overwrites part of them in
// two passes, registry first and command line second, so the command line wins.
// app_config_defaults copies three of the current globals, so a call made after that returns the
// applied values. The requested window mode goes to app_window; isFullscreen is not touched here.
bool isFullscreen = false;
bool isAppActive = false;
bool shouldHideMouse = false;
bool app_use_vsync = true;
bool use_ppaa = true;
bool use_obj_shadows = true;
int gfx_quality = 1;
const char *gfx_quality_name[3] = {"low", "high", nullptr};
int land_shadow_quality = 2;
bool use_postfx = true;
bool show_fps = false;
bool use_fog = true;
bool use_wireframe = false;
AppWindow app_window;

ConfigSettings app_config_defaults()
{
  ConfigSettings s;
  s.fullscreen = false;
  s.antialiasing = false;
  s.vsync = true;
  s.object_shadows = use_obj_shadows;
  s.land_shadows = land_shadow_quality;
  s.gfx_quality = gfx_quality;
  return s;
}

void apply_app_settings(const ConfigSettings &registry, int argc, const char *const *argv)
{
  // A fresh value resets the size to 0, so no earlier size survives when no size option is given.
  app_window = AppWindow();
  app_window.fullscreen = registry.fullscreen;
  use_ppaa = registry.antialiasing;
  app_use_vsync = registry.vsync;
  use_obj_shadows = registry.object_shadows;
  // It indexes the land-shadow shaders, whatever the registry held.
  land_shadow_quality = registry.land_shadows < 0 ? 0 : registry.land_shadows > 2 ? 2 : registry.land_shadows;
  gfx_quality = registry.gfx_quality;

  struct Size
  {
    const char *option;
    int width, height;
  };
  // The option's number is the height: "-1024" asks for 1280 x 1024.
  static const Size sizes[] = {{"-720", 1280, 720}, {"-360", 640, 360}, {"-1024", 1280, 1024}};
  struct Switch
  {
    const char *on, *off;
    bool *value;
  };
  const Switch switches[] = {
      {"-aa", "-noaa", &use_ppaa}, {"-vs", "-novs", &app_use_vsync}, {"-fullscr", "-win", &app_window.fullscreen}};
  for (int i = 1; i < argc; i++)
  {
    const char *a = argv[i];
    for (const Size &s : sizes)
      if (strcmp(a, s.option) == 0)
      {
        app_window.width = s.width;
        app_window.height = s.height;
      }
    // Either spelling matches, and the comparison with the on spelling gives the value: "-win"
    // stores false, "-fullscr" true.
    for (const Switch &s : switches)
      if (strcmp(a, s.on) == 0 || strcmp(a, s.off) == 0)
        *s.value = strcmp(a, s.on) == 0;
    if (strcmp(a, "-gfx-high") == 0 || strcmp(a, "-gfx-low") == 0)
      gfx_quality = strcmp(a, "-gfx-high") == 0 ? 1 : 0;
  }
}
