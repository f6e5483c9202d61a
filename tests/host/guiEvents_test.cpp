// guiEvents_test.cpp -- the GUI runtime's events: routes, hit testing, the standard behaviours,
// and a screen's input from the real input queue behind a fake input source.
#include "tests/host/guiFakes.h"
#include "tests/libs/fatal_match.h"
#include <memory>

using namespace gui_test;

namespace
{
// The tests build small trees of fake elements under a 1280 by 720 root and compare what the
// elements log with the expected lines. Some call hit_test or send_event directly; the others
// queue pointer steps through input and have them delivered by screen.processInput(). Between
// events the screen remembers the element under the pointer in hover and the pressed one in
// captured. gui_log keeps growing through a test, so it is cleared wherever a later step is to be
// judged alone.
vec4f box(float x0, float y0, float x1, float y1) { return make4(x0, y0, x1, y1); }

// The gui_log lines that contain the word.
std::vector<std::string> only(const char *word)
{
  // A plain substring match that keeps the log's order: "b:" picks one element's lines, ":change"
  // one kind of line from every element.
  std::vector<std::string> lines;
  for (const std::string &l : gui_log)
    if (l.find(word) != std::string::npos)
      lines.push_back(l);
  return lines;
}

typedef std::vector<std::string> Lines;

struct GuiEvents : GuiTest
{
  TestScreen screen;
  // Declared after screen and so destroyed before it: the root goes while the screen that points
  // at it still exists.
  std::unique_ptr<FakeElement> root{element(nullptr, "root", box(0, 0, 1280, 720))};

  void SetUp() override
  {
    GuiTest::SetUp();
    screen.root = root.get();
  }
  // A button with a hit box and logged listeners.
  FakeElement *button(const char *name, vec4f rect, const char *kind = "button", FakeElement *parent = nullptr)
  {
    // "solid_box" is what makes the element hittable, and kind adds the behaviour under test.
    // Without a parent the button goes under the root.
    FakeElement *b = element(parent ? parent : root.get(), name, rect, {"solid_box", kind});
    listen(b);
    return b;
  }
};
} // namespace

TEST_F(GuiEvents, PointsOnTheLeftAndTopEdgesAreOutsideOnTheRightAndBottomInside)
{
  // The box covers x above 10 up to 110 and y above 20 up to 70, so a point on the common edge of
  // two neighbours belongs to the left or upper one alone. The root has no hit box, hence null for
  // a miss.
  FakeElement *b = element(root.get(), "b", box(10, 20, 110, 70), {"solid_box"});
  struct Case
  {
    float x, y;
    bool hit;
  } cases[] = {{10, 40, false}, {10.5f, 40, true}, {110, 40, true},  {110.5f, 40, false},
               {50, 20, false}, {50, 20.5f, true}, {50, 70, true},   {50, 70.5f, false}};
  for (const Case &c : cases)
    EXPECT_EQ(hit_test(root.get(), c.x, c.y), c.hit ? b : nullptr) << c.x << ", " << c.y;
}

TEST_F(GuiEvents, TheEarliestChildThatContainsThePointWins)
{
  FakeElement *p = element(root.get(), "p", box(0, 0, 200, 200), {"solid_box"});
  FakeElement *a = element(p, "a", box(10, 10, 100, 100), {"solid_box"});
  FakeElement *b = element(p, "b", box(50, 50, 150, 150), {"solid_box"});
  FakeElement *b1 = element(b, "b1", box(60, 60, 80, 80), {"solid_box"});
  // (70, 70) lies in a, b and b1, and a wins as the earlier child although b1 is nested deeper. A
  // parent is hit only where none of its children is, as p at (190, 190).
  struct Case
  {
    float x, y;
    FakeElement *hit;
  } cases[] = {{70, 70, a}, {120, 120, b}, {190, 190, p}, {250, 250, nullptr}};
  for (const Case &c : cases)
    EXPECT_EQ(hit_test(root.get(), c.x, c.y), c.hit) << c.x << ", " << c.y;
  a->hidden = true;
  EXPECT_EQ(hit_test(root.get(), 70, 70), b1);
}

TEST_F(GuiEvents, AHiddenElementAndItsChildrenAreNeverHit)
{
  FakeElement *p = element(root.get(), "p", box(0, 0, 200, 200), {"solid_box"});
  FakeElement *h = element(p, "h", box(10, 10, 100, 100), {"solid_box"});
  FakeElement *c = element(h, "c", box(20, 20, 50, 50), {"solid_box"});
  EXPECT_EQ(hit_test(root.get(), 30, 30), c);
  // c is not hidden itself, but its parent's flag removes the whole branch, and the point falls
  // through to p behind it.
  h->hidden = true;
  EXPECT_EQ(hit_test(root.get(), 30, 30), p);
  EXPECT_EQ(hit_test(root.get(), 90, 90), p);
  p->hidden = true;
  EXPECT_EQ(hit_test(root.get(), 30, 30), nullptr);
}

