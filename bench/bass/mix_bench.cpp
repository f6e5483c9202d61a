// mix_bench.cpp -- the mixer's cost: one second of 44.1 kHz stereo from 64 playing channels, mixed in
// the wave-out output's 20 ms buffers, with the listener moving and BASS_Apply3D every buffer.
#include <bass.h>
#include "deps/bass/src/record.h"
#include <benchmark/benchmark.h>
#include <math.h>
#include <vector>

namespace
{
// The layout in mix_second counts on this number: i / 8 runs 0 to 7 only while there are 64
// channels, which fill an 8 by 8 grid.
const int CHANNELS = 64;

// A second of mono 16-bit noise at rate as a WAVE file.
std::vector<uint8_t> noise_file(uint32_t rate)
{
  std::vector<uint8_t> f;
  // Appends the low n bytes of v, lowest byte first, as WAVE fields need: put(0x1234, 2) adds 34
  // then 12.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; i++)
      f.push_back(uint8_t(v >> (8 * i)));
  };
  f.insert(f.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header: at 44100 the data is 88200 bytes, this field
  // 88236 and the whole file 88244.
  put(36 + rate * 2, 4);
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put(rate * 2, 4);
  uint32_t x = 12345;
  for (uint32_t i = 0; i < rate; i++)
  {
    x = x * 1664525 + 1013904223;
    // The top 16 bits divided by 4 give 0 to 16383, so a sample read as signed 16-bit is never
    // negative.
    put((x >> 16) / 4, 2);
  }
  return f;
}

enum Kind
{
  SAMPLES_3D,
  STREAMS_3D,
  SAMPLES_2D
};

// Setup and teardown stay outside the timed loop. The channels and t carry on from one iteration
// to the next, and the loop flags keep the one-second sounds playing however many iterations run.
void mix_second(benchmark::State &state)
{
  Kind kind = Kind(state.range(0));
  uint32_t rate = uint32_t(state.range(1));
  bass_record_output(true);
  BASS_Init(-1, 44100, BASS_DEVICE_3D, nullptr, nullptr);
  // Streams made from memory read this buffer while they play, so it has to outlive them; it is
  // destroyed only on return, after BASS_Free.
  std::vector<uint8_t> file = noise_file(rate);
  DWORD three_d = kind == SAMPLES_2D ? 0 : BASS_SAMPLE_3D;
  HSAMPLE sample = BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), CHANNELS, three_d | BASS_SAMPLE_LOOP);
  std::vector<DWORD> channels;
  for (int i = 0; i < CHANNELS; i++)
  {
    DWORD c = kind == STREAMS_3D ? BASS_StreamCreateFile(TRUE, file.data(), 0, file.size(),
                                                         BASS_SAMPLE_FLOAT | BASS_SAMPLE_3D | BASS_SAMPLE_LOOP)
                                 : BASS_SampleGetChannel(sample, FALSE);
    // Positions are 10 units apart and centred on the origin: channel 0 is at (-35, 0, -35),
    // channel 9 at (-25, 0, -25) and channel 63 at (35, 0, 35).
    BASS_3DVECTOR pos = {float(i % 8) * 10 - 35, 0, float(i / 8) * 10 - 35}, vel = {1, 0, 0};
    // A -1 leaves that setting as it is; only the minimum distance 5 and the maximum 200 are set.
    BASS_ChannelSet3DAttributes(c, -1, 5, 200, -1, -1, -1);
    BASS_ChannelSet3DPosition(c, &pos, nullptr, &vel);
    BASS_ChannelSetAttribute(c, BASS_ATTRIB_VOL, 0.1f);
    BASS_ChannelPlay(c, FALSE);
    channels.push_back(c);
  }
  float t = 0;
  for (auto _ : state)
  {
    for (int buffer = 0; buffer < 50; buffer++) // 50 buffers of 20 ms
    {
      t += 0.02f;
      // The listener circles the origin at radius 10, facing along the path: at t = 0 it is at (0,
      // 0, 10) looking towards +x. A full turn takes about 6.28 seconds of sound, so it spans
      // several iterations.
      BASS_3DVECTOR pos = {10 * sinf(t), 0, 10 * cosf(t)}, vel = {0, 0, 0}, front = {cosf(t), 0, -sinf(t)},
                    top = {0, 1, 0};
      BASS_Set3DPosition(&pos, &vel, &front, &top);
      BASS_Apply3D();
      // 882 frames are 20 ms at 44.1 kHz, matching the step of t; 50 of them make the 44100 frames
      // of one iteration. Change the three numbers together.
      bass_record_step(882);
    }
    benchmark::DoNotOptimize(bass_recording().data());
    bass_record_clear();
  }
  state.SetLabel(kind == SAMPLES_3D ? "3D samples" : kind == STREAMS_3D ? "3D streams" : "2D samples");
  BASS_Free();
  bass_record_output(false);
}
}

// CPU time per iteration = CPU time per second of sound.
BENCHMARK(mix_second)
    ->ArgNames({"kind", "rate"})
    ->Args({SAMPLES_3D, 44100})
    ->Args({SAMPLES_3D, 22050})
    ->Args({STREAMS_3D, 44100})
    ->Args({SAMPLES_2D, 44100})
    ->Unit(benchmark::kMillisecond);
