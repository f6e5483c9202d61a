// fatal_match.h -- death-test helper: a failed ASSERT with the given expression text ends the process with 100.
#pragma once
#include <gtest/gtest.h>
#include <string.h>
#include <string>

// The regex that matches "failed ASSERT(<expr>)" literally.
inline std::string assert_regex(const char *expr)
{
  std::string r = "failed ASSERT\\(";
  for (const char *c = expr; *c; c++)
  {
    if (strchr("\\^$.|?*+()[]{}", *c))
      r += '\\';
    r += *c;
  }
  return r + "\\)";
}

#define EXPECT_FATAL(statement, expr) \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(100), assert_regex(expr))

// In the Windows tree the test program brings its own error box (quietBox_win32.cpp), so
// that the modal box of fatal does not wait for a click in the dying child.
#define FATAL_TEST(suite, name) TEST(suite, name)
