// api.cpp -- the BASS functions: argument checks, errors, and the state changes they make.
#include "core.h"
#include <math.h>
#include <stdio.h>
#include <string.h>

using namespace bass;

namespace
{
// Every call holds the lock, and first deletes channels the mix let go.
struct Call
{
  // The lock is recursive, so a thread that already holds it, as in a call made while another is
  // running, can take it again without blocking itself.
  std::lock_guard<std::recursive_mutex> hold;
  // The lock is taken in the initialiser list, before the body runs, so the deletions happen under
  // it too.
  Call() : hold(g.lock) { reap(); }
};

// Lets a function set the error and return its own failure value in one statement. T is named at
// the call where the bad value differs from FALSE, such as 0 for a handle or QWORD(-1) for a
// position.
template <class T> T fail(int code, T result)
{
  set_error(code);
  return result;
}
BOOL fail(int code) { return fail<BOOL>(code, FALSE); }
BOOL ok()
{
  set_error(BASS_OK);
  return TRUE;
}

// A NaN differs from itself and fails the first test; an infinity minus itself is a NaN and fails
// the second. The test relies on IEEE arithmetic, so a build with fast-math options could fold it
// to true.
bool finite(float v) { return v == v && v - v == 0; }

// The channel of handle, or null with BASS_ERROR_HANDLE set; for 3D calls, null with
// BASS_ERROR_NO3D set for a channel without BASS_SAMPLE_3D.
Channel *channel(DWORD handle, bool three_d = false)
{
  // Before BASS_Init and after BASS_Free no handle is looked up at all, so every handle answers
  // BASS_ERROR_HANDLE.
  Channel *c = g.init ? find_channel(handle) : nullptr;
  if (!c)
    set_error(BASS_ERROR_HANDLE);
  else if (three_d && !(c->flags & BASS_SAMPLE_3D))
  {
    set_error(BASS_ERROR_NO3D);
    return nullptr;
  }
  return c;
}

// Runs f on the channel of handle under the lock (a 3D channel for three_d); a bad handle
// answers bad, with the error set.
template <class R, class F> R on_channel(DWORD handle, R bad, F f, bool three_d = false)
{
  // R is deduced from both bad and the lambda's result, which is why callers write BOOL(FALSE) or
  // QWORD(-1) and spell out the lambda's return type. On success f has to set BASS_OK itself,
  // since nothing here clears an earlier error.
  Call call;
  Channel *c = channel(handle, three_d);
  return c ? f(c) : bad;
}

// The sample of handle, or null with BASS_ERROR_HANDLE set.
Sample *sample(DWORD handle)
{
  Sample *s = g.init ? find_sample(handle) : nullptr;
  if (!s)
    set_error(BASS_ERROR_HANDLE);
  return s;
}

// Gives a channel the defaults that streams and sample channels share. It has no handle yet, so
// until new_handle succeeds the caller owns it and can simply delete it.
Channel *new_channel()
{
  Channel *c = new Channel();
  c->created = ++g.created;
  c->vol = 1;
  c->mode3d = BASS_3DMODE_NORMAL;
  c->mindist = 1;
  c->maxdist = 1e9f;
  c->iangle = c->oangle = 360;
  c->outvol = 1;
  c->next_sync = 1;
  return c;
}

// The sample size in which byte lengths and positions are counted for the caller, not that of the
// file: float gives 4, else 8 bits gives 1, else 2. Float wins when both flags are set.
int bytes_per_sample(DWORD flags) { return flags & BASS_SAMPLE_FLOAT ? 4 : flags & BASS_SAMPLE_8BITS ? 1 : 2; }

// 3D needs a device opened with BASS_DEVICE_3D and a mono sound.
int check_3d(DWORD flags, int channels)
{
  // Without BASS_SAMPLE_3D any channel count passes. The 0 for success lets callers write the
  // check as an if on the returned error.
  if ((flags & BASS_SAMPLE_3D) && (!g.use3d || channels != 1))
    return BASS_ERROR_NO3D;
  return 0;
}

// Reads length bytes (0: to the end) from offset of a file; answers 0 or the error. The size
// is checked against the file before anything is allocated.
int read_file(const char *path, QWORD offset, QWORD length, std::vector<uint8_t> *out)
{
  FILE *f = fopen(path, "rb");
  if (!f)
    return BASS_ERROR_FILEOPEN;
  int error = 0;
  long long size = fseek(f, 0, SEEK_END) == 0 ? ftello(f) : -1;
  if (size < 0)
    error = BASS_ERROR_FILEOPEN;
  else if (offset >= QWORD(size))
    error = BASS_ERROR_FILEFORM;
  else
  {
    // The rest of the file is compared by subtraction, as offset + length could overflow; offset
    // is below size here, so the difference is at least 1. In a file of 1000 bytes, offset 900
    // with length 200 reads 100 bytes.
    QWORD n = length == 0 || length > QWORD(size) - offset ? QWORD(size) - offset : length;
    out->resize(size_t(n));
    if (fseeko(f, (long long)offset, SEEK_SET) != 0 || fread(out->data(), 1, size_t(n), f) != n)
      error = BASS_ERROR_FILEOPEN;
  }
  fclose(f);
  return error;
}

// A null from leaves the stored vector as it was, which lets the 3D setters change only some of
// their vectors.
void set_vec(Vec3 *to, const BASS_3DVECTOR *from)
{
  if (from)
    *to = {from->x, from->y, from->z};
}
void get_vec(BASS_3DVECTOR *to, const Vec3 &from)
{
  if (to)
    *to = {from.x, from.y, from.z};
}

// The sample's channels go first because they play straight from its pcm. The loop ends only
// because free_channel takes the channel out of this list.
void free_sample(Sample *s)
{
  while (!s->channels.empty())
    free_channel(s->channels.back());
  drop_handle(s->handle);
  delete s;
}

// Begins a slide of value toward to over ms at the output rate.
void begin_slide(Slide &s, float value, float to, DWORD ms)
{
  s.active = true;
  s.from = value;
  s.to = to;
  // Widened to 64 bits first: at 44100 Hz a 32-bit product would overflow after about 97 seconds.
  // For example, 250 ms gives 11025 frames. A time too short for one frame is raised to 1 below,
  // so a slide never has a length of zero.
  s.frames = uint64_t(ms) * g.rate / 1000;
  if (s.frames == 0)
    s.frames = 1;
  s.done = 0;
}
}

