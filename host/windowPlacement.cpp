// windowPlacement.cpp -- the main window's rectangles, without the window system.
#include "host/windowPlacement.h"

// Works out window rectangles by integer arithmetic alone, keeping no state: one function centres
// a client area in the work area, and the others turn a remembered placement into a device size
// and a window rectangle, with the back buffer's size as fallback.
IntRect centred_client_rect(const IntRect &work, int width, int height)
{
  IntRect r;
  r.left = work.left + (work.right - width - work.left) / 2;
  r.top = work.top + (work.bottom - height - work.top) / 2;
  r.right = r.left + width;
  r.bottom = r.top + height;
  return r;
}

void windowed_device_size(const WindowedPlacement &p, int backWidth, int backHeight, int &width, int &height)
{
  if (p.clientWidth == 0 || p.clientHeight == 0)
  {
    width = backWidth / 2;
    height = backHeight / 2;
    return;
  }
  width = p.clientWidth;
  height = p.clientHeight;
}

IntRect windowed_rect(const WindowedPlacement &p, int backWidth, int backHeight)
{
  if (p.rect.left == p.rect.right)
    return IntRect{0, 0, backWidth, backHeight};
  return p.rect;
}
