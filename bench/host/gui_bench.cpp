// gui_bench.cpp -- one frame of a GUI screen of 120 buttons styled by hover and pressed sheets
// with a fade: the input, restyle and layout with nothing to do, with the pointer moving from
// button to button, and a hit test alone.
#include "host/guiRuntime.h"
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/input.h"
#include <benchmark/benchmark.h>
#include <string.h>

namespace
{
const int COLUMNS = 12, ROWS = 10;

// No key is ever down and the cursor always reads (0, 0), which lies outside every button, so
// pointer movement comes only from the events a benchmark pushes.
class StillInput : public InputSystem
{
public:
  void readKeyboard(unsigned char state[256]) override { memset(state, 0, 256); }
  int translateKey(int, int, const unsigned char[256]) override { return 0; }
  bool keyHeld(int) override { return false; }
  void captureMouse(HWND) override {}
  void releaseMouse() override {}
  void moveCursor(HWND, int, int) override {}
  void screenToClient(HWND, int &, int &) override {}
  bool cursorPos(HWND, int &x, int &y) override { x = y = 0; return true; }
  bool cursorOverClient(HWND) override { return true; }
};

// A button of a grid whose layout keeps its rect.
class Cell : public BaseGuiElement
{
public:
  bool isHidden() override { return false; }
  bool isEnabled() override { return true; }
  void layout(vec4f, float) override {}
};
// Passes layout on to its children, whose own layout does nothing, so the rects that Grid assigns
// survive.
class Root : public Cell
{
public:
  void layout(vec4f r, float unit) override
  {
    rect = r;
    for (int i = 0; i < children.size(); i++)
      children[i]->layout(r, unit);
  }
};

// Picks elements by pointer state. The state number doubles as the order, so the pressed sheet has
// the highest and the base sheet the lowest.
class StateSelector : public GuiSelector
{
public:
  int state; // 0 every element, 1 hovered, 2 pressed
  explicit StateSelector(int state) : state(state) {}
  bool matches(BaseGuiElement *e) override { return state == 0 || (state == 1 ? e->isHover() : e->isPressed()); }
  int getOrder() override { return state; }
};

// Keeps the value a fade starts from and does no drawing.
class Fade : public GuiAnimator
{
public:
  vec4f from = zero4();
  void start(vec4f f) override { from = f; }
};
class FadeTransition : public GuiTransition
{
public:
  GuiAnimator *createAnimator() override { return new Fade; }
};

class Screen : public BaseGuiScreen
{
public:
  void unlink() override {}
};

// Builds the screen and points global input state and hooks at itself; the destructor undoes this
// for the next benchmark. The globals and the screen hold addresses of its members, so a Grid must
// not be copied or moved, and only one may exist at a time.
struct Grid
{
  StillInput input;
  FadeTransition fade;
  GuiStyle style;
  Screen screen;
  float cx[COLUMNS * ROWS], cy[COLUMNS * ROWS];

  Grid()
  {
    input_system = &input;
    base_hooks.input_area_width = [] { return 1280; };
    base_hooks.input_area_height = [] { return 720; };
    // There is no window: StillInput ignores the handles it is given.
    init_input(nullptr);
    register_std_behaviors();
    // The names are packed into one literal, each ended by a zero; the literal's own terminator
    // adds the empty name after the last. All three sheets set property 3, the colour, so a hover
    // change has a value to fade.
    style.addSheet(new StateSelector(0),
                   new GuiBehaviorsProperty("solid_box\0button\0tooltip_box\0",
                                            new GuiProperty<D3dColor>(3, D3dColor(0xFF24344F),
                                                                      new GuiTransitionProperty(&fade, "\x04"))));
    style.addSheet(new StateSelector(1), new GuiProperty<D3dColor>(3, D3dColor(0xFF4A71AD)));
    style.addSheet(new StateSelector(2), new GuiProperty<D3dColor>(3, D3dColor(0xFF16213A)));
    Root *root = new Root;
    for (int i = 0; i < COLUMNS * ROWS; i++)
    {
      Cell *c = new Cell;
      // Cells of 90 by 56 sit at steps of 100 by 64, leaving gaps between them. Cell 13 is column
      // 1, row 1, at (140, 104) with its centre at (185, 132); the last one ends at (1230, 672),
      // inside the 1280x720 area.
      float x = 40 + float(i % COLUMNS) * 100, y = 40 + float(i / COLUMNS) * 64;
      c->rect = make4(x, y, x + 90, y + 56);
      cx[i] = x + 45;
      cy[i] = y + 28;
      root->addChild(c);
    }
    screen.root = root;
    screen.style = &style;
    // Styles everything once here, so the first full styling isn't timed.
    screen.restyle();
  }
  ~Grid()
  {
    // The screen's hover can point at a cell, so its state is reset while the cells still exist.
    screen.resetState();
    delete screen.root;
    screen.root = nullptr;
    style.clear();
    clear_input();
    base_hooks = base_default_hooks();
    // The input object dies with this Grid, so the global must not keep its address.
    input_system = nullptr;
  }
  // Input comes first, so a pointer move queued before the call is already handled when the styles
  // are worked out.
  void frame()
  {
    screen.processInput();
    screen.restyle();
  }
};

void BM_GuiFrameStill(benchmark::State &state)
{
  Grid g;
  for (auto _ : state)
    g.frame();
}
BENCHMARK(BM_GuiFrameStill);

// Every frame the pointer enters another button: a leave, an enter, two restyles and a fade.
void BM_GuiFramePointerMoving(benchmark::State &state)
{
  Grid g;
  int i = 0;
  for (auto _ : state)
  {
    // 7 shares no factor with 120, so the pointer visits every button before repeating one, and
    // each move lands on a different button from the last: 7, 14, 21 and so on.
    i = (i + 7) % (COLUMNS * ROWS);
    push_input_event(INPUT_MOUSE_MOVE, 0, 0, 0, int(g.cx[i]), int(g.cy[i]));
    g.frame();
  }
  // Guards against timing a pointer that hits nothing: after the loop a button must be hovered and
  // have an animator for property 3, the colour that fades.
  if (!g.screen.hover || !g.screen.hover->animators[3])
    state.SkipWithError("the pointer entered no button");
}
BENCHMARK(BM_GuiFramePointerMoving);

// Calls hit_test directly on cell centres, with no events or restyling, in the same stride of 7 as
// the moving pointer.
void BM_GuiHitTest(benchmark::State &state)
{
  Grid g;
  int i = 0;
  for (auto _ : state)
  {
    i = (i + 7) % (COLUMNS * ROWS);
    benchmark::DoNotOptimize(hit_test(g.screen.root, g.cx[i], g.cy[i]));
  }
}
BENCHMARK(BM_GuiHitTest);
} // namespace
