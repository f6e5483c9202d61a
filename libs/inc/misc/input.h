// input.h -- the input queue between a window procedure and its consumers, per-update key
// bits and key names. The same code serves both programs.
#pragma once
#include "libs/inc/misc/gameApi.h"

// Opaque here, the same type as <windows.h> gives it.
struct HWND__;
typedef HWND__ *HWND;

struct InputEvent
{
  int type;   // 1 key down, 2 key up, 3 button down, 4 button up, 5 mouse move, 6 wheel
  int key;    // virtual-key code; buttons 1 left, 2 right, 4 middle; 0 for the wheel
  int mods;   // modifier bits below
  int ch;     // key events: the layout's character for the key (0 when none)
  int wheel;  // wheel events: the delta
  float x, y; // client pixels
};

enum
{
  INPUT_KEY_DOWN = 1,
  INPUT_KEY_UP,
  INPUT_BUTTON_DOWN,
  INPUT_BUTTON_UP,
  INPUT_MOUSE_MOVE,
  INPUT_WHEEL
};

enum
{
  INPUT_MOD_SHIFT_HELD = 0x1,
  INPUT_MOD_CTRL_HELD = 0x2,
  INPUT_MOD_ALT_HELD = 0x4,
  INPUT_MOD_CAPS_LOCK = 0x8,
  INPUT_MOD_SCROLL_LOCK = 0x10,
  INPUT_MOD_NUM_LOCK = 0x20,
  INPUT_MOD_REPEAT = 0x40, // passed in: an auto-repeated key down, or a double click
  INPUT_MOD_LEFT_HELD = 0x80,
  INPUT_MOD_RIGHT_HELD = 0x100,
  INPUT_MOD_MIDDLE_HELD = 0x200
};

// Consumers.
GAME_API bool getEvent(InputEvent &event);
GAME_API void getMousePos(float &x, float &y);
GAME_API void setMousePos(float x, float y);
GAME_API int getMouseWheel();
GAME_API bool isMouseOver();
GAME_API bool getKeyState(int key); // held now; codes 0..255 only
GAME_API bool keyDown(int key);     // went down since the last clear_input; codes 0..255 only
GAME_API bool keyUp(int key);       // went up since the last clear_input; codes 0..255 only
GAME_API const char *getKeyName(int key);
GAME_API int getKey();
GAME_API int getChar();

// The program's start-up, window procedure and loop.
void init_input(HWND window);
void push_input_event(int type, int key, int scan, int flags, int x, int y);
void update_mouse_over();
void clear_input();
// The window init_input was given: the program's main window.
GAME_API HWND get_app_window();

// What the input layer asks of the window system; the Windows tree's talks to Win32, tests
// put their own in place.
class InputSystem
{
public:
  virtual void readKeyboard(unsigned char state[256]) = 0;
  // The layout's character for the key, 0 when it gives none.
  virtual int translateKey(int key, int scan, const unsigned char state[256]) = 0;
  virtual bool keyHeld(int key) = 0;
  virtual void captureMouse(HWND window) = 0;
  virtual void releaseMouse() = 0;
  virtual void moveCursor(HWND window, int x, int y) = 0; // client coordinates
  virtual void screenToClient(HWND window, int &x, int &y) = 0;
  virtual bool cursorPos(HWND window, int &x, int &y) = 0; // client coordinates
  // The cursor lies inside the client area and the window under it is this one.
  virtual bool cursorOverClient(HWND window) = 0;
};
extern InputSystem *input_system;
