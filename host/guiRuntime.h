// guiRuntime.h -- the GUI runtime game.exe gives the game-logic library: elements, events and the
// behaviours that handle them, properties and style sheets, and the screen base that routes input.
//
// The library builds its screens as trees of elements (its GuiElement derives from BaseGuiElement)
// and styles them with sheets: a sheet is a selector (the library's object: which elements, with
// which priority) and a chain of properties. Restyling resolves an element's 31 property slots
// from the matching sheets (the element's own properties win over every sheet), attaches the
// behaviours the sheets name and starts the sheets' transitions. Layouts and the order of the
// virtual functions are an interface shared with every build of the library, like entityApi.h's.
#pragma once
#include <stdint.h>
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/utils.h"

class BaseGuiElement;

// Properties

enum
{
  NUM_GUI_PROPS = 31,
  GUI_PROP_BEHAVIORS = -1,  // GuiBehaviorsProperty
  GUI_PROP_TRANSITION = -2, // GuiTransitionProperty
  GUI_PROP_TOOLTIP = 0,     // the slots the runtime itself reads or writes
  GUI_PROP_PRESSED = 23,
  GUI_PROP_CHECKED = 24,
  GUI_PROP_HOVER = 25,
};

// How a slot's value reads. Plain slots hold values only the library reads; the computed value
// (a float vector) of a text, plain or bool slot is zero. Only colour, float and vector slots
// animate.
enum GuiSlotKind
{
  GUI_SLOT_TEXT,
  GUI_SLOT_PLAIN,
  GUI_SLOT_COLOR,  // D3dColor, computed as (r, g, b, a) / 255
  GUI_SLOT_FLOAT,  // computed in all four components
  GUI_SLOT_VECTOR, // vec4f
  GUI_SLOT_BOOL,
};
constexpr unsigned char gui_slot_kinds[NUM_GUI_PROPS] = {
    GUI_SLOT_TEXT,   GUI_SLOT_PLAIN,  GUI_SLOT_PLAIN,  GUI_SLOT_COLOR,  GUI_SLOT_FLOAT,  GUI_SLOT_VECTOR, // 0-5
    GUI_SLOT_FLOAT,  GUI_SLOT_FLOAT,  GUI_SLOT_FLOAT,  GUI_SLOT_FLOAT,  GUI_SLOT_COLOR,  GUI_SLOT_FLOAT,  // 6-11
    GUI_SLOT_COLOR,  GUI_SLOT_PLAIN,  GUI_SLOT_FLOAT,  GUI_SLOT_FLOAT,  GUI_SLOT_FLOAT,  GUI_SLOT_FLOAT,  // 12-17
    GUI_SLOT_COLOR,  GUI_SLOT_VECTOR, GUI_SLOT_VECTOR, GUI_SLOT_FLOAT,  GUI_SLOT_FLOAT,  GUI_SLOT_BOOL,   // 18-23
    GUI_SLOT_BOOL,   GUI_SLOT_BOOL,   GUI_SLOT_PLAIN,  GUI_SLOT_PLAIN,  GUI_SLOT_FLOAT,  GUI_SLOT_PLAIN,  // 24-29
    GUI_SLOT_FLOAT};                                                                                      // 30
inline GuiSlotKind gui_slot_kind(int slot) { return GuiSlotKind(gui_slot_kinds[slot]); }

// A tooltip text (slot 0): up to 256 characters.
typedef TempString<257> GuiText;

// Whether a property record with a value of value_size bytes can hold slot id: a record is read
// by its slot's kind, so it must be at least that large.
GAME_API bool gui_property_fits(int id, size_t value_size);

// One property of a chain. The head owns the chain: destroying a property destroys the rest.
class GAME_API BaseGuiProperty : public SecondHeapObject
{
public:
  BaseGuiProperty *next;
  int id; // a slot 0..30, or GUI_PROP_BEHAVIORS, GUI_PROP_TRANSITION

  BaseGuiProperty(int id, BaseGuiProperty *next) : next(next), id(id) {}
  BaseGuiProperty(const BaseGuiProperty &) = delete;
  BaseGuiProperty &operator=(const BaseGuiProperty &) = delete;
  virtual ~BaseGuiProperty();
};

// The value of slot id: bool, float, D3dColor, GuiText, or any value of a plain slot.
template <class T>
class GuiProperty : public BaseGuiProperty
{
public:
  T value;

  GuiProperty(int id, const T &value, BaseGuiProperty *next = nullptr) : BaseGuiProperty(id, next), value(value)
  {
    G_ASSERT(gui_property_fits(id, sizeof(T)));
  }
};

