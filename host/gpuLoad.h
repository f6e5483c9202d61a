// gpuLoad.h -- the graphics engine's activity through the AMD display library, when one is
// installed ("atiadlxx.dll", else "atiadlxy.dll"); without it there is no reading.
#pragma once

bool init_gpu_load(); // true when the library is loaded and started
void close_gpu_load();
// The activity percent of adapter 0; false without the library or a reading.
bool read_gpu_load(int *percent);
