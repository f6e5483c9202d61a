// soundHooks.h -- what the sound layer calls in parts of the game not built yet: the visual log,
// the camera's previous position and the main window.
#pragma once
#include "libs/inc/misc/math3d.h"

// Each entry starts as a no-op; the game program points them at the real services at start-up,
// and tests at recorders.
struct SoundHooks
{
  void (*visual_log)(const char *line);
  vec4f (*camera_prev_pos)();     // the camera position of the previous update
  void *(*main_window)();         // the window BASS is opened for
};

extern SoundHooks sound_hooks;

// The table with every entry a no-op again.
SoundHooks sound_default_hooks();
