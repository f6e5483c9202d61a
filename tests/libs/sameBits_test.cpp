// sameBits_test.cpp -- the native and the Windows tree compute the same bits for the same seed.
//
// One checksum over the operations whose exact results shape the world: the generator, the
// colour conversions, the fast floor and ceiling, the wraps, exp4, ramps and the inverse. The
// constant below holds in both trees; a compiler flag that changes rounding breaks it.
#include "libs/inc/misc/ramp.h"
#include "libs/inc/misc/rnd.h"
#include <gtest/gtest.h>

namespace
{
struct Hash
{
  uint64_t h = 1469598103934665603ull;
  void add(uint32_t v)
  {
    for (int i = 0; i < 4; i++)
      h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  }
  void add(vec4f v)
  {
    for (int i = 0; i < 4; i++)
      add(laneBits(v, i));
  }
  void add(float f) { add(laneBits(_mm_set_ss(f), 0)); }
};

// Four draws in a fixed order (function arguments have none).
vec4f draw4(uint64_t &s, float lo, float hi)
{
  alignas(16) float v[4];
  for (float &x : v)
    x = lcg_range(s, lo, hi);
  return load4(v);
}
}

TEST(SameBits, WorldArithmeticChecksum)
{
  uint64_t s = 20261219;
  Hash h;
  FloatRamp fr;
  for (float &x : fr.samples)
    x = lcg_range(s, -10, 10);
  ColorRamp cr(D3dColor(0x20406080), D3dColor(0xFFC08040), D3dColor(0x10FF00FF), 0.3f, 0.45f);
  for (int i = 0; i < 20000; i++)
  {
    h.add(lcg_next(s));
    h.add(lcg_srnd(s));
    h.add(lcg_frnd(s));
    vec4f v = draw4(s, -600, 600) * make4(1, 0.002f, 8, 0.0005f);
    h.add((uint32_t)fromFloat4(v * 0.004f));
    h.add(toFloat4(D3dColor(lcg_next(s))));
    h.add((uint32_t)floorInt(getX(v)) ^ (uint32_t)ceilInt(getZ(v)) << 1 ^ (uint32_t)roundInt(getY(v) * 3));
    alignas(16) uint32_t f[4];
    _mm_store_si128((vec4i *)f, floorInt4(v));
    h.add(f[0] ^ f[1] ^ f[2] ^ f[3]);
    h.add(wrap_world(v));
    h.add(wrapXZ256(v));
    h.add(wrap_near(v, draw4(s, 0, 256)));
    h.add(exp4(v * 0.01f));
    float t = lcg_range(s, -0.1f, 1.1f);
    h.add(fr.get(t));
    h.add(cr.get(t));
    h.add(smoothLerp4(v, yxwz(v), splat(t)));
    if (i % 16 == 0)
    {
      Matrix44 m;
      for (vec4f &r : m.row)
        r = draw4(s, -1, 1);
      Matrix44 inv = inverse44(m);
      for (vec4f &r : inv.row)
        h.add(r);
      h.add(transform(v, m));
    }
  }
  EXPECT_EQ(h.h, 4782221670078003729ull);
}
