// refTime.cpp -- conversions of reference-clock ticks; the counter itself is the platform's.
#include "libs/inc/misc/refTime.h"

static int64_t ref_freq = 1;
static double ref_inv_freq = 1.0;

void init_ref_time()
{
  ref_freq = read_perf_frequency();
  if (ref_freq <= 0)
    ref_freq = 1; // a broken counter must not divide by zero
  ref_inv_freq = 1.0 / double(ref_freq);
}

int64_t get_ref_time() { return read_perf_counter(); }
int64_t get_ref_time_freq() { return ref_freq; }

int get_time_msec(int64_t ticks) { return int(ticks * 1000 / ref_freq); }
int get_time_usec(int64_t ticks) { return int(ticks * 1000000 / ref_freq); }
float get_time_sec(int64_t ticks) { return float(double(ticks) * ref_inv_freq); }
int64_t msec_to_ref_time(int msec) { return int64_t(msec) * ref_freq / 1000; }
