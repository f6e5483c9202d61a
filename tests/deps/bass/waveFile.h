// waveFile.h -- RIFF WAVE files built in memory for the audio library's tests.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

inline void put16(Bytes &b, unsigned v)
{
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes &b, uint32_t v)
{
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void chunk(Bytes &b, const char *id, const Bytes &body)
{
  b.insert(b.end(), id, id + 4);
  put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1)
    b.push_back(0);
}
inline Bytes fmt_body(int tag, int channels, uint32_t rate, int bits)
{
  Bytes f;
  put16(f, unsigned(tag));
  put16(f, unsigned(channels));
  put32(f, rate);
  put32(f, rate * uint32_t(channels * bits / 8));
  put16(f, unsigned(channels * bits / 8));
  put16(f, unsigned(bits));
  return f;
}
// A whole file: "RIFF", size, "WAVE", then the chunks given, already encoded.
inline Bytes riff(const Bytes &chunks)
{
  Bytes b = {'R', 'I', 'F', 'F'};
  put32(b, uint32_t(4 + chunks.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}
inline Bytes wave_file(int tag, int channels, uint32_t rate, int bits, const Bytes &data)
{
  Bytes c;
  chunk(c, "fmt ", fmt_body(tag, channels, rate, bits));
  chunk(c, "data", data);
  return riff(c);
}
// 16-bit PCM from samples (interleaved when stereo).
inline Bytes wave16(int channels, uint32_t rate, const std::vector<int16_t> &samples)
{
  Bytes d;
  for (int16_t s : samples)
    put16(d, uint16_t(s));
  return wave_file(1, channels, rate, 16, d);
}

// n frames of one constant value: a level meter for gains.
inline Bytes dc16(size_t n, int16_t v, uint32_t rate = 44100) { return wave16(1, rate, std::vector<int16_t>(n, v)); }

// A ramp that tells every frame from its neighbours.
inline std::vector<int16_t> ramp16(size_t n)
{
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; i++)
    s[i] = int16_t(int(i) * 29 - 14000);
  return s;
}
