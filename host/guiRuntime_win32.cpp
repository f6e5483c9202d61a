// guiRuntime_win32.cpp -- the screens lay out over the device's back buffer.
#include "host/guiRuntime.h"
#include "render/d3d_device.h"

void get_gui_screen_size(int &width, int &height)
{
  width = d3d_wd;
  height = d3d_ht;
}
