// strings_test.cpp -- TempString copies, limits and formatting; TempData blocks.
#include "libs/inc/cont/tempData.h"
#include "libs/inc/misc/utils.h"
#include "tests/libs/fatal_match.h"
#include <gtest/gtest.h>
#include <string>

TEST(TempString, NullGivesEmptyText)
{
  TempString<8> s("abc");
  s.set(nullptr, 5);
  EXPECT_STREQ(s, "");
  s = "xy";
  s = (const char *)nullptr;
  EXPECT_STREQ(s, "");
  TempString<8> fresh;
  EXPECT_STREQ(fresh, "");
}

// The longest text is one short of the capacity, since the terminator takes the last byte: 259
// characters fill TempString<260> exactly.
TEST(TempString, LengthsUpToCapacityMinusOneFit)
{
  std::string longest(259, 'p');
  TempString<260> path(longest.c_str());
  EXPECT_EQ(std::string(path), longest);
  TempString<260> measured(longest.c_str(), -1);
  EXPECT_EQ(strlen(measured), 259u);
  EXPECT_EQ(path.capacity(), 260);
  EXPECT_EQ(sizeof(path), 260u);
}

// A stored name followed by anything but its terminator still yields a terminated text.
TEST(TempString, ExplicitLengthAlwaysTerminates)
{
  const char stored[] = {'m', 'e', 's', 'h', 'X', 'Y'};
  TempString<64> name;
  // Filled with 'Z' so that a missing terminator would show up as extra letters after "mesh"
  // instead of being hidden by bytes that happen to be zero.
  memset(name.text, 'Z', sizeof(name.text));
  name.set(stored, 4);
  EXPECT_STREQ(name, "mesh");
  name.set("a\0b\0", 4); // zero-separated lists copy with their length
  // Compared as memory because a string comparison would stop at the zero after "a" and miss the
  // "b".
  EXPECT_EQ(memcmp(name.text, "a\0b\0\0", 5), 0);
}

TEST(TempString, FormatCutsAndTerminates)
{
  TempString<8> s;
  EXPECT_EQ(s.format("%d-%s", 12, "ab"), (char *)s);
  EXPECT_STREQ(s, "12-ab");
  s.format("%s", "0123456789");
  EXPECT_STREQ(s, "0123456");
  const char *empty = "";
  s.format(empty, 0);
  EXPECT_STREQ(s, "");
  TempString<1024> err;
  std::string huge(5000, 'e');
  err.format("Error in world script:\n%s", huge.c_str());
  EXPECT_EQ(strlen(err), 1023u);
}

FATAL_TEST(TempStringDeathTest, TooLongTextIsFatal)
{
  std::string full(260, 'p');
  TempString<260> path;
  EXPECT_FATAL(path = full.c_str(), "l<BS");
  EXPECT_FATAL(path.set(full.c_str(), -1), "l<BS");
  // The stated length of 300 must trip the check before copying starts, because the literal holds
  // only 4 bytes.
  EXPECT_FATAL(path.set("abc", 300), "l<BS");
}

namespace
{
struct Grid
{
  float cells[256][256];
};
}

TEST(TempData, GridStartsZeroedOnTheSecondHeap)
{
  TempData<Grid> grid;
  ASSERT_NE(grid.get(), nullptr);
  EXPECT_EQ((uintptr_t)grid.get() % 16, 0u);
  float sum = 0;
  // Counts the nonzero cells instead of adding their values, so a positive and a negative leftover
  // can't cancel out.
  for (auto &row : grid.get()->cells)
    for (float c : row)
      sum += c != 0;
  EXPECT_EQ(sum, 0);
}

FATAL_TEST(TempDataDeathTest, MisuseIsFatal)
{
  // The constructor has already allocated the block, so the explicit alloc finds data set.
  EXPECT_FATAL(
      {
        TempData<Grid> grid;
        grid.alloc();
      },
      "!data");
  // Here the failure comes from the destructor at the closing brace, which finds data already
  // null.
  EXPECT_FATAL(
      {
        TempData<Grid> grid;
        DefaultAllocator::free(grid.data);
        grid.data = nullptr;
      },
      "data");
}
