// hmHooks.cpp -- the no-op defaults of the terrain's outgoing calls.
#include "terrain/hmHooks.h"

namespace
{
// Gives each outgoing call a do-nothing function, so callers can use the table without null tests.
// terrain_default_hooks() wires them into a fresh table, and the global is built from one during
// start-up; another source's static initialisers may still find null entries.
void no_splash(const char *, float) {}
void nothing() {}
void no_text(const char *) {}
void no_dir(__m128) {}
__m128 no_pos() { return _mm_setzero_ps(); }
unsigned no_channel(int) { return 0; }
// With false here updateGroupSound() takes a moving group as fresh on every update, spending one
// game_rnd_seed draw each time.
bool not_playing(unsigned) { return false; }
void no_play(unsigned, bool) {}
void no_slide(unsigned, float, int) {}
void no_seek(unsigned, float) {}
void no_params(unsigned, float, float) {}
void no_3d_pos(unsigned, __m128, __m128) {}
void no_fade(unsigned, int) {}
float no_land_height(float, float) { return 0; }
void no_binding(HSQUIRRELVM) {}
void *no_player() { return nullptr; }
}

TerrainHooks terrain_default_hooks()
{
  // h starts uninitialised, so a field added to TerrainHooks needs its own assignment below.
  TerrainHooks h;
  h.show_splash = no_splash;
  h.grab_scene_image = nothing;
  h.set_error_message = no_text;
  h.reset_common_fx = nothing;
  h.set_land_dirty = nothing;
  h.set_sun_dir = no_dir;
  h.get_camera_pos = no_pos;
  h.reset_update_time = nothing;
  h.get_sound_event_channel = no_channel;
  h.play_sound_event = no_channel;
  h.stop_all_3d_sounds = nothing;
  h.is_sound_playing = not_playing;
  h.play_sound = no_play;
  h.slide_sound_volume = no_slide;
  h.set_relative_sound_pos = no_seek;
  h.set_sound_3d_params = no_params;
  h.set_sound_3d_pos = no_3d_pos;
  h.fade_out_and_stop_sound = no_fade;
  h.get_land_height = no_land_height;
  h.local_player_gen_start = nothing;
  h.local_player_gen_end = nothing;
  h.remove_all_entity = nothing;
  h.bind_entity = no_binding;
  h.get_local_player = no_player;
  return h;
}

TerrainHooks terrain_hooks = terrain_default_hooks();
