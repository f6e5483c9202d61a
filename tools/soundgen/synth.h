// synth.h -- the small synthesiser the game's sounds are made with: oscillators, noise, filters,
// envelopes and seamless loops over buffers of float samples.
#pragma once
#include <math.h>
#include <stdint.h>
#include <vector>

typedef std::vector<float> Wave; // mono samples, or left and right interleaved

const double PI = 3.14159265358979323846;

// A deterministic generator, so every build makes the same files.
struct Noise
{
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
  float white() // -1 to 1
  {
    state = state * 1664525u + 1013904223u;
    return float(int32_t(state)) * (1.0f / 2147483648.0f);
  }
  float uniform() { return 0.5f * (white() + 1); }
};

// One-pole low-pass filter; cutoff in Hz at rate.
struct LowPass
{
  float y = 0;
  float step(float x, float cutoff, float rate)
  {
    float a = 1 - float(exp(-2 * PI * cutoff / rate));
    y += a * (x - y);
    return y;
  }
};

// Two-pole resonant band-pass (state-variable form); q about 0.5 to 10.
struct BandPass
{
  float low = 0, band = 0;
  float step(float x, float centre, float q, float rate)
  {
    float f = 2 * float(sin(PI * fmin(centre, rate / 6) / rate));
    low += f * band;
    float high = x - low - band / q;
    band += f * high;
    return band;
  }
};

// Attack-decay envelope: rises linearly over attack seconds, then falls exponentially by
// 60 dB over decay seconds.
inline float env(double t, double attack, double decay)
{
  if (t < attack)
    return float(t / attack);
  return float(exp(-6.9 * (t - attack) / decay));
}

// Makes a loop of n samples play seamlessly: the first fade samples cross-fade with the n that
// follow the loop, so the sample after the last one continues smoothly into the first.
inline Wave make_loop(const Wave &longer, size_t n, size_t fade)
{
  Wave out(longer.begin(), longer.begin() + long(n));
  for (size_t i = 0; i < fade; i++)
  {
    float w = float(i) / float(fade);
    out[i] = longer[i] * w + longer[i + n] * (1 - w);
  }
  return out;
}

// Scales so that the largest sample is peak.
inline void normalise(Wave &w, float peak)
{
  float most = 0;
  for (float v : w)
    most = fmaxf(most, fabsf(v));
  if (most > 0)
    for (float &v : w)
      v *= peak / most;
}

// The RIFF WAVE file of the samples as 16-bit PCM.
std::vector<uint8_t> wave_file(const Wave &samples, int channels, int rate);
