// synth.cpp -- a synthesised sound as a RIFF WAVE file.
#include "tools/soundgen/synth.h"
#include <math.h>

namespace
{
// Appends the low bytes of v, least significant first as RIFF needs: 44100 in 4 bytes gives 44 AC
// 00 00 in hex.
void put(std::vector<uint8_t> &b, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; i++)
    b.push_back(uint8_t(v >> (8 * i)));
}
}

std::vector<uint8_t> wave_file(const Wave &samples, int channels, int rate)
{
  uint32_t data = uint32_t(samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + data);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the 8 bytes of its own tag and size field.
  put(b, 36 + data, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(b, 16, 4);
  put(b, 1, 2); // PCM
  put(b, uint32_t(channels), 2);
  put(b, uint32_t(rate), 4);
  put(b, uint32_t(rate * channels * 2), 4);
  put(b, uint32_t(channels * 2), 2);
  put(b, 16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(b, data, 4);
  for (float v : samples)
  {
    // Unclamped, 1.1 would scale to 36044 and wrap to a negative 16-bit sample.
    float c = fminf(fmaxf(v, -1), 1);
    put(b, uint32_t(int32_t(lrintf(c * 32767))) & 0xFFFF, 2);
  }
  return b;
}