TEST_F(GuiEvents, RoutesVisitTheirElementsInOrderAndStopAtTheFirstAnswer)
{
  FakeElement *mid = element(root.get(), "mid", box(0, 0, 1, 1), {"recorder"});
  FakeElement *leaf = element(mid, "leaf", box(0, 0, 1, 1), {"recorder"});
  FakeElement *leaf2 = element(mid, "leaf2", box(0, 0, 1, 1), {"recorder"});
  FakeElement *r = root.get();
  // The fixture's root has no behaviours, so it borrows the recorder to show up in the visits.
  r->addBehavior(mid->behaviors[0]);
  // Route 0 runs from the root, or from stop, down to the element; 1 runs from the element up; 2
  // visits it alone; 3 takes its subtree, parents first; 4 visits nobody. A visit reads
  // name:mask/route. On route 3 an answer of 2 only skips the children of the one who answers, so
  // mid's 2 hides both leaves while leaf's 2 still lets leaf2 in, and the result stays 0. An
  // answer of 1 ends the route.
  struct Case
  {
    int route;
    FakeElement *from, *stop, *answering;
    int answer, result;
    Lines visits;
  } cases[] = {
      {0, leaf, nullptr, nullptr, 0, 0, {"root:4/0", "mid:4/0", "leaf:4/0"}},
      {0, leaf, mid, nullptr, 0, 0, {"mid:4/0", "leaf:4/0"}},
      {0, leaf, nullptr, r, 1, 1, {"root:4/0"}},
      {1, leaf, nullptr, nullptr, 0, 0, {"leaf:4/1", "mid:4/1", "root:4/1"}},
      {1, leaf, mid, nullptr, 0, 0, {"leaf:4/1", "mid:4/1"}},
      {1, leaf, nullptr, mid, 2, 2, {"leaf:4/1", "mid:4/1"}},
      {2, leaf, nullptr, nullptr, 0, 0, {"leaf:4/2"}},
      {3, r, nullptr, nullptr, 0, 0, {"root:4/3", "mid:4/3", "leaf:4/3", "leaf2:4/3"}},
      {3, r, nullptr, mid, 2, 0, {"root:4/3", "mid:4/3"}},
      {3, r, nullptr, leaf, 1, 1, {"root:4/3", "mid:4/3", "leaf:4/3"}},
      {3, r, nullptr, leaf, 2, 0, {"root:4/3", "mid:4/3", "leaf:4/3", "leaf2:4/3"}},
      {4, leaf, nullptr, nullptr, 0, 0, {}},
  };
  for (const Case &c : cases)
  {
    gui_log.clear();
    // Everyone is set again in each round, so the answer of the previous case does not linger.
    for (BaseGuiElement *e : {(BaseGuiElement *)r, (BaseGuiElement *)mid, (BaseGuiElement *)leaf, (BaseGuiElement *)leaf2})
      answer(e, e == c.answering ? c.answer : 0);
    NewGuiEvent key(GUI_EVENT_KEY);
    EXPECT_EQ(send_event(&key, c.from, c.route, c.stop), c.result) << "route " << c.route;
    EXPECT_EQ(gui_log, c.visits) << "route " << c.route;
  }
  NewGuiEvent key(GUI_EVENT_KEY);
  EXPECT_EQ(send_event(&key, nullptr, 2, nullptr), 0);
}

TEST_F(GuiEvents, DraggingOffAButtonAndReleasingDoesNotClickDraggingBackDoes)
{
  button("b", box(100, 100, 200, 150));
  input.move(150, 120);
  input.press();
  input.move(300, 300);
  input.release();
  screen.processInput();
  // The button logs its release when the pointer leaves it, so letting go outside adds no second
  // line and no click.
  EXPECT_EQ(only("b:"), (Lines{"b:press", "b:release"}));
  EXPECT_EQ(screen.captured, nullptr);

  gui_log.clear();
  input.move(150, 120);
  input.press();
  input.move(300, 300);
  input.move(150, 125);
  input.release();
  screen.processInput();
  // Coming back with the button still held presses it again, and the click is logged before the
  // final release.
  EXPECT_EQ(only("b:"), (Lines{"b:press", "b:release", "b:press", "b:click b 1", "b:value 0", "b:release"}));
}

