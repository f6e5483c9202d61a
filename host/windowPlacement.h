// windowPlacement.h -- the arithmetic of the main window's rectangles: the client area centred in
// the work area at start, and the windowed placement kept across a fullscreen spell.
#pragma once

struct IntRect
{
  int left, top, right, bottom;
};

// width by height centred in the work area, halves truncated toward zero.
IntRect centred_client_rect(const IntRect &work, int width, int height);

// Remembered when the window leaves windowed mode; a rectangle with left == right means none.
struct WindowedPlacement
{
  int clientWidth = 0, clientHeight = 0;
  IntRect rect = {0, 0, 0, 0};
  unsigned long style = 0;
};

// The device size on the way back to a window: the remembered client size, or half the back
// buffer when either side was never remembered.
void windowed_device_size(const WindowedPlacement &p, int backWidth, int backHeight, int &width, int &height);
// The window rectangle back in windowed mode: the remembered one, or the back buffer's size at
// (0, 0) when none was remembered.
IntRect windowed_rect(const WindowedPlacement &p, int backWidth, int backHeight);
