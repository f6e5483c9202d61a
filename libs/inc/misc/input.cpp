// input.cpp -- the input queue and key bits. Invariant: a key byte is only ever indexed by a
// code in 0..255; pushes outside that range queue their event but touch no key byte.
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/baseHooks.h"
#include <stdlib.h>

namespace
{
// Keeps pushed input in two forms: a linked queue of events, and a running state of key bits, last
// key and character, wheel sum and mouse position. push_input_event feeds both; getEvent takes
// events from the head without touching the state, while clear_input empties the queue and resets
// the state except for the mouse position. Questions about the window system go through
// input_system, using the window that init_input stores, so that call comes first. Nothing here
// locks, so pushing and reading belong on one thread.
struct Node
{
  InputEvent event;
  Node *next;
};

// Both are null when the queue is empty; the tail lets a push append without walking the list.
Node *queue_head = nullptr, *queue_tail = nullptr;
unsigned char key_bits[256]; // bit 0 went down, bit 1 went up, since the last clear
int last_key = 0, last_char = 0, wheel_sum = 0;
float mouse_x = 0, mouse_y = 0;
HWND input_window = nullptr;
bool mouse_captured = false, mouse_over = false;

const int WENT_DOWN = 1, WENT_UP = 2;

// The cast turns negative codes into large values, so -1 fails the same test as 256.
bool is_key_code(int key) { return unsigned(key) < 256; }

// Virtual-key codes of the keyboard state the modifier bits come from.
const int vk_lbutton = 0x01, vk_rbutton = 0x02, vk_mbutton = 0x04, vk_shift = 0x10, vk_control = 0x11,
          vk_menu = 0x12, vk_capital = 0x14, vk_numlock = 0x90, vk_scroll = 0x91;

// In a state byte the high bit means held and the low bit means toggled on, hence the two tests.
int modifier_bits(const unsigned char state[256])
{
  auto held = [&](int vk) { return (state[vk] & 0x80) != 0; };
  auto on = [&](int vk) { return (state[vk] & 1) != 0; };
  return (held(vk_shift) ? INPUT_MOD_SHIFT_HELD : 0) | (held(vk_control) ? INPUT_MOD_CTRL_HELD : 0) |
         (held(vk_menu) ? INPUT_MOD_ALT_HELD : 0) | (on(vk_capital) ? INPUT_MOD_CAPS_LOCK : 0) |
         (on(vk_scroll) ? INPUT_MOD_SCROLL_LOCK : 0) | (on(vk_numlock) ? INPUT_MOD_NUM_LOCK : 0) |
         (held(vk_lbutton) ? INPUT_MOD_LEFT_HELD : 0) | (held(vk_rbutton) ? INPUT_MOD_RIGHT_HELD : 0) |
         (held(vk_mbutton) ? INPUT_MOD_MIDDLE_HELD : 0);
}

float clamp_to_area(float v, int size)
{
  if (v < 0)
    v = 0;
  if (v > float(size - 1))
    v = float(size - 1);
  return v;
}
} // namespace

void init_input(HWND window)
{
  input_window = window;
  int x = 0, y = 0;
  if (input_system->cursorPos(window, x, y))
  {
    mouse_x = float(x);
    mouse_y = float(y);
  }
  for (unsigned char &b : key_bits)
    b = 0;
}

HWND get_app_window() { return input_window; }

