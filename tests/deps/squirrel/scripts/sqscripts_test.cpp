// sqscripts_test.cpp -- runs each embedded script of one theme and compares its output with the
// expected text beside it.
#include "tests/deps/squirrel/scripts/sqrun.h"
#include "tests/deps/squirrel/scripts/sqscripts_embed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SqScripts : public testing::TestWithParam<int> {};

TEST_P(SqScripts, OutputMatchesTheExpectedText) {
  const SqScript &s = sqscripts[GetParam()];
  // A known fault may crash the machine (and under Wine hang the test), so it is not run.
  if (s.known_failure) GTEST_SKIP() << s.name << " shows a known engine fault (known_failures.txt)";
  std::string out = sqrun_script(s.source, s.source_size, s.name);
  std::string expected(s.expected, s.expected_size);
  EXPECT_EQ(out, expected) << s.name;
}

std::string script_name(const testing::TestParamInfo<int> &info) {
  std::string name = sqscripts[info.param].name;
  std::string id;
  for (char c : name.substr(name.rfind('/') + 1))
    id += (isalnum((unsigned char)c) ? c : '_');
  return id;
}

INSTANTIATE_TEST_SUITE_P(Theme, SqScripts, testing::Range(0, sqscripts_count), script_name);

}  // namespace
