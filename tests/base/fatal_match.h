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

// Death tests run natively only: in the Windows tree fatal opens the modal error box, which
// would wait for a click.
#ifdef _WIN32
#define FATAL_TEST(suite, name) TEST(suite, DISABLED_##name)
#else
#define FATAL_TEST(suite, name) TEST(suite, name)
#endif
