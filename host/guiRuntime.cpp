// guiRuntime.cpp -- the GUI runtime: event routes and hit testing, the standard behaviours and
// their registry, element properties, style sheets and restyling, and the screens' input.
#include "host/guiRuntime.h"
#include "host/entityLib.h"
#include <stddef.h>
#include <string.h>

// Properties

BaseGuiProperty::~BaseGuiProperty()
{
  // The rest of the chain, one after the other rather than nested.
  BaseGuiProperty *p = next;
  next = nullptr;
  while (p)
  {
    // Cut loose before the delete; otherwise p's own destructor would free the rest of the chain
    // that this loop still has to walk.
    BaseGuiProperty *rest = p->next;
    p->next = nullptr;
    delete p;
    p = rest;
  }
}

// Tells whether a value of value_size bytes covers what the readers below take from a record of
// that slot. Ids outside 0 to NUM_GUI_PROPS - 1 are refused, and a slot kind not listed accepts
// any size.
bool gui_property_fits(int id, size_t value_size)
{
  if (id < 0 || id >= NUM_GUI_PROPS)
    return false;
  switch (gui_slot_kind(id))
  {
  case GUI_SLOT_TEXT:
    return value_size >= sizeof(GuiText);
  case GUI_SLOT_COLOR:
  case GUI_SLOT_FLOAT:
    return value_size >= 4;
  case GUI_SLOT_VECTOR:
    return value_size >= sizeof(vec4f);
  case GUI_SLOT_BOOL:
    return value_size >= sizeof(bool);
  default:
    return true;
  }
}

namespace
{
// A record as the runtime reads it, whatever its class: the header, then a 32-bit value (or a
// bool, or a text), or a vector on the next 16-byte boundary.
struct PropertyRecord
{
  // Holds the place of the virtual table pointer, so that the fields below line up with those of
  // BaseGuiProperty. A change to that class's fields has to be repeated here.
  const void *vtable;
  const BaseGuiProperty *next;
  int id;
  uint32_t value;
};
const size_t VALUE_OFFSET = offsetof(PropertyRecord, value);
// Rounds up to a multiple of 16: with 8-byte pointers the value sits at 20 and a vector at 32,
// with 4-byte pointers at 12 and 16.
const size_t VECTOR_OFFSET = (VALUE_OFFSET + 15) & ~size_t(15);

const char *value_bytes(const BaseGuiProperty *p, size_t offset) { return (const char *)p + offset; }
template <class T>
T value_of(const BaseGuiProperty *p)
{
  T v;
  memcpy(&v, value_bytes(p, VALUE_OFFSET), sizeof(T));
  return v;
}

// What calcPropValue gives for a slot that neither a sheet nor the element has filled. A slot not
// listed is zero in all four parts.
vec4f slot_default(int slot)
{
  switch (slot)
  {
  case 3:
    // A Direct3D colour has its alpha in the top byte, so this is black with alpha 68 of 255.
    return toFloat4(D3dColor(0x44000000));
  case 11:
    return splat(30);
  case 12:
    return toFloat4(D3dColor(0xFFFFFFFF));
  case 20:
    return splat(10);
  case 30:
    return splat(100);
  default:
    return zero4();
  }
}

// Only the kinds that calcPropValue turns into a vector can be blended; other slots change at
// once.
bool is_animated(int slot)
{
  GuiSlotKind kind = gui_slot_kind(slot);
  return kind == GUI_SLOT_COLOR || kind == GUI_SLOT_FLOAT || kind == GUI_SLOT_VECTOR;
}

// The screens that exist, so that an element being deleted can leave them.
DynArray<BaseGuiScreen *> &screen_list()
{
  // Built on first use, so a screen constructed as a global elsewhere finds the list ready
  // whatever the order of static construction.
  static DynArray<BaseGuiScreen *> screens;
  return screens;
}
} // namespace

// Elements