extern "C" {

DWORD WINAPI BASS_GetVersion(void) { return 0x02040000; }

// Opens the output and sets the shared state to its defaults. All arguments are checked before any
// state changes, and a second call without BASS_Free between them answers BASS_ERROR_ALREADY.
BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND, const GUID *)
{
  std::unique_lock<std::recursive_mutex> hold(g.lock);
  if (g.init)
    return fail(BASS_ERROR_ALREADY);
  // -1 is let through to open_device_output; 0 selects the null output, even when a recording
  // output is wanted.
  if (device < -1)
    return fail(BASS_ERROR_DEVICE);
  if (freq < 8000 || freq > 192000)
    return fail(BASS_ERROR_FORMAT);
  g.rate = freq;
  g.use3d = (flags & BASS_DEVICE_3D) != 0;
  g.clock = 0;
  g.listener = g.listener_heard = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  g.factors = g.factors_heard = {1, 1, 1};
  g.init = true; // the output's first mix may come before it is returned
  Output *out = device == 0               ? open_null_output(freq)
                : record_output_wanted() ? open_record_output()
                                          : open_device_output(device, freq);
  if (!out)
  {
    // Taken back so that other calls see the library as closed and BASS_Init can be tried again.
    g.init = false;
    return FALSE; // the output set the error
  }
  g.output = out;
  return ok();
}

