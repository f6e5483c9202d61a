// sqstdrex_test.cpp -- the regular-expression engine through its C interface.
#include <sqstdstring.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts regular expressions through the compile, search, match and free calls of the C interface
// and checks offsets, captures and error messages. Two tables feed the search test and the
// whole-text test; the later tests bring their own patterns, and some read groups back from the
// compiled object. That object holds the captures of its latest run, so they have to be read
// before the next search and before it is freed.
struct SearchCase {
  const char *pattern;
  const char *text;
  int begin;  // -1: no match
  int end;
};

// Offsets are half open: "abc" in "xxabcxx" gives 2 and 5. Alternatives are tried in order and not
// by length, so cat|category stops at 3 in "category", yet (cat|category)s goes back to the longer
// one and reaches 9. A star may match nothing, so a* in "bbb" gives 0 and 0. The literal "\x01"
// "ab\x02" is split because a and b would otherwise be read as further hex digits.
const SearchCase search_cases[] = {
    {"abc", "xxabcxx", 2, 5},
    {"abc", "ab", -1, 0},
    {"a.c", "a\nc", 0, 3},
    {"^ab", "xab", -1, 0},
    {"^ab", "abab", 0, 2},
    {"ab$", "abab", 2, 4},
    {"a|b|c", "xxc", 2, 3},
    {"cat|category", "category", 0, 3},
    {"(cat|category)s", "categorys", 0, 9},
    {"a*", "bbb", 0, 0},
    {"a*", "aaab", 0, 3},
    {"a+", "bbaa", 2, 4},
    {"colou?r", "color colour", 0, 5},
    {"a{3}", "aaaaa", 0, 3},
    {"a{2,}", "baaaa", 1, 5},
    {"a{2,3}", "aaaaa", 0, 3},
    {"a{0,1}b", "ab", 0, 2},
    {"[a-c]+", "xxbcaz", 2, 5},
    {"[^a-c]+", "abxyzc", 2, 5},
    {"[-x]+", "a-x-b", 1, 4},
    {"[a\\]]+", "b]a]", 1, 4},
    {"[\\d_]+", "ab1_2c", 2, 5},
    {"\\d+", "abc 123 def", 4, 7},
    {"\\D+", "123abc456", 3, 6},
    {"\\w+", "  hello_1 ", 2, 9},
    {"\\W+", "ab, cd", 2, 4},
    {"\\s+", "ab \t\ncd", 2, 5},
    {"\\S+", "  xy  ", 2, 4},
    {"\\a+", "12abC3", 2, 5},
    {"\\A+", "ab12c", 2, 4},
    {"\\x+", "zz0fAgg", 2, 5},
    {"\\X+", "0fzz1", 2, 4},
    {"\\p+", "ab;,!cd", 2, 5},
    {"\\P+", ";;ab;", 2, 4},
    {"\\c", "ab\x01", 2, 3},
    {"\\C+", "\x01" "ab\x02", 1, 3},
    {"\\l+", "ABcdE", 2, 4},
    {"\\u+", "abCDe", 2, 4},
    {"\\t\\n\\r\\f", "x\t\n\r\f", 1, 5},
    {"\\.\\*\\(", "a.*(b", 1, 4},
    {"\\bis\\b", "this is", 5, 7},
    {"\\Bis", "is this", 5, 7},
    {"(?:ab)+", "xababab", 1, 7},
    {"(a|ab)(c|bcd)(d*)", "abcd", 0, 4},
    {"x*y*z*", "", 0, 0},
    {"(a*)*b", "aaab", 0, 4},
    {"(a*)+$", "aaa", 0, 3},
    {".*foo", "xfooyfoo", 0, 8},
    {"(a|b*)c", "xxbbc", 2, 5},
    {"(?:x?)+y", "zzy", 2, 3},
    {"\\bfoo", "afoo foo", 5, 8},
};

