// ramp.h -- colours and numbers over t in [0, 1] as tables of 257 samples, sample i at t = i/256.
#pragma once
#include "libs/inc/misc/math3d.h"

struct ColorRamp
{
  vec4f samples[257];

  ColorRamp() = default;
  // c0 fades smoothly into c1 over fadeIn, c1 into c2 over the last fadeOut of t.
  ColorRamp(vec4f c0, vec4f c1, vec4f c2, float fadeIn, float fadeOut);
  ColorRamp(D3dColor c0, D3dColor c1, D3dColor c2, float fadeIn, float fadeOut)
      : ColorRamp(toFloat4(c0), toFloat4(c1), toFloat4(c2), fadeIn, fadeOut) {}

  // Linear between neighbours; outside 0..1 (and for NaN) the end samples.
  vec4f get(float t) const;
  // Prints the table to the debug log as the source of a static initialiser.
  void dump(const char *name) const;
};

struct FloatRamp
{
  float samples[257];

  FloatRamp() = default;
  // Linear from a at t = 0 to b at t = 1.
  FloatRamp(float a, float b);
  void fill(float value);
  void fadeInOut(float a, float b, float c, float fadeIn, float fadeOut);
  float get(float t) const;
  void dump(const char *name) const;
};