// Shuts down in three steps: detach the output under the lock, close it with the lock released,
// then take the lock again and free every channel and sample.
BOOL WINAPI BASS_Free(void)
{
  Output *out;
  {
    Call call;
    if (!g.init)
      return fail(BASS_ERROR_INIT);
    out = g.output;
    g.output = nullptr;
  }
  // The mixing thread takes the lock: it is stopped without holding it.
  out->close();
  delete out;
  Call call;
  // Only streams are freed here; a sample's channels are left to free_sample in the next loop,
  // which frees them before the sample they point to.
  for (State::Slot &e : g.slots)
    if (e.channel && !e.channel->sample)
      free_channel(e.channel);
  for (State::Slot &e : g.slots)
    if (e.sample)
      free_sample(e.sample);
  g.playing.clear();
  g.init = false;
  return ok();
}

// Changes only the pending factors; BASS_Apply3D copies them to the ones heard. A distf of 0 is
// ignored as well, while 0 is a valid value for the other two. A rollf of 12 is stored as 10.
BOOL WINAPI BASS_Set3DFactors(float distf, float rollf, float doppf)
{
  Call call;
  if (!g.init)
    return fail(BASS_ERROR_INIT);
  if (!g.use3d)
    return fail(BASS_ERROR_NO3D);
  // Negative leaves a factor as it is; the roll-off and Doppler factors range 0 to 10.
  if (distf > 0)
    g.factors.distf = distf;
  if (rollf >= 0)
    g.factors.rollf = fminf(rollf, 10);
  if (doppf >= 0)
    g.factors.doppf = fminf(doppf, 10);
  return ok();
}

BOOL WINAPI BASS_Set3DPosition(const BASS_3DVECTOR *pos, const BASS_3DVECTOR *vel, const BASS_3DVECTOR *front,
                               const BASS_3DVECTOR *top)
{
  Call call;
  if (!g.init)
    return fail(BASS_ERROR_INIT);
  if (!g.use3d)
    return fail(BASS_ERROR_NO3D);
  set_vec(&g.listener.pos, pos);
  set_vec(&g.listener.vel, vel);
  // The two axes describe one orientation, so they are taken only as a pair; with either null,
  // both stay. Position and velocity are each optional on their own.
  if (front && top)
  {
    set_vec(&g.listener.front, front);
    set_vec(&g.listener.top, top);
  }
  return ok();
}

// Publishes the pending listener and factors, then applies the 3D settings of every channel, so
// that changes made by several calls take effect together under one lock.
void WINAPI BASS_Apply3D(void)
{
  Call call;
  if (!g.init)
    return;
  g.listener_heard = g.listener;
  g.factors_heard = g.factors;
  for (State::Slot &e : g.slots)
    if (e.channel)
      apply_3d(e.channel);
  set_error(BASS_OK);
}

// Creates a channel that keeps the parsed wave instead of decoding it here. With mem the wave
// points into the caller's block, which must stay valid as long as the stream; a file's bytes are
// owned by the channel.
HSTREAM WINAPI BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length, DWORD flags)
{
  Call call;
  if (!g.init)
    return fail<HSTREAM>(BASS_ERROR_INIT, 0);
  // A memory block has no end that could be found here, so its length must be given; for a file, 0
  // means up to the end.
  if (!file || (mem && length == 0))
    return fail<HSTREAM>(BASS_ERROR_ILLPARAM, 0);
  std::vector<uint8_t> owned;
  const uint8_t *data = static_cast<const uint8_t *>(file) + offset;
  if (!mem)
  {
    if (int e = read_file(static_cast<const char *>(file), offset, length, &owned))
      return fail<HSTREAM>(e, 0);
    data = owned.data();
    length = owned.size();
  }
  WaveFormat w;
  if (int e = wave_parse(data, size_t(length), &w))
    return fail<HSTREAM>(e, 0);
  if (int e = check_3d(flags, w.channels))
    return fail<HSTREAM>(e, 0);
  Channel *c = new_channel();
  c->wave = w;
  c->owned.swap(owned); // the vector's block stays where it was, so w.data still points into it
  c->frames = w.frames;
  c->chans = w.channels;
  c->freq = w.rate;
  c->flags = flags & (BASS_SAMPLE_LOOP | BASS_SAMPLE_3D | BASS_SAMPLE_FLOAT | BASS_SAMPLE_8BITS);
  c->bytes_per_sample = bytes_per_sample(flags);
  c->handle = new_handle(c, nullptr);
  if (!c->handle)
  {
    // The channel was never registered, so a plain delete is enough and free_channel is not
    // needed.
    delete c;
    return fail<HSTREAM>(BASS_ERROR_MEM, 0);
  }
  apply_3d(c);
  set_error(BASS_OK);
  return c->handle;
}

