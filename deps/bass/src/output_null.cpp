// output_null.cpp -- the "no sound" device 0: a thread mixes in real time and hears nothing, so
// channels still move on, end and fade as they would on a device.
#include "core.h"
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
struct NullOutput : bass::Output
{
  std::atomic<bool> running{true};
  std::thread thread;

  explicit NullOutput(DWORD rate) : thread([this, rate] { run(rate); }) {}

  void run(DWORD rate)
  {
    using clock = std::chrono::steady_clock;
    const int most = 4096;
    int16_t scratch[most * 2];
    clock::time_point start = clock::now();
    uint64_t mixed = 0;
    while (running)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      double seconds = std::chrono::duration<double>(clock::now() - start).count();
      uint64_t due = uint64_t(seconds * rate);
      while (mixed < due && running)
      {
        int n = due - mixed < most ? int(due - mixed) : most;
        bass::mix(scratch, n);
        mixed += uint64_t(n);
      }
    }
  }

  void close() override
  {
    running = false;
    thread.join();
  }
};
}

namespace bass
{
Output *open_null_output(DWORD rate) { return new NullOutput(rate); }
}
