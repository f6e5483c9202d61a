// guiStyle_test.cpp -- the GUI runtime's properties and styles: slot kinds, sheet precedence,
// behaviours and transitions from sheets, the dirty marks, a screen's restyle.
#include "tests/host/guiFakes.h"
#include "tests/libs/fatal_match.h"
#include <array>
#include <functional>
#include <memory>

using namespace gui_test;

namespace
{
// Checks properties and styles by building small trees of fake elements, setting properties on
// them or restyling them from sheets, and reading the result back through calcPropValue. Selectors
// are closures that count how often they are asked, and animators only keep the value they were
// started from, so a test sees what a restyle did as well as what came out. SIMD vectors are
// turned into arrays of four floats, which gtest can compare and print.
std::array<float, 4> values(vec4f v)
{
  std::array<float, 4> a;
  _mm_storeu_ps(a.data(), v);
  return a;
}

int selectors_destroyed = 0;
// Grows by one for each sheet tried on an element, so with a single sheet its growth is the number
// of elements restyled.
int matches_asked = 0;

class TestSelector : public GuiSelector
{
public:
  std::function<bool(BaseGuiElement *)> test;
  int order;
  TestSelector(std::function<bool(BaseGuiElement *)> test, int order) : test(std::move(test)), order(order) {}
  ~TestSelector() override { selectors_destroyed++; }
  bool matches(BaseGuiElement *e) override
  {
    matches_asked++;
    return test(e);
  }
  int getOrder() override { return order; }
};
GuiSelector *all(int order = 0)
{
  return new TestSelector([](BaseGuiElement *) { return true; }, order);
}
// Lets a sheet take part with a high order and still contribute nothing.
GuiSelector *none(int order = 0)
{
  return new TestSelector([](BaseGuiElement *) { return false; }, order);
}
// Reads the element's state when asked, so setHover turns the sheet on or off at the next restyle
// without a change to the style.
GuiSelector *hovered(int order = 0)
{
  return new TestSelector([](BaseGuiElement *e) { return e->isHover(); }, order);
}

// The next argument chains properties into one sheet's list: color(3, c, number(4, f)) sets slots
// 3 and 4.
BaseGuiProperty *color(int slot, uint32_t c, BaseGuiProperty *next = nullptr)
{
  return new GuiProperty<D3dColor>(slot, D3dColor(c), next);
}
BaseGuiProperty *number(int slot, float f, BaseGuiProperty *next = nullptr)
{
  return new GuiProperty<float>(slot, f, next);
}

class TestAnimator : public GuiAnimator
{
public:
  // The -1 marks an animator that was never started; no colour component can have that value.
  vec4f from = splat(-1);
  void start(vec4f f) override { from = f; }
};
class TestTransition : public GuiTransition
{
public:
  int made = 0;
  GuiAnimator *createAnimator() override
  {
    made++;
    return new TestAnimator;
  }
};
// The slot must hold an animator, and one made by TestTransition, as neither is checked here.
vec4f started_from(BaseGuiElement *e, int slot) { return static_cast<TestAnimator *>(e->animators[slot])->from; }

struct GuiStyles : GuiTest
{
  GuiStyle style;
  // Declared after the style, so it is destroyed before it. It is also built before SetUp runs, so
  // it cannot count on the standard behaviours being registered.
  std::unique_ptr<FakeElement> root{element(nullptr, "root", make4(0, 0, 100, 100))};

  void SetUp() override
  {
    GuiTest::SetUp();
    // These are globals and would carry over from the test before.
    selectors_destroyed = matches_asked = 0;
  }
};
} // namespace

