// synth.cpp -- writing a synthesised sound as a RIFF WAVE file.
#include "tools/soundgen/synth.h"
#include <math.h>
#include <stdio.h>

namespace
{
void put(FILE *f, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; i++)
    fputc(int(v >> (8 * i)) & 0xFF, f);
}
}

bool write_wave(const std::string &path, const Wave &samples, int channels, int rate)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  uint32_t data = uint32_t(samples.size() * 2);
  fwrite("RIFF", 1, 4, f);
  put(f, 36 + data, 4);
  fwrite("WAVEfmt ", 1, 8, f);
  put(f, 16, 4);
  put(f, 1, 2); // PCM
  put(f, uint32_t(channels), 2);
  put(f, uint32_t(rate), 4);
  put(f, uint32_t(rate * channels * 2), 4);
  put(f, uint32_t(channels * 2), 2);
  put(f, 16, 2);
  fwrite("data", 1, 4, f);
  put(f, data, 4);
  for (float v : samples)
  {
    float c = fminf(fmaxf(v, -1), 1);
    put(f, uint32_t(int32_t(lrintf(c * 32767))) & 0xFFFF, 2);
  }
  bool ok = ferror(f) == 0;
  return fclose(f) == 0 && ok;
}
