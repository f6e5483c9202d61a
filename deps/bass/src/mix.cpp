// mix.cpp -- the software mixer: resampling, volume ramps, slides, 3D gains and mix-time end syncs.
//
// Output is mixed in chunks of CHUNK frames. Within a chunk a channel's left and right gains ramp
// linearly from where the last chunk ended to the values its slides and 3D settings give at this
// chunk's end, so changes never click; constant gains leave the samples exact.
#include "core.h"
#include <math.h>
#include <string.h>

namespace bass
{
namespace
{
const int CHUNK = 128;
const double MAX_STEP = 8.0; // source frames per output frame: 192 kHz at twice the pitch, about

float scratch[(CHUNK * 9 + 4) * 2]; // a stream's decoded frames for one chunk

// Moves a slide on by n frames; answers its value.
float advance(Slide &s, float value, int n)
{
  if (!s.active)
    return value;
  s.done += uint64_t(n);
  if (s.done >= s.frames)
  {
    s.active = false;
    return s.to;
  }
  return s.from + (s.to - s.from) * float(double(s.done) / double(s.frames));
}

// Frames first..first+count-1 of the channel's source, interleaved.
const float *source(Channel *c, uint64_t first, size_t count)
{
  if (c->pcm)
    return c->pcm + first * uint64_t(c->chans);
  wave_decode(c->wave, first, count, scratch);
  return scratch;
}

// Mixes k output frames from the channel's position into acc (stereo, from output frame at),
// the gains ramping from (l0, r0) by (dl, dr) per frame counted from the chunk's start.
void render(Channel *c, float *acc, int at, int k, uint64_t step, float l0, float r0, float dl, float dr)
{
  uint64_t first = c->pos >> 32;
  uint64_t last = (c->pos + uint64_t(k - 1) * step) >> 32;
  uint64_t top = last + 1 < c->frames ? last + 1 : c->frames - 1; // the frame after, for interpolation
  const float *w = source(c, first, size_t(top - first + 1));
  uint64_t p = c->pos - (first << 32);
  size_t limit = size_t(top - first);
  for (int j = 0; j < k; j++, p += step)
  {
    size_t i = size_t(p >> 32);
    size_t n = i < limit ? i + 1 : i;
    float fr = float(uint32_t(p)) * (1.0f / 4294967296.0f);
    float gl = l0 + dl * float(at + j), gr = r0 + dr * float(at + j);
    float *o = acc + 2 * (at + j);
    if (c->chans == 1)
    {
      float s = w[i] + (w[n] - w[i]) * fr;
      o[0] += s * gl;
      o[1] += s * gr;
    }
    else
    {
      o[0] += (w[2 * i] + (w[2 * n] - w[2 * i]) * fr) * gl;
      o[1] += (w[2 * i + 1] + (w[2 * n + 1] - w[2 * i + 1]) * fr) * gr;
    }
  }
  c->pos += uint64_t(k) * step;
}

// The channel reached its end: runs its end syncs; answers whether it plays on.
bool reach_end(Channel *c)
{
  unsigned seeks = c->seeks;
  std::vector<Sync> syncs = c->syncs; // a sync may add or remove syncs
  for (const Sync &s : syncs)
  {
    if ((s.type & 0xFFFF) != BASS_SYNC_END)
      continue;
    if (s.type & BASS_SYNC_ONETIME)
      for (size_t i = 0; i < c->syncs.size(); i++)
        if (c->syncs[i].id == s.id)
          c->syncs.erase(c->syncs.begin() + long(i));
    s.proc(s.id, c->handle, 0, s.user);
    if (c->dead || c->state != BASS_ACTIVE_PLAYING)
      return false;
  }
  if (c->seeks != seeks)
    return true;
  if (c->flags & BASS_SAMPLE_LOOP)
  {
    c->pos %= c->frames << 32; // keeps the fraction, so the loop is seamless; a step may pass several loops
    return true;
  }
  c->pos = c->frames << 32;
  stop_playing(c);
  return false;
}

// Mixes one chunk of n frames of channel c into acc.
void mix_channel(Channel *c, float *acc, int n)
{
  c->vol = advance(c->slide_vol, c->vol, n);
  c->pan = advance(c->slide_pan, c->pan, n);
  float pan = c->pan, gain = c->vol, pitch = 1;
  if (c->flags & BASS_SAMPLE_3D)
  {
    Heard h = hear_3d(g.listener_heard, g.factors_heard, c->mode3d_heard, c->pos_heard, c->vel_heard,
                      c->mindist_heard, c->maxdist_heard);
    pan = h.pan;
    gain *= h.gain;
    pitch = h.pitch;
  }
  float l1, r1;
  pan_gains(pan, &l1, &r1);
  l1 *= gain;
  r1 *= gain;
  if (!c->gains_valid)
  {
    c->gain_l = l1;
    c->gain_r = r1;
    c->gains_valid = true;
  }
  float l0 = c->gain_l, r0 = c->gain_r;
  float dl = (l1 - l0) / float(n), dr = (r1 - r0) / float(n);
  c->gain_l = l1;
  c->gain_r = r1;
  bool fade_done = c->slide_vol.stop_at_end && !c->slide_vol.active;

  double ratio = double(c->freq) * pitch / double(g.rate);
  uint64_t step = uint64_t((ratio < MAX_STEP ? ratio : MAX_STEP) * 4294967296.0);
  if (step == 0)
    step = 1;
  for (int done = 0; done < n;)
  {
    uint64_t left = (c->frames << 32) - c->pos;
    uint64_t until_end = (left + step - 1) / step;
    int k = until_end < uint64_t(n - done) ? int(until_end) : n - done;
    if (k > 0)
      render(c, acc, done, k, step, l0, r0, dl, dr);
    done += k;
    if (c->pos >= c->frames << 32 && !reach_end(c))
      return;
  }
  if (fade_done)
  {
    c->slide_vol.stop_at_end = false;
    stop_playing(c);
  }
}
}

void mix(int16_t *out, int frames)
{
  std::lock_guard<std::recursive_mutex> hold(g.lock);
  if (!g.init)
  {
    memset(out, 0, size_t(frames) * 4);
    return;
  }
  g.mixing = true;
  std::vector<Channel *> list;
  float acc[CHUNK * 2];
  for (int at = 0; at < frames; at += CHUNK)
  {
    int n = frames - at < CHUNK ? frames - at : CHUNK;
    memset(acc, 0, sizeof acc);
    list = g.playing; // syncs may start or stop channels; those freed stay allocated until the mix ends
    for (Channel *c : list)
      if (!c->dead && c->state == BASS_ACTIVE_PLAYING)
        mix_channel(c, acc, n);
    g.clock += uint64_t(n);
    for (int i = 0; i < 2 * n; i++)
    {
      float v = acc[i] * 32768.0f;
      v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
      out[2 * at + i] = int16_t(lrintf(v));
    }
  }
  g.mixing = false;
}
}
