// scheduler_test.cpp -- the main loop's schedule driven by scripted times: a clock in
// microseconds that each step of the fake host moves on by its cost, and the sequence of what
// the loop did (U update, F frame drawn, P present, S once-a-second checks, Z sleep).
#include "host/loopScheduler.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace
{
const int64_t PERIOD = 50000; // 20 updates a second

struct FakeHost : LoopHost
{
  int64_t clock = 1000000;
  std::string log;
  int updates = 0, frames = 0, presents = 0;
  int maxUpdates = 100;
  bool quit = false;
  bool deviceOk = true;
  int64_t pumpCost = 100, updateCost = 2000, presentCost = 100;
  std::function<int64_t(int frame)> frameCost = [](int) { return int64_t(10000); };
  std::function<void(FakeHost &)> onPump = [](FakeHost &) {};
  std::vector<int64_t> updateTimes; // clock at the start of each update
  std::vector<int> sleeps;
  int gpuLoad = -1; // no reading

  int64_t now() override { return clock; }
  int64_t ticksPerSecond() override { return 1000000; }
  bool quitRequested() override { return quit; }
  void pumpMessages() override
  {
    clock += pumpCost;
    onPump(*this);
  }
  void fixedUpdate(float dt) override
  {
    EXPECT_FLOAT_EQ(dt, 0.05f);
    EXPECT_FLOAT_EQ(time_ik, 1.0f);
    updateTimes.push_back(clock);
    log += 'U';
    clock += updateCost;
    if (++updates >= maxUpdates)
      quit = true;
  }
  void clearInput() override {}
  void pollFolderWatch() override {}
  void presentFrame() override
  {
    log += 'P';
    presents++;
    clock += presentCost;
  }
  bool readGpuLoad(int &percent) override
  {
    percent = gpuLoad;
    return gpuLoad >= 0;
  }
  void onceASecond() override { log += 'S'; }
  bool checkDevice() override { return deviceOk; }
  void sleepMsec(int msec) override
  {
    log += 'Z';
    sleeps.push_back(msec);
    clock += msec * 1000;
  }
  bool renderFrame(float t) override
  {
    EXPECT_GE(t, 0.0f);
    if (!deviceOk)
      return false;
    log += 'F';
    clock += frameCost(frames++);
    return true;
  }
};

struct SchedulerTest : testing::Test
{
  FakeHost host;
  LoopTiming timing;

  void run()
  {
    timing.update_period = PERIOD;
    timing.max_catchup = 5;
    LoopScheduler(host, timing).run();
  }
};

// Updates between consecutive frames drawn, from the log.
std::vector<int> updates_between_frames(const std::string &log)
{
  std::vector<int> out;
  int n = 0;
  bool seen = false;
  for (char c : log)
    if (c == 'U')
      n++;
    else if (c == 'F')
    {
      if (seen)
        out.push_back(n);
      seen = true;
      n = 0;
    }
  return out;
}
}