BaseGuiElement::BaseGuiElement() : rect(zero4()) {}

// An element owns its children, animators and local properties, while sheet records stay with
// their style. The screens' captured, hover and root pointers are cleared first, so that no later
// input is sent to a deleted element.
BaseGuiElement::~BaseGuiElement()
{
  DynArray<BaseGuiScreen *> &screens = screen_list();
  for (int i = 0; i < screens.size(); i++)
  {
    BaseGuiScreen *s = screens[i];
    if (s->captured == this)
      s->captured = nullptr;
    if (s->hover == this)
      s->hover = nullptr;
    if (s->root == this)
      s->root = nullptr;
  }
  if (parent)
  {
    int i = parent->children.find(this);
    if (i >= 0)
      parent->children.remove(i, 1);
  }
  while (!children.isEmpty())
  {
    BaseGuiElement *child = children.last();
    // Unlinked on both sides before the delete, so the child's destructor does not search and
    // change this list itself.
    children.removeLast();
    child->parent = nullptr;
    delete child;
  }
  clearAnimators();
  delete localProps;
}

void BaseGuiElement::addChild(BaseGuiElement *child)
{
  // A child that already has a parent must not be added: both lists would hold it and both would
  // delete it.
  G_ASSERT(child && !child->parent);
  child->parent = this;
  children.append(child);
}

// Adding a handler twice does nothing, so restyle can name the same behaviours on every pass
// without attaching them again. The element does not own the handler; one object serves many
// elements.
void BaseGuiElement::addBehavior(NewGuiEventHandler *handler)
{
  if (!handler || hasBehavior(handler))
    return;
  behaviors.append(handler);
  handler->attach(this);
  // deliver tests this union before it looks at the handlers, so it has to cover the mask of each
  // one attached.
  behaviorMask |= handler->mask;
}

bool BaseGuiElement::addBehavior(const char *name)
{
  NewGuiEventHandler *handler = get_behavior(name);
  if (!handler)
    return false;
  addBehavior(handler);
  return true;
}

bool BaseGuiElement::hasBehavior(NewGuiEventHandler *handler) const
{
  return handler && behaviors.find(handler) >= 0;
}

// Takes ownership of the record and puts it at the head of the list. An older record with the same
// id stays in the list until the element is deleted, but the slot no longer points at it.
void BaseGuiElement::setLocalProperty(BaseGuiProperty *property)
{
  property->next = localProps;
  localProps = property;
  // Bit 0 marks the slot as the element's own, against the plain addresses that restyle stores for
  // sheet records. Alignment keeps that bit of a real address zero. A record with an id out of
  // range is kept but fills no slot.
  if (property->id >= 0 && property->id < NUM_GUI_PROPS)
    props[property->id] = uintptr_t(property) | 1;
}

// Widens a slot's value to four floats, so colours, numbers and vectors can be animated alike: a
// float of 0.5 becomes 0.5 in each part. Text and bool slots that are set give zero and are read
// by getTooltipText and getBool.
vec4f BaseGuiElement::calcPropValue(int slot) const
{
  const BaseGuiProperty *p = getProperty(slot);
  if (!p)
    return slot_default(slot);
  switch (gui_slot_kind(slot))
  {
  case GUI_SLOT_COLOR:
    return toFloat4(D3dColor(value_of<uint32_t>(p)));
  case GUI_SLOT_FLOAT:
    return splat(value_of<float>(p));
  case GUI_SLOT_VECTOR:
    // The offset is a multiple of 16, but the address is one only if the record itself starts on
    // such a boundary, hence the unaligned load.
    return _mm_loadu_ps((const float *)value_bytes(p, VECTOR_OFFSET));
  default:
    return zero4();
  }
}

