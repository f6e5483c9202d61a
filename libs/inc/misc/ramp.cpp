// ramp.cpp -- filling, looking up and printing colour and float ramps.
#include "libs/inc/misc/ramp.h"
#include "libs/inc/misc/debug.h"

// The fade rule at sample i: where the two fades overlap the first one wins; a length of 0
// switches a fade off. Gives (from, to, k): the sample is from + (to - from) * k.
namespace
{
struct Fade
{
  int from, to; // 0, 1, 2: which of the three values
  float k;
};

Fade fade_at(int i, float fadeIn, float fadeOut)
{
  float f = i * 0.00390625f;
  float e = 1 - fadeOut;
  if (f < fadeIn)
  {
    float s = f / fadeIn;
    return {0, 1, s * s * (3 - 2 * s)};
  }
  if (f > e)
  {
    float s = (f - e) / (1 - e);
    return {1, 2, s * s * (3 - 2 * s)};
  }
  return {1, 1, 0};
}

// The cell of t: false for t at or below 0 (and NaN) or at or above 1, with end set to the
// sample to use; else i and the fraction within the cell.
bool ramp_cell(float t, int &i, float &frac, int &end)
{
  float x = t * 256;
  if (!(x > 0))
  {
    end = 0;
    return false;
  }
  if (x >= 256)
  {
    end = 256;
    return false;
  }
  i = (int)x;
  frac = x - i;
  return true;
}
}

ColorRamp::ColorRamp(vec4f c0, vec4f c1, vec4f c2, float fadeIn, float fadeOut)
{
  const vec4f c[3] = {c0, c1, c2};
  for (int i = 0; i <= 256; i++)
  {
    Fade fd = fade_at(i, fadeIn, fadeOut);
    samples[i] = fd.from == fd.to ? c[fd.from] : c[fd.from] + (c[fd.to] - c[fd.from]) * fd.k;
  }
}

vec4f ColorRamp::get(float t) const
{
  int i, end;
  float frac;
  if (!ramp_cell(t, i, frac, end))
    return samples[end];
  return samples[i] + (samples[i + 1] - samples[i]) * frac;
}

void ColorRamp::dump(const char *name) const
{
  debug_("\nstatic ColorRamp %s=\n{\n ", name);
  for (int i = 0; i <= 256; i++)
  {
    const vec4f &s = samples[i];
    debug_(" make4f(%g, %g, %g, %g),", getX(s), getY(s), getZ(s), getW(s));
    if (i % 4 == 3)
      debug_("\n ");
  }
  debug("\n};\n");
}

FloatRamp::FloatRamp(float a, float b)
{
  for (int i = 0; i <= 256; i++)
    samples[i] = i * 0.00390625f * (b - a) + a;
}

void FloatRamp::fill(float value)
{
  for (float &s : samples)
    s = value;
}

void FloatRamp::fadeInOut(float a, float b, float c, float fadeIn, float fadeOut)
{
  const float v[3] = {a, b, c};
  for (int i = 0; i <= 256; i++)
  {
    Fade fd = fade_at(i, fadeIn, fadeOut);
    samples[i] = fd.from == fd.to ? v[fd.from] : v[fd.from] + (v[fd.to] - v[fd.from]) * fd.k;
  }
}

float FloatRamp::get(float t) const
{
  int i, end;
  float frac;
  if (!ramp_cell(t, i, frac, end))
    return samples[end];
  double s0 = samples[i], s1 = samples[i + 1];
  return (float)(s0 + (s1 - s0) * frac);
}

void FloatRamp::dump(const char *name) const
{
  debug_("\nstatic FloatRamp %s=\n{\n ", name);
  for (int i = 0; i <= 256; i++)
  {
    debug_(" %g,", samples[i]);
    if (i % 8 == 7)
      debug_("\n ");
  }
  debug("\n};\n");
}
