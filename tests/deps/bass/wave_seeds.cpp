// wave_seeds.cpp -- seeds for fuzz_wave: wave_seeds OUTDIR writes a short tone in every sample
// format the decoder reads, mono and stereo, plain and extensible, with an extra chunk and an
// odd-sized one before the samples.
#include "tests/deps/bass/waveFile.h"
#include <math.h>
#include <stdio.h>
#include <string.h>

namespace
{
const int FRAMES = 64;

// Sample i of the tone in -1..1.
double tone(int i) { return 0.8 * sin(6.283185307179586 * 440.0 * i / 22050.0); }

// The tone in the given container size (bits), as integers, or as floats when bits is 0.
Bytes samples(int channels, int bits)
{
  Bytes d;
  for (int i = 0; i < FRAMES * channels; i++)
  {
    double s = tone(i / channels);
    if (bits == 0)
    {
      float f = float(s);
      uint32_t u;
      memcpy(&u, &f, 4);
      put32(d, u);
    }
    else if (bits == 8)
      d.push_back(uint8_t(128 + lround(s * 127)));
    else
      for (int32_t v = int32_t(lround(s * 32767)) * (1 << (bits - 16)), b = 0; b < bits; b += 8)
        d.push_back(uint8_t(v >> b));
  }
  return d;
}

// The extensible form of a fmt body: the tag in the sub-format GUID.
Bytes extensible(int tag, int channels, int bits)
{
  Bytes f = fmt_body(0xFFFE, channels, 22050, bits);
  put16(f, 22);
  put16(f, unsigned(bits));
  put32(f, channels == 2 ? 3 : 4); // speaker positions
  put16(f, unsigned(tag));
  static const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), tail, tail + 14);
  return f;
}
}

int main(int argc, char **argv)
{
  if (argc != 2)
  {
    fprintf(stderr, "usage: wave_seeds OUTDIR\n");
    return 2;
  }
  std::vector<std::pair<std::string, Bytes>> files;
  for (int channels = 1; channels <= 2; channels++)
    for (int bits : {8, 16, 24, 32, 0})
    {
      int tag = bits ? 1 : 3, size = bits ? bits : 32;
      std::string name = std::string(channels == 1 ? "mono" : "stereo") + (bits ? std::to_string(bits) : "float");
      files.push_back({name + ".wav", wave_file(tag, channels, 22050, size, samples(channels, bits))});
      Bytes c;
      chunk(c, "fmt ", extensible(tag, channels, size));
      chunk(c, "LIST", Bytes{'I', 'N', 'F', 'O'});
      chunk(c, "odd ", Bytes{1, 2, 3});
      chunk(c, "data", samples(channels, bits));
      files.push_back({name + "_extensible.wav", riff(c)});
    }
  for (const auto &f : files)
  {
    std::string out = std::string(argv[1]) + "/" + f.first;
    FILE *o = fopen(out.c_str(), "wb");
    if (!o || fwrite(f.second.data(), 1, f.second.size(), o) != f.second.size())
    {
      fprintf(stderr, "wave_seeds: can't write %s\n", out.c_str());
      return 1;
    }
    fclose(o);
  }
  printf("%d seeds\n", int(files.size()));
  return 0;
}
