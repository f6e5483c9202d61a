// gui.ls -- the library's GUI: elements, their layout and drawing, selectors, the fade
// transition, the style sheets of common_style and tooltip_style, and link_gui.
#include "deps/entity/gui.h"
#include <math.h>

namespace
{
class FadeAnimator : public GuiAnimator, public SecondHeapObject
{
public:
  vec4f from = zero4();
  float elapsed = 0, seconds;

  explicit FadeAnimator(float seconds) : seconds(seconds) {}
  void start(vec4f f) override
  {
    from = f;
    elapsed = 0;
  }
  vec4f at(vec4f target) const
  {
    float k = elapsed < seconds ? elapsed / seconds : 1;
    return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(target, from), splat(k)));
  }
};

FadeTransition fade(0.15f);

vec4f scaled(vec4f v, float unit) { return _mm_mul_ps(v, splat(unit)); }
// A rect on whole pixels.
vec4f snapped(vec4f r)
{
  return make4(floorf(getX(r) + 0.5f), floorf(getY(r) + 0.5f), floorf(getZ(r) + 0.5f), floorf(getW(r) + 0.5f));
}
} // namespace

// Elements

void GuiElement::layout(vec4f r, float unit)
{
  rect = r;
  for (int i = 0; i < children.size(); i++)
    children[i]->layout(r, unit);
}

vec4f GuiElement::shown(int slot) const
{
  vec4f target = calcPropValue(slot);
  const GuiAnimator *a = animators[slot];
  return a ? static_cast<const FadeAnimator *>(a)->at(target) : target;
}

void GuiElement::draw(float unit)
{
  if (hidden)
    return;
  gui_draw_box(rect, shown(GUI_BACKGROUND), getX(shown(GUI_RADIUS)) * unit, shown(GUI_BORDER));
  if (text[0])
    gui_draw_text(rect, text, getX(calcPropValue(GUI_FONT_SIZE)) * unit, shown(GUI_TEXT_COLOR), GUI_ALIGN_CENTER);
  drawChildren(unit);
}

void GuiScreenElement::draw(float unit)
{
  if (hidden)
    return;
  const float rim = 2; // past the rounded box's 1.5-pixel soft edge
  gui_draw_box(make4(getX(rect) - rim, getY(rect) - rim, getZ(rect) + rim, getW(rect) + rim), shown(GUI_BACKGROUND), 0,
               shown(GUI_BORDER));
  drawChildren(unit);
}

void GuiElement::drawChildren(float unit)
{
  for (int i = 0; i < children.size(); i++)
    static_cast<GuiElement *>(children[i])->draw(unit);
}

void GuiColumn::layout(vec4f r, float unit)
{
  vec4f pad = scaled(calcPropValue(GUI_PADDING), unit);
  float width = getX(calcPropValue(GUI_WIDTH)) * unit, spacing = getX(calcPropValue(GUI_SPACING)) * unit;
  float height = getY(pad) + getW(pad);
  int rows = 0;
  for (int i = 0; i < children.size(); i++)
    if (!children[i]->isHidden())
      height += getX(children[i]->calcPropValue(GUI_HEIGHT)) * unit + (rows++ ? spacing : 0);
  float x0 = (getX(r) + getZ(r) - width) * 0.5f, y = (getY(r) + getW(r) - height) * 0.5f;
  rect = snapped(make4(x0, y, x0 + width, y + height));
  y += getY(pad);
  for (int i = 0; i < children.size(); i++)
  {
    BaseGuiElement *c = children[i];
    if (c->isHidden())
      continue;
    float h = getX(c->calcPropValue(GUI_HEIGHT)) * unit;
    c->layout(snapped(make4(x0 + getX(pad), y, x0 + width - getZ(pad), y + h)), unit);
    y += h + spacing;
  }
}

void GuiCheckElement::draw(float unit)
{
  if (hidden)
    return;
  gui_draw_box(rect, shown(GUI_BACKGROUND), getX(shown(GUI_RADIUS)) * unit, shown(GUI_BORDER));
  float h = getW(rect) - getY(rect), mark = h * 0.45f, left = getX(rect) + h * 0.35f;
  float top = (getY(rect) + getW(rect) - mark) * 0.5f;
  vec4f mark_rect = snapped(make4(left, top, left + mark, top + mark));
  gui_draw_box(mark_rect, shown(GUI_MARK_COLOR), mark * (round ? 0.5f : 0.2f), shown(GUI_TEXT_COLOR));
  vec4f text_rect = make4(getZ(mark_rect) + h * 0.35f, getY(rect), getZ(rect), getW(rect));
  gui_draw_text(text_rect, text, getX(calcPropValue(GUI_FONT_SIZE)) * unit, shown(GUI_TEXT_COLOR), GUI_ALIGN_LEFT);
  drawChildren(unit);
}

void advance_gui_animators(BaseGuiElement *element, float dt)
{
  for (GuiAnimator *a : element->animators)
    if (a)
      static_cast<FadeAnimator *>(a)->elapsed += dt;
  for (int i = 0; i < element->children.size(); i++)
    advance_gui_animators(element->children[i], dt);
}