TEST(SqstdRex, SearchFindsTheLeftmostGreedyMatch) {
  for (const SearchCase &c : search_cases) {
    const SQChar *err = nullptr;
    SQRex *rex = sqstd_rex_compile(c.pattern, &err);
    ASSERT_NE(rex, nullptr) << c.pattern << ": " << err;
    const SQChar *b = nullptr, *e = nullptr;
    SQBool found = sqstd_rex_search(rex, c.text, &b, &e);
    if (c.begin < 0) {
      EXPECT_FALSE(found) << c.pattern << " in " << c.text;
    } else {
      ASSERT_TRUE(found) << c.pattern << " in " << c.text;
      EXPECT_EQ(b - c.text, c.begin) << c.pattern << " in " << c.text;
      EXPECT_EQ(e - c.text, c.end) << c.pattern << " in " << c.text;
    }
    sqstd_rex_free(rex);
  }
}

struct MatchCase {
  const char *pattern;
  const char *text;
  bool matches;
};

// With the whole text required, a|ab on "ab" has to give up its first choice, which leaves the b
// over, and take the second. (?:a+)+b on "aaa" finds no b, so the nested repeats must run out of
// ways to split the letters and then fail.
const MatchCase match_cases[] = {
    {"abc", "abc", true},     {"abc", "abcd", false},        {"abc", "xabc", false},
    {"a|ab", "ab", true},     {"(a|ab)c", "abc", true},      {"[0-9]+", "2024", true},
    {"[0-9]+", "20x4", false}, {"\\w+@\\w+\\.com", "me@home.com", true},
    {"a{2,3}", "aaaa", false}, {"a{2,3}", "aaa", true},      {"", "", true},
    {"", "a", false},         {"(a|b)*c", "ababc", true},    {"^a.*z$", "abcz", true},
    {"(a|ab)*c", "ababc", true}, {"(?:a+)+b", "aaab", true},  {"(?:a+)+b", "aaa", false},
    {"(ab|a)(bc|c)", "abc", true},
};

TEST(SqstdRex, MatchNeedsTheWholeText) {
  for (const MatchCase &c : match_cases) {
    const SQChar *err = nullptr;
    SQRex *rex = sqstd_rex_compile(c.pattern, &err);
    ASSERT_NE(rex, nullptr) << c.pattern << ": " << err;
    EXPECT_EQ(sqstd_rex_match(rex, c.text) != SQFalse, c.matches) << c.pattern << " on " << c.text;
    sqstd_rex_free(rex);
  }
}

std::vector<std::string> captures(SQRex *rex) {
  std::vector<std::string> out;
  for (SQInteger i = 0; i < sqstd_rex_getsubexpcount(rex); i++) {
    SQRexMatch m;
    EXPECT_TRUE(sqstd_rex_getsubexp(rex, i, &m));
    // A null begin marks a group that took no part, unlike one that matched an empty text. begin
    // points into the searched text, so that text must still exist here.
    out.push_back(m.begin ? std::string(m.begin, m.len) : std::string("<none>"));
  }
  return out;
}

TEST(SqstdRex, CapturesNumberGroupsInOrderOfTheirParenthesis) {
  SQRex *rex = sqstd_rex_compile("(\\d+) ([a-zA-Z]+)(\\p)", nullptr);
  ASSERT_NE(rex, nullptr);
  EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 4);
  ASSERT_TRUE(sqstd_rex_search(rex, "stuff 123 Test;", nullptr, nullptr));
  EXPECT_EQ(captures(rex), (std::vector<std::string>{"123 Test;", "123", "Test", ";"}));
  SQRexMatch m;
  // Index 0 is the whole match and 1 to 3 are the groups, so 4 and -1 lie just outside the range.
  EXPECT_FALSE(sqstd_rex_getsubexp(rex, 4, &m));
  EXPECT_FALSE(sqstd_rex_getsubexp(rex, -1, &m));
  sqstd_rex_free(rex);
}

TEST(SqstdRex, CapturesKeepTheLastPassAndForgetFailedPaths) {
  SQRex *rex = sqstd_rex_compile("(?:(a)|(b))+(c)?", nullptr);
  ASSERT_NE(rex, nullptr);
  EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 4);
  ASSERT_TRUE(sqstd_rex_search(rex, "xab", nullptr, nullptr));
  // the path through (a) on the second pass failed; its first-pass capture stays
  EXPECT_EQ(captures(rex), (std::vector<std::string>{"ab", "a", "b", "<none>"}));
  ASSERT_TRUE(sqstd_rex_search(rex, "ac", nullptr, nullptr));
  EXPECT_EQ(captures(rex), (std::vector<std::string>{"ac", "a", "<none>", "c"}));
  sqstd_rex_free(rex);
}