BOOL WINAPI BASS_StreamFree(HSTREAM handle)
{
  Call call;
  Channel *c = channel(handle);
  // A sample's channel is refused as if the handle were unknown; it goes with its sample or when
  // BASS_SampleGetChannel recycles it.
  if (!c || c->sample)
    return fail(BASS_ERROR_HANDLE);
  free_channel(c);
  return ok();
}

// Decodes the whole sound into the sample's own pcm, so unlike a stream it needs neither the file
// bytes nor the caller's block afterwards. Its channels share that one buffer.
HSAMPLE WINAPI BASS_SampleLoad(BOOL mem, const void *file, QWORD offset, DWORD length, DWORD max, DWORD flags)
{
  Call call;
  if (!g.init)
    return fail<HSAMPLE>(BASS_ERROR_INIT, 0);
  if (!file || max < 1 || max > 65535 || (mem && length == 0))
    return fail<HSAMPLE>(BASS_ERROR_ILLPARAM, 0);
  std::vector<uint8_t> bytes;
  const uint8_t *data = static_cast<const uint8_t *>(file) + offset;
  if (!mem)
  {
    if (int e = read_file(static_cast<const char *>(file), offset, length, &bytes))
      return fail<HSAMPLE>(e, 0);
    data = bytes.data();
    length = DWORD(bytes.size());
    // Catches a size that does not fit in 32 bits: 4294967306 bytes would become a length of 10.
    if (bytes.size() != length)
      return fail<HSAMPLE>(BASS_ERROR_FILEFORM, 0);
  }
  WaveFormat w;
  if (int e = wave_parse(data, length, &w))
    return fail<HSAMPLE>(e, 0);
  if (int e = check_3d(flags, w.channels))
    return fail<HSAMPLE>(e, 0);
  int bps = bytes_per_sample(flags);
  // info.length is a DWORD, so a sound whose size in the caller's format exceeds it is refused
  // before anything is decoded. At 4 bytes a frame the limit is just under 1073741824 frames.
  if (w.frames * uint64_t(w.channels) * uint64_t(bps) > 0xFFFFFFFFu)
    return fail<HSAMPLE>(BASS_ERROR_MEM, 0);
  Sample *s = new Sample();
  s->pcm.resize(size_t(w.frames) * size_t(w.channels));
  wave_decode(w, 0, size_t(w.frames), s->pcm.data());
  s->frames = w.frames;
  BASS_SAMPLE &i = s->info;
  i = {};
  i.freq = w.rate;
  i.volume = 1;
  // Only flags known here are kept, so BASS_SampleGetInfo does not report others that were passed
  // in.
  i.flags = flags & (BASS_SAMPLE_LOOP | BASS_SAMPLE_3D | BASS_SAMPLE_FLOAT | BASS_SAMPLE_8BITS | BASS_SAMPLE_VAM |
                     BASS_SAMPLE_OVER_MASK);
  i.length = DWORD(w.frames * uint64_t(w.channels) * uint64_t(bps));
  i.max = max;
  i.origres = DWORD(w.bits);
  i.chans = DWORD(w.channels);
  i.mode3d = BASS_3DMODE_NORMAL;
  i.mindist = 1;
  i.maxdist = 1e9f;
  i.iangle = i.oangle = 360;
  i.outvol = 1;
  s->handle = new_handle(nullptr, s);
  if (!s->handle)
  {
    delete s;
    return fail<HSAMPLE>(BASS_ERROR_MEM, 0);
  }
  set_error(BASS_OK);
  return s->handle;
}

