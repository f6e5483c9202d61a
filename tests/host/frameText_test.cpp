// frameText_test.cpp -- the frame's texts: the hint or the mode's help, placed on the screen in
// the debug font's frame, and the sun's angle with its argument kept in acos's domain.
#include "host/frameText.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <math.h>
#include <string.h>
#include <string>

namespace
{
std::vector<OverlayItem> texts(const FrameTextState &s, int height = 720, int line = 12)
{
  DynArray<OverlayItem> out;
  layout_frame_texts(out, s, height, line);
  return std::vector<OverlayItem>(out.data, out.data + out.size());
}

int lines(const char *text) { return int(std::count(text, text + strlen(text), '\n')); }
}

TEST(FrameText, HintWithoutTheStatistics)
{
  std::vector<OverlayItem> v = texts({false, false, false, 0});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_STREQ(v[0].str(), "F1: help/stats");
  EXPECT_EQ(v[0].x0, 2);
  EXPECT_EQ(v[0].y0, 720 - 36) << "three lines below the top, standing on that line";
  EXPECT_EQ(v[0].alignY, -1);
  EXPECT_EQ(uint32_t(v[0].color), 0x66FFFFFFu);
}

// The help hangs from one line below the top, one line in from the left, in white; the
// developer's text in the developer mode.
TEST(FrameText, HelpOfTheMode)
{
  std::vector<OverlayItem> play = texts({true, false, true, 0}), dev = texts({true, true, false, 0});
  ASSERT_EQ(play.size(), 1u) << "the sun's angle only in the developer mode";
  EXPECT_EQ(play[0].str(), std::string(play_help_text));
  EXPECT_EQ(dev[0].str(), std::string(dev_help_text));
  EXPECT_EQ(lines(play_help_text), 15);
  EXPECT_EQ(lines(dev_help_text), 14);
  EXPECT_EQ(play[0].x0, 12);
  EXPECT_EQ(play[0].y0, 720 - 12);
  EXPECT_EQ(play[0].alignX, -1);
  EXPECT_EQ(play[0].alignY, 1) << "hanging below its point, so all 15 lines are on the screen";
  EXPECT_LE(15 * 12, 720 - 12);
}

TEST(FrameText, SunAngle)
{
  struct Case
  {
    float y;
    const char *text;
  } cases[] = {{1, "  0"}, {0, " 90"}, {-1, "180"}, {cosf(30 * 0.0174532925f), " 30"}, {0.5f, " 60"},
               {1.0000002f, "  0"}, {-1.5f, "180"}, {NAN, "  0"}};
  for (const Case &c : cases)
  {
    std::vector<OverlayItem> v = texts({false, true, true, c.y});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_STREQ(v[1].str(), c.text) << c.y;
    EXPECT_EQ(v[1].x0, 0);
    EXPECT_EQ(v[1].y0, 720);
    EXPECT_EQ(v[1].alignY, 1) << "hanging from the top-left corner";
  }
}
