// soundWiring.cpp -- fills the terrain's sound entries; the terrain drops the layer's results.
#include "host/soundWiring.h"
#include "host/sound.h"
#include "terrain/hmHooks.h"

// Stores the sound layer's functions in the global terrain_hooks table, so that the terrain's
// calls through those entries land directly in the layer. Nothing is played here, and a second
// call just stores the same pointers again.
void wire_sound_into_terrain()
{
  TerrainHooks &h = terrain_hooks;
  h.get_sound_event_channel = get_sound_event_channel;
  h.play_sound_event = [](int id) { return play_sound_event(id); };
  h.stop_all_3d_sounds = stop_all_3d_sounds;
  h.is_sound_playing = is_sound_playing;
  // Having no return statement, this lambda yields void whatever play_sound returns. The entries
  // assigned directly need a matching signature instead.
  h.play_sound = [](unsigned channel, bool restart) { play_sound(channel, restart); };
  h.slide_sound_volume = [](unsigned channel, float volume, int ms) { slide_sound_volume(channel, volume, ms); };
  h.set_relative_sound_pos = [](unsigned channel, float fraction) { set_relative_sound_pos(channel, fraction); };
  h.set_sound_3d_params = [](unsigned channel, float min, float max) { set_sound_3d_params(channel, min, max); };
  h.set_sound_3d_pos = [](unsigned channel, __m128 pos, __m128 vel) { set_sound_3d_pos(channel, pos, vel); };
  h.fade_out_and_stop_sound = [](unsigned channel, int ms) { fade_out_and_stop_sound(channel, ms); };
}