// Styles

bool ClassSelector::matches(BaseGuiElement *element)
{
  if (strcmp(static_cast<GuiElement *>(element)->styleClass, styleClass) != 0)
    return false;
  unsigned now = (element->isHover() ? HOVER : 0) | (element->isPressed() ? PRESSED : 0) |
                 (element->isChecked() ? CHECKED : 0);
  return (now & states) == states;
}

int ClassSelector::getOrder() { return (states & HOVER ? 1 : 0) + (states & CHECKED ? 1 : 0) + (states & PRESSED ? 2 : 0); }

GuiAnimator *FadeTransition::createAnimator() { return new FadeAnimator(seconds); }

Props &Props::add(BaseGuiProperty *p)
{
  *tail = p;
  tail = &p->next;
  return *this;
}

namespace
{
const uint32_t GOLD = 0xFFF2D48A, INK = 0xFFE8ECF4;

void sheet(GuiStyle &style, const char *style_class, unsigned states, Props &props)
{
  style.addSheet(new ClassSelector(style_class, states), props.chain);
}

// Buttons, checkboxes and radio buttons look alike: a dark blue box that lightens under the
// pointer and darkens while pressed, fading between the two.
void control_sheets(const char *style_class, const char *behaviors)
{
  sheet(common_style, style_class, 0,
        Props()
            .behaviors(behaviors)
            .color(GUI_BACKGROUND, 0xFF24344F)
            .color(GUI_BORDER, 0xFF3C5278)
            .color(GUI_TEXT_COLOR, INK)
            .color(GUI_MARK_COLOR, 0x30FFFFFF)
            .number(GUI_RADIUS, 10)
            .number(GUI_HEIGHT, 58)
            .number(GUI_FONT_SIZE, 32)
            .transition(&fade, "\x04\x0b\x0d\x13")); // background, border, text and mark: slots from 1
  sheet(common_style, style_class, ClassSelector::HOVER,
        Props().color(GUI_BACKGROUND, 0xFF4A71AD).color(GUI_BORDER, 0xFF7FA4DA).color(GUI_TEXT_COLOR, 0xFFFFFFFF));
  sheet(common_style, style_class, ClassSelector::PRESSED, Props().color(GUI_BACKGROUND, 0xFF16213A));
  sheet(common_style, style_class, ClassSelector::CHECKED, Props().color(GUI_MARK_COLOR, GOLD));
}
} // namespace

void add_gui_sheets()
{
  sheet(common_style, "screen", 0, Props().color(GUI_BACKGROUND, 0x50000000));
  sheet(common_style, "panel", 0,
        Props()
            .color(GUI_BACKGROUND, 0xD0101828)
            .color(GUI_BORDER, 0x70F2D48A)
            .number(GUI_RADIUS, 16)
            .number(GUI_WIDTH, 460)
            .vector(GUI_PADDING, make4(32, 24, 32, 32))
            .number(GUI_SPACING, 14));
  sheet(common_style, "title", 0,
        Props().color(GUI_BACKGROUND, 0).color(GUI_TEXT_COLOR, GOLD).number(GUI_HEIGHT, 84).number(GUI_FONT_SIZE, 56));
  sheet(common_style, "label", 0,
        Props().color(GUI_BACKGROUND, 0).color(GUI_TEXT_COLOR, 0xFFB8C2D6).number(GUI_HEIGHT, 40).number(GUI_FONT_SIZE, 28));
  control_sheets("button", "solid_box\0button\0tooltip_box\0");
  control_sheets("checkbox", "solid_box\0checkbox\0tooltip_box\0");
  control_sheets("radio", "solid_box\0radio_button\0tooltip_box\0");

  sheet(tooltip_style, "tooltip_screen", 0, Props().color(GUI_BACKGROUND, 0));
  sheet(tooltip_style, "tooltip", 0,
        Props()
            .color(GUI_BACKGROUND, 0xF0101010)
            .color(GUI_BORDER, 0x90F2D48A)
            .color(GUI_TEXT_COLOR, 0xFFFFFFFF)
            .number(GUI_RADIUS, 6)
            .number(GUI_FONT_SIZE, 24)
            .vector(GUI_PADDING, make4(12, 6, 12, 6)));
}

// Screens

void MenuScreen::update(float dt)
{
  processInput();
  restyle();
  if (root)
    advance_gui_animators(root, dt);
}

void MenuScreen::draw()
{
  if (root)
    static_cast<GuiElement *>(root)->draw(gui_unit());
}

BaseGuiScreen *get_screen(BaseGuiScreen *&screen, BaseGuiScreen *(*factory)())
{
  if (!screen && factory)
    screen = factory();
  return screen;
}

// Start-up: the drawing's resources; the screens are made when they are first shown.
void init_new_gui() { init_gui_drawing(); }

// After every binding: the behaviours and sheets, the screens' factories, and the screens that
// exist moved onto this build.
void link_gui()
{
  register_std_behaviors();
  add_gui_sheets();
  link_menu_screens();
  link_tooltip_screen();
}
