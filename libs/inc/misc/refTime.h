// refTime.h -- the reference clock (the performance counter) and its conversions.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <stdint.h>

// Reads and keeps the counter's frequency; runs once before any conversion.
GAME_API void init_ref_time();
GAME_API int64_t get_ref_time();
GAME_API int64_t get_ref_time_freq();

// Tick differences to time, truncated toward zero.
GAME_API int get_time_msec(int64_t ticks);
GAME_API int get_time_usec(int64_t ticks);
GAME_API float get_time_sec(int64_t ticks);
GAME_API int64_t msec_to_ref_time(int msec);

// The platform's counter behind the clock.
int64_t read_perf_counter();
int64_t read_perf_frequency();
