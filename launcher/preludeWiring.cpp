// preludeWiring.cpp -- the launcher's one wiring file: what the base library calls in it.
#include "launcher/preludeWiring.h"
#include "launcher/settingsScreen.h"
#include "launcher/swrender.h"
#include "libs/inc/misc/baseHooks.h"

void wire_prelude()
{
  base_hooks.closing_routine = launcher_shutdown;
  base_hooks.window_title = [] { return "Velmora Launcher"; };
  base_hooks.input_area_width = [] { return screen_width; };
  base_hooks.input_area_height = [] { return screen_height; };
}