void BaseGuiElement::getTooltipText(GuiText &text) const
{
  const BaseGuiProperty *p = getProperty(GUI_PROP_TOOLTIP);
  if (!p)
  {
    text = "";
    return;
  }
  const char *s = value_bytes(p, VALUE_OFFSET);
  // The length is bounded by the capacity less one, which leaves room for the terminator.
  text.set(s, (int)strnlen(s, GuiText::capacity() - 1));
}

bool BaseGuiElement::getBool(int slot) const
{
  const BaseGuiProperty *p = getProperty(slot);
  return p && value_of<bool>(p);
}

void BaseGuiElement::setBool(int slot, bool value, bool quiet)
{
  // A sheet's record is shared by the elements it matches, so it must not be written through; the
  // element gets a record of its own in that case.
  if (ownsProperty(slot))
  {
    bool *own = (bool *)((char *)getProperty(slot) + VALUE_OFFSET);
    // Writing the value that is already there marks nothing dirty, so repeated calls cost no
    // restyle.
    if (*own == value)
      return;
    *own = value;
  }
  else
    setLocalProperty(new GuiProperty<bool>(slot, value));
  if (quiet)
    return;
  // The next restyle matches the sheets against this element and its parent again; a quiet change
  // leaves that out.
  styleDirty = true;
  if (parent)
    parent->styleDirty = true;
}

void BaseGuiElement::clearAnimators()
{
  for (GuiAnimator *&a : animators)
  {
    delete a;
    a = nullptr;
  }
}

// Events

NewGuiEvent::~NewGuiEvent() {}

namespace
{
// The element's behaviours that take the event, in attachment order: the first non-zero answer.
int deliver(NewGuiEvent *event, BaseGuiElement *element, int mode)
{
  uint32_t mask = uint32_t(event->mask);
  if (!(element->behaviorMask & mask))
    return GUI_GO_ON;
  for (int i = 0; i < element->behaviors.size(); i++)
  {
    NewGuiEventHandler *h = element->behaviors[i];
    if (h->mask & mask)
      if (int answer = h->handle(event, element, mode))
        return answer;
  }
  return GUI_GO_ON;
}

// x0 < x <= x1 and y0 < y <= y1: a point on the left or top edge is outside.
bool inside_rect(vec4f r, float x, float y)
{
  // The half-open test gives a shared edge to one neighbour only: with boxes 0 to 10 and 10 to 20,
  // x = 10 lies in the first.
  return getX(r) < x && x <= getZ(r) && getY(r) < y && y <= getW(r);
}

// The hit-test and tooltip handlers: the children first (the first that answers 1 wins), then
// the element itself. A hidden element and its subtree take no part.
template <class Event, class Test>
int box_handle(NewGuiEvent *event, BaseGuiElement *element, int mode, int mask, Test test)
{
  if (!element || event->mask != mask)
    return GUI_GO_ON;
  if (element->isHidden())
    return GUI_SKIP_CHILDREN;
  // Children are asked in list order, so where two of them overlap the earlier one wins.
  for (int i = 0; i < element->children.size(); i++)
    if (send_event(event, element->children[i], mode, nullptr) == GUI_CONSUMED)
      return GUI_CONSUMED;
  Event *e = static_cast<Event *>(event);
  // The children have been asked by now. With GUI_GO_ON for a miss, the subtree route in
  // send_event would walk them a second time.
  return test(e) ? GUI_CONSUMED : GUI_SKIP_CHILDREN;
}

bool held_button(int mods) { return (mods & (INPUT_MOD_LEFT_HELD | INPUT_MOD_RIGHT_HELD)) != 0; }
} // namespace