BOOL WINAPI BASS_SampleFree(HSAMPLE handle)
{
  Call call;
  Sample *s = sample(handle);
  if (!s)
    return FALSE;
  free_sample(s);
  return ok();
}

BOOL WINAPI BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE *info)
{
  Call call;
  Sample *s = sample(handle);
  if (!s)
    return FALSE;
  if (!info)
    return fail(BASS_ERROR_ILLPARAM);
  *info = s->info;
  return ok();
}

// Existing channels keep the values they copied when made. Lowering max does not free any of them
// either; the limit is looked at only in BASS_SampleGetChannel.
BOOL WINAPI BASS_SampleSetInfo(HSAMPLE handle, const BASS_SAMPLE *info)
{
  Call call;
  Sample *s = sample(handle);
  if (!s)
    return FALSE;
  if (!info || info->freq < 100 || info->freq > 192000 || info->max < 1 || info->max > 65535 ||
      !finite(info->volume) || !finite(info->pan) || !finite(info->mindist) || !finite(info->maxdist))
    return fail(BASS_ERROR_ILLPARAM);
  // The defaults of channels made from now on; the length, format and 3D flag stay.
  BASS_SAMPLE &i = s->info;
  i.freq = info->freq;
  i.volume = fmaxf(info->volume, 0);
  i.pan = fminf(fmaxf(info->pan, -1), 1);
  // Only the loop and override bits are replaced. The format and 3D bits must stay, as length was
  // computed from the format and the mono check for 3D was made at load.
  i.flags = (i.flags & ~(BASS_SAMPLE_LOOP | BASS_SAMPLE_OVER_MASK)) |
            (info->flags & (BASS_SAMPLE_LOOP | BASS_SAMPLE_OVER_MASK));
  i.max = info->max;
  i.mingap = info->mingap;
  i.mode3d = info->mode3d;
  i.mindist = info->mindist;
  i.maxdist = info->maxdist;
  i.iangle = info->iangle;
  i.oangle = info->oangle;
  i.outvol = info->outvol;
  i.vam = info->vam;
  i.priority = info->priority;
  return ok();
}