// The value of a vector slot (on the record's first 16-byte boundary after the id).
class GuiVectorProperty : public BaseGuiProperty
{
public:
  vec4f value;

  GuiVectorProperty(int id, vec4f value, BaseGuiProperty *next = nullptr) : BaseGuiProperty(id, next), value(value)
  {
    G_ASSERT(gui_property_fits(id, sizeof(vec4f)));
  }
};

// Behaviours to attach: names, each ended by a zero byte, the list ended by an empty name.
class GuiBehaviorsProperty : public BaseGuiProperty
{
public:
  const char *names;
  GuiBehaviorsProperty(const char *names, BaseGuiProperty *next = nullptr)
      : BaseGuiProperty(GUI_PROP_BEHAVIORS, next), names(names) {}
};

// An animator: the library's; it animates its slot from the value it was started from.
class GuiAnimator
{
public:
  virtual ~GuiAnimator() {}
  virtual void start(vec4f from) = 0;
};

// A transition: the library's; makes the animators of the slots it is set for.
class GuiTransition
{
public:
  virtual ~GuiTransition() {}
  virtual GuiAnimator *createAnimator() = 0;
};

// A transition for slots: a text of 1-based slot numbers, each 1..31; an empty one means every slot.
// The transition object is not owned.
class GuiTransitionProperty : public BaseGuiProperty
{
public:
  GuiTransition *transition;
  const char *slots;
  GuiTransitionProperty(GuiTransition *transition, const char *slots, BaseGuiProperty *next = nullptr)
      : BaseGuiProperty(GUI_PROP_TRANSITION, next), transition(transition), slots(slots) {}
};

// Events

enum
{
  GUI_EVENT_HITTEST = 2,
  GUI_EVENT_KEY = 4,
  GUI_EVENT_ENTER = 16,
  GUI_EVENT_LEAVE = 32,
  GUI_EVENT_BUTTON_UP = 64,
  GUI_EVENT_BUTTON_DOWN = 128,
  GUI_EVENT_MOVE = 256,
  GUI_EVENT_WHEEL = 512,
  GUI_EVENT_RESET = 1024,
  GUI_EVENT_TOOLTIP = 2048,
};

class GAME_API NewGuiEvent
{
public:
  int mask; // one GUI_EVENT_ bit
  explicit NewGuiEvent(int mask) : mask(mask) {}
  virtual ~NewGuiEvent();
};

class GAME_API NewGuiHittestEvent : public NewGuiEvent
{
public:
  float x, y;
  BaseGuiElement *result = nullptr; // the element hit
  NewGuiHittestEvent(float x, float y) : NewGuiEvent(GUI_EVENT_HITTEST), x(x), y(y) {}
};

class GAME_API NewGuiTooltipEvent : public NewGuiEvent
{
public:
  float x, y;
  NewGuiTooltipEvent(float x, float y) : NewGuiEvent(GUI_EVENT_TOOLTIP), x(x), y(y) {}
};

// An input event; its mask follows its type (BaseGuiScreen::processInputEvent).
class GAME_API NewGuiInputEvent : public NewGuiEvent
{
public:
  InputEvent input;
  explicit NewGuiInputEvent(const InputEvent &input) : NewGuiEvent(0), input(input) {}
};

// Behaviours

// What handle answers.
enum
{
  GUI_GO_ON = 0,
  GUI_CONSUMED = 1,
  GUI_SKIP_CHILDREN = 2,
};

// An event handler attached to elements; one object serves every element it is attached to.
class GAME_API NewGuiEventHandler
{
public:
  uint32_t mask; // the events it takes

  explicit NewGuiEventHandler(uint32_t mask) : mask(mask) {}
  // mode is the route the event travels (send_event).
  virtual int handle(NewGuiEvent *event, BaseGuiElement *element, int mode) = 0;
  virtual void attach(BaseGuiElement *element);
  virtual void detach(BaseGuiElement *element);
};

// "solid_box": the element is hit inside its rect; its earliest child that is hit wins over it.
class GAME_API NewGuiHittestHandler : public NewGuiEventHandler
{
public:
  NewGuiHittestHandler() : NewGuiEventHandler(GUI_EVENT_HITTEST) {}
  int handle(NewGuiEvent *event, BaseGuiElement *element, int mode) override;
  virtual bool hitTest(BaseGuiElement *element, float x, float y);
};

