// gui.h -- the launcher's retained-mode GUI: a tree of boxes sized in pixels, font units or
// percent of the parent, events sent through the tree, behaviours, and the screen that lays
// the tree out, draws it and turns queued input into hover, capture and button events.
#pragma once
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/utils.h"
#include "launcher/swrender.h"

class GuiNode;
class GuiScreen;

// The node's lists: DynArray with the emptiness test its invariants are stated in.
template <class T>
struct GuiList : DynArray<T>
{
  bool empty() const { return this->isEmpty(); }
};

enum
{
  GUILEN_AUTO = 0, GUILEN_PIXELS, GUILEN_UNITS, GUILEN_PERCENT_W, GUILEN_PERCENT_H
};

struct GuiLen
{
  float value;
  int mode;

  GuiLen() : value(0), mode(GUILEN_AUTO) {}
  GuiLen(float v, int m) : value(v), mode(m) {}
  static GuiLen pixels(float v) { return GuiLen(v, GUILEN_PIXELS); }
  static GuiLen units(float v) { return GuiLen(v, GUILEN_UNITS); }

  bool isAuto() const { return mode == GUILEN_AUTO; }
  // Percent modes take the parent's content width (wbase) or height (hbase).
  float eval(float unit, float wbase, float hbase, float autoValue) const
  {
    switch (mode)
    {
    case GUILEN_AUTO: return autoValue;
    case GUILEN_PIXELS: return value;
    case GUILEN_UNITS: return value * unit;
    case GUILEN_PERCENT_W: return value * 0.01f * wbase;
    case GUILEN_PERCENT_H: return value * 0.01f * hbase;
    }
    G_ASSERT(!"unknown GuiLen mode");
    return 0;
  }
};

// Top, left, right, bottom.
struct GuiLenQuad
{
  GuiLen top, left, right, bottom;

  GuiLenQuad(GuiLen all) : top(all), left(all), right(all), bottom(all) {}
  GuiLenQuad(GuiLen vert, GuiLen horz) : top(vert), left(horz), right(horz), bottom(vert) {}
  GuiLenQuad(GuiLen t, GuiLen horz, GuiLen b) : top(t), left(horz), right(horz), bottom(b) {}
  GuiLenQuad(GuiLen t, GuiLen l, GuiLen r, GuiLen b) : top(t), left(l), right(r), bottom(b) {}
};

struct GuiRect
{
  float top = 0, left = 0, right = 0, bottom = 0;

  GuiRect() {}
  GuiRect(float t, float l, float r, float b) : top(t), left(l), right(r), bottom(b) {}
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  void grow(float t, float l, float r, float b) { top -= t, left -= l, right += r, bottom += b; }
  void shrink(float t, float l, float r, float b) { top += t, left += l, right -= r, bottom -= b; }
  void moveX(float d) { left += d, right += d; }
  void moveY(float d) { top += d, bottom += d; }
};

// Event masks.
enum
{
  GUIEV_COMMAND = 1, GUIEV_HITTEST = 2, GUIEV_KEY = 4, GUIEV_ENTER = 16, GUIEV_LEAVE = 32,
  GUIEV_BUTTON_UP = 64, GUIEV_BUTTON_DOWN = 128, GUIEV_MOVE = 256, GUIEV_WHEEL = 512,
  GUIEV_NOTIFY = 1024
};

// Ways of sending an event: ancestors first, bubbling up, one node, depth first.
enum
{
  GUISEND_ANCESTORS_FIRST = 0, GUISEND_BUBBLE, GUISEND_NODE, GUISEND_DEPTH_FIRST
};

// Handler answers.
enum
{
  GUI_UNHANDLED = 0, GUI_HANDLED, GUI_HANDLED_NO_DESCENT
};

struct GuiEvent
{
  int mask;
  explicit GuiEvent(int m) : mask(m) {}
  virtual ~GuiEvent() {}
};

struct GuiInputEvent : GuiEvent
{
  InputEvent input;
  GuiInputEvent(int m, const InputEvent &e) : GuiEvent(m), input(e) {}
};

// A node's hidden bit changed; sent down its subtree.
struct GuiNotifyEvent : GuiEvent
{
  GuiNode *node;
  explicit GuiNotifyEvent(GuiNode *n) : GuiEvent(GUIEV_NOTIFY), node(n) {}
};

struct GuiCommandEvent : GuiEvent
{
  int id, value;
  GuiNode *source;
  GuiCommandEvent(int i, int v, GuiNode *s) : GuiEvent(GUIEV_COMMAND), id(i), value(v), source(s) {}
};

struct GuiHittestEvent : GuiEvent
{
  float x, y;
  GuiNode *result = nullptr;
  GuiHittestEvent(float px, float py) : GuiEvent(GUIEV_HITTEST), x(px), y(py) {}
};

