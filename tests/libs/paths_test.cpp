// paths_test.cpp -- the pure steps of path resolution and, in the native tree, joining and
// file times (the Windows cases run under Wine in win32_test).
#include <gtest/gtest.h>
#include "libs/inc/misc/paths.h"
#include <stdlib.h>
#include <string>

// Checks the path helpers against tables of names and expected results, then the running program's
// own name and folder. Outside Windows, NativePaths puts a fixed data folder into the shared
// app_path, so that make_full_path has a known result, and restores the old one after each test.
// The last test reads the time of a temporary file.
TEST(Paths, RelativeNames)
{
  struct Case
  {
    const char *name;
    bool relative;
  } cases[] = {
      {"gen/main.nut", true}, {"../compiler/main.ls", true}, {"", true},          {"a", true},
      {"/abs/x", false},      {"\\abs\\x", false},           {"D:/x/y.dds", false}, {"a:", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(is_relative_path(c.name), c.relative) << c.name;
}

TEST(Paths, CutAfterLastSeparator)
{
  struct Case
  {
    const char *name, *folder;
  } cases[] = {
      {"C:\\game\\game.exe", "C:\\game\\"}, {"game.exe", ""}, {"C:game.exe", "C:"},
      {"a/b\\c", "a/b\\"},                  {"dir/", "dir/"}, {"", ""},
  };
  for (const Case &c : cases)
  {
    // The cut happens in place, so each literal is first copied into a writable buffer.
    char buf[64];
    strcpy(buf, c.name);
    cut_after_last_separator(buf);
    EXPECT_STREQ(buf, c.folder) << c.name;
  }
}

TEST(Paths, ExePathEndsWithSeparator)
{
  char name[260], folder[260];
  ASSERT_TRUE(get_exe_filename(name, sizeof(name)));
  ASSERT_TRUE(get_exe_path(folder, sizeof(folder)));
  size_t n = strlen(folder);
  ASSERT_GT(n, 0u);
  EXPECT_TRUE(folder[n - 1] == '/' || folder[n - 1] == '\\');
  // The folder must be an exact prefix of the full name, its closing separator included.
  EXPECT_EQ(std::string(name).substr(0, n), folder);
  // A buffer the name fills whole is a failure and leaves no cut name behind.
  int len = int(strlen(name));
  char small[260];
  EXPECT_FALSE(get_exe_filename(small, len));
  EXPECT_STREQ(small, "");
  // One byte more than the name's length makes room for the terminator, so this is the smallest
  // size that succeeds.
  EXPECT_TRUE(get_exe_filename(small, len + 1));
}

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct NativePaths : testing::Test
{
  char saved[260];
  void SetUp() override
  {
    strcpy(saved, app_path);
    strcpy(app_path, "/data/game/");
  }
  void TearDown() override { strcpy(app_path, saved); }
};

TEST_F(NativePaths, JoinsRelativeNamesWithNativeSeparators)
{
  struct Case
  {
    const char *name, *full;
  } cases[] = {
      {"gen/main.nut", "/data/game/gen/main.nut"},
      {"gen\\sub\\x.nut", "/data/game/gen/sub/x.nut"},
      {"/abs/x.dds", "/abs/x.dds"},
      {"", "/data/game/"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(make_full_path(c.name), c.full) << c.name;
  EXPECT_STREQ(make_full_path(nullptr), "/data/game/");
}

TEST_F(NativePaths, LongNameIsCutNotFatal)
{
  std::string name(400, 'n');
  TempString<260> full = make_full_path(name.c_str());
  // A TempString<260> holds 259 characters and the terminator: here the 11 of "/data/game/" and
  // the first 248 of the 400 n's.
  EXPECT_EQ(strlen(full), 259u);
  EXPECT_EQ(std::string(full), ("/data/game/" + name).substr(0, 259));
}

TEST(NativeFiles, FileTime)
{
  // mkstemp writes the unique name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char name[] = "/tmp/velmora_file_time_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
  EXPECT_EQ(get_file_time(name), 1600000000);
  unlink(name);
  // With the file gone the time is 0, the same answer as for a null name.
  EXPECT_EQ(get_file_time(name), 0);
  EXPECT_EQ(get_file_time(nullptr), 0);
}
#endif