// "tooltip_box": the element's tooltip text is shown while the pointer is inside its rect.
class GAME_API TooltipBoxBehavior : public NewGuiEventHandler
{
public:
  TooltipBoxBehavior() : NewGuiEventHandler(GUI_EVENT_TOOLTIP) {}
  int handle(NewGuiEvent *event, BaseGuiElement *element, int mode) override;
  virtual bool showTooltip(BaseGuiElement *element, float x, float y);
};

// "button": pressed and hover follow the pointer; a release over the button clicks it.
class GAME_API ButtonBehavior : public NewGuiEventHandler
{
public:
  ButtonBehavior()
      : NewGuiEventHandler(GUI_EVENT_RESET | GUI_EVENT_BUTTON_DOWN | GUI_EVENT_BUTTON_UP | GUI_EVENT_LEAVE |
                           GUI_EVENT_ENTER) {}
  int handle(NewGuiEvent *event, BaseGuiElement *element, int mode) override;
  void attach(BaseGuiElement *element) override;
  void detach(BaseGuiElement *element) override;
  virtual void click(BaseGuiElement *element, NewGuiInputEvent *event);
};

// "checkbox": a click toggles checked.
class GAME_API CheckboxBehavior : public ButtonBehavior
{
public:
  void attach(BaseGuiElement *element) override;
  void click(BaseGuiElement *element, NewGuiInputEvent *event) override;
};

// "radio_button": a click checks the element and unchecks its siblings of the same behaviour.
class GAME_API RadioButtonBehavior : public ButtonBehavior
{
public:
  void attach(BaseGuiElement *element) override;
  void click(BaseGuiElement *element, NewGuiInputEvent *event) override;
};

extern GAME_API NewGuiHittestHandler gui_hittest_box_handler;
extern GAME_API ButtonBehavior *button_behavior;

// The handler registered under exactly this name, null when none.
GAME_API NewGuiEventHandler *get_behavior(const char *name);
// The name is kept by pointer; a name registered already keeps its first handler.
GAME_API void register_behavior(NewGuiEventHandler *handler, const char *name);
// "solid_box", "button", "checkbox", "radio_button", "tooltip_box".
GAME_API void register_std_behaviors();

// Routes of send_event; the route is the mode each element's handlers get.
enum
{
  GUI_ROUTE_DOWN_TO = 0,     // the root first, down the ancestors to the element (or from stop)
  GUI_ROUTE_UP_FROM = 1,     // the element, then its parents up to stop or the root
  GUI_ROUTE_ELEMENT = 2,     // the element alone
  GUI_ROUTE_SUBTREE = 3,     // the element, then its descendants in order
};
// The first non-zero answer of the handlers along the route; 0 for a null element.
GAME_API int send_event(NewGuiEvent *event, BaseGuiElement *element, int route, BaseGuiElement *stop);
// The element under the point, null when none.
GAME_API BaseGuiElement *hit_test(BaseGuiElement *root, float x, float y);

// Listeners

// One listener of a chain: the library's object, called with the chain's arguments.
template <class... A>
class GuiListener : public SecondHeapObject
{
public:
  GuiListener *next = nullptr;
  virtual ~GuiListener() {}
  virtual void call(A... args) = 0;
};

// A chain of listeners; it owns them. A listener must not delete the element it is called for.
template <class... A>
class GuiListenerChain
{
public:
  GuiListener<A...> *head = nullptr;

  GuiListenerChain() = default;
  GuiListenerChain(const GuiListenerChain &) = delete;
  GuiListenerChain &operator=(const GuiListenerChain &) = delete;
  ~GuiListenerChain()
  {
    while (head)
    {
      GuiListener<A...> *l = head;
      head = l->next;
      delete l;
    }
  }
  // Called after the listeners added before it.
  void add(GuiListener<A...> *listener)
  {
    GuiListener<A...> **at = &head;
    while (*at)
      at = &(*at)->next;
    *at = listener;
  }
  void call(A... args) const
  {
    for (GuiListener<A...> *l = head; l; l = l->next)
      l->call(args...);
  }
};

// Elements

// The element fields the runtime reads. An element owns its children, its own properties, its
// animators and its listeners; deleting it deletes its subtree, takes it out of its parent and
// out of every screen that points at it.
class GAME_API BaseGuiElement : public SecondHeapObject
{
public:
  BaseGuiElement *parent = nullptr;
  DynArray<BaseGuiElement *> children; // in drawing and hit-test order
  DynArray<NewGuiEventHandler *> behaviors;
  uint32_t behaviorMask = 0;
  uintptr_t props[NUM_GUI_PROPS] = {}; // the slot's property; bit 0 set when it is the element's own
  BaseGuiProperty *localProps = nullptr;
  GuiAnimator *animators[NUM_GUI_PROPS] = {};
  bool styleDirty = true; // a new element has no style yet
  vec4f rect;             // (x0, y0, x1, y1) in pixels
  GuiListenerChain<> onPress, onRelease;
  GuiListenerChain<bool> onValue, onChange; // the checked value
  GuiListenerChain<BaseGuiElement *, int> onClick; // the element and the input event's key

