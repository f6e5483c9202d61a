// state.cpp -- handles, and the lives of channels: into the mix, out of it, freed and reaped.
//
// A handle is (generation << 16) | slot: below 2^31, never 0, and a freed slot's next handle
// differs from every earlier one of that slot until its 15-bit generation wraps.
#include "core.h"
#include <algorithm>

namespace bass
{
State g;

namespace
{
thread_local int last_error;

void remove_from(std::vector<Channel *> &list, Channel *c)
{
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end())
    list.erase(it);
}

// Runs the channel's free syncs on this thread, then deletes it.
void finish(Channel *c)
{
  std::vector<Sync> syncs = c->syncs;
  for (const Sync &s : syncs)
    if ((s.type & 0xFFFF) == BASS_SYNC_FREE)
      s.proc(s.id, c->handle, 0, s.user);
  delete c;
}
}

void set_error(int code) { last_error = code; }
}

extern "C" int WINAPI BASS_ErrorGetCode(void) { return bass::last_error; }

namespace bass
{
DWORD new_handle(Channel *c, Sample *s)
{
  uint32_t slot;
  if (!g.free_slots.empty())
  {
    slot = g.free_slots.back();
    g.free_slots.pop_back();
  }
  else
  {
    if (g.slots.size() >= 0xFFFF)
      return 0;
    slot = uint32_t(g.slots.size()) + 1; // slot 0 is never used, so no handle is below 65536
    g.slots.resize(slot);
    g.slots[slot - 1].handle = 0;
  }
  State::Slot &e = g.slots[slot - 1];
  uint32_t generation = ((e.handle >> 16) % 0x7FFF) + 1;
  e.handle = generation << 16 | slot;
  e.channel = c;
  e.sample = s;
  return e.handle;
}

void drop_handle(DWORD handle)
{
  uint32_t slot = handle & 0xFFFF;
  State::Slot &e = g.slots[slot - 1];
  e.channel = nullptr;
  e.sample = nullptr;
  g.free_slots.push_back(slot);
}

static State::Slot *find_slot(DWORD handle)
{
  uint32_t slot = handle & 0xFFFF;
  if (slot == 0 || slot > g.slots.size() || g.slots[slot - 1].handle != handle)
    return nullptr;
  return &g.slots[slot - 1];
}

Channel *find_channel(DWORD handle)
{
  State::Slot *e = find_slot(handle);
  return e ? e->channel : nullptr;
}

Sample *find_sample(DWORD handle)
{
  State::Slot *e = find_slot(handle);
  return e ? e->sample : nullptr;
}

void free_channel(Channel *c)
{
  if (c->dead)
    return;
  c->dead = true;
  drop_handle(c->handle);
  remove_from(g.playing, c);
  if (c->sample)
    remove_from(c->sample->channels, c);
  c->sample = nullptr;
  if (g.mixing)
    g.dead.push_back(c);
  else
    finish(c);
}

void reap()
{
  if (g.mixing)
    return;
  while (!g.dead.empty())
  {
    Channel *c = g.dead.back();
    g.dead.pop_back();
    finish(c);
  }
}

void start_playing(Channel *c)
{
  if (c->pos >= c->frames << 32)
    c->pos = 0;
  if (c->state == BASS_ACTIVE_STOPPED)
    c->started = g.clock;
  if (std::find(g.playing.begin(), g.playing.end(), c) == g.playing.end())
  {
    g.playing.push_back(c);
    c->gains_valid = false; // no ramp in from an old gain
  }
  c->state = BASS_ACTIVE_PLAYING;
}

void stop_playing(Channel *c)
{
  c->state = BASS_ACTIVE_STOPPED;
  c->slide_vol.active = c->slide_pan.active = false;
  c->slide_vol.stop_at_end = false;
  remove_from(g.playing, c);
  if (c->sample)
    free_channel(c);
}

void apply_3d(Channel *c)
{
  c->mode3d_heard = c->mode3d;
  c->mindist_heard = c->mindist;
  c->maxdist_heard = c->maxdist;
  c->pos_heard = c->pos3d;
  c->vel_heard = c->vel3d;
}

uint64_t frame_bytes(const Channel *c) { return uint64_t(c->chans) * uint64_t(c->bytes_per_sample); }
}
