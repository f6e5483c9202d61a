// hmWorkers.cpp -- helper threads for the passes of one update, started once and kept.
//
// The parts of a pass go to whichever thread takes them first, the calling thread included: a
// helper that is slow to wake finds its parts done by the others, so a pass never waits for a
// thread that has not started on it. Helpers spin for a while after each pass, since the passes
// of an update follow each other closely, then sleep until the next one.
//
// A thread takes a part as a ticket that holds both the part's number and the number of parts of
// its pass, so that a helper still leaving the pass before never takes a part of the next one
// however many parts that has.
#include "terrain/hmWorkers.h"
#include <emmintrin.h>
#include <stdint.h>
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

  int parts;           // of the passes from now on; calling thread only
  const int most_parts; // the calling thread and every helper

  void run(WorkerJob job, void *arg)
  {
    const int n = parts;
    if (n == 1)
    {
      job(0, 1, arg);
      return;
    }
    job_fn = job;
    job_arg = arg;
    finished.store(0, std::memory_order_relaxed);
    tickets.store(uint64_t(n) << 32, std::memory_order_release);
    bool wake_helpers;
    {
      std::lock_guard<std::mutex> lock(mutex);
      generation.store(generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
      wake_helpers = sleeping > 0;
    }
    if (wake_helpers)
      wake.notify_all();
    work();
    while (finished.load(std::memory_order_acquire) < n) // parts other threads took
      _mm_pause();
  }

private:
  static const unsigned MAX_PARTS = 4;
  static const int SPIN_ROUNDS = 20000;
  WorkerJob job_fn = nullptr;
  void *job_arg = nullptr;
  std::atomic<unsigned> generation{0};
  std::atomic<uint64_t> tickets{0}; // the pass's number of parts << 32 | the next part to take
  std::atomic<int> finished{0};
  std::mutex mutex;
  std::condition_variable wake;
  int sleeping = 0; // helpers waiting on wake; under mutex

  Workers() : most_parts(partsFor(std::thread::hardware_concurrency()))
  {
    parts = most_parts;
    for (int p = 1; p < most_parts; p++)
      std::thread([this] { helper(); }).detach();
  }

  static int partsFor(unsigned cores) { return int(cores < 2 ? 1 : cores < MAX_PARTS ? cores : MAX_PARTS); }

  // Does parts of the current pass until none is left to take. A part taken is of the pass
  // that set the tickets last, and that pass waits for it, so job_fn and job_arg are its own.
  void work()
  {
    for (;;)
    {
      uint64_t ticket = tickets.fetch_add(1, std::memory_order_acq_rel);
      int n = int(ticket >> 32), p = int(ticket & 0xffffffffu);
      if (p >= n)
        return;
      job_fn(p, n, job_arg);
      finished.fetch_add(1, std::memory_order_release);
    }
  }

  void helper()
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
        sleeping++;
        wake.wait(lock, [&] { return generation.load(std::memory_order_acquire) != seen; });
        sleeping--;
        now = generation.load(std::memory_order_acquire);
      }
      seen = now;
      work();
    }
  }
};
}

int worker_parts() { return Workers::get().parts; }

int limit_worker_parts(int n)
{
  Workers &w = Workers::get();
  w.parts = n < 1 ? 1 : n < w.most_parts ? n : w.most_parts;
  return w.parts;
}

void run_workers(WorkerJob job, void *arg) { Workers::get().run(job, arg); }
}