  BaseGuiElement();
  BaseGuiElement(const BaseGuiElement &) = delete;
  BaseGuiElement &operator=(const BaseGuiElement &) = delete;
  virtual ~BaseGuiElement();
  virtual bool isHidden() = 0;
  virtual bool isEnabled() = 0;
  virtual void layout(vec4f rect, float unit) = 0;

  // Appends a child of no other parent.
  void addChild(BaseGuiElement *child);

  void addBehavior(NewGuiEventHandler *handler); // once; null attaches nothing
  bool addBehavior(const char *name);            // false when no behaviour has that name
  bool hasBehavior(NewGuiEventHandler *handler) const;

  // The property joins the element's own (its next is replaced) and takes its slot.
  void setLocalProperty(BaseGuiProperty *property);
  BaseGuiProperty *getProperty(int slot) const { return (BaseGuiProperty *)(props[slot] & ~uintptr_t(1)); }
  bool ownsProperty(int slot) const { return props[slot] & 1; }
  // The slot's value as its kind reads it; the slot's default when it is empty.
  vec4f calcPropValue(int slot) const;
  // Property 0, empty when there is none.
  void getTooltipText(GuiText &text) const;

  bool isPressed() const { return getBool(GUI_PROP_PRESSED); }
  bool isChecked() const { return getBool(GUI_PROP_CHECKED); }
  bool isHover() const { return getBool(GUI_PROP_HOVER); }
  // Unless quiet, the element and its parent are restyled next time.
  void setPressed(bool value, bool quiet = false) { setBool(GUI_PROP_PRESSED, value, quiet); }
  void setChecked(bool value, bool quiet = false) { setBool(GUI_PROP_CHECKED, value, quiet); }
  void setHover(bool value, bool quiet = false) { setBool(GUI_PROP_HOVER, value, quiet); }

  void clearAnimators();

private:
  bool getBool(int slot) const;
  void setBool(int slot, bool value, bool quiet);
};

// Styles

// Which elements a sheet applies to, and where it stands among the matching sheets: the library's.
class GuiSelector
{
public:
  virtual ~GuiSelector() {}
  virtual bool matches(BaseGuiElement *element) = 0;
  virtual int getOrder() = 0; // a higher order wins
};

// An ordered set of sheets. It owns the sheets' selectors and property chains.
class GAME_API GuiStyle
{
public:
  struct GAME_API Sheet
  {
    GuiSelector *selector;
    BaseGuiProperty *props;
    int order;
    ~Sheet();
  };
  DynArray<Sheet> sheets;

  GuiStyle() = default;
  GuiStyle(const GuiStyle &) = delete;
  GuiStyle &operator=(const GuiStyle &) = delete;
  void addSheet(GuiSelector *selector, BaseGuiProperty *props);
  // Destroys every sheet.
  void clear();
  // Resolves the element's slots when forced or when it is marked dirty, then its children's.
  void restyle(BaseGuiElement *element, bool force);
};

extern GAME_API GuiStyle common_style, spells_style, tooltip_style;

// Screens

// A screen: a tree of elements, the element the pointer is captured by (a button went down on
// it), the element under the pointer and the screen's style. The library's screens derive from it.
class GAME_API BaseGuiScreen
{
public:
  BaseGuiElement *root = nullptr;
  BaseGuiElement *captured = nullptr;
  BaseGuiElement *hover = nullptr;
  GuiStyle *style = nullptr;

  BaseGuiScreen();
  BaseGuiScreen(const BaseGuiScreen &) = delete;
  BaseGuiScreen &operator=(const BaseGuiScreen &) = delete;
  virtual ~BaseGuiScreen();
  // Detaches the screen from the library's code before the library is unloaded.
  virtual void unlink() = 0;
  // Delivers one input event to the element (null: to none).
  virtual void processInputEvent(NewGuiInputEvent *event, BaseGuiElement *element);

  // Every queued input event, then the tooltip query; the library calls it each frame.
  void processInput();
  // Nothing captured, nothing under the pointer.
  void resetState();
  // The tree restyled, then laid out over the back buffer.
  void restyle();
};

// The back buffer's size (the renderer's; a size tests set in the native tree).
void get_gui_screen_size(int &width, int &height);
