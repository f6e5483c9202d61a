// shaderCache_test.cpp -- cache file names, define lists, and cache files read back whole,
// truncated and damaged.
#include "render/shaderCacheFile.h"
#include <gtest/gtest.h>
#include <string.h>
#include <string>

namespace
{
// The buffer is copied into the returned string before it goes out of scope. A refused name
// becomes a marker text, so a comparison fails readably.
std::string name_of(const char *file, const char *defines)
{
  char buf[260];
  return make_shader_cache_name(file, defines, buf, sizeof buf) ? buf : "<too long>";
}

// Every string ends in its own NUL, and the literal's implicit one closes the list.
const char numvec8[] = "NUMVEC\0 8\0";
const char numvec_8[] = "NUMVEC\0_8\0";
// The repeats matter: RoundTrip expects all four entries back in this order, not two unique names.
const char *deps[] = {"a.sh", "inc/common.sh", "a.sh", "inc/common.sh"};
const uint8_t vs[] = {1, 2, 3, 4, 5, 6, 7, 8}, ps[] = {9, 10, 11, 12};

DynArray<uint8_t> cache_for(const char *defines)
{
  DynArray<uint8_t> f;
  build_shader_cache(f, deps, 4, defines, vs, sizeof vs, ps, sizeof ps);
  return f;
}
} // namespace

TEST(ShaderCacheName, SuffixOfEveryDefineString)
{
  // Each define string adds "@" and its text, with the space turned into "_". The dot in the file
  // name stays, while dots and dashes in defines are replaced, as the last case shows.
  EXPECT_EQ(name_of("dr_shadow.sh", numvec8), "cache/dr_shadow.sh@NUMVEC@_8.cache");
  EXPECT_EQ(name_of("a.sh", nullptr), "cache/a.sh.cache");
  EXPECT_EQ(name_of("a.sh", ""), "cache/a.sh.cache");
  EXPECT_EQ(name_of("a.sh", "SINGLE_RT\0 1\0FIRST\0 1\0"), "cache/a.sh@SINGLE_RT@_1@FIRST@_1.cache");
  EXPECT_EQ(name_of("a.sh", "X\0a-b.c\0"), "cache/a.sh@X@a_b_c.cache");
}

TEST(ShaderCacheName, TooLongIsRefused)
{
  std::string file(259 - 12, 'f'); // "cache/" + file + ".cache" + NUL = 260
  char buf[260];
  EXPECT_TRUE(make_shader_cache_name(file.c_str(), nullptr, buf, sizeof buf));
  // One character more needs 261 bytes. The refusal must also leave an empty string, not a cut-off
  // name.
  file += "f";
  EXPECT_FALSE(make_shader_cache_name(file.c_str(), nullptr, buf, sizeof buf));
  EXPECT_STREQ(buf, "");
}

