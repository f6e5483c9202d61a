// input_test.cpp -- the input queue and key bits behind a fake window system.
#include <gtest/gtest.h>
#include "libs/inc/misc/baseHooks.h"
#include "libs/inc/misc/input.h"
#include <string.h>
#include <set>
#include <vector>

namespace
{
// Records what the input layer asks of the window system.
struct FakeInputSystem : InputSystem
{
  // Snapshot for readKeyboard, indexed by virtual key: 0x80 marks a held key, 0x01 a toggled one.
  // It is independent of held, which answers the live query keyHeld.
  unsigned char keyboard[256] = {};
  std::set<int> held;
  std::vector<int> translated, queried; // key codes passed to translateKey and keyHeld
  int cursor_x = 0, cursor_y = 0, moves = 0;
  bool captured = false, over = false;

  void readKeyboard(unsigned char state[256]) override { memcpy(state, keyboard, 256); }
  int translateKey(int key, int, const unsigned char state[256]) override
  {
    // Recorded before the letter check, so a test can prove that a key code never got here.
    translated.push_back(key);
    // Letter key codes equal the upper-case ASCII codes, so adding 32 gives lower case. Only Shift
    // (0x10) is looked at, not Caps Lock; other keys have no character.
    if (key >= 'A' && key <= 'Z')
      return (state[0x10] & 0x80) ? key : key + 32;
    return 0;
  }
  bool keyHeld(int key) override
  {
    queried.push_back(key);
    return held.count(key) != 0;
  }
  void captureMouse(HWND) override { captured = true; }
  void releaseMouse() override { captured = false; }
  void moveCursor(HWND, int x, int y) override
  {
    cursor_x = x;
    cursor_y = y;
    moves++;
  }
  void screenToClient(HWND, int &x, int &y) override
  {
    // Places the client area's corner at screen point (100, 50), so screen (300, 200) becomes
    // client (200, 150).
    x -= 100;
    y -= 50;
  }
  bool cursorPos(HWND, int &x, int &y) override
  {
    x = cursor_x;
    y = cursor_y;
    return true;
  }
  bool cursorOverClient(HWND) override { return over; }
};

const int area_width = 640, area_height = 480;
bool fullscreen = false;

struct Input : testing::Test
{
  FakeInputSystem fake;
  InputSystem *saved = nullptr;

  void SetUp() override
  {
    // input_system is a global pointer and the fake dies with the fixture, so TearDown has to put
    // the old one back.
    saved = input_system;
    input_system = &fake;
    base_hooks.input_area_width = [] { return area_width; };
    base_hooks.input_area_height = [] { return area_height; };
    // The hook reads the variable at each call, so a test can switch fullscreen after SetUp.
    base_hooks.is_fullscreen = [] { return fullscreen; };
    fullscreen = false;
    // Must be set before init_input, which takes its first mouse position from the cursor.
    fake.cursor_x = 20;
    fake.cursor_y = 30;
    // The fake ignores its window arguments; the address only serves as a recognisable non-null
    // handle to compare with.
    init_input(reinterpret_cast<HWND>(&fake));
    clear_input();
  }
  void TearDown() override
  {
    clear_input();
    input_system = saved;
    base_hooks = base_default_hooks();
  }

  // Drains the queue: a second call returns only what was pushed in between.
  std::vector<InputEvent> events()
  {
    std::vector<InputEvent> list;
    InputEvent e;
    while (getEvent(e))
      list.push_back(e);
    return list;
  }
};
}

TEST_F(Input, InitTakesCursorPosition)
{
  float x, y;
  getMousePos(x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 30);
  EXPECT_EQ(get_app_window(), reinterpret_cast<HWND>(&fake));
}

TEST_F(Input, AutoRepeatQueuesEventsButSetsNoBit)
{
  // The first press sets the key's bit and clear_input drops it, so a bit seen later could only
  // come from the repeats, which carry 0x40.
  push_input_event(1, 'W', 0x11, 0, -1, -1);
  clear_input();
  fake.held.insert('W');
  push_input_event(1, 'W', 0x11, 0x40, -1, -1);
  push_input_event(1, 'W', 0x11, 0x40, -1, -1);
  // keyDown reads the bits set by events, getKeyState asks the window system; here the two differ.
  EXPECT_FALSE(keyDown('W'));
  EXPECT_TRUE(getKeyState('W'));
  std::vector<InputEvent> list = events();
  ASSERT_EQ(list.size(), 2u);
  for (const InputEvent &e : list)
  {
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.key, 'W');
    EXPECT_EQ(e.mods, 0x40);
    EXPECT_EQ(e.ch, 'w');
  }
}

