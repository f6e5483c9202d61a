// refClock_posix.cpp -- the reference clock of the native tree: the monotonic clock in nanoseconds.
#include "libs/inc/misc/refTime.h"
#include <time.h>

int64_t read_perf_counter()
{
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t read_perf_frequency() { return 1000000000; }
