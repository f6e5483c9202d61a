// guiDraw.ls -- the GUI's drawing with the game's 2D primitives: rounded boxes and the
// distance-field font, gathered in gui_batch and drawn once per frame.
#include "deps/entity/gui.h"
#include "render/d3d_device.h"
#include "render/distFont.h"
#include "render/uiPrimitives.h"

namespace
{
const D3dColor TEXT_SHADOW = 0x90000000;
}

float gui_unit() { return float(d3d_ht) * 0.001f; }

void init_gui_drawing()
{
  init_dist_fonts();
  init_dist_icons();
  init_rounded_box_render();
  init_ui_image_render();
  if (!default_font.load("ui/dist_font.txt"))
    debug("can't load ui/dist_font.txt: the menus show no text");
  if (!ui_icons.load("ui/ui_icons.txt"))
    debug("can't load ui/ui_icons.txt");
  dot_icon = ui_icons.getIconId("dot");
  dot_arrow_icon = ui_icons.getIconId("dot_arrow");
  portal_icon = ui_icons.getIconId("portal");
}

void begin_gui_drawing()
{
  start_dist_font_render();
  gui_batch.clear();
}

void end_gui_drawing()
{
  gui_batch.render();
  gui_batch.clear();
  end_dist_font_render();
}

// A one-and-a-half-pixel band of the border colour along the sides.
void gui_draw_box(vec4f rect, vec4f color, float radius, vec4f border)
{
  if (getW(color) <= 0 && getW(border) <= 0)
    return;
  render_rounded_box(gui_batch, rect, splat(1.5f), fromFloat4(color), radius, 0, 0, 0, fromFloat4(border), -1);
}

void gui_draw_text(vec4f rect, const char *text, float size, vec4f color, int align)
{
  default_font.renderText(gui_batch, rect, align == GUI_ALIGN_LEFT ? 1 : 0, fromFloat4(color), size, text, -1, 0,
                          1.5f, 1.5f, 3, TEXT_SHADOW, nullptr);
}

float gui_text_width(const char *text, float size)
{
  vec4f box = default_font.calcTextBox(text, -1, nullptr);
  return default_font.size > 0 ? (getZ(box) - getX(box)) * size / float(default_font.size) : 0;
}
