// sound.cpp -- the layer over BASS: start-up, streams on the second heap, samples, channels, 3D.
#include "host/sound.h"
#include "host/soundHooks.h"
#include "libs/inc/misc/debug.h"
#include <bass.h>
#include <dlmalloc.h>
#include <stdio.h>

namespace
{
// Passes the game's sound calls on to BASS and turns its results into plain handles and bools.
// init_sound has to succeed first; sound_up only records that for is_sound_up and gates no call
// here. A stream is read whole into a second-heap block that lives as long as the stream, while
// samples are loaded by BASS from the path. Changes to the listener and to 3D positions stay
// pending until apply_3d_sound.
bool sound_up;

BASS_3DVECTOR bass_vec(vec4f v)
{
  float f[4];
  // The store is the unaligned one because f has only float alignment; the fourth lane is dropped.
  _mm_storeu_ps(f, v);
  return {f[0], f[1], f[2]};
}

// Frees a stream's file block. It runs on the thread that frees the stream (the main thread:
// free_sound_stream or close_sound), never in the mix, so the second heap, which has no lock,
// is never used from two threads at once.
void CALLBACK free_block(HSYNC, DWORD, DWORD, void *block) { dlfree(block); }

// At the stream's end, during the mix: it goes on from the loop position.
void CALLBACK loop_back(HSYNC, DWORD channel, DWORD, void *pos)
{
  // The user pointer holds the byte position itself, not an address, so nothing has to be kept
  // alive for it.
  BASS_ChannelSetPosition(channel, QWORD(uintptr_t(pos)), BASS_POS_BYTE);
}
}

bool init_sound(bool use3d)
{
  // The high word holds the main version, so any 2.4 revision passes.
  if (BASS_GetVersion() >> 16 != 0x0204)
  {
    debug("Incorrect BASS version");
    return false;
  }
  // Device -1 is the system's default. The window hook is read here, so it must be set before this
  // call.
  if (!BASS_Init(-1, 44100, use3d ? BASS_DEVICE_3D : 0, HWND(sound_hooks.main_window()), nullptr))
    return false;
  sound_up = true;
  debug("BASS init OK, %s mode", use3d ? "3d" : "2d");
  return true;
}

void close_sound()
{
  debug("closing BASS");
  // This frees the remaining samples and streams too, so handles kept elsewhere are dead
  // afterwards.
  BASS_Free();
  sound_up = false;
}

bool is_sound_up() { return sound_up; }

unsigned load_sound_stream(const char *path, float loopSec, int flags, int offset, int size)
{
  FILE *f = fopen(path, "rb");
  if (!f)
  {
    debug("failed to open stream file '%s'", path);
    return 0;
  }
  long length = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  // For a 1000-byte file, offset 200 with size 0 gives 800; offset 1000 gives 0, which the next
  // check rejects.
  if (size <= 0)
    size = length - offset > 0x7FFFFFFF ? 0x7FFFFFFF : int(length - offset);
  if (size <= 0 || offset < 0 || length < 0)
  {
    debug("invalid offset %d for '%s'", offset, path);
    fclose(f);
    return 0;
  }
  // A part reaching beyond the file's end would be a short read: it fails before anything
  // is allocated for it.
  if (long(offset) + long(size) > length)
  {
    debug("error reading stream file '%s'", path);
    fclose(f);
    return 0;
  }
  void *block = dlmalloc(size_t(size));
  if (!block)
  {
    debug("not enough memory for '%s'", path);
    fclose(f);
    return 0;
  }
  bool read = fseek(f, offset, SEEK_SET) == 0 && fread(block, 1, size_t(size), f) == size_t(size);
  fclose(f);
  if (!read)
  {
    debug("error reading stream file '%s'", path);
    dlfree(block);
    return 0;
  }
  DWORD bass_flags = BASS_SAMPLE_FLOAT | (flags & SNDF_LOOP ? BASS_SAMPLE_LOOP : 0) | (flags & SNDF_3D ? BASS_SAMPLE_3D : 0);
  // TRUE makes BASS play straight from the block without copying it, so the block must outlive the
  // stream. Until the free sync is set, a failure has to free the block by hand.
  HSTREAM stream = BASS_StreamCreateFile(TRUE, block, 0, QWORD(size), bass_flags);
  if (!stream)
  {
    debug("error creating stream from '%s'", path);
    dlfree(block);
    return 0;
  }
  // MIXTIME: the free sync runs in the freeing call itself, never on a thread of its own.
  BASS_ChannelSetSync(stream, BASS_SYNC_FREE | BASS_SYNC_MIXTIME, 0, free_block, block);
  if (loopSec >= 0)
  {
    QWORD pos = BASS_ChannelSeconds2Bytes(stream, loopSec);
    // -1 is the failure answer of the conversion; the loop then restarts from the beginning.
    if (pos == QWORD(-1))
      pos = 0;
    // MIXTIME makes the jump happen while the end is being mixed, before it is heard, so the loop
    // has no gap.
    BASS_ChannelSetSync(stream, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, loop_back, (void *)uintptr_t(pos));
  }
  return stream;
}

void free_sound_stream(unsigned stream) { BASS_StreamFree(stream); }

