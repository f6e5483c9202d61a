// hmHooks.h -- the terrain's calls out to the renderer, the host, the sound layer and the game-logic library.
#pragma once
#include <xmmintrin.h>

typedef struct SQVM *HSQUIRRELVM;

// Every call that leaves the subsystem goes through this one table, so that the terrain runs
// headless: each entry starts as a no-op (0, false or a zero vector), the program points them
// at the real services at start-up, and tests point them at recorders.
struct TerrainHooks
{
  // renderer
  void (*show_splash)(const char *text, float progress);
  void (*grab_scene_image)();
  void (*set_error_message)(const char *text);
  void (*reset_common_fx)();
  void (*set_land_dirty)();
  void (*set_sun_dir)(__m128 dir);
  __m128 (*get_camera_pos)(); // translation row of cur_view_itm, the camera of the last frame

  // host
  void (*reset_update_time)();

  // sound layer; channel 0 means none and every call accepts it
  unsigned (*get_sound_event_channel)(int id);
  unsigned (*play_sound_event)(int id);
  void (*stop_all_3d_sounds)();
  bool (*is_sound_playing)(unsigned channel);
  void (*play_sound)(unsigned channel, bool restart);
  void (*slide_sound_volume)(unsigned channel, float volume, int ms);
  void (*set_relative_sound_pos)(unsigned channel, float fraction);
  void (*set_sound_3d_params)(unsigned channel, float min_dist, float max_dist);
  void (*set_sound_3d_pos)(unsigned channel, __m128 pos, __m128 vel);
  void (*fade_out_and_stop_sound)(unsigned channel, int ms);

  // game-logic library
  float (*get_land_height)(float x, float z);
  void (*local_player_gen_start)(); // the local player's notices around a world generation
  void (*local_player_gen_end)();
  void (*remove_all_entity)();
  void (*bind_entity)(HSQUIRRELVM vm); // the library's classes into the world script's machine
  // Read afresh after remove_all_entity, which may have freed the player: null means no player,
  // and then no notice around the generation is sent.
  void *(*get_local_player)();
};

extern TerrainHooks terrain_hooks;

// The table with every entry a no-op again.
TerrainHooks terrain_default_hooks();