// Each slot is read twice on an element of its own: once with nothing set, for the default, and
// once after a property of the slot's kind is set.
TEST_F(GuiStyles, EverySlotReadsByItsKindWithItsDefault)
{
  const vec4f red = toFloat4(D3dColor(0x80FF4020));
  struct Case
  {
    int slot;
    std::array<float, 4> empty, set;
  };
  // 0x44 / 255 is about 0.267, the alpha of slot 3's default colour; its other components are 0.
  const float z = 0, third = 0x44 / 255.f;
  std::vector<Case> cases;
  for (int s = 0; s < NUM_GUI_PROPS; s++)
  {
    Case c{s, {z, z, z, z}, {z, z, z, z}};
    switch (gui_slot_kind(s))
    {
    case GUI_SLOT_COLOR:
      c.set = values(red);
      break;
    case GUI_SLOT_FLOAT:
      // A single float is read back in all four components.
      c.set = {2.5f, 2.5f, 2.5f, 2.5f};
      break;
    case GUI_SLOT_VECTOR:
      c.set = {1, 2, 3, 4};
      break;
    // Bool, text and plain slots keep zeros as the expected value: even after true, a text or 7 is
    // set, calcPropValue reads {0, 0, 0, 0}.
    default:
      break;
    }
    cases.push_back(c);
  }
  // The slots whose default is not all zeros. A new slot with such a default needs a line here.
  cases[3].empty = {z, z, z, third};
  cases[12].empty = {1, 1, 1, 1};
  cases[11].empty = {30, 30, 30, 30};
  cases[30].empty = {100, 100, 100, 100};
  cases[20].empty = {10, 10, 10, 10};

  // Written out by hand and indexed by slot, because the expected values above are chosen with
  // gui_slot_kind itself; without this table a wrong kind would change both sides alike and pass.
  const int kinds[NUM_GUI_PROPS] = {GUI_SLOT_TEXT,  GUI_SLOT_PLAIN, GUI_SLOT_PLAIN, GUI_SLOT_COLOR, GUI_SLOT_FLOAT,
                                    GUI_SLOT_VECTOR, GUI_SLOT_FLOAT, GUI_SLOT_FLOAT, GUI_SLOT_FLOAT, GUI_SLOT_FLOAT,
                                    GUI_SLOT_COLOR, GUI_SLOT_FLOAT, GUI_SLOT_COLOR, GUI_SLOT_PLAIN, GUI_SLOT_FLOAT,
                                    GUI_SLOT_FLOAT, GUI_SLOT_FLOAT, GUI_SLOT_FLOAT, GUI_SLOT_COLOR, GUI_SLOT_VECTOR,
                                    GUI_SLOT_VECTOR, GUI_SLOT_FLOAT, GUI_SLOT_FLOAT, GUI_SLOT_BOOL, GUI_SLOT_BOOL,
                                    GUI_SLOT_BOOL,  GUI_SLOT_PLAIN, GUI_SLOT_PLAIN, GUI_SLOT_FLOAT, GUI_SLOT_PLAIN,
                                    GUI_SLOT_FLOAT};
  for (const Case &c : cases)
  {
    EXPECT_EQ(gui_slot_kind(c.slot), kinds[c.slot]) << c.slot;
    FakeElement *e = element(root.get(), "e", zero4());
    EXPECT_EQ(values(e->calcPropValue(c.slot)), c.empty) << "slot " << c.slot;
    switch (gui_slot_kind(c.slot))
    {
    case GUI_SLOT_COLOR:
      e->setLocalProperty(color(c.slot, 0x80FF4020));
      break;
    case GUI_SLOT_FLOAT:
      e->setLocalProperty(number(c.slot, 2.5f));
      break;
    case GUI_SLOT_VECTOR:
      e->setLocalProperty(new GuiVectorProperty(c.slot, make4(1, 2, 3, 4)));
      break;
    case GUI_SLOT_BOOL:
      e->setLocalProperty(new GuiProperty<bool>(c.slot, true));
      break;
    case GUI_SLOT_TEXT:
      e->setLocalProperty(new GuiProperty<GuiText>(c.slot, GuiText("text")));
      break;
    default:
      e->setLocalProperty(new GuiProperty<int>(c.slot, 7));
      break;
    }
    EXPECT_EQ(values(e->calcPropValue(c.slot)), c.set) << "slot " << c.slot;
  }
}

