// frameText.cpp -- the frame's help, hint and sun texts laid out, without the device.
#include "host/frameText.h"
#include <math.h>

const char play_help_text[] =
    "F1: show/hide this\nF9: game/dev mode\nWASD/arrows: move\ndouble-tap forward or backward: dash\n"
    "Space/PgUp: move up\nX/C/PgDn: move down\nhold Ctrl: select spells\nLMB/RMB: fire assigned spell\n"
    "Ctrl-G: generate new world\nCtrl-M: toggle monsters\nCtrl-N: mana cheat\nCtrl-...: other dev-mode keys\n"
    "PrintScreen: screenshot\nAlt-Enter: toggle fullscreen\nAlt-F4: quit\n";

const char dev_help_text[] =
    "F1: show/hide this\nF9: game/dev mode\nWASD/arrows: move\nShift: move faster\nF5: toggle post-effect\n"
    "F6: toggle anti-aliasing\nRight mouse: set sun position\nG: generate new world\nH: add water everywhere\n"
    "R: erode land\nCtrl-M: toggle monsters\nPrintScreen: screenshot\nAlt-Enter: toggle fullscreen\nAlt-F4: quit\n";

namespace
{
// Left-aligned (the text starts at x); a null text is made in formatted.
OverlayItem &add_text(DynArray<OverlayItem> &out, int x, int y, int alignY, D3dColor color, const char *text)
{
  OverlayItem &t = out.appendNew();
  t.x0 = t.x1 = x;
  t.y0 = t.y1 = y;
  t.color = color;
  t.alignX = -1;
  t.alignY = alignY;
  t.text = text;
  t.formatted = "";
  return t;
}
}

int sun_angle_degrees(float y)
{
  // A direction a little longer than 1 must not leave acos's domain (NaN, then no integer).
  float c = y < -1 ? -1 : y > 1 ? 1 : y == y ? y : 1;
  return int(lroundf(acosf(c) * 57.2957795f));
}

void layout_frame_texts(DynArray<OverlayItem> &out, const FrameTextState &s, int height, int lineHeight)
{
  const int L = lineHeight, H = height;
  if (s.showFps)
    add_text(out, L, H - L, 1, 0xFFFFFFFF, s.devMode ? dev_help_text : play_help_text);
  else
    add_text(out, 2, H - 3 * L, -1, 0x66FFFFFF, "F1: help/stats");
  if (s.devMode && s.sunReadout)
    add_text(out, 0, H, 1, 0xFFFFFFFF, nullptr).formatted.format("%3d", sun_angle_degrees(s.sunY));
}