int send_event(NewGuiEvent *event, BaseGuiElement *element, int route, BaseGuiElement *stop)
{
  if (!element)
    return GUI_GO_ON;
  switch (route)
  {
  case GUI_ROUTE_DOWN_TO:
    // The recursion goes to stop, or to the root, before anything is delivered, so the event runs
    // from the top down: window, panel, button. An answer on the way keeps it from the elements
    // below.
    if (element != stop && element->parent)
      if (int answer = send_event(event, element->parent, GUI_ROUTE_DOWN_TO, stop))
        return answer;
    return deliver(event, element, GUI_ROUTE_DOWN_TO);
  case GUI_ROUTE_UP_FROM:
    for (BaseGuiElement *e = element; e; e = e->parent)
    {
      if (int answer = deliver(event, e, GUI_ROUTE_UP_FROM))
        return answer;
      // Tested after the delivery, so stop itself still gets the event; a null stop lets the walk
      // run up to the root.
      if (e == stop)
        break;
    }
    return GUI_GO_ON;
  case GUI_ROUTE_ELEMENT:
    return deliver(event, element, GUI_ROUTE_ELEMENT);
  case GUI_ROUTE_SUBTREE:
  {
    int answer = deliver(event, element, GUI_ROUTE_SUBTREE);
    // Skipping concerns this subtree alone. It is passed on as GUI_GO_ON, or the parent's loop
    // would take it for an answer and leave out the siblings.
    if (answer == GUI_SKIP_CHILDREN)
      return GUI_GO_ON;
    if (answer)
      return answer;
    for (int i = 0; i < element->children.size(); i++)
      if (int child_answer = send_event(event, element->children[i], GUI_ROUTE_SUBTREE, stop))
        return child_answer;
    return GUI_GO_ON;
  }
  default:
    return GUI_GO_ON;
  }
}

// Finds the innermost element that accepts the point, because the handler asks the children before
// its own box. An element without a hit-test behaviour is no target itself, but its children are
// still visited.
BaseGuiElement *hit_test(BaseGuiElement *root, float x, float y)
{
  NewGuiHittestEvent event(x, y);
  send_event(&event, root, GUI_ROUTE_SUBTREE, nullptr);
  return event.result;
}

// Behaviours

void NewGuiEventHandler::attach(BaseGuiElement *) {}
void NewGuiEventHandler::detach(BaseGuiElement *) {}

int NewGuiHittestHandler::handle(NewGuiEvent *event, BaseGuiElement *element, int mode)
{
  return box_handle<NewGuiHittestEvent>(event, element, mode, GUI_EVENT_HITTEST, [&](NewGuiHittestEvent *e) {
    if (!hitTest(element, e->x, e->y))
      return false;
    e->result = element;
    return true;
  });
}

bool NewGuiHittestHandler::hitTest(BaseGuiElement *element, float x, float y) { return inside_rect(element->rect, x, y); }

int TooltipBoxBehavior::handle(NewGuiEvent *event, BaseGuiElement *element, int mode)
{
  return box_handle<NewGuiTooltipEvent>(event, element, mode, GUI_EVENT_TOOLTIP,
                                        [&](NewGuiTooltipEvent *e) { return showTooltip(element, e->x, e->y); });
}

bool TooltipBoxBehavior::showTooltip(BaseGuiElement *element, float x, float y)
{
  GuiText text;
  element->getTooltipText(text);
  // Answering false lets the search go on, so an element with no text does not block the tooltip
  // of one that contains it.
  if (!text[0] || !inside_rect(element->rect, x, y))
    return false;
  if (show_tooltip)
    show_tooltip(text);
  return true;
}