// Slots 5 and 19 hold vectors, so a single float is too small for them, and the text slot 0 needs
// more than a bare pointer. The ids 31 and -1 lie just outside the slots 0 to 30 and are refused
// although a float would fit many slots.
TEST_F(GuiStyles, APropertyRecordTooSmallForItsSlotIsRefused)
{
  EXPECT_TRUE(gui_property_fits(5, sizeof(vec4f)));
  EXPECT_FALSE(gui_property_fits(5, sizeof(float)));
  EXPECT_FALSE(gui_property_fits(0, sizeof(const char *)));
  EXPECT_FALSE(gui_property_fits(31, sizeof(float)));
  EXPECT_FALSE(gui_property_fits(-1, sizeof(float)));
  EXPECT_FATAL(new GuiProperty<float>(19, 1.0f), "gui_property_fits(id, sizeof(T))");
}

// The highest order among the matching sheets wins, and adding order decides only between equals.
// In the third case green at order 1 beats blue, which was added later at 0; in the fourth the two
// sheets at -3 tie and the later, green, wins, while blue at -5 loses although it was added last.
TEST_F(GuiStyles, LaterSheetsInOrderWinAndEqualOrdersGoByAdding)
{
  const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  struct Sheet
  {
    int order;
    uint32_t c;
    bool matches;
  };
  struct Case
  {
    std::vector<Sheet> sheets;
    uint32_t wins;
  } cases[] = {
      {{{0, red, true}, {0, green, true}}, green},
      {{{1, red, true}, {0, green, true}}, red},
      {{{0, red, true}, {1, green, true}, {0, blue, true}}, green},
      {{{-3, red, true}, {-3, green, true}, {-5, blue, true}}, green},
      {{{9, red, false}, {0, green, true}}, green},
  };
  for (const Case &c : cases)
  {
    GuiStyle s;
    for (const Sheet &sheet : c.sheets)
      s.addSheet(sheet.matches ? all(sheet.order) : none(sheet.order), color(3, sheet.c, number(4, float(sheet.order))));
    FakeElement *e = element(root.get(), "e", zero4());
    s.restyle(e, false);
    EXPECT_EQ(values(e->calcPropValue(3)), values(toFloat4(D3dColor(c.wins))));
    EXPECT_FALSE(e->styleDirty);
  }
}

// An own property hides the sheet only in its own slot: slot 3 stays blue against order 100, while
// slot 11 of the same sheet still arrives. A value that came from a sheet does not count as owned,
// so ownsProperty(11) is false.
TEST_F(GuiStyles, TheElementsOwnPropertyWinsOverEverySheet)
{
  style.addSheet(all(100), color(3, 0xFFFF0000, number(11, 12)));
  FakeElement *e = element(root.get(), "e", zero4());
  e->setLocalProperty(color(3, 0xFF0000FF));
  style.restyle(e, false);
  EXPECT_TRUE(e->ownsProperty(3));
  EXPECT_EQ(values(e->calcPropValue(3)), values(toFloat4(D3dColor(0xFF0000FF))));
  EXPECT_EQ(values(e->calcPropValue(11)), values(splat(12)));
  EXPECT_FALSE(e->ownsProperty(11));
}

TEST_F(GuiStyles, ABehaviourNamedByTwoSheetsIsAttachedOnce)
{
  // Names are packed one after another, each closed by \0; the literal's own terminator then makes
  // an empty name that ends the list.
  style.addSheet(all(0), new GuiBehaviorsProperty("button\0solid_box\0"));
  style.addSheet(all(1), new GuiBehaviorsProperty("no such behaviour\0button\0"));
  FakeElement *e = element(root.get(), "e", zero4());
  style.restyle(e, false);
  style.restyle(e, true);
  // Button from the first sheet, then solid_box. The unknown name adds nothing, and neither does
  // the second mention of button or the second restyle.
  ASSERT_EQ(e->behaviors.size(), 2);
  EXPECT_EQ(e->behaviors[0], button_behavior);
  EXPECT_EQ(e->behaviors[1], &gui_hittest_box_handler);
  // The button's attach made pressed and hover the element's own, and the restyle kept them.
  EXPECT_TRUE(e->ownsProperty(GUI_PROP_PRESSED));
  EXPECT_TRUE(e->ownsProperty(GUI_PROP_HOVER));
}

