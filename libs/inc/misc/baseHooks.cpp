// baseHooks.cpp -- the defaults of the base library's calls into the program.
#include "libs/inc/misc/baseHooks.h"
#include <limits.h>

namespace
{
void nothing() {}
const char *no_title() { return "Velmora"; }
int no_limit() { return INT_MAX; }
bool windowed() { return false; }
}

BaseHooks base_default_hooks()
{
  BaseHooks h;
  h.closing_routine = nothing;
  h.window_title = no_title;
  h.input_area_width = no_limit;
  h.input_area_height = no_limit;
  h.is_fullscreen = windowed;
  return h;
}

BaseHooks base_hooks = base_default_hooks();
