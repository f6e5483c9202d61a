// sqscripts_test.cpp -- runs each embedded script of one theme and compares its output with the
// expected text beside it.
#include "sqrun.h"
#include "sqscripts_embed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parameter is an index into the sqscripts table, so each script runs as a test of its own.
class SqScripts : public testing::TestWithParam<int> {};

TEST_P(SqScripts, OutputMatchesTheExpectedText) {
  const SqScript &s = sqscripts[GetParam()];
  std::string out = sqrun_script(s.source, s.source_size, s.name);
  std::string expected(s.expected, s.expected_size);
  // The check is turned round here: matching output fails the test, so an outdated entry is
  // noticed, and a mismatch ends as skipped.
  if (s.known_failure) {
    ASSERT_NE(out, expected) << s.name << " passes now: take it out of known_failures.txt";
    GTEST_SKIP() << s.name << " shows a known engine fault; its output:\n" << out;
  }
  EXPECT_EQ(out, expected) << s.name;
}

std::string script_name(const testing::TestParamInfo<int> &info) {
  std::string name = sqscripts[info.param].name;
  std::string id;
  // Test names may hold only letters, digits and underscores: "dir/a-b.nut" becomes a_b_nut.
  for (char c : name.substr(name.rfind('/') + 1))
    id += (isalnum((unsigned char)c) ? c : '_');
  return id;
}

INSTANTIATE_TEST_SUITE_P(Theme, SqScripts, testing::Range(0, sqscripts_count), script_name);

}  // namespace
