// hmWorkers.cpp -- helper threads for the passes of one update, started once and kept.
//
// Helpers spin for a while after each part, since the passes of an update follow each other
// closely, then sleep until the next one.
#include "terrain/hmWorkers.h"
#include <emmintrin.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace HeightmapData
{
namespace
{
class Workers
{
public:
  static Workers &get()
  {
    static Workers &w = *new Workers; // its helpers live as long as the program
    return w;
  }

  int parts;

  void run(WorkerJob job, void *arg)
  {
    if (parts == 1)
    {
      job(0, 1, arg);
      return;
    }
    job_fn = job;
    job_arg = arg;
    remaining.store(parts - 1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex);
      generation.store(generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    wake.notify_all();
    job(0, parts, arg);
    while (remaining.load(std::memory_order_acquire))
      _mm_pause();
  }

private:
  static const unsigned MAX_PARTS = 4;
  static const int SPIN_ROUNDS = 20000;
  WorkerJob job_fn = nullptr;
  void *job_arg = nullptr;
  std::atomic<unsigned> generation{0};
  std::atomic<int> remaining{0};
  std::mutex mutex;
  std::condition_variable wake;

  Workers()
  {
    unsigned cores = std::thread::hardware_concurrency();
    parts = int(cores < 2 ? 1 : cores < MAX_PARTS ? cores : MAX_PARTS);
    for (int p = 1; p < parts; p++)
      std::thread([this, p] { helper(p); }).detach();
  }

  void helper(int part)
  {
    unsigned seen = 0;
    for (;;)
    {
      unsigned now = generation.load(std::memory_order_acquire);
      for (int spin = 0; now == seen && spin < SPIN_ROUNDS; spin++)
      {
        _mm_pause();
        now = generation.load(std::memory_order_acquire);
      }
      if (now == seen)
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return generation.load(std::memory_order_acquire) != seen; });
        now = generation.load(std::memory_order_acquire);
      }
      seen = now;
      job_fn(part, parts, job_arg);
      remaining.fetch_sub(1, std::memory_order_release);
    }
  }
};
}

int worker_parts() { return Workers::get().parts; }

void run_workers(WorkerJob job, void *arg) { Workers::get().run(job, arg); }
}
