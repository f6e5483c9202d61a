// refClock_win32.cpp -- the reference clock on Windows: the performance counter.
#include "libs/inc/misc/refTime.h"
#include <windows.h>

int64_t read_perf_counter()
{
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

int64_t read_perf_frequency()
{
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return f.QuadPart;
}
