// hmWorkers.cpp -- helper threads for the passes of one update, started once and kept.
//
// The parts of a pass go to whichever thread takes them first, the calling thread included: a
// helper that is slow to wake finds its parts done by the others, so a pass never waits for a
// thread that has not started on it. Helpers spin for a while after each pass, since the passes
// of an update follow each other closely, then sleep until the next one.
//
// Each thread takes its own part first (the calling thread part 0, helper k part k), so that a
// part's rows stay in the caches of one core from pass to pass, then any part still free. The
// parts are claimed in one word with the pass's number and its number of parts, so that a
// helper still leaving the pass before never takes a part of the next one.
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
    bool wake_helpers;
    unsigned pass;
    {
      std::lock_guard<std::mutex> lock(mutex);
      pass = generation.load(std::memory_order_relaxed) + 1;
      claims.store(uint64_t(pass) << 32 | unsigned(n) << 8, std::memory_order_release);
      generation.store(pass, std::memory_order_release);
      wake_helpers = sleeping > 0;
    }
    if (wake_helpers)
      wake.notify_all();
    work(0, pass);
    while (finished.load(std::memory_order_acquire) < n) // parts other threads took
      _mm_pause();
  }

private:
  static const unsigned MAX_PARTS = 4;
  static const int SPIN_ROUNDS = 20000;
  WorkerJob job_fn = nullptr;
  void *job_arg = nullptr;
  std::atomic<unsigned> generation{0};
  std::atomic<uint64_t> claims{0}; // the pass's number << 32 | its number of parts << 8 | parts taken
  std::atomic<int> finished{0};
  std::mutex mutex;
  std::condition_variable wake;
  int sleeping = 0; // helpers waiting on wake; under mutex

  Workers() : most_parts(partsFor(std::thread::hardware_concurrency()))
  {
    parts = most_parts;
    for (int k = 1; k < most_parts; k++)
      std::thread([this, k] { helper(k); }).detach();
  }

  static int partsFor(unsigned cores) { return int(cores < 2 ? 1 : cores < MAX_PARTS ? cores : MAX_PARTS); }

  // Does parts of pass number pass, part own first, until none is left to take. A part taken
  // is of that pass, and the pass waits for it, so job_fn and job_arg are its own.
  void work(int own, unsigned pass)
  {
    uint64_t c = claims.load(std::memory_order_acquire);
    for (;;)
    {
      int n = int(c >> 8 & 255);
      unsigned free = ~unsigned(c) & ((1u << n) - 1);
      if (unsigned(c >> 32) != pass || !free)
        return;
      int p = free >> own & 1 ? own : __builtin_ctz(free);
      if (!claims.compare_exchange_weak(c, c | 1u << p, std::memory_order_acq_rel, std::memory_order_acquire))
        continue; // c holds the claims as they are now
      job_fn(p, n, job_arg);
      finished.fetch_add(1, std::memory_order_release);
      c = claims.load(std::memory_order_acquire);
    }
  }

  void helper(int own)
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
      work(own, now);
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