// Makes a new channel from the sample's defaults. At the limit of max channels it first frees one,
// whose handle is then gone, or fails with BASS_ERROR_NOCHAN if onlynew is set or no channel may
// be replaced.
HCHANNEL WINAPI BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew)
{
  Call call;
  Sample *s = sample(handle);
  if (!s)
    return 0;
  if (s->channels.size() >= s->info.max)
  {
    if (onlynew)
      return fail<HCHANNEL>(BASS_ERROR_NOCHAN, 0);
    // A channel never started is recycled first; else the override rule picks, the oldest of equals.
    Channel *victim = nullptr;
    // Any stopped channel will do, whatever the override rule; a paused one does not count as
    // stopped.
    for (Channel *c : s->channels)
      if (c->state == BASS_ACTIVE_STOPPED)
      {
        victim = c;
        break;
      }
    DWORD rule = s->info.flags & BASS_SAMPLE_OVER_MASK;
    if (!victim && rule)
    {
      float best = 0;
      for (Channel *c : s->channels)
      {
        Vec3 d = {c->pos_heard.x - g.listener_heard.pos.x, c->pos_heard.y - g.listener_heard.pos.y,
                  c->pos_heard.z - g.listener_heard.pos.z};
        // The highest key loses its place: the quietest by volume, the longest since its start by
        // position, the farthest from the listener by distance. Distance stays squared, as only
        // the order matters, and channels not in normal 3D mode count as 0 away.
        float key = rule == BASS_SAMPLE_OVER_VOL ? -c->vol
                    : rule == BASS_SAMPLE_OVER_POS ? float(g.clock - c->started)
                    : (c->flags & BASS_SAMPLE_3D) && c->mode3d_heard == BASS_3DMODE_NORMAL
                        ? d.x * d.x + d.y * d.y + d.z * d.z
                        : 0;
        // The first channel is taken whatever its key, since volume keys are at most 0 and might
        // never beat best. Volumes 0.8, 0.3 and 0.3 give keys -0.8, -0.3 and -0.3, so the second
        // channel is picked.
        if (!victim || key > best) // channels are in creation order, so ties keep the oldest
        {
          victim = c;
          best = key;
        }
      }
    }
    if (!victim)
      return fail<HCHANNEL>(BASS_ERROR_NOCHAN, 0);
    free_channel(victim);
  }
  const BASS_SAMPLE &i = s->info;
  Channel *c = new_channel();
  c->sample = s;
  // Shared with the sample, not copied, so the channel must not outlive it.
  c->pcm = s->pcm.data();
  c->frames = s->frames;
  c->chans = int(i.chans);
  c->freq = i.freq;
  c->flags = i.flags & (BASS_SAMPLE_LOOP | BASS_SAMPLE_3D | BASS_SAMPLE_FLOAT | BASS_SAMPLE_8BITS);
  c->bytes_per_sample = bytes_per_sample(i.flags);
  c->vol = i.volume;
  c->pan = i.pan;
  c->mode3d = int(i.mode3d);
  c->mindist = i.mindist;
  c->maxdist = i.maxdist;
  c->iangle = int(i.iangle);
  c->oangle = int(i.oangle);
  c->outvol = i.outvol;
  c->handle = new_handle(c, nullptr);
  if (!c->handle)
  {
    delete c;
    return fail<HCHANNEL>(BASS_ERROR_MEM, 0);
  }
  apply_3d(c);
  // Added only once the handle exists, and at the end, which keeps the list in the creation order
  // that the tie rule above relies on.
  s->channels.push_back(c);
  set_error(BASS_OK);
  return c->handle;
}

// Without restart, play goes on from the current position, as after a pause. With it, a channel
// already playing also gets a new start time, so the override rule by position treats it as just
// begun.
BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    if (restart)
    {
      c->pos = 0;
      c->seeks++;
      if (c->state == BASS_ACTIVE_PLAYING)
        c->started = g.clock;
    }
    start_playing(c);
    return ok();
  });
}

BOOL WINAPI BASS_ChannelPause(DWORD handle)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    // Only a playing channel can be paused. The error tells one already paused from one that is
    // not playing at all.
    if (c->state != BASS_ACTIVE_PLAYING)
      return fail(c->state == BASS_ACTIVE_PAUSED ? BASS_ERROR_ALREADY : BASS_ERROR_NOPLAY);
    c->state = BASS_ACTIVE_PAUSED;
    return ok();
  });
}

BOOL WINAPI BASS_ChannelStop(DWORD handle)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    stop_playing(c);
    return ok();
  });
}

DWORD WINAPI BASS_ChannelIsActive(DWORD handle)
{
  // A bad handle also answers stopped, so the error code is the only way to tell the two apart;
  // that is why success resets it.
  return on_channel(handle, DWORD(BASS_ACTIVE_STOPPED), [&](Channel *c) -> DWORD {
    set_error(BASS_OK);
    return DWORD(c->state);
  });
}

