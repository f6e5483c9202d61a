// ramp_test.cpp -- ramp lookup at the ends and between samples, the fade rule and the dump text.
#include "libs/inc/misc/ramp.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
// Checks ramps through their 257 samples, where sample i stands for t = i / 256 and get blends
// linearly between neighbours. The tests fill or build a ramp, then compare samples and lookups
// with values worked out by hand. The dump tests capture standard output and check its start, line
// layout and end. Colours are compared exactly, in all four lanes.
bool same(vec4f a, vec4f b) { return signMask(cmpEq(a, b)) == 0xF; }
bool ends_with(const std::string &s, const std::string &tail)
{
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}

TEST(Ramp, LookupAtTheEndsAndMiddle)
{
  ColorRamp c;
  FloatRamp f;
  for (int i = 0; i <= 256; i++)
  {
    // The x lane holds the sample's own index, so a colour lookup reads back as a position in the
    // table.
    c.samples[i] = make4((float)i, 1, 2, 3);
    f.samples[i] = (float)(i * i);
  }
  struct Case
  {
    float t;
    int sample;
  } cases[] = {{0, 0}, {-3, 0}, {1, 256}, {7, 256}, {0.5f, 128}, {-INFINITY, 0}, {INFINITY, 256},
               {NAN, 0}, {-NAN, 0}}; // NaN: the first sample, never outside the table
  for (const Case &k : cases)
  {
    EXPECT_TRUE(same(c.get(k.t), c.samples[k.sample])) << k.t;
    EXPECT_EQ(f.get(k.t), f.samples[k.sample]) << k.t;
  }
  EXPECT_EQ(getX(c.get(0.25f + 0.5f / 256)), 64.5f);
  // Position 64.5 lies between 4096 and 4225 and must give their mean, 4160.5; squaring 64.5 would
  // give 4160.25, so this pins the linear blend.
  EXPECT_EQ(f.get(0.25f + 0.5f / 256), (64 * 64 + 65 * 65) / 2.0f);
}

TEST(Ramp, FloatRampBuilders)
{
  FloatRamp r(2, 6);
  EXPECT_EQ(r.samples[0], 2);
  // Sample 64 is a quarter of the way: 2 + (6 - 2) * 64 / 256 = 3.
  EXPECT_EQ(r.samples[64], 3);
  EXPECT_EQ(r.samples[256], 6);
  EXPECT_FLOAT_EQ(r.get(0.3f), 2 + 4 * 0.3f);
  r.fill(9);
  EXPECT_EQ(r.get(0.7f), 9);
  r.fadeInOut(0, 1, 0, 0.25f, 0.25f);
  EXPECT_EQ(r.samples[0], 0);
  EXPECT_EQ(r.samples[32], 0.5f); // half way through the first fade
  EXPECT_EQ(r.samples[128], 1);
  // The closing fade spans samples 192 to 256, so 224 is half way down.
  EXPECT_EQ(r.samples[224], 0.5f);
  EXPECT_EQ(r.samples[256], 0);
  r.fadeInOut(3, 4, 5, 0, 0); // both fades off
  for (float s : r.samples)
    ASSERT_EQ(s, 4);
}

// Overlapping fades: the second starts where the first ends, so white is never reached.
TEST(Ramp, OverlappingFadesNeverReachTheMiddleColour)
{
  ColorRamp r(D3dColor(0x00000000), D3dColor(0xFFFFFFFF), D3dColor(0x00000000), 0.1f, 0.9f);
  EXPECT_TRUE(same(r.samples[0], zero4()));
  EXPECT_TRUE(same(r.samples[256], zero4()));
  float peak = 0;
  for (int i = 0; i <= 256; i++)
  {
    // The fades meet at 0.1 * 256 = 25.6, between samples 25 and 26, so no stored sample holds
    // full white.
    ASSERT_FALSE(same(r.samples[i], make4(1, 1, 1, 1))) << i;
    peak = maxf(peak, getW(r.samples[i]));
    // Samples 1 to 25 lie inside the first fade, where alpha must rise at every step.
    if (i > 0 && i <= 25)
    {
      ASSERT_GT(getW(r.samples[i]), getW(r.samples[i - 1])) << i;
    }
  }
  EXPECT_GT(peak, 0.99f);
}

TEST(Ramp, DumpPrintsStaticInitialisers)
{
  // With both fades 0 the whole ramp is the middle colour, so every printed entry is the same.
  ColorRamp c(make4(0, 0, 0, 0), make4(0.5f, 1, 1, 1), make4(1, 1, 1, 1), 0, 0);
  testing::internal::CaptureStdout();
  c.dump("glow");
  std::string text = testing::internal::GetCapturedStdout();
  // rfind with start position 0 can match only at the beginning, which makes it a prefix test.
  EXPECT_EQ(text.rfind("\nstatic ColorRamp glow=\n{\n  make4f(0.5, 1, 1, 1), make4f(0.5, 1, 1, 1),", 0), 0u);
  int entryLines = 0, fullLines = 0;
  size_t pos = 0;
  while (pos < text.size())
  {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    int n = 0;
    for (size_t k = line.find("make4f"); k != std::string::npos; k = line.find("make4f", k + 1))
      n++;
    entryLines += n > 0;
    fullLines += n == 4;
    pos = end + 1;
  }
  // 257 colours at four a line make 64 full lines and one line with the last entry.
  EXPECT_EQ(entryLines, 65);
  EXPECT_EQ(fullLines, 64);
  EXPECT_TRUE(ends_with(text, "\n  make4f(0.5, 1, 1, 1),\n};\n\n"));

  FloatRamp f(0, 1);
  testing::internal::CaptureStdout();
  f.dump("fade");
  text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.rfind("\nstatic FloatRamp fade=\n{\n  0, 0.00390625,", 0), 0u);
  // Floats go eight a line: 7 / 256 prints as 0.0273438 and ends the first line, and 8 / 256 =
  // 0.03125 opens the second.
  EXPECT_NE(text.find(" 0.0273438,\n  0.03125,"), std::string::npos);
  EXPECT_TRUE(ends_with(text, " 0.996094,\n  1,\n};\n\n"));
}