TEST_F(Input, PressAndReleaseWithinOneUpdate)
{
  push_input_event(1, 'Q', 0x10, 0, -1, -1);
  push_input_event(2, 'Q', 0x10, 0, -1, -1);
  // Down and up are separate bits, so a tap shorter than one update shows as both and is not lost.
  EXPECT_TRUE(keyDown('Q'));
  EXPECT_TRUE(keyUp('Q'));
  EXPECT_FALSE(keyDown('E'));
  clear_input();
  EXPECT_FALSE(keyDown('Q'));
  EXPECT_FALSE(keyUp('Q'));
}

TEST_F(Input, DragOutsideIsClampedAndReleaseWarpsBack)
{
  // The press takes the mouse capture, which is why the moves and the release below can arrive
  // with points outside the 640 x 480 area.
  push_input_event(3, 1, 0, 0, 10, 10);
  EXPECT_TRUE(fake.captured);
  push_input_event(5, 0, 0, 0, -20, 30);
  push_input_event(5, 0, 0, 0, 700, 500);
  fake.held.clear();
  push_input_event(4, 1, 0, 0, 800, 600);
  EXPECT_FALSE(fake.captured);
  // The release at (800, 600) is clamped to the last pixel, 639 = 640 - 1 and 479 = 480 - 1, and
  // the cursor is moved there.
  EXPECT_EQ(fake.cursor_x, 639);
  EXPECT_EQ(fake.cursor_y, 479);
  EXPECT_TRUE(keyDown(1));
  EXPECT_TRUE(keyUp(1));

  struct Point
  {
    int type;
    float x, y;
  } expected[] = {{3, 10, 10}, {5, 0, 30}, {5, 639, 479}, {4, 639, 479}};
  std::vector<InputEvent> list = events();
  ASSERT_EQ(list.size(), 4u);
  for (int i = 0; i < 4; i++)
  {
    EXPECT_EQ(list[i].type, expected[i].type) << i;
    EXPECT_EQ(list[i].x, expected[i].x) << i;
    EXPECT_EQ(list[i].y, expected[i].y) << i;
  }
}

TEST_F(Input, WheelSumsDeltasAndTakesScreenPoints)
{
  // For type 6 the second argument is the wheel delta, not a key; the event carries it in wheel
  // and leaves key 0.
  push_input_event(6, -1, 0, 0, 300, 200);
  push_input_event(6, -1, 0, 0, 50, 20);
  EXPECT_EQ(getMouseWheel(), -2);
  std::vector<InputEvent> list = events();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].key, 0);
  EXPECT_EQ(list[0].wheel, -1);
  EXPECT_EQ(list[0].x, 200); // screen to client, then clamped
  EXPECT_EQ(list[0].y, 150);
  // Screen (50, 20) becomes client (-50, -30), and both clamp to 0.
  EXPECT_EQ(list[1].x, 0);
  EXPECT_EQ(list[1].y, 0);
  clear_input();
  EXPECT_EQ(getMouseWheel(), 0);
}

TEST_F(Input, EventsComeOutInPushOrderUntilCleared)
{
  // Not in numeric order, so a queue that grouped or sorted by type would fail.
  const int types[] = {5, 1, 3, 6, 2, 4};
  for (int t : types)
    push_input_event(t, t == 6 ? 1 : 'K', 0x25, 0, 5, 6);
  std::vector<InputEvent> list = events();
  ASSERT_EQ(list.size(), 6u);
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(list[i].type, types[i]);
  // Left unread on purpose: clear_input has to drop it from the queue.
  push_input_event(1, 'K', 0x25, 0, -1, -1);
  clear_input();
  InputEvent e;
  EXPECT_FALSE(getEvent(e));
}

TEST_F(Input, KeyEventsTakeStoredMousePositionAndLastKey)
{
  // This move sets the stored position; the key events below pass -1, -1 and receive it.
  push_input_event(5, 0, 0, 0, 5, 6);
  fake.keyboard[0x10] = 0x80; // Shift held
  push_input_event(1, 'A', 0x1E, 0, -1, -1);
  EXPECT_EQ(getKey(), 'A');
  EXPECT_EQ(getChar(), 'A');
  push_input_event(2, 'A', 0x1E, 0, -1, -1); // key up leaves the last key alone
  EXPECT_EQ(getKey(), 'A');
  push_input_event(3, 2, 0, 0, 1, 1); // a button down has no character
  EXPECT_EQ(getKey(), 2);
  EXPECT_EQ(getChar(), 0);
  std::vector<InputEvent> list = events();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1].x, 5);
  EXPECT_EQ(list[1].y, 6);
  EXPECT_EQ(list[1].ch, 'A');
  EXPECT_EQ(list[1].mods, 1);
  EXPECT_EQ(list[3].ch, 0);
  clear_input();
  EXPECT_EQ(getKey(), 0);
  EXPECT_EQ(getChar(), 0);
  float x, y;
  getMousePos(x, y); // the position survives the clear
  // Still 5 and not the button's 1: a button event carries its own point but does not change the
  // stored position.
  EXPECT_EQ(x, 5);
}