int ButtonBehavior::handle(NewGuiEvent *event, BaseGuiElement *element, int)
{
  // Handled before the enabled test, so a disabled button cannot stay pressed. GUI_GO_ON lets a
  // reset sent over a subtree reach the children as well.
  if (event->mask == GUI_EVENT_RESET)
  {
    bool was = element->isPressed();
    element->setPressed(false);
    element->setHover(false);
    if (was)
      element->onRelease.call();
    return GUI_GO_ON;
  }
  if (!element->isEnabled())
    return GUI_GO_ON;
  bool old = element->isPressed();
  // Relies on the handler's mask: apart from the reset, only events that are NewGuiInputEvent
  // objects may get this far.
  NewGuiInputEvent *e = static_cast<NewGuiInputEvent *>(event);
  switch (event->mask)
  {
  case GUI_EVENT_ENTER:
    // Coming back over the button with a mouse button still held presses it again, so dragging off
    // and on restores the pressed look.
    element->setPressed(held_button(e->input.mods));
    element->setHover(true);
    break;
  case GUI_EVENT_LEAVE:
    element->setPressed(false);
    element->setHover(false);
    break;
  case GUI_EVENT_BUTTON_DOWN:
    element->setPressed(true);
    break;
  case GUI_EVENT_BUTTON_UP:
  {
    bool held = held_button(e->input.mods);
    // Over the button or over any of its children, which may have hit boxes of their own.
    bool inside = false;
    for (BaseGuiElement *h = hit_test(element, e->input.x, e->input.y); h && !inside; h = h->parent)
      inside = h == element;
    element->setPressed(held);
    element->setHover(inside);
    // While left or right is still held there is no click: with both down, letting go of one does
    // nothing, and releasing the second over the button clicks.
    if (!held && inside)
      click(element, e);
    break;
  }
  default:
    break;
  }
  bool pressed = element->isPressed();
  // Called on a change only. On a click, onRelease comes after onClick and onValue, which click
  // has already called.
  if (pressed != old)
  {
    if (pressed)
      element->onPress.call();
    else
      element->onRelease.call();
  }
  return GUI_CONSUMED;
}

void ButtonBehavior::attach(BaseGuiElement *element)
{
  element->setPressed(false);
  element->setHover(false);
}

void ButtonBehavior::detach(BaseGuiElement *element)
{
  bool was = element->isPressed();
  element->setPressed(false);
  element->setHover(false);
  if (was)
    element->onRelease.call();
}

void ButtonBehavior::click(BaseGuiElement *element, NewGuiInputEvent *event)
{
  element->onClick.call(element, event->input.key);
  element->onValue.call(element->isChecked());
}

namespace
{
// The checkbox and the radio button: the button's start, and checked made the element's own.
void attach_checkable(ButtonBehavior *b, BaseGuiElement *element)
{
  // The qualified name calls the button's version directly; a virtual call would come back here
  // through the derived attach without end.
  b->ButtonBehavior::attach(element);
  element->setChecked(element->isChecked());
}
} // namespace

void CheckboxBehavior::attach(BaseGuiElement *element) { attach_checkable(this, element); }

void CheckboxBehavior::click(BaseGuiElement *element, NewGuiInputEvent *event)
{
  // Flipped before the callbacks, so onChange and onValue both receive the new state.
  element->setChecked(!element->isChecked());
  element->onChange.call(element->isChecked());
  ButtonBehavior::click(element, event);
}

void RadioButtonBehavior::attach(BaseGuiElement *element) { attach_checkable(this, element); }

void RadioButtonBehavior::click(BaseGuiElement *element, NewGuiInputEvent *event)
{
  // Without a parent there is no group, and the checked state stays as it was.
  if (BaseGuiElement *group = element->parent)
  {
    DynArray<BaseGuiElement *> &siblings = group->children;
    // One shared handler serves all radio buttons, so hasBehavior(this) picks out the members of
    // the group and passes over labels and other children.
    for (int i = 0; i < siblings.size(); i++)
      if (siblings[i]->hasBehavior(this))
        siblings[i]->setChecked(siblings[i] == element);
    // A second pass, so that no onChange runs while two buttons are still checked. It is called
    // for each member, including those whose state did not change.
    for (int i = 0; i < siblings.size(); i++)
      if (siblings[i]->hasBehavior(this))
        siblings[i]->onChange.call(siblings[i]->isChecked());
  }
  element->onClick.call(element, event->input.key);
  element->onValue.call(element->isChecked());
}

NewGuiHittestHandler gui_hittest_box_handler;