class GuiEventHandler
{
public:
  int mask;
  explicit GuiEventHandler(int m) : mask(m) {}
  virtual int handle(GuiEvent *event, GuiNode *node, int mode) = 0;
  virtual void attach(GuiNode *node) = 0;
  virtual void detach(GuiNode *node) = 0;

protected:
  ~GuiEventHandler() {}
};

// Accepts a hit inside the node's box and border; one shared instance.
class GuiHittestHandler final : public GuiEventHandler
{
public:
  GuiHittestHandler() : GuiEventHandler(GUIEV_HITTEST) {}
  int handle(GuiEvent *event, GuiNode *node, int mode) override;
  void attach(GuiNode *) override {}
  void detach(GuiNode *) override {}
  virtual bool contains(GuiNode *node, float x, float y);
};

// Three faces (".normal", ".over", ".pressed") of which one shows; a release over the node
// sends its command. Owned by its node: deleted on detach.
class ButtonEventHandler final : public GuiEventHandler
{
public:
  GuiNode *node = nullptr;
  GuiNode *normalFace = nullptr, *overFace = nullptr, *pressedFace = nullptr;

  ButtonEventHandler() : GuiEventHandler(GUIEV_ENTER | GUIEV_LEAVE | GUIEV_BUTTON_UP | GUIEV_BUTTON_DOWN | GUIEV_NOTIFY) {}
  int handle(GuiEvent *event, GuiNode *node, int mode) override;
  void attach(GuiNode *node) override;
  void detach(GuiNode *node) override;
  void showOnly(GuiNode *face);
};

class GuiBehaviour
{
public:
  virtual const char *name() = 0;
  virtual void apply(GuiNode *node) = 0;

protected:
  ~GuiBehaviour() {}
};

class GuiNode
{
public:
  GuiRect contentRect, boxRect, outerRect;
  float borderWidths[4] = {0, 0, 0, 0}; // top, left, right, bottom
  char name[64] = "";
  GuiNode *parent = nullptr;
  GuiList<GuiNode *> children;
  uint32_t bgColor = 0;
  uint32_t borderColors[4] = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
  TempString<256> text;
  uint32_t textColor = 0xFFFFFFFF;
  unsigned char textScale = 1;
  signed char alignX = 0, alignY = 0;
  unsigned char flags = 0;
  GuiLen width, height;
  GuiLen offsetX = GuiLen::units(0), offsetY = GuiLen::units(0);
  GuiLenQuad inset = GuiLen::units(0), border = GuiLen::units(0), margin = GuiLen::units(0);
  GuiList<GuiEventHandler *> handlers;
  int eventMask = 0;
  int commandId = 0;

  enum { HIDDEN = 1 };

  GuiNode() {}
  GuiNode(const GuiNode &) = delete;
  GuiNode &operator=(const GuiNode &) = delete;
  ~GuiNode();

  void setName(const char *n);
  void addChild(GuiNode *child, int index);
  void detach();
  GuiNode *findByName(const char *n);
  GuiNode *findById(int id);
  void setHidden(bool hide);
  bool isHidden() const { return flags & HIDDEN; }
  bool isVisible() const;
  void addHandler(GuiEventHandler *handler, int index);
  void removeHandler(GuiEventHandler *handler);
  void applyBehaviour(const char *behaviourName);

  // Box layout.
  void place(GuiScreen *screen);
  void measure(GuiScreen *screen, float &w, float &h);
  void measureContent(GuiScreen *screen, float &w, float &h);
};

// Returns the first non-zero handler answer; stop may be null (up to the root).
int send_gui_event(GuiEvent *event, GuiNode *node, int mode, GuiNode *stop);
GuiNode *gui_hit_test(GuiNode *node, float x, float y);

void register_behaviour(GuiBehaviour *b);
void unregister_behaviour(GuiBehaviour *b);
GuiBehaviour *find_behaviour(const char *name);
void register_std_behaviours();

class GuiScreen
{
public:
  GuiNode *root;
  GuiNode *captured = nullptr, *hovered = nullptr;
  int scale = 1;
  int cols, rows;
  IGuiRenderer *renderer;

  GuiScreen(IGuiRenderer *r, GuiNode *rootNode, int c, int rw);
  GuiScreen(const GuiScreen &) = delete;
  GuiScreen &operator=(const GuiScreen &) = delete;
  virtual ~GuiScreen();
  virtual float unitSize();
  virtual GuiRect rootRect();
  virtual void measureNode(GuiNode *node, float &w, float &h);
  virtual void drawNode(GuiNode *node);
  virtual void draw();
  virtual void processInput();
  virtual void processInputEvent(const InputEvent &event, GuiNode *target);
  virtual void relayout();
};
