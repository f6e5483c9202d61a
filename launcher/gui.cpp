// gui.cpp -- the launcher's GUI nodes, event routing, hit test, behaviours and screen.
#include "launcher/gui.h"
#include <string.h>
#include <strings.h>

// Mouse buttons in InputEvent::mods and as key codes.
static const int HELD_BUTTONS = INPUT_MOD_LEFT_HELD | INPUT_MOD_RIGHT_HELD;
static const int KEY_LBUTTON = 1, KEY_RBUTTON = 2;

// Leaves the parent's list first, so no pointer to this node stays there. Children are deleted, so
// they must come from new. Handlers go last, when the child nodes no longer exist, so a handler's
// detach must not touch them.
GuiNode::~GuiNode()
{
  detach();
  while (!children.isEmpty())
    delete children.last(); // each child detaches itself
  while (!handlers.isEmpty())
    removeHandler(handlers.last());
  G_ASSERT(children.empty());
  G_ASSERT(handlers.empty());
}

void GuiNode::setName(const char *n)
{
  strncpy(name, n ? n : "", sizeof(name) - 1);
  // strncpy adds no terminator when the source fills the space, so longer names are cut to 63
  // characters.
  name[sizeof(name) - 1] = 0;
}

// A negative index counts from the end: -1 inserts before the current last child.
static int insert_index(int index, int count)
{
  // With 3 entries, -1 becomes 2, -5 becomes -2 and then 0, and 9 is cut to 3, which appends.
  if (index < 0)
    index += count;
  return index < 0 ? 0 : index > count ? count : index;
}

void GuiNode::addChild(GuiNode *child, int index)
{
  // Detaching first keeps a node under one parent. The size is read afterwards, so moving a node
  // to the end of its own parent's list of 3 clamps index 3 to 2.
  child->detach();
  children.insert(insert_index(index, children.size()), 1, &child);
  child->parent = this;
}

void GuiNode::detach()
{
  if (!parent)
    return;
  GuiList<GuiNode *> &list = parent->children;
  for (int i = list.size() - 1; i >= 0; i--)
    if (list[i] == this)
    {
      list.remove(i, 1);
      break;
    }
  parent = nullptr;
}

GuiNode *GuiNode::findByName(const char *n)
{
  // Unnamed nodes hold an empty name, so an empty search must fail here or it would match the
  // first of them.
  if (!n || !*n)
    return nullptr;
  if (strcmp(name, n) == 0)
    return this;
  for (int i = 0; i < children.size(); i++)
    if (GuiNode *found = children[i]->findByName(n))
      return found;
  return nullptr;
}

GuiNode *GuiNode::findById(int id)
{
  if (!id)
    return nullptr;
  if (commandId == id)
    return this;
  for (int i = 0; i < children.size(); i++)
    if (GuiNode *found = children[i]->findById(id))
      return found;
  return nullptr;
}

void GuiNode::setHidden(bool hide)
{
  // Only a real change is announced. Buttons in the subtree answer the notification by calling
  // setHidden on their faces, so repeats must stay silent.
  if (isHidden() == hide)
    return;
  flags = hide ? (flags | HIDDEN) : (flags & ~HIDDEN);
  GuiNotifyEvent ev(this);
  send_gui_event(&ev, this, GUISEND_DEPTH_FIRST, nullptr);
}

bool GuiNode::isVisible() const
{
  for (const GuiNode *n = this; n; n = n->parent)
    if (n->isHidden())
      return false;
  return true;
}

void GuiNode::addHandler(GuiEventHandler *handler, int index)
{
  handlers.insert(insert_index(index, handlers.size()), 1, &handler);
  handler->attach(this);
  // deliver() skips a node by this union of masks, so a handler's mask must not change while it is
  // attached.
  eventMask |= handler->mask;
}

void GuiNode::removeHandler(GuiEventHandler *handler)
{
  for (int i = handlers.size() - 1; i >= 0; i--)
    if (handlers[i] == handler)
    {
      // Taken off the list before detach, because detach may delete the handler, as a button's
      // does.
      handlers.remove(i, 1);
      handler->detach(this);
      break;
    }
  // Rebuilt from the remaining handlers, since another one may need the same bits as the one
  // removed.
  eventMask = 0;
  for (int i = 0; i < handlers.size(); i++)
    eventMask |= handlers[i]->mask;
}