TEST_F(GuiStyles, TransitionsAnimateChangedStylesFromTheOldValueAndNeverTwiceForNoChange)
{
  TestTransition fade;
  style.addSheet(all(0), color(3, 0xFF000000, new GuiTransitionProperty(&fade, "")));
  style.addSheet(hovered(1), color(3, 0xFFFFFFFF));
  FakeElement *e = element(root.get(), "e", zero4());
  style.restyle(e, false);
  // An empty slot list: every slot that animates, whatever its value.
  for (int s = 0; s < NUM_GUI_PROPS; s++)
  {
    GuiSlotKind k = gui_slot_kind(s);
    EXPECT_EQ(e->animators[s] != nullptr, k == GUI_SLOT_COLOR || k == GUI_SLOT_FLOAT || k == GUI_SLOT_VECTOR) << s;
  }
  EXPECT_EQ(values(started_from(e, 3)), values(toFloat4(D3dColor(0x44000000)))); // the default
  int made = fade.made;
  // Nothing changed since the last restyle, so the sheets give the same values and no new animator
  // may be made.
  style.restyle(e, true);
  EXPECT_EQ(fade.made, made);

  // Brings in the white sheet at order 1 over the black one at 0. The animator starts from black,
  // the old style, while calcPropValue already gives white, the new one.
  e->setHover(true);
  style.restyle(e, false);
  EXPECT_GT(fade.made, made);
  EXPECT_EQ(values(started_from(e, 3)), values(toFloat4(D3dColor(0xFF000000))));
  EXPECT_EQ(values(e->calcPropValue(3)), values(splat(1)));
}

TEST_F(GuiStyles, ATransitionsSlotListNamesSlotsFromOne)
{
  TestTransition fade;
  // Each byte is a slot number plus one, which leaves 0 free to end the string: \x04 is slot 3,
  // \x18 is slot 23 and \x0d is slot 12. Slot 12 gets an animator although no sheet sets it.
  style.addSheet(all(0), new GuiTransitionProperty(&fade, "\x04\x18\x0d", color(3, 0xFF102030)));
  FakeElement *e = element(root.get(), "e", zero4());
  style.restyle(e, false);
  for (int s = 0; s < NUM_GUI_PROPS; s++)
    EXPECT_EQ(e->animators[s] != nullptr, s == 3 || s == 12) << s; // 23 is a bool: never animated
}

TEST_F(GuiStyles, ATransitionSlotOutsideTheSlotsIsFatal)
{
  TestTransition fade;
  // \x20 is 32, one past the highest allowed byte of 31, and comes after a valid entry, so the
  // check must reach beyond the first. \xc8 is 200, or negative where char is signed; the
  // condition rejects both readings.
  for (const char *slots : {"\x04\x20", "\xc8"})
  {
    GuiStyle s;
    s.addSheet(all(0), new GuiTransitionProperty(&fade, slots, color(3, 0xFF102030)));
    FakeElement *e = element(root.get(), "e", zero4());
    EXPECT_FATAL(s.restyle(e, false), "*s>0 && *s<=NUM_GUI_PROPS");
  }
}

TEST_F(GuiStyles, APropertyOfNoSlotTakesNone)
{
  // Derives straight from the base class, since GuiProperty checks its id with gui_property_fits
  // and would stop on these.
  struct StrayProperty : BaseGuiProperty
  {
    StrayProperty(int id, BaseGuiProperty *next) : BaseGuiProperty(id, next) {}
  };
  // The two stray ids come ahead of a real one, so the walk along the chain must pass over them
  // and still apply slot 3.
  style.addSheet(all(0), new StrayProperty(40, new StrayProperty(-7, color(3, 0xFF102030))));
  FakeElement *e = element(root.get(), "e", zero4());
  uintptr_t before[NUM_GUI_PROPS];
  style.restyle(e, false);
  // Taken after the restyle, so the comparison covers the local setter alone. NUM_GUI_PROPS is the
  // first index past the table, where a missing bound check would write.
  memcpy(before, e->props, sizeof(before));
  e->setLocalProperty(new StrayProperty(NUM_GUI_PROPS, nullptr));
  EXPECT_EQ(memcmp(before, e->props, sizeof(before)), 0);
  EXPECT_EQ(values(e->calcPropValue(3)), values(toFloat4(D3dColor(0xFF102030))));
}

