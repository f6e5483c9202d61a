// sound.h -- the game's sound: a thin layer over BASS (streams held in memory, samples, channels,
// the 3D listener), the 31 sound events, and the tracked 3D sounds that stay on the copy of the
// torus-shaped world nearest the listener. Handles are BASS handles; 0 means none, and every
// call accepts it. Without a working BASS every call fails quietly and the game runs silent.
#pragma once
#include "libs/inc/misc/math3d.h"

// The flags of streams and samples (also the script's "SNDF_3D" and "SNDF_LOOP").
enum
{
  SNDF_3D = 1,
  SNDF_LOOP = 2
};

bool init_sound(bool use3d);
void close_sound();
// Whether init_sound succeeded and close_sound has not run since.
bool is_sound_up();

// The file part (offset, size; size <= 0: to the end) played from a block on the second heap
// that the stream owns. loopSec >= 0: at its end the stream goes on from there; else it stops.
unsigned load_sound_stream(const char *path, float loopSec, int flags, int offset, int size);
void free_sound_stream(unsigned stream);
// At most max playbacks at once; override 1 to 4 picks the one that makes room when all are
// busy (1 furthest away for 3D, else longest playing; 2 quietest; 3 longest playing; 4 furthest).
unsigned load_sound_sample(const char *path, int max, int flags, int override_, int offset, int size);
void free_sound_sample(unsigned sample);
bool set_sound_sample_volume(unsigned sample, float volume);
bool set_sound_sample_dist(unsigned sample, float min, float max);
unsigned get_sound_sample_channel(unsigned sample, bool onlyNew);

bool play_sound(unsigned channel, bool restart);
bool pause_sound(unsigned channel);
bool stop_sound(unsigned channel);
bool is_sound_playing(unsigned channel);
bool set_sound_volume(unsigned channel, float v);
bool set_sound_pan(unsigned channel, float p);
bool slide_sound_volume(unsigned channel, float v, int ms); // at once when ms <= 0
bool set_relative_sound_pos(unsigned channel, float f);     // f of the length
bool fade_out_and_stop_sound(unsigned channel, int ms);     // at once when ms <= 0

bool set_listener_3d_factors(float distance, float rolloff, float doppler);
bool set_sound_3d_params(unsigned channel, float min, float max);
bool set_listener_pos(vec4f position, vec4f velocity, vec4f front, vec4f top);
bool set_sound_3d_pos(unsigned channel, vec4f position, vec4f velocity);
bool set_sound_3d_pos(unsigned channel, vec4f position);
bool get_sound_3d_pos(unsigned channel, vec4f &position); // (x, y, z, 1)
void apply_3d_sound();

const int SOUND_EVENTS = 31;
// While on (Ctrl+F3), every sound event is logged, also to the visual log.
extern bool sound_event_logging;
extern const char *const sound_event_name[SOUND_EVENTS];

// The channel the sound script answers for event id; 0 outside 0..30 or without a function.
unsigned get_sound_event_channel(int id);
unsigned play_sound_event(int id);
// Tracked, placed on the world copy nearest the camera's previous position, then played.
unsigned play_sound_event(int id, vec4f pos, vec4f vel);
void update_3d_sound(unsigned channel, vec4f pos, vec4f vel);
// Each update: ended channels leave the tracked list; the others follow the listener's copy.
void refresh_3d_sounds(vec4f listener);
void stop_all_3d_sounds(); // 10 ms fades; the list empties
int tracked_3d_sound_count();