void GuiNode::applyBehaviour(const char *behaviourName)
{
  if (GuiBehaviour *b = find_behaviour(behaviourName))
    b->apply(this);
}

// --- events

static int deliver(GuiEvent *event, GuiNode *node, int mode)
{
  if (!(node->eventMask & event->mask))
    return GUI_UNHANDLED;
  for (int i = 0; i < node->handlers.size(); i++)
  {
    GuiEventHandler *h = node->handlers[i];
    if (h->mask & event->mask)
      if (int r = h->handle(event, node, mode))
        return r;
  }
  return GUI_UNHANDLED;
}

// stop is inclusive: it still receives the event, and nothing above it does. Sending to one node
// or depth first does not depend on it.
int send_gui_event(GuiEvent *event, GuiNode *node, int mode, GuiNode *stop)
{
  if (!node)
    return GUI_UNHANDLED;
  switch (mode)
  {
  case GUISEND_ANCESTORS_FIRST:
    if (node != stop && node->parent)
      if (int r = send_gui_event(event, node->parent, mode, stop))
        return r;
    return deliver(event, node, mode);
  case GUISEND_BUBBLE:
    for (GuiNode *n = node; n; n = n->parent)
    {
      if (int r = deliver(event, n, mode))
        return r;
      if (n == stop)
        break;
    }
    return GUI_UNHANDLED;
  case GUISEND_NODE:
    return deliver(event, node, mode);
  default:
  {
    int r = deliver(event, node, mode);
    // This answer skips the node's children but is reported as unhandled, so the walk goes on to
    // its siblings.
    if (r == GUI_HANDLED_NO_DESCENT)
      return GUI_UNHANDLED;
    if (r)
      return r;
    for (int i = 0; i < node->children.size(); i++)
      if (int c = send_gui_event(event, node->children[i], mode, stop))
        return c;
    return GUI_UNHANDLED;
  }
  }
}

// A parent is asked before its children and the first acceptance ends the walk, so a solid parent
// wins over solid children. The result is null when no node accepts.
GuiNode *gui_hit_test(GuiNode *node, float x, float y)
{
  GuiHittestEvent ev(x, y);
  send_gui_event(&ev, node, GUISEND_DEPTH_FIRST, nullptr);
  return ev.result;
}

bool GuiHittestHandler::contains(GuiNode *node, float x, float y)
{
  const GuiRect &r = node->boxRect;
  const float *b = node->borderWidths;
  // Right and bottom edges are exclusive, so two touching boxes never both claim a point. With
  // left 10, right 50 and borders of 1, x runs from 9 to just under 51.
  return !node->isHidden() && x >= r.left - b[1] && x < r.right + b[2] && y >= r.top - b[0] &&
         y < r.bottom + b[3];
}

int GuiHittestHandler::handle(GuiEvent *event, GuiNode *node, int)
{
  GuiHittestEvent *ev = dynamic_cast<GuiHittestEvent *>(event);
  if (!ev || !contains(node, ev->x, ev->y))
    return GUI_UNHANDLED;
  ev->result = node;
  return GUI_HANDLED;
}

// Shared by all solid nodes; its detach does nothing, so removing it from one node leaves it
// usable by the others.
static GuiHittestHandler hittest_handler;

// The faces are looked up once, so they must be in the subtree before the behaviour is applied. A
// missing one stays null and is skipped by showOnly.
void ButtonEventHandler::attach(GuiNode *n)
{
  node = n;
  normalFace = n->findByName(".normal");
  overFace = n->findByName(".over");
  pressedFace = n->findByName(".pressed");
  showOnly(normalFace);
}

void ButtonEventHandler::detach(GuiNode *) { delete this; }

void ButtonEventHandler::showOnly(GuiNode *face)
{
  GuiNode *faces[3] = {normalFace, overFace, pressedFace};
  for (GuiNode *f : faces)
    if (f)
      f->setHidden(f != face); // a face shared under two names: shown when either is chosen
}

