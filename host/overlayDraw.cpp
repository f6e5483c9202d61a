// overlayDraw.cpp -- the statistics overlay and the frame's texts drawn with the debug font.
#include "host/appSettings.h"
#include "host/frameText.h"
#include "host/gameModes.h"
#include "host/keyCodes.h"
#include "host/mainLoop.h"
#include "host/stats.h"
#include "render/d3d_device.h"
#include "render/d3d_misc.h"
#include "render/font.h"
#include "render/sky.h"
#include "libs/inc/misc/input.h"

// Draws laid-out lists of rectangles and strings in list order, so later items cover earlier ones;
// the statistics and the frame's texts both go through it.
void draw_overlay_items(const DynArray<OverlayItem> &items)
{
  for (int i = 0; i < items.size(); i++)
  {
    const OverlayItem &it = items[i];
    if (it.isRect())
      draw_rect(it.x0, it.y0, it.x1, it.y1, it.color);
    else
      draw_text(it.str(), -1, it.x0, it.y0, it.alignX, it.alignY, it.color);
  }
}

void draw_stats()
{
  DynArray<OverlayItem> items;
  push_text_state();
  // The layout picks the scale; push and pop keep it from leaking into texts drawn later.
  text_state.scale = layout_stats(items, loop_timing, get_update_period_usec(), get_free_texmem(), d3d_wd, d3d_ht,
                                  font_cell_height);
  draw_overlay_items(items);
  pop_text_state();
}

void draw_frame_texts()
{
  FrameTextState s;
  s.showFps = show_fps;
  s.devMode = cur_game_mode == &dev_mode;
  s.sunReadout = getKeyState(VKEY_RBUTTON);
  s.sunY = getY(sun_dir);
  DynArray<OverlayItem> items;
  // This layout gets the cell height already scaled, while layout_stats takes it unscaled and
  // returns a scale.
  layout_frame_texts(items, s, d3d_ht, font_cell_height * text_state.scale);
  draw_overlay_items(items);
  if (show_fps)
    draw_stats();
}
