// tooltip.ls -- the tooltip: one label beside the pointer, shown while the pointer rests on an
// element with a tooltip text, drawn over the current screen.
#include "deps/entity/gui.h"

namespace
{
// Sized to its text, below and to the right of the pointer, kept on the screen.
class TooltipLabel : public GuiElement
{
public:
  TooltipLabel() : GuiElement("tooltip") { hidden = true; }
  void layout(vec4f screen, float unit) override
  {
    vec4f pad = _mm_mul_ps(calcPropValue(GUI_PADDING), splat(unit));
    float size = getX(calcPropValue(GUI_FONT_SIZE)) * unit;
    float w = gui_text_width(text, size) + getX(pad) + getZ(pad), h = size * 1.25f + getY(pad) + getW(pad);
    float x, y;
    getMousePos(x, y);
    x += 16 * unit;
    y += 24 * unit;
    if (x + w > getZ(screen))
      x = getZ(screen) - w;
    if (y + h > getW(screen))
      y -= h + 32 * unit;
    rect = make4(floorf(x), floorf(y), floorf(x + w), floorf(y + h));
  }
};

class TooltipScreen : public MenuScreen
{
public:
  TooltipScreen() { style = &tooltip_style; }
  void build() override
  {
    root = new GuiElement("tooltip_screen");
    root->addChild(new TooltipLabel);
  }
};

TooltipLabel *tooltip_label()
{
  BaseGuiScreen *s = tooltip_screen;
  return s && s->root && s->root->children.size() ? static_cast<TooltipLabel *>(s->root->children[0]) : nullptr;
}
} // namespace

void show_tooltip(const char *text)
{
  get_screen(tooltip_screen, tooltip_screen_Class::createScreen);
  if (TooltipLabel *label = tooltip_label())
  {
    label->text = text;
    label->hidden = false;
  }
}

void hide_tooltip()
{
  if (TooltipLabel *label = tooltip_label())
    label->hidden = true;
}

void update_tooltip_screen()
{
  if (tooltip_screen)
    tooltip_screen->restyle();
}

void draw_tooltip_screen()
{
  if (tooltip_screen)
    static_cast<MenuScreen *>(tooltip_screen)->draw();
}

void link_tooltip_screen()
{
  tooltip_screen_Class::createScreen = create_screen<TooltipScreen>;
  relink_screen<TooltipScreen>(tooltip_screen);
}
