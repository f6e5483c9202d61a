// fakes.cpp -- the launcher tests' window system, registry and started programs.
#include "tests/launcher/fakes.h"
#include "launcher/settingsScreen.h"
#include <stdio.h>

// Replaces the launcher's surroundings with globals that a test can set and inspect. Mouse helpers
// push events into the real queue and let the screen process them at once, while settings writes
// and program starts are only recorded. Nothing here resets the records between tests.
HeldKeysInput fake_input;
static struct InstallFakeInput
{
  InstallFakeInput() { input_system = &fake_input; }
} install_fake_input;

// Button events carry no position of their own, so they reuse the last move.
static float mouse_x = 0, mouse_y = 0;

void mouse_move(GuiScreen &s, float x, float y)
{
  mouse_x = x, mouse_y = y;
  push_input_event(INPUT_MOUSE_MOVE, 0, 0, 0, int(x), int(y));
  s.processInput();
}

void mouse_down(GuiScreen &s, int button)
{
  // Set before the event is processed, so that the held state and the event agree.
  fake_input.held[button] = true;
  push_input_event(INPUT_BUTTON_DOWN, button, 0, 0, int(mouse_x), int(mouse_y));
  s.processInput();
}

void mouse_up(GuiScreen &s, int button)
{
  fake_input.held[button] = false;
  push_input_event(INPUT_BUTTON_UP, button, 0, 0, int(mouse_x), int(mouse_y));
  s.processInput();
}

void click(GuiScreen &s, float x, float y, int button)
{
  mouse_move(s, x, y);
  mouse_down(s, button);
  mouse_up(s, button);
}

const ConfigSettings *fake_stored_settings = nullptr;
std::vector<ConfigSettings> fake_written_settings;
int maker_site_opened = 0, game_started = 0;

// Without a stored record s keeps the caller's values.
void read_config_settings(ConfigSettings &s)
{
  if (fake_stored_settings)
    s = *fake_stored_settings;
}

bool write_config_settings(const ConfigSettings &s)
{
  fake_written_settings.push_back(s);
  // Seen by death tests, whose process ends before the parent could look.
  fprintf(stderr, "saved flags=%d land_shadows=%d gfx_quality=%d\n",
          (s.fullscreen ? 1 : 0) | (s.antialiasing ? 2 : 0) | (s.vsync ? 4 : 0) | (s.object_shadows ? 8 : 0),
          s.land_shadows, s.gfx_quality);
  return true;
}

void start_game_program()
{
  game_started++;
  fprintf(stderr, "game started\n");
}

void open_maker_site() { maker_site_opened++; }