TEST_F(GuiStyles, SettersMarkTheElementAndItsParentOnlyWhenSomethingChanged)
{
  struct Case
  {
    // A row that is not fresh goes on with the element of the row before, so the order of the rows
    // matters: the first makes the property as false, the second repeats false, the third changes
    // it to true.
    bool fresh, owned_before, value, quiet, dirty;
  } cases[] = {
      {true, false, false, false, true},  // the first setting makes the property, even of the same value
      {false, true, false, false, false}, // the same value again
      {false, true, true, false, true},
      {true, false, true, true, false},   // quiet
  };
  FakeElement *e = nullptr;
  for (const Case &c : cases)
  {
    if (c.fresh)
      e = element(root.get(), "e", zero4());
    // Building an element or an earlier row may have left marks; cleared, they can come only from
    // the setHover below.
    e->styleDirty = root->styleDirty = false;
    EXPECT_EQ(e->ownsProperty(GUI_PROP_HOVER), c.owned_before);
    BaseGuiProperty *own_before = e->localProps;
    e->setHover(c.value, c.quiet);
    EXPECT_TRUE(e->ownsProperty(GUI_PROP_HOVER));
    EXPECT_EQ(e->isHover(), c.value);
    EXPECT_EQ(e->styleDirty, c.dirty);
    EXPECT_EQ(root->styleDirty, c.dirty);
    if (c.owned_before)
    {
      EXPECT_EQ(e->localProps, own_before); // stored in place
    }
  }
  FakeElement *f = element(root.get(), "f", zero4());
  EXPECT_FALSE(f->isPressed());
  f->setPressed(true);
  f->setChecked(true);
  EXPECT_TRUE(f->isPressed() && f->isChecked() && !f->isHover());
}

TEST_F(GuiStyles, OnlyDirtyElementsAreRestyledAndAChangeRestylesTheSubtree)
{
  style.addSheet(hovered(1), color(3, 0xFFFFFFFF));
  FakeElement *p = element(root.get(), "p", zero4());
  FakeElement *c = element(p, "c", zero4());
  style.restyle(root.get(), false);
  // One sheet and three elements, root, p and c, give three questions; the next restyle finds them
  // clean and asks none.
  EXPECT_EQ(matches_asked, 3);
  style.restyle(root.get(), false);
  EXPECT_EQ(matches_asked, 3);
  c->setChecked(true); // marks c and p; p's style does not change
  style.restyle(root.get(), false);
  // Two more, for p and c. The root is not marked, yet the restyle still goes down through it to
  // reach them.
  EXPECT_EQ(matches_asked, 5);
  p->setHover(true); // p's style changes: its subtree is restyled
  // Leaves p as the only marked element. The count still grows by two, to 7, so c was restyled
  // because its parent's style changed.
  root->styleDirty = c->styleDirty = false;
  style.restyle(root.get(), false);
  EXPECT_EQ(matches_asked, 7);
}

TEST_F(GuiStyles, AScreenRestylesItsTreeAndLaysItOutOverTheBackBuffer)
{
  TestScreen screen;
  style.addSheet(all(0), number(11, 20));
  screen.style = &style;
  screen.root = root.get();
  screen.restyle();
  int w, h; // natively 1280 by 720; under Wine here without a device, 0 by 0
  get_gui_screen_size(w, h);
  EXPECT_EQ(values(root->laidOut), (std::array<float, 4>{0, 0, float(w), float(h)}));
  // The layout unit is a thousandth of the screen height: 0.72 for a height of 720.
  EXPECT_FLOAT_EQ(root->unit, h * 0.001f);
  EXPECT_EQ(values(root->calcPropValue(11)), values(splat(20)));
}