int ButtonEventHandler::handle(GuiEvent *event, GuiNode *n, int)
{
  if (event->mask == GUIEV_NOTIFY)
  {
    // Showing or hiding the button or an ancestor resets its face. Answering unhandled lets the
    // notification reach the rest of the subtree.
    showOnly(normalFace);
    return GUI_UNHANDLED;
  }
  GuiInputEvent *ev = dynamic_cast<GuiInputEvent *>(event);
  if (!ev || !n->isVisible())
    return GUI_UNHANDLED;
  bool held = ev->input.mods & HELD_BUTTONS;
  switch (event->mask)
  {
  case GUIEV_ENTER: showOnly(held ? pressedFace : overFace); break;
  case GUIEV_LEAVE: showOnly(normalFace); break;
  case GUIEV_BUTTON_DOWN: showOnly(pressedFace); break;
  case GUIEV_BUTTON_UP:
  {
    // The result must be the button's own node, so that node also needs a hit handler, such as
    // solidBox gives; without one no command is sent.
    bool over = gui_hit_test(n, ev->input.x, ev->input.y) == n;
    showOnly(held ? pressedFace : over ? overFace : normalFace);
    // While mods still reports a held button the face stays pressed and no command goes out.
    if (!held && over)
    {
      GuiCommandEvent cmd(n->commandId, ev->input.key, n);
      send_gui_event(&cmd, n, GUISEND_BUBBLE, nullptr);
    }
    break;
  }
  default: return GUI_UNHANDLED;
  }
  return GUI_HANDLED;
}

// --- behaviours

static DynArray<GuiBehaviour *> behaviour_list;

void register_behaviour(GuiBehaviour *b)
{
  // The list keeps bare pointers and never deletes them, so a behaviour must outlive its
  // registration.
  if (behaviour_list.find(b, 0) < 0)
    behaviour_list.append(b);
}

void unregister_behaviour(GuiBehaviour *b)
{
  int i = behaviour_list.find(b, 0);
  if (i >= 0)
    behaviour_list.removeFast(i, 1);
}

GuiBehaviour *find_behaviour(const char *name)
{
  for (int i = 0; i < behaviour_list.size(); i++)
    if (strcasecmp(behaviour_list[i]->name(), name) == 0)
      return behaviour_list[i];
  return nullptr;
}

class SolidBoxBehaviour final : public GuiBehaviour
{
public:
  const char *name() override { return "solidBox"; }
  void apply(GuiNode *node) override { node->addHandler(&hittest_handler, node->handlers.size()); }
};

class ButtonBehaviour final : public GuiBehaviour
{
public:
  const char *name() override { return "button"; }
  // Each node gets its own handler because it stores that node's faces; detach deletes it.
  void apply(GuiNode *node) override { node->addHandler(new ButtonEventHandler, node->handlers.size()); }
};

static SolidBoxBehaviour solid_box_behaviour;
static ButtonBehaviour button_behaviour;

void register_std_behaviours()
{
  register_behaviour(&solid_box_behaviour);
  register_behaviour(&button_behaviour);
}

// --- screen

GuiScreen::GuiScreen(IGuiRenderer *r, GuiNode *rootNode, int c, int rw)
    : root(rootNode), cols(c), rows(rw), renderer(r)
{
  // A virtual call in a constructor runs this class's version, so a derived relayout is not
  // reached from here.
  relayout();
}

// The screen owns the whole node tree but not the renderer, which is left alone.
GuiScreen::~GuiScreen()
{
  captured = hovered = nullptr;
  delete root;
  root = nullptr;
}

float GuiScreen::unitSize() { return float(renderer->fontHeight() * scale); }

GuiRect GuiScreen::rootRect() { return GuiRect(0, 0, float(renderer->width()), float(renderer->height())); }

