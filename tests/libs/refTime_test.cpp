// refTime_test.cpp -- conversions of reference-clock ticks, whatever the counter's frequency.
#include <gtest/gtest.h>
#include "libs/inc/misc/refTime.h"

// Checks tick conversions in both directions and that the clock advances. Tick counts are
// multiples or fractions of the frequency read at run time, with negative ones to show the
// rounding direction. Both tests call init_ref_time before they use the clock.
TEST(RefTime, ConversionsTruncateTowardZero)
{
  init_ref_time();
  const int64_t f = get_ref_time_freq();
  ASSERT_GT(f, 1000);
  EXPECT_EQ(get_time_msec(f * 3 / 2), 1500);
  EXPECT_EQ(get_time_msec(-f * 3 / 2), -1500);
  EXPECT_EQ(get_time_msec(f / 1000 - 1), 0);     // just under 1 ms
  EXPECT_EQ(get_time_msec(-(f / 1000 - 1)), 0);  // toward zero, not down
  EXPECT_EQ(get_time_usec(f / 4), 250000);
  EXPECT_EQ(get_time_usec(f * 2000 + f / 2), 2000500000);
  EXPECT_FLOAT_EQ(get_time_sec(f / 2), 0.5f);
  EXPECT_FLOAT_EQ(get_time_sec(-f * 3), -3.0f);
  EXPECT_EQ(msec_to_ref_time(1500), f * 3 / 2);
  EXPECT_EQ(msec_to_ref_time(-1), -(f / 1000));
}

TEST(RefTime, ClockRuns)
{
  init_ref_time();
  int64_t a = get_ref_time();
  int64_t b = a;
  // The bound makes a clock that stands still fail the test instead of hanging it.
  for (int i = 0; i < 1000000 && b == a; i++)
    b = get_ref_time();
  EXPECT_GT(b, a);
}
