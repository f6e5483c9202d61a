// wave_fuzz.cpp -- libFuzzer target: any bytes through the WAVE parser, and a parsed file decoded whole.
#include "deps/bass/src/wave.h"
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  WaveFormat w;
  if (wave_parse(data, size, &w) != 0)
    return 0;
  std::vector<float> out(4096 * 2);
  for (uint64_t at = 0; at < w.frames; at += 4096)
    wave_decode(w, at, size_t(w.frames - at < 4096 ? w.frames - at : 4096), out.data());
  return 0;
}