TEST_F(GuiEvents, ARightClickClicksWithItsKeyAndADisabledButtonTakesNothing)
{
  FakeElement *b = button("b", box(100, 100, 200, 150));
  input.click(150, 120, 2);
  screen.processInput();
  EXPECT_EQ(only("b:"), (Lines{"b:press", "b:click b 2", "b:value 0", "b:release"}));
  gui_log.clear();
  // Disabled, it does not even log a press, though the pointer is over it.
  b->enabled = false;
  input.click(160, 120);
  screen.processInput();
  EXPECT_EQ(only("b:"), Lines{});
}

TEST_F(GuiEvents, AButtonReleasedOverItsOwnHitBoxChildIsClicked)
{
  FakeElement *b = button("b", box(100, 100, 200, 150));
  element(b, "label", box(110, 110, 190, 140), {"solid_box"});
  // At (150, 125) the hit test finds the label, not the button, so a release over a descendant has
  // to count as one over the button itself.
  struct Case
  {
    float x, y;
    bool clicked;
  } cases[] = {{150, 125, true}, {105, 105, true}, {300, 300, false}};
  for (const Case &c : cases)
  {
    gui_log.clear();
    InputEvent in = {};
    in.type = INPUT_BUTTON_DOWN;
    in.key = 1;
    in.mods = INPUT_MOD_LEFT_HELD;
    in.x = c.x;
    in.y = c.y;
    NewGuiInputEvent down(in);
    // These events go straight to the button without the screen's processing, so the mask is
    // filled in by hand.
    down.mask = GUI_EVENT_BUTTON_DOWN;
    send_event(&down, b, GUI_ROUTE_ELEMENT, nullptr);
    in.type = INPUT_BUTTON_UP;
    in.mods = 0;
    NewGuiInputEvent up(in);
    up.mask = GUI_EVENT_BUTTON_UP;
    send_event(&up, b, GUI_ROUTE_ELEMENT, nullptr);
    EXPECT_EQ(only("click").size(), c.clicked ? 1u : 0u) << c.x << ", " << c.y;
    // No move event is sent, so the hover state has to follow from the release point; the last
    // case must clear what the one before it set.
    EXPECT_EQ(b->isHover(), c.clicked);
  }
}

TEST_F(GuiEvents, ACheckboxTogglesOnEveryClick)
{
  FakeElement *c = button("c", box(100, 100, 200, 150), "checkbox");
  // The checkbox behaviour gives the element a checked property of its own before any click.
  EXPECT_TRUE(c->ownsProperty(GUI_PROP_CHECKED));
  input.click(150, 120);
  screen.processInput();
  EXPECT_TRUE(c->isChecked());
  input.click(150, 120);
  screen.processInput();
  EXPECT_FALSE(c->isChecked());
  EXPECT_EQ(only(":change"), (Lines{"c:change 1", "c:change 0"}));
  EXPECT_EQ(only(":value"), (Lines{"c:value 1", "c:value 0"}));
}

TEST_F(GuiEvents, ARadioClickChecksExactlyOneButtonOfItsGroup)
{
  FakeElement *group = element(root.get(), "group", box(0, 0, 400, 100));
  FakeElement *r[3];
  for (int i = 0; i < 3; i++)
    r[i] = button(("r" + std::to_string(i)).c_str(), box(100.f * i, 0, 100.f * i + 100, 50), "radio_button", group);
  // A checked box of another kind in the same group: the radio buttons must leave it alone.
  FakeElement *other = button("other", box(300, 0, 400, 50), "checkbox", group);
  other->setChecked(true);
  input.click(150, 25);
  screen.processInput();
  // Each radio button of the group logs a change, even those that were unchecked already, but only
  // the clicked one logs a value.
  EXPECT_EQ(only(":change"), (Lines{"r0:change 0", "r1:change 1", "r2:change 0"}));
  EXPECT_EQ(only(":value"), (Lines{"r1:value 1"}));
  input.click(250, 25);
  screen.processInput();
  EXPECT_FALSE(r[0]->isChecked());
  EXPECT_FALSE(r[1]->isChecked());
  EXPECT_TRUE(r[2]->isChecked());
  EXPECT_TRUE(other->isChecked());
}

TEST_F(GuiEvents, LeavingOneElementComesBeforeEnteringTheNext)
{
  element(root.get(), "a", box(0, 0, 100, 100), {"solid_box", "recorder"});
  element(root.get(), "b", box(100, 0, 200, 100), {"solid_box", "recorder"});
  input.move(50, 50);
  input.move(150, 50);
  input.move(500, 500);
  screen.processInput();
  // 16 enter, 32 leave, 256 move; all to the element alone.
  EXPECT_EQ(only("/2"), (Lines{"a:16/2", "a:256/2", "a:32/2", "b:16/2", "b:256/2", "b:32/2"}));
  // The last point lies over the root alone, which has no hit box, so nothing is hovered.
  EXPECT_EQ(screen.hover, nullptr);
}

