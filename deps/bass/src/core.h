// core.h -- the library's state: handles, samples, channels, the listener, and the mix.
//
// One recursive lock guards everything. The mixing thread holds it while it mixes a buffer, so a
// mix-time sync may call back into the library. While a mix runs nothing is deleted: a channel
// freed then (by a sync or by reaching its end) loses its handle at once and waits on the dead
// list; the next call from outside the mix runs its free syncs and deletes it. Free syncs so run
// only on threads that call the library, never on the mixing thread.
#pragma once
#include <bass.h>
#include "space.h"
#include "wave.h"
#include <mutex>
#include <vector>

namespace bass
{
struct Sync
{
  HSYNC id;
  DWORD type; // BASS_SYNC_END or BASS_SYNC_FREE, with BASS_SYNC_ONETIME when given
  SYNCPROC *proc;
  void *user;
};

// An attribute moving toward a target over a number of output frames.
struct Slide
{
  bool active;
  bool stop_at_end; // the volume fade to -1: stop the channel when it ends
  float from, to;
  uint64_t frames, done;
};

struct Sample;

// A stream (sample == null: frames decoded from a WAVE file in memory as they play) or a
// playback channel of a sample (frames from the sample's decoded data).
struct Channel
{
  DWORD handle;
  Sample *sample;
  WaveFormat wave;              // a stream's file
  std::vector<uint8_t> owned;   // a stream's file when the library read it from disk
  const float *pcm;             // a sample channel's frames, interleaved
  uint64_t frames;
  int chans;
  int bytes_per_sample; // of positions in bytes: 1, 2 or 4 by the 8-bit and float flags
  DWORD freq;
  DWORD flags;
  int state; // BASS_ACTIVE_STOPPED, _PLAYING or _PAUSED
  bool dead;
  uint64_t pos;     // frames, 32.32 fixed point
  unsigned seeks;   // counts position changes, so the mixer sees an end sync move the position
  uint64_t created; // order of creation, for overrides among equals
  uint64_t started; // mix clock when play last started

  float vol, pan;
  Slide slide_vol, slide_pan;
  float gain_l, gain_r; // at the end of the last mixed chunk, where the next one ramps from
  bool gains_valid;

  int mode3d;
  float mindist, maxdist;
  int iangle, oangle;
  float outvol;
  Vec3 pos3d, orient3d, vel3d; // as last set
  int mode3d_heard;            // as applied by BASS_Apply3D
  float mindist_heard, maxdist_heard;
  Vec3 pos_heard, vel_heard;

  std::vector<Sync> syncs;
  HSYNC next_sync;
};

struct Sample
{
  DWORD handle;
  std::vector<float> pcm;
  uint64_t frames;
  BASS_SAMPLE info;
  std::vector<Channel *> channels;
};

struct Output
{
  virtual ~Output() {}
  virtual void close() = 0; // stops mixing; the output is deleted after
};

struct State
{
  std::recursive_mutex lock;
  bool init;
  bool use3d;
  DWORD rate;
  Output *output;
  bool mixing;
  uint64_t clock;   // output frames mixed since BASS_Init
  uint64_t created; // channels created

  struct Slot
  {
    DWORD handle;
    Channel *channel;
    Sample *sample;
  };
  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  std::vector<Channel *> playing; // channels in the mix, playing or paused
  std::vector<Channel *> dead;

  Listener listener, listener_heard;
  Factors factors, factors_heard;
};

extern State g;

// Mixes frames of 16-bit stereo into out at the output rate (the outputs call it; it locks).
void mix(int16_t *out, int frames);

// Internal steps, called with the lock held.
DWORD new_handle(Channel *c, Sample *s);
void drop_handle(DWORD handle);
Channel *find_channel(DWORD handle);
Sample *find_sample(DWORD handle);
void free_channel(Channel *c); // deferred while mixing
void reap();                   // deletes the dead list's channels when not mixing
void start_playing(Channel *c);
void stop_playing(Channel *c);   // out of the mix; a sample channel is freed
void apply_3d(Channel *c);       // copies the channel's 3D settings to the heard ones
uint64_t frame_bytes(const Channel *c);

// Outputs: the platform's device number device (1 = the first, -1 = the default), the "no sound" device, and the
// test output that records what is mixed. Each answers null and sets the error when it can't open.
Output *open_device_output(int device, DWORD rate);
Output *open_null_output(DWORD rate);
Output *open_record_output();
bool record_output_wanted();

void set_error(int code);
}