BOOL WINAPI BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    if (!finite(value))
      return fail(BASS_ERROR_ILLPARAM);
    if (attrib == BASS_ATTRIB_VOL)
    {
      c->vol = fmaxf(value, 0);
      // A direct set ends a running slide, which would otherwise go on changing the volume, and
      // drops the stop that a fade-out had waiting at its end. Volume has no upper limit here,
      // while pan is held to -1 to 1.
      c->slide_vol.active = c->slide_vol.stop_at_end = false;
    }
    else if (attrib == BASS_ATTRIB_PAN)
    {
      c->pan = fminf(fmaxf(value, -1), 1);
      c->slide_pan.active = false;
    }
    else
      return fail(BASS_ERROR_ILLTYPE);
    return ok();
  });
}

// A null value is allowed: the call then only checks the handle and the attribute.
BOOL WINAPI BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float *value)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    if (attrib != BASS_ATTRIB_VOL && attrib != BASS_ATTRIB_PAN)
      return fail(BASS_ERROR_ILLTYPE);
    if (value)
      *value = attrib == BASS_ATTRIB_VOL ? c->vol : c->pan;
    return ok();
  });
}

BOOL WINAPI BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    if (!finite(value))
      return fail(BASS_ERROR_ILLPARAM);
    if (attrib == BASS_ATTRIB_VOL)
    {
      bool to_stop = value < 0; // -1: fade out, then stop
      // With no time to fade in, the channel is stopped at once instead of starting a slide.
      if (to_stop && time == 0)
      {
        c->vol = 0;
        stop_playing(c);
        return ok();
      }
      begin_slide(c->slide_vol, c->vol, to_stop ? 0 : value, time);
      // Written for every volume slide, as begin_slide leaves it alone: a new slide to an audible
      // level thus cancels the stop of an earlier fade-out.
      c->slide_vol.stop_at_end = to_stop;
    }
    else if (attrib == BASS_ATTRIB_PAN)
      begin_slide(c->slide_pan, c->pan, fminf(fmaxf(value, -1), 1), time);
    else
      return fail(BASS_ERROR_ILLTYPE);
    return ok();
  });
}

// Each value is taken or left on its own, so a caller can change one and pass -1 for the rest.
// While the channel plays, changes wait for BASS_Apply3D.
BOOL WINAPI BASS_ChannelSet3DAttributes(DWORD handle, int mode, float min, float max, int iangle, int oangle,
                                        float outvol)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    if (mode > BASS_3DMODE_OFF || iangle > 360 || oangle > 360)
      return fail(BASS_ERROR_ILLPARAM);
    // -1 (any negative) leaves a value as it is; so does a distance of 0.
    if (mode >= 0)
      c->mode3d = mode;
    if (min > 0)
      c->mindist = min;
    if (max > 0)
      c->maxdist = max;
    if (iangle >= 0)
      c->iangle = iangle;
    if (oangle >= 0)
      c->oangle = oangle;
    if (outvol >= 0)
      c->outvol = fminf(outvol, 1);
    if (c->state != BASS_ACTIVE_PLAYING)
      apply_3d(c); // nothing is heard yet: no need to wait for BASS_Apply3D
    return ok();
  }, true);
}

BOOL WINAPI BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR *pos, const BASS_3DVECTOR *orient,
                                      const BASS_3DVECTOR *vel)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    set_vec(&c->pos3d, pos);
    set_vec(&c->orient3d, orient);
    set_vec(&c->vel3d, vel);
    // As with the 3D attributes, a channel that is not playing takes its new place at once, so it
    // can be positioned and then started without BASS_Apply3D.
    if (c->state != BASS_ACTIVE_PLAYING)
      apply_3d(c);
    return ok();
  }, true);
}

// Answers the vectors last set, which on a playing channel may not be applied yet. Null pointers
// are skipped.
BOOL WINAPI BASS_ChannelGet3DPosition(DWORD handle, BASS_3DVECTOR *pos, BASS_3DVECTOR *orient, BASS_3DVECTOR *vel)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    get_vec(pos, c->pos3d);
    get_vec(orient, c->orient3d);
    get_vec(vel, c->vel3d);
    return ok();
  }, true);
}