TEST(SchedulerPeriod, RateAndFloor)
{
  struct Case
  {
    int64_t freq;
    int rate;
    int64_t period;
  } cases[] = {{10000000, 20, 500000}, {10000000, 0, 10000000}, {10000000, -3, 10000000}, {10, 20, 1}, {0, 20, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(update_period_ticks(c.freq, c.rate), c.period) << c.freq << " " << c.rate;
}

// With cheap frames every update gets frames in between, and updates keep to the period.
TEST_F(SchedulerTest, SteadyFramesKeepThePeriod)
{
  host.frameCost = [](int) { return int64_t(5000); };
  run();
  for (int n : updates_between_frames(host.log))
    EXPECT_LE(n, 1);
  // Each update runs once its time since the clock plus the predicted frame reaches the period.
  int64_t span = host.updateTimes.back() - host.updateTimes[10];
  double mean = double(span) / double(host.updateTimes.size() - 11);
  EXPECT_NEAR(mean, double(PERIOD), PERIOD * 0.2);
  EXPECT_EQ(timing.frame_time_ring[0], 5000 + 100) << "from before the render to after the present";
  EXPECT_EQ(timing.gpu_load_ring[0], -1);
  EXPECT_EQ(timing.update_time_ring[1], 2000);
}

// Before the ring has gone round once, its unwritten entries hold no reading either, so the
// statistics show no GPU rows without a reader.
TEST_F(SchedulerTest, GpuRingStartsWithoutReadings)
{
  timing.gpu_load_ring[7] = 55; // left from an earlier run
  host.maxUpdates = 3;
  run();
  ASSERT_GT(host.presents, 0);
  ASSERT_LT(host.presents, TIME_RING_SIZE);
  for (int v : timing.gpu_load_ring)
    EXPECT_EQ(v, -1);
}

// A frame of seven periods: six updates run, then a frame is drawn before the seventh, the clock
// drops its backlog and that update runs at once. While the long frame is among the last five
// presented, each following frame waits for six updates.
TEST_F(SchedulerTest, FrameOfSevenPeriods)
{
  host.frameCost = [](int f) { return f == 20 ? 7 * PERIOD : int64_t(10000); };
  host.maxUpdates = 80;
  run();
  std::vector<int> between = updates_between_frames(host.log);
  ASSERT_GT(between.size(), 30u);
  // Frame 20 is the long one: between it and frame 21 the loop ran the six catch-up updates.
  EXPECT_EQ(between[20], 6);
  // Frame 21 was forced by the seventh due update, which ran right after it, with the clock at
  // that time: the log shows F then U with no present in between.
  size_t f21 = 0;
  for (int i = 0, n = 0; i < int(host.log.size()); i++)
    if (host.log[i] == 'F' && n++ == 21)
      f21 = size_t(i);
  EXPECT_EQ(host.log.substr(f21, 2), "FU");
  // Frames 22 to 25 still have the long frame among their last five: six updates each.
  for (int f = 21; f <= 24; f++)
    EXPECT_EQ(between[f], 6) << "frame " << f + 1;
  // Once it has left the five, frames come between updates again.
  EXPECT_LE(between[27], 1);
}

// A negative elapsed time (an update ahead of its schedule, or the clock going back) restarts
// the schedule from now. With steady frames of a third of a period the prediction runs every
// update early, so updates come every two thirds of a period or so.
TEST_F(SchedulerTest, NegativeElapsedRestartsTheClock)
{
  host.frameCost = [](int) { return PERIOD / 3; };
  host.pumpCost = 10;
  host.updateCost = 10;
  host.presentCost = 10;
  run();
  int64_t span = host.updateTimes.back() - host.updateTimes[10];
  double mean = double(span) / double(host.updateTimes.size() - 11);
  EXPECT_LT(mean, PERIOD * 0.9);
  EXPECT_GT(mean, PERIOD * 0.55);
}

TEST_F(SchedulerTest, ClockGoingBackNeitherHangsNorBursts)
{
  int pumps = 0;
  host.onPump = [&](FakeHost &h) {
    if (++pumps == 200)
      h.clock -= 10 * PERIOD;
  };
  host.maxUpdates = 60;
  run();
  for (int n : updates_between_frames(host.log))
    EXPECT_LE(n, 1);
}

// While the device is lost: no frames, no presents, no once-a-second checks, and the loop sleeps
// half the time since the last scheduled update. Once it is back, the checks run again.
TEST_F(SchedulerTest, LostDeviceSkipsTheChecksAndSleeps)
{
  host.maxUpdates = 140; // seven seconds
  host.onPump = [](FakeHost &h) { h.deviceOk = h.updates < 40 || h.updates >= 100; };
  run();
  size_t lost = host.log.find('Z'), back = host.log.rfind('Z');
  ASSERT_NE(lost, std::string::npos);
  std::string during = host.log.substr(lost, back - lost);
  EXPECT_EQ(during.find_first_of("FPS"), std::string::npos) << during;
  EXPECT_NE(during.find('U'), std::string::npos) << "updates go on";
  for (int ms : host.sleeps)
    EXPECT_LE(ms, int(PERIOD / 1000 / 2));
  EXPECT_NE(host.log.find('S', back), std::string::npos) << "the checks resume";
  EXPECT_GE(std::count(host.log.begin(), host.log.begin() + lost, 'S'), 1);
}

// Quit arriving in the inner pass: the frame drawn in it is presented before the loop returns.
TEST_F(SchedulerTest, QuitPresentsThePendingFrame)
{
  host.onPump = [](FakeHost &h) {
    if (h.frames >= 10 && h.log.back() == 'P')
      h.quit = true;
  };
  run();
  ASSERT_GE(host.log.size(), 2u);
  EXPECT_EQ(host.log.back(), 'P');
  EXPECT_EQ(host.log.find_last_of('F'), host.log.size() - 2) << host.log;
  EXPECT_EQ(host.presents, host.frames);
}

// Quit before the loop starts: nothing runs.
TEST_F(SchedulerTest, QuitBeforeStart)
{
  host.quit = true;
  run();
  EXPECT_EQ(host.log, "");
}

TEST_F(SchedulerTest, GpuSamplesFollowPresents)
{
  host.gpuLoad = 37;
  host.maxUpdates = 10;
  run();
  EXPECT_EQ(timing.gpu_load_ring[0], 37);
  EXPECT_EQ(timing.frame_ring_pos, host.presents - (host.log.back() == 'P' ? 1 : 0));
}
