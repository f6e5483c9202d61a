// loopScheduler.cpp -- the main loop's schedule over an injected clock, window, device and world.
#include "host/loopScheduler.h"
#include <string.h>

float time_dt, time_ik;

int64_t update_period_ticks(int64_t ticks_per_second, int rate)
{
  int64_t period = ticks_per_second / (rate < 1 ? 1 : rate);
  return period < 1 ? 1 : period;
}

int64_t LoopScheduler::toUsec(int64_t ticks)
{
  int64_t f = host.ticksPerSecond();
  return ticks / f * 1000000 + ticks % f * 1000000 / f;
}

float LoopScheduler::toSec(int64_t ticks) { return float(double(ticks) / double(host.ticksPerSecond())); }

void LoopScheduler::run()
{
  int catchup = 0; // -1 after a drawn frame, +1 for every update that falls due
  framePending = false;
  t.update_clock = t.second_start = host.now();
  t.frames_this_second = 0;
  t.last_update_ticks = 0;
  t.update_ring_pos = t.frame_ring_pos = 0;
  memset(t.update_time_ring, 0, sizeof t.update_time_ring);
  memset(t.frame_time_ring, 0, sizeof t.frame_time_ring);
  // No sample yet is no reading: a zeroed ring would show GPU rows of 0% without a reader.
  for (int &v : t.gpu_load_ring)
    v = -1;

  bool updatePass = true; // else the inner pass
  while (!host.quitRequested())
  {
    if (updatePass)
    {
      runUpdate();
      if (host.quitRequested())
        break;
    }

    host.pollFolderWatch();
    if (framePending)
      presentAndRecord();
    else if (!host.checkDevice())
    {
      int64_t behind = host.now() - t.update_clock;
      if (behind > 0)
        host.sleepMsec(int(toUsec(behind) / 1000 / 2));
    }
    host.pumpMessages();

    int64_t passTime = host.now();
    int64_t elapsed = passTime - t.update_clock;
    if (elapsed < 0) // an update ran ahead of its time, or the clock went back: restart from now
    {
      elapsed = 0;
      t.update_clock = passTime;
    }
    if (elapsed + t.recent_frames_sum / RECENT_FRAMES >= t.update_period && ++catchup <= t.max_catchup)
    {
      t.update_clock += t.update_period;
      updatePass = true;
      continue;
    }

    time_dt = toSec(elapsed);
    time_ik = time_dt / toSec(t.update_period);
    framePending = host.renderFrame(time_dt);
    t.frame_start = passTime;
    if (catchup > t.max_catchup) // the overdue update runs now, without its backlog
    {
      catchup = 0;
      t.update_clock = host.now();
      updatePass = true;
    }
    else
    {
      catchup = -1;
      updatePass = false;
    }
  }
  if (framePending)
    host.presentFrame();
  framePending = false;
  host.clearInput();
}

void LoopScheduler::runUpdate()
{
  t.update_time_ring[t.update_ring_pos] = int(toUsec(t.last_update_ticks));
  t.update_ring_pos = (t.update_ring_pos + 1) % TIME_RING_SIZE;
  host.pumpMessages();
  t.update_start = host.now();
  time_dt = toSec(t.update_period);
  time_ik = 1;
  host.fixedUpdate(time_dt);
  t.last_update_ticks = host.now() - t.update_start;
  host.clearInput();
}

void LoopScheduler::presentAndRecord()
{
  host.presentFrame();
  framePending = false;
  int64_t now = host.now();
  int64_t frameTime = now - t.frame_start;
  t.frame_time_ring[t.frame_ring_pos] = int(toUsec(frameTime));
  t.recent_frames_sum += frameTime - t.recent_frames[0];
  memmove(t.recent_frames, t.recent_frames + 1, sizeof(int64_t) * (RECENT_FRAMES - 1));
  t.recent_frames[RECENT_FRAMES - 1] = frameTime;
  int load;
  t.gpu_load_ring[t.frame_ring_pos] = host.readGpuLoad(load) ? load : -1;
  t.frame_ring_pos = (t.frame_ring_pos + 1) % TIME_RING_SIZE;
  t.frames_this_second++;
  if (now - t.second_start >= host.ticksPerSecond())
  {
    t.frames_per_second = t.frames_this_second;
    t.second_start = now;
    t.frames_this_second = 0;
    host.onceASecond();
  }
}