TEST(SqstdRex, SearchRangeStopsAtTheGivenEndAndAnchorsAtItsBegin) {
  SQRex *rex = sqstd_rex_compile("^\\d+$", nullptr);
  ASSERT_NE(rex, nullptr);
  const char *text = "ab123cd";
  const SQChar *b, *e;
  ASSERT_TRUE(sqstd_rex_searchrange(rex, text + 2, text + 5, &b, &e));
  EXPECT_EQ(b - text, 2);
  EXPECT_EQ(e - text, 5);
  // The range now takes in the c at offset 5, so $ no longer holds after the digits.
  EXPECT_FALSE(sqstd_rex_searchrange(rex, text + 2, text + 6, &b, &e));
  sqstd_rex_free(rex);
}

TEST(SqstdRex, TextsWithZeroBytesMatchThroughTheRange) {
  SQRex *rex = sqstd_rex_compile("a.b", nullptr);
  ASSERT_NE(rex, nullptr);
  // There is no terminator and a zero sits at offset 2, so the length can come only from the end
  // pointer, text + 4.
  const char text[] = {'x', 'a', '\0', 'b'};
  const SQChar *b, *e;
  ASSERT_TRUE(sqstd_rex_searchrange(rex, text, text + 4, &b, &e));
  EXPECT_EQ(b - text, 1);
  EXPECT_EQ(e - text, 4);
  sqstd_rex_free(rex);
}

TEST(SqstdRex, LongTextsDoNotDeepenTheCallStack) {
  std::string runs(200000, 'a');
  std::string pairs;
  for (int i = 0; i < 200000; i++) pairs += "ab";
  struct {
    const char *pattern;
    const std::string &text;
    const char *last_capture;  // capture 1 of the last pass, ending `tail` bytes before the end
    int tail;
  } cases[] = {{"a*b?", runs, nullptr, 0}, {"(?:a|b)*", pairs, nullptr, 0}, {"(ab)*", pairs, "ab", 0},
               {"(a|b)+$", pairs, "b", 0}, {"(?:(a)b){2,}", pairs, "a", 1}};
  for (const auto &c : cases) {
    SQRex *rex = sqstd_rex_compile(c.pattern, nullptr);
    ASSERT_NE(rex, nullptr);
    EXPECT_TRUE(sqstd_rex_match(rex, c.text.c_str())) << c.pattern;
    if (c.last_capture) {
      SQRexMatch m;
      ASSERT_TRUE(sqstd_rex_getsubexp(rex, 1, &m));
      EXPECT_EQ(std::string(m.begin, m.len), c.last_capture) << c.pattern;
      // Each pass captures the same letters, so only the position shows that the last one was
      // kept. In (?:(a)b){2,} the final a ends one byte before the end of the text, hence its tail
      // of 1.
      EXPECT_EQ(m.begin + m.len, c.text.c_str() + c.text.size() - c.tail) << c.pattern;
    }
    sqstd_rex_free(rex);
  }
}

TEST(SqstdRex, BadPatternsFailWithAMessage) {
  // Among these, a{3,2} has its maximum below its minimum, [z-a] runs backwards, and the pattern
  // ending in a backslash has nothing left to escape.
  const char *bad[] = {"(ab", "ab)", "[ab", "[]", "a**", "*a", "+", "a{", "a{x}", "a{3,2}",
                       "a{2", "[z-a]", "ab\\", "a{99999}", ".*?"};
  for (const char *p : bad) {
    const SQChar *err = nullptr;
    SQRex *rex = sqstd_rex_compile(p, &err);
    EXPECT_EQ(rex, nullptr) << p;
    EXPECT_NE(err, nullptr) << p;
    // EXPECT_NE lets the test go on, so err may still be null here, and a std::string must not be
    // built from a null pointer.
    EXPECT_GT(std::string(err ? err : "").size(), 0u) << p;
    sqstd_rex_free(rex);
  }
}

}  // namespace