TEST_F(Input, ModifierBitsComeFromKeyboardState)
{
  // Held keys and buttons count by the 0x80 bit, lock keys by the 0x01 bit. The last two rows set
  // the wrong bit for their key and must give no modifier.
  struct Case
  {
    int vk;
    unsigned char state;
    int mods;
  } cases[] = {
      {0x10, 0x80, 0x1},   {0x11, 0x80, 0x2},   {0x12, 0x80, 0x4},   {0x14, 0x01, 0x8},
      {0x91, 0x01, 0x10},  {0x90, 0x01, 0x20},  {0x01, 0x80, 0x80},  {0x02, 0x80, 0x100},
      {0x04, 0x80, 0x200}, {0x14, 0x80, 0x0},   {0x10, 0x01, 0x0},
  };
  for (const Case &c : cases)
  {
    // Starts each row from an empty keyboard, so that only its own key can contribute a bit.
    memset(fake.keyboard, 0, sizeof(fake.keyboard));
    fake.keyboard[c.vk] = c.state;
    push_input_event(3, 1, 0, 0x40, 0, 0); // a double click passes 0x40 in
    InputEvent e;
    ASSERT_TRUE(getEvent(e));
    // The event is a press of button 1, yet 0x80 shows only in the row whose keyboard state holds
    // it; the 0x40 passed in is kept beside the computed bits.
    EXPECT_EQ(e.mods, c.mods | 0x40) << c.vk;
  }
}

TEST_F(Input, KeyCodesOutsideTheTableTouchNothing)
{
  // Several of these would alias a valid key if cut to a byte: 256 and -256 give 0, 300 gives 44,
  // 0x7FFFFFFF gives 255.
  const int codes[] = {-1, -256, 256, 300, 0x7FFFFFFF};
  for (int k : codes)
  {
    push_input_event(1, k, 0, 0, -1, -1);
    push_input_event(2, k, 0, 0, -1, -1);
    push_input_event(3, k, 0, 0, 1, 1);
    push_input_event(4, k, 0, 0, 1, 1);
    EXPECT_FALSE(keyDown(k));
    EXPECT_FALSE(keyUp(k));
    EXPECT_FALSE(getKeyState(k));
  }
  // Looks through the whole table, since a stray write could have hit a key other than the ones
  // asked about.
  for (int k = 0; k < 256; k++)
    ASSERT_FALSE(keyDown(k) || keyUp(k)) << k;
  EXPECT_TRUE(fake.translated.empty());
  EXPECT_TRUE(fake.queried.empty());
  // Four pushes for each of five codes make 20 events.
  EXPECT_EQ(events().size(), 4 * std::size(codes)); // the events themselves still arrive
}

TEST_F(Input, MouseOver)
{
  // The mouse counts as over when it is captured, the program is fullscreen, or the cursor is over
  // the client area; one reason is enough.
  struct Case
  {
    bool captured, fullscreen, over, result;
  } cases[] = {
      {false, false, false, false}, {false, false, true, true}, {true, false, false, true},
      {false, true, false, true},
  };
  for (const Case &c : cases)
  {
    // The capture is taken through a button press, the way the input layer itself gets it.
    if (c.captured)
      push_input_event(3, 1, 0, 0, 1, 1);
    fullscreen = c.fullscreen;
    fake.over = c.over;
    // isMouseOver reports the result of this update, so the inputs must be set before it.
    update_mouse_over();
    EXPECT_EQ(isMouseOver(), c.result);
    push_input_event(4, 1, 0, 0, 1, 1); // releases the capture
  }
}

TEST_F(Input, SetMousePosTruncatesAndLeavesStoredPosition)
{
  // Truncated, not rounded: 12.9 gives 12. The stored position stays at the (20, 30) read by
  // init_input.
  setMousePos(12.9f, 7.2f);
  EXPECT_EQ(fake.cursor_x, 12);
  EXPECT_EQ(fake.cursor_y, 7);
  float x, y;
  getMousePos(x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 30);
}