namespace
{
TooltipBoxBehavior tooltip_box_behavior;
ButtonBehavior std_button_behavior;
CheckboxBehavior checkbox_behavior;
RadioButtonBehavior radio_button_behavior;

struct RegisteredBehavior
{
  // The pointer is kept, not a copy, so the name has to outlive the registry, as a string literal
  // does.
  const char *name;
  NewGuiEventHandler *handler;
};
DynArray<RegisteredBehavior> behavior_registry;
} // namespace

ButtonBehavior *button_behavior = &std_button_behavior;

NewGuiEventHandler *get_behavior(const char *name)
{
  for (int i = 0; i < behavior_registry.size(); i++)
    if (strcmp(behavior_registry[i].name, name) == 0)
      return behavior_registry[i].handler;
  return nullptr;
}

// The first handler registered under a name stays; later ones are ignored, so
// register_std_behaviors can be called again without adding duplicates.
void register_behavior(NewGuiEventHandler *handler, const char *name)
{
  if (!get_behavior(name))
    behavior_registry.append(RegisteredBehavior{name, handler});
}

void register_std_behaviors()
{
  register_behavior(&gui_hittest_box_handler, "solid_box");
  register_behavior(&std_button_behavior, "button");
  register_behavior(&checkbox_behavior, "checkbox");
  register_behavior(&radio_button_behavior, "radio_button");
  register_behavior(&tooltip_box_behavior, "tooltip_box");
}

// Styles

GuiStyle common_style, spells_style, tooltip_style;

GuiStyle::Sheet::~Sheet()
{
  delete selector;
  delete props;
}

// Takes ownership of the selector and of the whole props chain; the sheet's destructor deletes
// both. The order is read once here, so a selector whose order changed later would not be sorted
// anew.
void GuiStyle::addSheet(GuiSelector *selector, BaseGuiProperty *props)
{
  Sheet &sheet = sheets.appendNew();
  sheet.selector = selector;
  sheet.props = props;
  sheet.order = selector->getOrder();
}

// Slots filled by restyle point straight at these records, so elements styled from here must not
// read them afterwards.
void GuiStyle::clear() { sheets.release(); }

namespace
{
DynArray<int> matching_sheets; // scratch of restyle, kept between calls

// By order, then by the order of adding.
int compare_sheets(void *style, const void *a, const void *b)
{
  int i = *(const int *)a, j = *(const int *)b;
  const DynArray<GuiStyle::Sheet> &sheets = static_cast<GuiStyle *>(style)->sheets;
  // restyle lets later sheets write over earlier ones, so the highest order wins, and among equals
  // the last added: orders 5, 1, 5 sort as sheets 1, 0, 2.
  if (sheets[i].order != sheets[j].order)
    return sheets[i].order < sheets[j].order ? -1 : 1;
  return i < j ? -1 : i > j ? 1 : 0;
}

void attach_named_behaviors(BaseGuiElement *element, const char *names)
{
  // The names lie one after another, each with its terminator, and an empty one ends them:
  // "button", "tooltip_box", "" attaches two. An unknown name gives null, which addBehavior
  // ignores.
  for (const char *name = names; name && *name; name += strlen(name) + 1)
    element->addBehavior(get_behavior(name));
}

void set_transition(GuiTransition *transitions[NUM_GUI_PROPS], const GuiTransitionProperty *p)
{
  // The list holds slot numbers plus one, because 0 ends it: bytes 4, 12, 0 name slots 3 and 11. A
  // null or empty list means every slot.
  const signed char *s = (const signed char *)p->slots;
  if (!s || !*s)
  {
    for (int i = 0; i < NUM_GUI_PROPS; i++)
      transitions[i] = p->transition;
    return;
  }
  for (; *s; s++)
  {
    G_ASSERT(*s>0 && *s<=NUM_GUI_PROPS);
    transitions[*s - 1] = p->transition;
  }
}
} // namespace

