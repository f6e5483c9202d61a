// refTime.h -- the reference clock (the performance counter) and its conversions.
#pragma once
#include <stdint.h>

// Reads and keeps the counter's frequency; runs once before any conversion.
void init_ref_time();
int64_t get_ref_time();
int64_t get_ref_time_freq();

// Tick differences to time, truncated toward zero.
int get_time_msec(int64_t ticks);
int get_time_usec(int64_t ticks);
float get_time_sec(int64_t ticks);
int64_t msec_to_ref_time(int msec);

// The platform's counter behind the clock.
int64_t read_perf_counter();
int64_t read_perf_frequency();
