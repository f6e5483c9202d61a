// guiFakes.h -- a fake element class, recording behaviours and listeners, and the real input
// queue behind a fake input source, for the GUI runtime's tests.
#pragma once
#include <gtest/gtest.h>
#include "host/entityLib.h"
#include "host/guiRuntime.h"
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/input.h"
#include <string.h>
#include <string>
#include <vector>

namespace gui_test
{
// What the handlers and listeners saw, in order: "name:what".
extern std::vector<std::string> gui_log;

class FakeElement : public BaseGuiElement
{
public:
  std::string name;
  bool hidden = false, enabled = true;
  vec4f laidOut = zero4();
  float unit = 0;

  FakeElement(const char *name, float x0, float y0, float x1, float y1) : name(name) { rect = make4(x0, y0, x1, y1); }
  bool isHidden() override { return hidden; }
  bool isEnabled() override { return enabled; }
  void layout(vec4f r, float u) override
  {
    laidOut = r;
    unit = u;
  }
};

// A child of parent (none: a root) with the given behaviours attached.
FakeElement *element(FakeElement *parent, const char *name, vec4f rect, std::initializer_list<const char *> behaviors = {});

// Logs every event it takes as "name:mask" and answers what its element was told to.
class RecordingHandler : public NewGuiEventHandler
{
public:
  RecordingHandler() : NewGuiEventHandler(~0u) {}
  int handle(NewGuiEvent *event, BaseGuiElement *element, int mode) override;
};
// The answer the recording handler gives for an element (0 unless set).
void answer(BaseGuiElement *element, int value);

// Logs onPress, onRelease, onClick, onValue and onChange of the element.
void listen(FakeElement *element);

// The input layer over a fake window system: moves and button presses go through the real queue.
class FakeInput : public InputSystem
{
public:
  unsigned char keyboard[256] = {};
  float x = 0, y = 0;

  void readKeyboard(unsigned char state[256]) override { memcpy(state, keyboard, 256); }
  int translateKey(int, int, const unsigned char[256]) override { return 0; }
  bool keyHeld(int key) override { return keyboard[key & 255] & 0x80; }
  void captureMouse(HWND) override {}
  void releaseMouse() override {}
  void moveCursor(HWND, int, int) override {}
  void screenToClient(HWND, int &, int &) override {}
  bool cursorPos(HWND, int &cx, int &cy) override
  {
    cx = int(x);
    cy = int(y);
    return true;
  }
  bool cursorOverClient(HWND) override { return true; }

  void move(float to_x, float to_y)
  {
    x = to_x;
    y = to_y;
    push_input_event(INPUT_MOUSE_MOVE, 0, 0, 0, int(x), int(y));
  }
  void press(int button = 1)
  {
    keyboard[button] = 0x80;
    push_input_event(INPUT_BUTTON_DOWN, button, 0, 0, int(x), int(y));
  }
  void release(int button = 1)
  {
    keyboard[button] = 0;
    push_input_event(INPUT_BUTTON_UP, button, 0, 0, int(x), int(y));
  }
  void click(float at_x, float at_y, int button = 1)
  {
    move(at_x, at_y);
    press(button);
    release(button);
  }
};

class TestScreen : public BaseGuiScreen
{
public:
  int unlinked = 0;
  void unlink() override { unlinked++; }
};

// The standard behaviours registered, the fake input in place, the library's tooltip functions
// logging "tooltip:TEXT" and "tooltip:hide".
struct GuiTest : testing::Test
{
  FakeInput input;
  InputSystem *saved_input = nullptr;

  void SetUp() override;
  void TearDown() override;
};
} // namespace gui_test
