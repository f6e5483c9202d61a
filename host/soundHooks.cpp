// soundHooks.cpp -- the no-op defaults of the sound layer's outgoing calls.
#include "host/soundHooks.h"

namespace
{
void no_text(const char *) {}
vec4f origin() { return _mm_setr_ps(0, 0, 0, 1); }
void *no_window() { return nullptr; }
}

SoundHooks sound_default_hooks()
{
  SoundHooks h;
  h.visual_log = no_text;
  h.camera_prev_pos = origin;
  h.main_window = no_window;
  return h;
}

SoundHooks sound_hooks = sound_default_hooks();