TEST_F(GuiEvents, ATooltipShowsWhileThePointerIsOverItsBox)
{
  FakeElement *t = element(root.get(), "t", box(100, 100, 200, 200), {"tooltip_box"});
  t->setLocalProperty(new GuiProperty<GuiText>(GUI_PROP_TOOLTIP, GuiText("Quits the game")));
  FakeElement *silent = element(root.get(), "silent", box(300, 100, 400, 200), {"tooltip_box"});
  // The cases run in order on one screen. The last repeats the first point with the element
  // hidden, so a tooltip must go by what can be hit and not by position alone. Each move logs
  // exactly one line.
  struct Case
  {
    float x, y;
    bool hidden;
    const char *shown;
  } cases[] = {{150, 150, false, "tooltip:Quits the game"},
               {350, 150, false, "tooltip:hide"}, // no text
               {500, 500, false, "tooltip:hide"},
               {150, 150, true, "tooltip:hide"}};
  for (const Case &c : cases)
  {
    gui_log.clear();
    t->hidden = c.hidden;
    input.move(c.x, c.y);
    screen.processInput();
    EXPECT_EQ(gui_log, Lines{c.shown}) << c.x << ", " << c.y;
  }
  (void)silent;
}

TEST_F(GuiEvents, ADeletedElementLeavesTheScreensThatPointAtIt)
{
  FakeElement *b = button("b", box(100, 100, 200, 150));
  input.move(150, 120);
  input.press();
  screen.processInput();
  ASSERT_EQ(screen.captured, b);
  ASSERT_EQ(screen.hover, b);
  // Deleted in the middle of a press: the element has to leave hover, captured and its parent's
  // children, or the release below would reach freed memory.
  delete b;
  EXPECT_EQ(screen.captured, nullptr);
  EXPECT_EQ(screen.hover, nullptr);
  EXPECT_EQ(root->children.size(), 0);
  input.release();
  screen.processInput(); // nothing left to reach
  // release() takes the root from the unique_ptr first, so the fixture does not delete it a second
  // time.
  delete root.release();
  EXPECT_EQ(screen.root, nullptr);
}

TEST_F(GuiEvents, ResetStateLetsGoOfThePointer)
{
  FakeElement *b = button("b", box(100, 100, 200, 150));
  input.move(150, 120);
  input.press();
  screen.processInput();
  gui_log.clear();
  screen.resetState();
  EXPECT_EQ(screen.captured, nullptr);
  EXPECT_EQ(screen.hover, nullptr);
  EXPECT_FALSE(b->isHover());
  EXPECT_FALSE(b->isPressed());
  // The pressed button is let go with a release and no click, so a reset cannot set off its
  // action.
  EXPECT_EQ(gui_log, Lines{"b:release"});
}

TEST_F(GuiEvents, AScreenWithoutARootEmptiesTheQueue)
{
  screen.root = nullptr;
  input.click(150, 120);
  // Events are taken out even with nobody to receive them; left in the queue, the click would go
  // to whoever reads it next.
  screen.processInput();
  InputEvent left;
  EXPECT_FALSE(getEvent(left));
  EXPECT_EQ(gui_log, Lines{});
}

TEST_F(GuiEvents, AnInputEventOfUnknownTypeIsFatal)
{
  InputEvent in = {};
  in.type = 7;
  NewGuiInputEvent e(in);
  EXPECT_FATAL(screen.processInputEvent(&e, nullptr), "!\"unknown input event type\"");
}

TEST_F(GuiEvents, TheFirstRegistrationOfANameStays)
{
  RecordingHandler other;
  NewGuiEventHandler *first = get_behavior("button");
  ASSERT_NE(first, nullptr);
  // other lives only as long as this test, so a registry that took it would be left with a
  // dangling pointer.
  register_behavior(&other, "button");
  EXPECT_EQ(get_behavior("button"), first);
  EXPECT_EQ(first, button_behavior);
  EXPECT_EQ(get_behavior("solid_box"), &gui_hittest_box_handler);
  EXPECT_EQ(get_behavior("Button"), nullptr);
  FakeElement *e = element(root.get(), "e", box(0, 0, 1, 1));
  EXPECT_FALSE(e->addBehavior("no such behaviour"));
  EXPECT_TRUE(e->addBehavior("checkbox"));
  // Adding a behaviour again succeeds but stores nothing new, while an unknown name fails. Names
  // are case-sensitive, as "Button" shows.
  EXPECT_TRUE(e->addBehavior("checkbox"));
  EXPECT_EQ(e->behaviors.size(), 1);
  EXPECT_EQ(e->behaviorMask, button_behavior->mask);
  EXPECT_FALSE(e->hasBehavior(nullptr));
}