void GuiScreen::drawNode(GuiNode *node)
{
  if (node->isHidden())
    return;
  const GuiRect &r = node->boxRect;
  const float *bw = node->borderWidths;
  const uint32_t *bc = node->borderColors;
  if (node->bgColor)
    renderer->fillRect(r.left, r.top, r.right, r.bottom, node->bgColor);
  // Each of the four strips takes one corner: top the top left, left the bottom left, right the
  // top right, bottom the bottom right. Without overlap a translucent border is not blended twice
  // at the corners.
  if (bw[0] > 0 && bc[0])
    renderer->fillRect(r.left - bw[1], r.top - bw[0], r.right, r.top, bc[0]);
  if (bw[1] > 0 && bc[1])
    renderer->fillRect(r.left - bw[1], r.top, r.left, r.bottom + bw[3], bc[1]);
  if (bw[2] > 0 && bc[2])
    renderer->fillRect(r.right, r.top - bw[0], r.right + bw[2], r.bottom, bc[2]);
  if (bw[3] > 0 && bc[3])
    renderer->fillRect(r.left, r.bottom, r.right + bw[2], r.bottom + bw[3], bc[3]);
  if (node->text[0] && node->textColor)
  {
    const GuiRect &c = node->contentRect;
    float x = node->alignX < 0 ? c.left : node->alignX > 0 ? c.right : (c.left + c.right) * 0.5f;
    float y = node->alignY < 0 ? c.top : node->alignY > 0 ? c.bottom : (c.top + c.bottom) * 0.5f;
    renderer->drawText(node->text, -1, x, y, node->alignX, node->alignY, node->textColor,
                       node->textScale * scale);
  }
  for (int i = 0; i < node->children.size(); i++)
    drawNode(node->children[i]);
}

void GuiScreen::draw() { drawNode(root); }

void GuiScreen::processInput()
{
  InputEvent e;
  while (getEvent(e))
  {
    GuiNode *target;
    if (!captured)
    {
      if (!root)
        continue;
      // Hover is settled before the event is delivered, so a node gets its enter before the first
      // move or press. A miss gives a null target, which send_gui_event ignores.
      GuiNode *hit = gui_hit_test(root, e.x, e.y);
      if (hit != hovered)
      {
        if (hovered)
        {
          GuiInputEvent leave(GUIEV_LEAVE, e);
          send_gui_event(&leave, hovered, GUISEND_NODE, nullptr);
        }
        hovered = hit;
        if (hit)
        {
          GuiInputEvent enter(GUIEV_ENTER, e);
          send_gui_event(&enter, hit, GUISEND_NODE, nullptr);
        }
      }
      target = hit;
    }
    else if (getKeyState(KEY_LBUTTON) || getKeyState(KEY_RBUTTON))
    {
      // During a drag only the captured node can be hovered. Pressing A and moving over B sends A
      // a leave and B nothing; coming back sends A an enter.
      GuiNode *hit = gui_hit_test(root, e.x, e.y);
      if (hit != hovered)
      {
        if (hovered)
        {
          GuiInputEvent leave(GUIEV_LEAVE, e);
          send_gui_event(&leave, hovered, GUISEND_NODE, nullptr);
          hovered = nullptr;
        }
        if (hit == captured)
        {
          hovered = hit;
          GuiInputEvent enter(GUIEV_ENTER, e);
          send_gui_event(&enter, hit, GUISEND_NODE, nullptr);
        }
      }
      target = captured;
    }
    else
    {
      // Both buttons are up, so capture ends, yet this event still goes to the captured node: a
      // button must see its release even when the pointer is elsewhere.
      target = captured;
      captured = nullptr;
    }
    processInputEvent(e, target);
  }
}

void GuiScreen::processInputEvent(const InputEvent &event, GuiNode *target)
{
  int mask = 0;
  switch (event.type)
  {
  // Later events go to this target until both buttons are up. A press on nothing stores null,
  // which means no capture.
  case INPUT_BUTTON_DOWN: mask = GUIEV_BUTTON_DOWN, captured = target; break;
  case INPUT_BUTTON_UP: mask = GUIEV_BUTTON_UP; break;
  case INPUT_MOUSE_MOVE: mask = GUIEV_MOVE; break;
  case INPUT_WHEEL: mask = GUIEV_WHEEL; break;
  case INPUT_KEY_DOWN:
  case INPUT_KEY_UP: mask = GUIEV_KEY; break;
  default: G_ASSERT(!"unknown input event type");
  }
  GuiInputEvent ev(mask, event);
  send_gui_event(&ev, target, GUISEND_BUBBLE, root);
}