// For the wheel, key carries the delta and x, y are screen pixels; key events ignore x, y and take
// the last known mouse position.
void push_input_event(int type, int key, int scan, int flags, int x, int y)
{
  Node *node = static_cast<Node *>(malloc(sizeof(Node)));
  if (!node)
    return; // out of memory: the event is lost, nothing else is
  InputEvent &e = node->event;
  e.ch = 0;
  unsigned char state[256];
  input_system->readKeyboard(state);
  float px = float(x), py = float(y);
  e.key = key;
  e.wheel = 0;

  switch (type)
  {
  case INPUT_KEY_DOWN:
  case INPUT_KEY_UP:
    if (is_key_code(key))
    {
      // An auto-repeat is queued but sets no bit, so a key that stays held does not report keyDown
      // again after clear_input.
      if (type == INPUT_KEY_UP)
        key_bits[key] |= WENT_UP;
      else if (!(flags & INPUT_MOD_REPEAT))
        key_bits[key] |= WENT_DOWN;
      e.ch = input_system->translateKey(key, scan, state) & 0xFFFF;
    }
    break;
  case INPUT_BUTTON_DOWN:
    if (is_key_code(key))
      key_bits[key] |= WENT_DOWN;
    // With the capture set, the window keeps getting mouse messages when a drag leaves it.
    input_system->captureMouse(input_window);
    mouse_captured = true;
    break;
  case INPUT_BUTTON_UP:
    if (is_key_code(key))
      key_bits[key] |= WENT_UP;
    input_system->releaseMouse();
    // Puts the cursor back at the last recorded position, which the event also reports instead of
    // x, y.
    input_system->moveCursor(input_window, int(mouse_x), int(mouse_y));
    px = mouse_x;
    py = mouse_y;
    mouse_captured = false;
    break;
  case INPUT_WHEEL:
  {
    e.key = 0;
    e.wheel = key;
    int cx = x, cy = y;
    input_system->screenToClient(input_window, cx, cy);
    px = float(cx);
    py = float(cy);
    break;
  }
  default:
    break;
  }

  e.type = type;
  e.mods = flags | modifier_bits(state);
  if (type == INPUT_KEY_DOWN || type == INPUT_KEY_UP)
  {
    e.x = mouse_x;
    e.y = mouse_y;
  }
  else
  {
    e.x = clamp_to_area(px, base_hooks.input_area_width());
    e.y = clamp_to_area(py, base_hooks.input_area_height());
  }

  node->next = nullptr;
  if (queue_tail)
    queue_tail->next = node;
  else
    queue_head = node;
  queue_tail = node;

  if (type == INPUT_KEY_DOWN || type == INPUT_BUTTON_DOWN)
  {
    last_key = e.key;
    last_char = e.ch;
  }
  else if (type == INPUT_MOUSE_MOVE)
  {
    // Stores the clamped position: in an area 800 wide, a move to x = 805 is kept as 799.
    mouse_x = e.x;
    mouse_y = e.y;
  }
  else if (type == INPUT_WHEEL)
    wheel_sum += e.wheel;
}

bool getEvent(InputEvent &event)
{
  Node *node = queue_head;
  if (!node)
    return false;
  event = node->event;
  queue_head = node->next;
  // Without this the next push would link its node to the one freed below.
  if (!queue_head)
    queue_tail = nullptr;
  free(node);
  return true;
}

void clear_input()
{
  while (queue_head)
  {
    Node *next = queue_head->next;
    free(queue_head);
    queue_head = next;
  }
  queue_tail = nullptr;
  for (unsigned char &b : key_bits)
    b = 0;
  last_key = last_char = wheel_sum = 0;
}

void update_mouse_over()
{
  mouse_over = mouse_captured || base_hooks.is_fullscreen() ||
               input_system->cursorOverClient(input_window);
}

void getMousePos(float &x, float &y)
{
  x = mouse_x;
  y = mouse_y;
}

// mouse_x and mouse_y stay as they are until a mouse move is pushed.
void setMousePos(float x, float y) { input_system->moveCursor(input_window, int(x), int(y)); }
int getMouseWheel() { return wheel_sum; }
bool isMouseOver() { return mouse_over; }
// Asks the window system at the time of the call, so it can be ahead of events still in the queue.
bool getKeyState(int key) { return is_key_code(key) && input_system->keyHeld(key); }
bool keyDown(int key) { return is_key_code(key) && (key_bits[key] & WENT_DOWN); }
bool keyUp(int key) { return is_key_code(key) && (key_bits[key] & WENT_UP); }
int getKey() { return last_key; }
int getChar() { return last_char; }
