// loopScheduler.h -- the main loop's schedule: fixed-rate updates and as many frames as fit
// between them, with the timing records the statistics show.
//
// An update falls due when the time since the update clock plus the mean of the last five
// presented frames reaches the period; each due update moves the clock on by one period. At most
// 1 + max_catchup updates run between two frames: the next due one draws a frame first, drops the
// backlog (clock = now) and then runs. A frame drawn in one pass is presented at the start of the
// next, so the CPU work of that pass overlaps the GPU. The once-a-second checks run only in a
// pass that presented a frame.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <stdint.h>

const int TIME_RING_SIZE = 200;
const int RECENT_FRAMES = 5;

// All times in ticks of the loop's clock.
struct LoopTiming
{
  int64_t update_period = 1; // ticks per update, at least 1
  int max_catchup = 5;       // updates after the regular one before a frame must be drawn
  int64_t update_clock = 0;  // scheduled time of the last update
  int64_t update_start = 0;  // when the running update began
  int64_t last_update_ticks = 0;
  int64_t second_start = 0;
  int frames_this_second = 0;
  int frames_per_second = 0;
  int64_t frame_start = 0; // taken just before the last frame drawn
  int64_t recent_frames[RECENT_FRAMES] = {}; // oldest first
  int64_t recent_frames_sum = 0;
  int update_time_ring[TIME_RING_SIZE] = {}; // microseconds
  int update_ring_pos = 0;
  int frame_time_ring[TIME_RING_SIZE] = {}; // microseconds
  int gpu_load_ring[TIME_RING_SIZE] = {};   // percent, -1 without a reading
  int frame_ring_pos = 0;                   // shared by the frame and GPU rings
};

// What the loop drives. The game's is the real clock, window, device and world; tests script it.
class LoopHost
{
public:
  virtual int64_t now() = 0;
  virtual int64_t ticksPerSecond() = 0;
  virtual bool quitRequested() = 0;
  virtual void pumpMessages() = 0;
  virtual void fixedUpdate(float dt) = 0;
  virtual void clearInput() = 0;
  virtual void pollFolderWatch() = 0;
  virtual void presentFrame() = 0;
  virtual bool readGpuLoad(int &percent) = 0;
  virtual void onceASecond() = 0; // shader reload, then the hot-reload checks
  virtual bool checkDevice() = 0; // the device can draw now (it may be reset)
  virtual void sleepMsec(int msec) = 0;
  virtual bool renderFrame(float t) = 0; // true when a frame was drawn and waits to be presented
};

// The step of the running update (during an update) or the seconds since the update clock
// (during a frame), and that time as a fraction of the period.
extern GAME_API float time_dt, time_ik;

class LoopScheduler
{
public:
  LoopScheduler(LoopHost &host, LoopTiming &timing) : host(host), t(timing) {}
  // Returns when the host asks to quit, after presenting a frame still pending.
  void run();

private:
  LoopHost &host;
  LoopTiming &t;
  bool framePending = false;

  void runUpdate();
  void presentAndRecord(); // the frame drawn last, its time and a GPU sample, the second's checks
  int64_t toUsec(int64_t ticks);
  float toSec(int64_t ticks);
};

// Ticks per update for the rate (below 1 counts as 1), at least 1.
int64_t update_period_ticks(int64_t ticks_per_second, int rate);
