// guiRuntime_posix.cpp -- the native tree has no device: the screens lay out over the game's
// default window size.
#include "host/guiRuntime.h"

void get_gui_screen_size(int &width, int &height)
{
  width = 1280;
  height = 720;
}