unsigned load_sound_sample(const char *path, int max, int flags, int override_, int offset, int size)
{
  DWORD over = 0;
  // Other values leave over at 0, which requests no override.
  switch (override_)
  {
  case 1: over = flags & SNDF_3D ? BASS_SAMPLE_OVER_DIST : BASS_SAMPLE_OVER_POS; break;
  case 2: over = BASS_SAMPLE_OVER_VOL; break;
  case 3: over = BASS_SAMPLE_OVER_POS; break;
  case 4: over = BASS_SAMPLE_OVER_DIST; break;
  }
  DWORD bass_flags = BASS_SAMPLE_VAM | over | (flags & SNDF_LOOP ? BASS_SAMPLE_LOOP : 0) | (flags & SNDF_3D ? BASS_SAMPLE_3D : 0);
  // Size 0 makes BASS read to the file's end; the sound script loads its samples that way.
  HSAMPLE sample = BASS_SampleLoad(FALSE, path, QWORD(offset), DWORD(size), DWORD(max), bass_flags);
  if (!sample)
    debug("error loading sample from '%s'", path);
  return sample;
}

void free_sound_sample(unsigned sample) { BASS_SampleFree(sample); }

bool set_sound_sample_volume(unsigned sample, float volume)
{
  BASS_SAMPLE info;
  // SetInfo writes the whole structure, so the current values are read first to keep the other
  // fields. Channels that exist already keep their old volume.
  if (!BASS_SampleGetInfo(sample, &info))
    return false;
  info.volume = volume;
  return BASS_SampleSetInfo(sample, &info);
}

bool set_sound_sample_dist(unsigned sample, float min, float max)
{
  BASS_SAMPLE info;
  if (!BASS_SampleGetInfo(sample, &info))
    return false;
  info.mindist = min;
  info.maxdist = max;
  return BASS_SampleSetInfo(sample, &info);
}

unsigned get_sound_sample_channel(unsigned sample, bool onlyNew) { return BASS_SampleGetChannel(sample, onlyNew); }

bool play_sound(unsigned channel, bool restart) { return BASS_ChannelPlay(channel, restart); }
bool pause_sound(unsigned channel) { return BASS_ChannelPause(channel); }
bool stop_sound(unsigned channel) { return BASS_ChannelStop(channel); }
bool is_sound_playing(unsigned channel) { return BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING; }
bool set_sound_volume(unsigned channel, float v) { return BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, v); }
bool set_sound_pan(unsigned channel, float p) { return BASS_ChannelSetAttribute(channel, BASS_ATTRIB_PAN, p); }

bool slide_sound_volume(unsigned channel, float v, int ms)
{
  if (ms <= 0)
    return set_sound_volume(channel, v);
  return BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, v, DWORD(ms));
}

bool set_relative_sound_pos(unsigned channel, float f)
{
  // Going through seconds lets BASS round to a whole sample: f = 0.25 of a 10 s sound seeks to 2.5
  // s.
  double seconds = BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetLength(channel, BASS_POS_BYTE));
  return BASS_ChannelSetPosition(channel, BASS_ChannelSeconds2Bytes(channel, seconds * f), BASS_POS_BYTE);
}

bool fade_out_and_stop_sound(unsigned channel, int ms)
{
  if (ms <= 0)
  {
    set_sound_volume(channel, 0);
    return stop_sound(channel);
  }
  // Sliding to -1 rather than 0 makes BASS stop the channel once it has faded out.
  return BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, -1, DWORD(ms));
}

bool set_listener_3d_factors(float distance, float rolloff, float doppler)
{
  return BASS_Set3DFactors(distance, rolloff, doppler);
}

bool set_sound_3d_params(unsigned channel, float min, float max)
{
  // Each -1 leaves its setting as it is: the mode, the cone angles and the outer volume.
  return BASS_ChannelSet3DAttributes(channel, -1, min, max, -1, -1, -1);
}

bool set_listener_pos(vec4f position, vec4f velocity, vec4f front, vec4f top)
{
  BASS_3DVECTOR p = bass_vec(position), v = bass_vec(velocity), f = bass_vec(front), t = bass_vec(top);
  return BASS_Set3DPosition(&p, &v, &f, &t);
}

bool set_sound_3d_pos(unsigned channel, vec4f position, vec4f velocity)
{
  BASS_3DVECTOR p = bass_vec(position), v = bass_vec(velocity);
  return BASS_ChannelSet3DPosition(channel, &p, nullptr, &v);
}

bool set_sound_3d_pos(unsigned channel, vec4f position)
{
  BASS_3DVECTOR p = bass_vec(position);
  // Null orientation and velocity stay unchanged, so refresh_3d_sounds can move a sound to another
  // world copy without touching its velocity.
  return BASS_ChannelSet3DPosition(channel, &p, nullptr, nullptr);
}

bool get_sound_3d_pos(unsigned channel, vec4f &position)
{
  BASS_3DVECTOR p;
  // refresh_3d_sounds takes this failure as the sign to drop the channel from its list.
  if (!BASS_ChannelGet3DPosition(channel, &p, nullptr, nullptr))
    return false;
  position = make4(p.x, p.y, p.z, 1);
  return true;
}

// One call commits all pending 3D changes together, so fixed_update makes it once, after the
// moves.
void apply_3d_sound() { BASS_Apply3D(); }