TEST(DefineLists, EqualStringByString)
{
  struct Case
  {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {nullptr, "", true},
      {nullptr, nullptr, true},
      {numvec8, numvec8, true},
      {numvec8, numvec_8, false},
      {numvec8, "NUMVEC\0 8\0SINGLE_RT\0 1\0", false},
      {numvec8, nullptr, false},
      {"A\0 1\0", "a\0 1\0", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(define_lists_equal(c.a, c.b), c.equal) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
  // 7 bytes for "NUMVEC" and 3 for " 8", NULs included, plus the closing NUL make 11. A null list
  // counts as the closing NUL alone.
  EXPECT_EQ(define_list_size(numvec8), 11);
  EXPECT_EQ(define_list_size(nullptr), 1);
}

TEST(ShaderCacheFile, RoundTrip)
{
  // The cast gives both elements one type; a bare nullptr would keep the list's type from being
  // deduced.
  for (const char *defines : {(const char *)nullptr, numvec8})
  {
    DynArray<uint8_t> f = cache_for(defines);
    ShaderCacheData d;
    // ASSERT stops here on failure, as the checks below read through d. d.vs points into f's
    // bytes, so f must outlive it.
    ASSERT_TRUE(parse_shader_cache(f.data, size_t(f.num), defines, d));
    ASSERT_EQ(d.deps.size(), 4);
    for (int i = 0; i < 4; i++)
      EXPECT_STREQ(d.deps[i], deps[i]);
    ASSERT_EQ(d.vsLen, 8);
    ASSERT_EQ(d.psLen, 4);
    EXPECT_EQ(memcmp(d.vs, vs, 8), 0);
    EXPECT_EQ(memcmp(d.ps, ps, 4), 0);
  }
}

TEST(ShaderCacheFile, TheDefineListMustMatch)
{
  // " 8" and "_8" share the file name; the stored list tells them apart.
  DynArray<uint8_t> f = cache_for(numvec8);
  ShaderCacheData d;
  EXPECT_FALSE(parse_shader_cache(f.data, size_t(f.num), numvec_8, d));
  EXPECT_FALSE(parse_shader_cache(f.data, size_t(f.num), nullptr, d));
  f = cache_for(nullptr);
  // The mismatch is refused the other way round as well: a file stored without defines can't serve
  // a request that has them.
  EXPECT_FALSE(parse_shader_cache(f.data, size_t(f.num), numvec8, d));
}

TEST(ShaderCacheFile, WithoutAStoredListMeansNoDefines)
{
  // Names, the closing NUL and nothing more.
  const uint8_t f[] = {0x15, 0x07, 0x10, 0x20, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', '.', 's', 0, 0, 0xAA, 0xBB};
  ShaderCacheData d;
  // The header's little-endian words after the magic are D = 5 (three letters and two NULs), V = 1
  // and P = 1, so 0xAA is the vertex code and 0xBB the pixel code.
  EXPECT_TRUE(parse_shader_cache(f, sizeof f, nullptr, d));
  EXPECT_EQ(d.deps.size(), 1);
  EXPECT_EQ(*d.vs, 0xAA);
  EXPECT_FALSE(parse_shader_cache(f, sizeof f, numvec8, d));
}

TEST(ShaderCacheFile, TruncatedAndDamagedFilesAreUnusable)
{
  const DynArray<uint8_t> good = cache_for(numvec8);
  ShaderCacheData d;
  // Every proper prefix is tried, from the empty file to one byte short.
  for (int n = 0; n < good.num; n++)
    EXPECT_FALSE(parse_shader_cache(good.data, size_t(n), numvec8, d)) << "cut to " << n;

  // Each value replaces one 32-bit header word: the magic at 0, D at 4, V at 8, P at 12. In the
  // wrapping case V = 0xFFFFFFFC plus the stored P = 4 is 0 in 32 bits.
  struct Case
  {
    const char *what;
    int at;
    uint32_t value;
  } cases[] = {
      {"magic", 0, 0x20100716},
      {"D past the end", 4, 0x7FFFFFF0},
      {"V negative as int", 8, 0x80000000u},
      {"P past the end", 12, 1000},
      {"V and P wrapping around", 8, 0xFFFFFFFCu},
      {"D without the last NUL", 4, 4 + 1}, // the block ends inside "a.sh\0inc..."
  };
  for (const Case &c : cases)
  {
    // Starting from the good file again keeps the damage to one word per case.
    DynArray<uint8_t> f = good;
    memcpy(f.data + c.at, &c.value, 4);
    EXPECT_FALSE(parse_shader_cache(f.data, size_t(f.num), numvec8, d)) << c.what;
  }

  // A name that runs to the end of the block, and names of 260 characters.
  uint8_t unterminated[] = {0x15, 0x07, 0x10, 0x20, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', '.', 's', 'h'};
  // D = 4 covers just the letters of "a.sh", so no NUL lies within the block.
  EXPECT_FALSE(parse_shader_cache(unterminated, sizeof unterminated, nullptr, d));
  for (size_t len : {259, 260})
  {
    std::string name(len, 'n');
    const char *one[] = {name.c_str()};
    DynArray<uint8_t> f;
    build_shader_cache(f, one, 1, nullptr, vs, 4, ps, 4);
    // 259 characters and their NUL fill 260 bytes, the longest name accepted.
    EXPECT_EQ(parse_shader_cache(f.data, size_t(f.num), nullptr, d), len < 260) << len;
  }
  // Trailing bytes after the pixel code.
  DynArray<uint8_t> f = good;
  uint8_t extra = 0;
  // The header's lengths must add up to exactly the file's size, so one extra byte is enough for a
  // refusal.
  f.append(extra);
  EXPECT_FALSE(parse_shader_cache(f.data, size_t(f.num), numvec8, d));
}
