// gui.h -- the library's GUI on the game's runtime: its element classes, the selectors and the
// fade transition of its style sheets, listeners that run a function, and its screens.
//
// Every element is a GuiElement; selectors match an element's style class and state. A screen
// builds its tree in build() and deletes it in unlink(); after a reload link_gui moves every
// screen that exists onto the new build's class and builds its tree again, so the screens (and
// cur_game_screen) stay where they are.
#pragma once
#include "deps/entity/entity.h"
#include <math.h>

// The library's meaning of the property slots it uses; sizes are in units of a thousandth of
// the screen's height.
enum
{
  GUI_BACKGROUND = 3, // colour
  GUI_RADIUS = 4,     // the box's corner radius
  GUI_WIDTH = 6,      // a column's width
  GUI_HEIGHT = 7,     // a row's height in its column
  GUI_BORDER = 10,    // colour
  GUI_FONT_SIZE = 11,
  GUI_TEXT_COLOR = 12,
  GUI_MARK_COLOR = 18, // a checkbox's tick, a radio button's dot
  GUI_PADDING = 20,    // vector: left, top, right, bottom
  GUI_SPACING = 22,    // between a column's rows
};

enum
{
  GUI_ALIGN_LEFT,
  GUI_ALIGN_CENTER,
};
// Drawing with the game's 2D primitives (guiDraw.ls): their shaders, the GUI font and icons
// made once at start-up; between begin and end, a rounded box with a thin border, a line of text
// inside a rect (vertically centred), and a text's width.
void init_gui_drawing();
void begin_gui_drawing();
void end_gui_drawing();
void gui_draw_box(vec4f rect, vec4f color, float radius, vec4f border);
void gui_draw_text(vec4f rect, const char *text, float size, vec4f color, int align);
float gui_text_width(const char *text, float size);
// The unit of sizes: a thousandth of the back buffer's height.
float gui_unit();

class GuiElement : public BaseGuiElement
{
public:
  const char *styleClass; // what the sheets select by
  GuiText text;
  bool hidden = false;
  bool enabled = true;

  GuiElement(const char *style_class, const char *text = "") : styleClass(style_class), text(text) {}
  bool isHidden() override { return hidden; }
  bool isEnabled() override { return enabled; }
  // Takes the rect, and gives it to each child.
  void layout(vec4f rect, float unit) override;
  // The box, then the text, then the children.
  virtual void draw(float unit);

  // The slot's value as it shows now: on its way from the old value while it animates.
  vec4f shown(int slot) const;
  void setTooltip(const char *text) { setLocalProperty(new GuiProperty<GuiText>(GUI_PROP_TOOLTIP, GuiText(text))); }
  void drawChildren(float unit);
};

// A screen's root: its box dims the whole screen, so it is drawn past the screen's edges, where
// the box's soft rim cannot be seen.
class GuiScreenElement : public GuiElement
{
public:
  GuiScreenElement() : GuiElement("screen") {}
  void draw(float unit) override;
};

// Rows of its width, one under the other, the whole centred in the rect it is given.
class GuiColumn : public GuiElement
{
public:
  using GuiElement::GuiElement;
  void layout(vec4f rect, float unit) override;
};

// A checkbox or a radio button: a mark at the left (a radio button's round), then the text.
class GuiCheckElement : public GuiElement
{
public:
  bool round;
  GuiCheckElement(const char *style_class, const char *text, bool round) : GuiElement(style_class, text), round(round) {}
  void draw(float unit) override;
};

// The style class and states a sheet applies to. A sheet of more states stands later.
class ClassSelector : public GuiSelector, public SecondHeapObject
{
public:
  enum
  {
    HOVER = 1,
    PRESSED = 2,
    CHECKED = 4,
  };
  const char *styleClass;
  unsigned states;

  ClassSelector(const char *style_class, unsigned states = 0) : styleClass(style_class), states(states) {}
  bool matches(BaseGuiElement *element) override;
  int getOrder() override;
};

// A linear fade over a time; its animators move with advance_gui_animators.
class FadeTransition : public GuiTransition
{
public:
  float seconds;
  explicit FadeTransition(float seconds) : seconds(seconds) {}
  GuiAnimator *createAnimator() override;
};

// Advances every animator of the tree by dt.
void advance_gui_animators(BaseGuiElement *element, float dt);

// A property chain written in order: Props().color(3, c).number(4, 8).chain.
struct Props
{
  BaseGuiProperty *chain = nullptr;
  BaseGuiProperty **tail = &chain;

  Props &add(BaseGuiProperty *p);
  Props &color(int slot, uint32_t c) { return add(new GuiProperty<D3dColor>(slot, D3dColor(c))); }
  Props &number(int slot, float f) { return add(new GuiProperty<float>(slot, f)); }
  Props &vector(int slot, vec4f v) { return add(new GuiVectorProperty(slot, v)); }
  Props &behaviors(const char *names) { return add(new GuiBehaviorsProperty(names)); }
  Props &transition(GuiTransition *t, const char *slots) { return add(new GuiTransitionProperty(t, slots)); }
};

// A listener that runs a function.
template <class... A>
class FunctionListener : public GuiListener<A...>
{
public:
  void (*function)(A...);
  explicit FunctionListener(void (*function)(A...)) : function(function) {}
  void call(A... args) override { function(args...); }
};
inline void on_click(GuiElement *e, void (*f)(BaseGuiElement *, int)) { e->onClick.add(new FunctionListener<BaseGuiElement *, int>(f)); }
inline void on_change(GuiElement *e, void (*f)(bool)) { e->onChange.add(new FunctionListener<bool>(f)); }

// A screen of the library: its tree is built by build() and deleted when the library unloads.
class MenuScreen : public BaseGuiScreen, public SecondHeapObject
{
public:
  MenuScreen() { style = &common_style; }
  ~MenuScreen() override { delete root; }
  void unlink() override
  {
    delete root;
    root = nullptr;
  }
  virtual void build() = 0;
  // Called whenever the screen becomes the current one.
  virtual void onShow() {}
  // Input, style, layout and animation of one update.
  void update(float dt);
  void draw();
};

// The screen's factory, and after a reload the screen moved onto this build's class and built anew.
template <class S>
BaseGuiScreen *create_screen()
{
  S *s = new S;
  s->build();
  return s;
}
template <class S>
void relink_screen(BaseGuiScreen *screen)
{
  if (!screen)
    return;
  void *vtable = vtable_of<S>();
  memcpy((void *)screen, &vtable, sizeof(vtable));
  static_cast<S *>(screen)->build();
}

// The screen, made by its factory when there is none yet.
BaseGuiScreen *get_screen(BaseGuiScreen *&screen, BaseGuiScreen *(*factory)());

// The sheets of common_style and tooltip_style (gui.ls), the menus' and the tooltip's factories
// and relinking (menu.ls, tooltip.ls).
void add_gui_sheets();
void link_menu_screens();
void link_tooltip_screen();
void update_tooltip_screen();
void draw_tooltip_screen();