// Builds the slots of a dirty or forced element in a local array and writes them back only if they
// differ. The children are visited either way, since a dirty child can sit below a clean parent.
void GuiStyle::restyle(BaseGuiElement *element, bool force)
{
  if (!element)
    return;
  if (force || element->styleDirty)
  {
    // Shared by all levels of the recursion, which works because it is used up before the children
    // are visited.
    matching_sheets.clear();
    for (int i = 0; i < sheets.size(); i++)
      if (sheets[i].selector->matches(element))
        matching_sheets.append(i);
    matching_sheets.sort(compare_sheets, this);

    uintptr_t slots[NUM_GUI_PROPS] = {};
    GuiTransition *transitions[NUM_GUI_PROPS] = {};
    for (int k = 0; k < matching_sheets.size(); k++)
      for (BaseGuiProperty *p = sheets[matching_sheets[k]].props; p; p = p->next)
      {
        if (p->id == GUI_PROP_BEHAVIORS)
          attach_named_behaviors(element, static_cast<GuiBehaviorsProperty *>(p)->names);
        else if (p->id == GUI_PROP_TRANSITION)
          set_transition(transitions, static_cast<GuiTransitionProperty *>(p));
        else if (p->id >= 0 && p->id < NUM_GUI_PROPS)
          slots[p->id] = uintptr_t(p); // a slot that does not exist takes nothing
      }
    // The element's own properties win over every sheet; taken after the behaviours attached,
    // which may have made some (a button's pressed and hover).
    for (int s = 0; s < NUM_GUI_PROPS; s++)
      if (element->ownsProperty(s))
        slots[s] = element->props[s];

    // Compares addresses, not values, so moving to another record with an equal value also counts
    // as a change.
    if (memcmp(slots, element->props, sizeof(slots)) != 0)
    {
      // The old values have to be read before the memcpy replaces the slots. Only entries with a
      // transition are filled, and the loop that starts the animators repeats the same condition,
      // so no unset entry is read.
      vec4f old[NUM_GUI_PROPS];
      for (int s = 0; s < NUM_GUI_PROPS; s++)
        if (transitions[s] && is_animated(s))
          old[s] = element->calcPropValue(s);
      element->clearAnimators();
      memcpy(element->props, slots, sizeof(slots));
      for (int s = 0; s < NUM_GUI_PROPS; s++)
        if (transitions[s] && is_animated(s))
          if (GuiAnimator *a = transitions[s]->createAnimator())
          {
            // Owned by the element from here on; clearAnimators deletes it.
            element->animators[s] = a;
            a->start(old[s]);
          }
      // A selector may depend on an ancestor, so a change here has the whole subtree matched
      // again.
      force = true;
    }
    element->styleDirty = false;
  }
  for (int i = 0; i < element->children.size(); i++)
    restyle(element->children[i], force);
}

// Screens

BaseGuiScreen::BaseGuiScreen() { screen_list().append(this); }

// Only takes the screen off the list; the root element is not deleted here.
BaseGuiScreen::~BaseGuiScreen()
{
  DynArray<BaseGuiScreen *> &screens = screen_list();
  int i = screens.find(this);
  if (i >= 0)
    screens.removeFast(i, 1);
}

void BaseGuiScreen::processInputEvent(NewGuiInputEvent *event, BaseGuiElement *element)
{
  switch (event->input.type)
  {
  case INPUT_KEY_DOWN:
  case INPUT_KEY_UP:
    event->mask = GUI_EVENT_KEY;
    break;
  case INPUT_BUTTON_DOWN:
    // The pressed element keeps the input until processInput meets an event with neither left nor
    // right held. A press over nothing stores null, which captures nothing.
    captured = element;
    event->mask = GUI_EVENT_BUTTON_DOWN;
    break;
  case INPUT_BUTTON_UP:
    event->mask = GUI_EVENT_BUTTON_UP;
    break;
  case INPUT_MOUSE_MOVE:
    event->mask = GUI_EVENT_MOVE;
    break;
  case INPUT_WHEEL:
    event->mask = GUI_EVENT_WHEEL;
    break;
  default:
    G_ASSERT(!"unknown input event type");
  }
  if (element)
    send_event(event, element, GUI_ROUTE_ELEMENT, nullptr);
}