QWORD WINAPI BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
  return on_channel(handle, QWORD(-1), [&](Channel *c) -> QWORD {
    if (mode != BASS_POS_BYTE)
      return fail<QWORD>(BASS_ERROR_NOTAVAIL, QWORD(-1));
    set_error(BASS_OK);
    return c->frames * frame_bytes(c);
  });
}

QWORD WINAPI BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
  return on_channel(handle, QWORD(-1), [&](Channel *c) -> QWORD {
    if (mode != BASS_POS_BYTE)
      return fail<QWORD>(BASS_ERROR_NOTAVAIL, QWORD(-1));
    set_error(BASS_OK);
    // pos is fixed point with the whole frame in its upper 32 bits; the shift drops the fraction,
    // so the answer is a multiple of the frame size.
    return (c->pos >> 32) * frame_bytes(c);
  });
}

BOOL WINAPI BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode)
{
  return on_channel(handle, BOOL(FALSE), [&](Channel *c) -> BOOL {
    if (mode != BASS_POS_BYTE)
      return fail(BASS_ERROR_NOTAVAIL);
    // Rounds down to a whole frame: with 4-byte frames, byte 10 gives frame 2, which reads back as
    // byte 8. The end itself is refused, since the last valid frame is frames - 1.
    QWORD frame = pos / frame_bytes(c);
    if (frame >= c->frames)
      return fail(BASS_ERROR_POSITION);
    c->pos = frame << 32;
    c->seeks++;
    return ok();
  });
}

QWORD WINAPI BASS_ChannelSeconds2Bytes(DWORD handle, double pos)
{
  return on_channel(handle, QWORD(-1), [&](Channel *c) -> QWORD {
    // Written as a negation so that a NaN, which fails every comparison, is refused along with
    // negative times.
    if (!(pos >= 0) || pos > 1e9)
      return fail<QWORD>(BASS_ERROR_ILLPARAM, QWORD(-1));
    set_error(BASS_OK);
    // Half a second at 11025 Hz is 5512.5 frames, which becomes 5512, or 11024 bytes at 2 bytes a
    // frame. Rounding before the multiplication keeps the result on a frame boundary.
    return QWORD(floor(pos * double(c->freq))) * frame_bytes(c); // down to a whole frame
  });
}

double WINAPI BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos)
{
  return on_channel(handle, -1.0, [&](Channel *c) -> double {
    set_error(BASS_OK);
    // The integer division drops a partial frame first, so bytes 11024 and 11025 of a sound with
    // 2-byte frames give the same time.
    return double(pos / frame_bytes(c)) / double(c->freq);
  });
}

HSYNC WINAPI BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD, SYNCPROC *proc, void *user)
{
  return on_channel(handle, HSYNC(0), [&](Channel *c) -> HSYNC {
    // The two modifier bits are stripped to leave the bare type for comparison. The unnamed
    // parameter is ignored.
    DWORD kind = type & ~(BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME);
    // End syncs run in the mix, so they must be asked for at mix time; free syncs run where freed.
    if (!(kind == BASS_SYNC_FREE || (kind == BASS_SYNC_END && (type & BASS_SYNC_MIXTIME))))
      return fail<HSYNC>(BASS_ERROR_ILLTYPE, 0);
    if (!proc)
      return fail<HSYNC>(BASS_ERROR_ILLPARAM, 0);
    // Ids count from 1 on each channel, so 0 can mean failure; two channels may hand out the same
    // id.
    HSYNC id = c->next_sync++;
    // The one-time bit is stored with the type, but the mix-time bit is not, having served only
    // for the check above.
    c->syncs.push_back({id, kind | (type & BASS_SYNC_ONETIME), proc, user});
    set_error(BASS_OK);
    return id;
  });
}
}