namespace
{
// Enter and leave go to the element alone, in the input event that caused them.
void send_pointer_event(NewGuiInputEvent &event, int mask, BaseGuiElement *element)
{
  // The same event object is sent several times, so its mask is set before each send;
  // processInputEvent sets it once more for the input itself.
  event.mask = mask;
  send_event(&event, element, GUI_ROUTE_ELEMENT, nullptr);
}
} // namespace

void BaseGuiScreen::processInput()
{
  InputEvent input;
  while (getEvent(input))
  {
    NewGuiInputEvent event(input);
    if (captured)
    {
      if (held_button(input.mods))
      {
        // Only the captured element takes input, shown hovered while the pointer is over it.
        BaseGuiElement *h = hit_test(root, input.x, input.y);
        if (h != hover)
        {
          if (hover)
            send_pointer_event(event, GUI_EVENT_LEAVE, hover);
          hover = nullptr;
          if (h == captured)
          {
            hover = h;
            send_pointer_event(event, GUI_EVENT_ENTER, h);
          }
        }
        processInputEvent(&event, captured);
      }
      else
      {
        BaseGuiElement *was = captured;
        // Cleared before the event goes out, because processInputEvent may set a new capture if
        // this event is a press. The release reaches the captured element even when the pointer
        // has left it, and ButtonBehavior then decides whether it was a click.
        captured = nullptr;
        processInputEvent(&event, was);
      }
      continue;
    }
    // Without a root the events are still taken off the queue, so none wait for a screen that gets
    // its root later.
    if (!root)
      continue;
    BaseGuiElement *h = hit_test(root, input.x, input.y);
    // Leave goes out before enter, so two neighbours are not hovered at the same time.
    if (h != hover)
    {
      if (hover)
        send_pointer_event(event, GUI_EVENT_LEAVE, hover);
      hover = h;
      if (h)
        send_pointer_event(event, GUI_EVENT_ENTER, h);
    }
    processInputEvent(&event, h);
  }

  if (!root)
    return;
  float x, y;
  getMousePos(x, y);
  NewGuiTooltipEvent tooltip(x, y);
  // Asked on every call, even when no input came, since an element or its text can change under a
  // resting pointer. Hidden when no element answers.
  if (send_event(&tooltip, root, GUI_ROUTE_SUBTREE, nullptr) != GUI_CONSUMED && hide_tooltip)
    hide_tooltip();
}

void BaseGuiScreen::resetState()
{
  captured = nullptr;
  if (!hover)
    return;
  // A made-up move serves as the cause of the leave, because handlers cast the event to an input
  // event. Zeroed first, it reports no button held.
  InputEvent input = {};
  input.type = INPUT_MOUSE_MOVE;
  getMousePos(input.x, input.y);
  NewGuiInputEvent event(input);
  BaseGuiElement *was = hover;
  // Cleared before the event is sent, so a callback that calls resetState again finds nothing left
  // to leave.
  hover = nullptr;
  send_pointer_event(event, GUI_EVENT_LEAVE, was);
}

void BaseGuiScreen::restyle()
{
  // Passing false leaves clean elements as they are; only dirty ones, and those below a changed
  // one, are matched again.
  if (style && root)
    style->restyle(root, false);
  if (!root)
    return;
  int width, height;
  get_gui_screen_size(width, height);
  // The layout runs on every call, after the slots are up to date. The scale is a thousandth of
  // the screen's height, so 1.08 at a height of 1080.
  root->layout(make4(0, 0, float(width), float(height)), float(height) * 0.001f);
}
