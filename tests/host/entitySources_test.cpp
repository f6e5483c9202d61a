// entitySources_test.cpp -- which files make the game-logic library, when they changed, and
// which lines of its build's output are errors; the output's cutting into lines.
#include <gtest/gtest.h>
#include "host/entityLib.h"
#include <stdlib.h>
#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Literal lines go straight into import_source_path, is_error_line and OutputLines, while the
// tests outside Windows write real sources and scan them. Those write files to a temporary folder,
// let scan_entity_sources fill the global entity_sources, and read it back with scanned(). The
// folder comes from the globals entity_src_dir and app_path, so a test sets what it needs before
// its first call. entity_sources_changed() compares the disk with the last scan, so a scan has to
// come first.
TEST(EntitySources, ImportLines)
{
  entity_src_dir = "../compiler/";
  // The keyword counts only at column 0, in lower case and followed by a blank. The module name
  // ends at the next white space and its dots become slashes, so "import x\ty" gives x.ls.
  struct Case
  {
    const char *line, *path; // null: no import
  } cases[] = {
      {"import a.b.c", "../compiler/a/b/c.ls"},
      {"import    a.b.c\n", "../compiler/a/b/c.ls"},
      {"import \t spells\r\n", "../compiler/spells.ls"},
      {"import world.height more words", "../compiler/world/height.ls"},
      {"import x\ty", "../compiler/x.ls"},
      {"Import a.b", nullptr},
      {"importa.b", nullptr},
      {" import a.b", nullptr},
      {"// import a.b", nullptr},
      {"", nullptr},
  };
  for (const Case &c : cases)
  {
    TempString<260> path("untouched");
    EXPECT_EQ(import_source_path(c.line, path), c.path != nullptr) << c.line;
    if (c.path)
    {
      EXPECT_STREQ(path, c.path) << c.line;
    }
  }
}

TEST(EntitySources, ImportPathTooLongIsSkippedWithALogLine)
{
  entity_src_dir = "../compiler/";
  TempString<260> path;
  std::string name(260 - 12 - 3, 'n'); // with the folder and ".ls", 260 characters: one too many
  testing::internal::CaptureStdout();
  EXPECT_FALSE(import_source_path(("import " + name).c_str(), path));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("too long"), std::string::npos);
  // Now 12 + 244 + 3 = 259 characters, which leaves one of the 260 bytes for the terminating zero.
  name.pop_back();
  EXPECT_TRUE(import_source_path(("import " + name).c_str(), path));
  EXPECT_EQ(strlen(path), 259u);
}

TEST(EntitySources, ErrorLines)
{
  // "error" counts in either case, but not when joined to other letters or an underscore. A count
  // of exactly 0 excuses it, which "10" and "x0" are not, and an excused match does not hide a
  // later one in the same line.
  struct Case
  {
    const char *text;
    bool error;
  } cases[] = {
      {"player.ls:12:5: error: expected ';' before '}' token", true},
      {"ERROR: cannot open output file", true},
      {"2 errors generated.", true},
      {"10 errors", true},
      {"make: *** [all] Error 2", true},
      {"(error)", true},
      {"errors", true},
      {"x0 errors", true},
      {"0 errors, then an error", true},
      {"Build finished: 0 errors, 0 warnings", false},
      {"0 error(s), 0 warning(s)", false},
      {"0\terrors", false},
      {"if errorlevel 1 goto failed", false},
      {"myerror", false},
      {"error_count = 0", false},
      {"terrors", false},
      {"warning: unused variable", false},
      {"", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(is_error_line(c.text), c.error) << c.text;
}

TEST(EntitySources, OutputLinesComeWholeWhateverTheChunks)
{
  std::vector<std::string> lines;
  auto take = [&](const char *text) { lines.push_back(text); };
  OutputLines out;
  // "ab" and "c\n" join to "abc". The "\r" after "def" is dropped though its "\n" comes in the
  // next chunk, the second "\n" gives an empty line, and "last" waits for finish().
  const char *chunks[] = {"ab", "c\nde", "f\r", "\n\n", "last"};
  for (const char *c : chunks)
    out.add(c, int(strlen(c)), take);
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "def", ""}));
  out.finish(take);
  EXPECT_EQ(lines.back(), "last");
  lines.clear();
  out.finish(take);
  EXPECT_TRUE(lines.empty());

  // An overlong line is handed on in pieces, 1023 characters and then 977, and its newline adds no
  // empty third line.
  std::string longLine(2000, 'x');
  longLine += '\n';
  out.add(longLine.data(), int(longLine.size()), take);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[1].size(), 2000u - 1023u);
}

#ifndef _WIN32
// A source folder of its own under the data folder.
struct SourceFolder : testing::Test
{
  char saved[260];
  std::string data;
  void SetUp() override
  {
    strcpy(saved, app_path);
    char dir[] = "/tmp/velmora_entity_sources_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    // The sources are reached through "bin/../compiler/", so bin itself has to exist for the path
    // to resolve.
    data = std::string(dir) + "/bin/";
    mkdir(data.c_str(), 0755);
    mkdir((std::string(dir) + "/compiler").c_str(), 0755);
    mkdir((std::string(dir) + "/compiler/world").c_str(), 0755);
    strcpy(app_path, data.c_str());
    entity_src_dir = "../compiler/";
    entity_sources.release();
  }
  void TearDown() override
  {
    entity_sources.release();
    strcpy(app_path, saved);
  }
  std::string path(const char *name) { return data + "../compiler/" + name; }
  void write(const char *name, const char *text)
  {
    FILE *f = fopen(path(name).c_str(), "wt");
    fputs(text, f);
    fclose(f);
  }
  void setTime(const char *name, time_t t)
  {
    struct timespec times[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, path(name).c_str(), times, 0);
  }
  std::vector<std::string> scanned()
  {
    // The prefix is cut off by its length alone, and the list's order is kept.
    std::vector<std::string> names;
    for (int i = 0; i < entity_sources.size(); i++)
      names.push_back(std::string(entity_sources[i].path).substr(data.size() + strlen("../compiler/")));
    return names;
  }
};

TEST_F(SourceFolder, ImportCycleIsScannedOnce)
{
  // Every file here is reached more than once, main.ls even from itself. The list keeps each at
  // the place where it was first reached.
  write("main.ls", "// the library\nimport player\nimport main\nimport world.height\n");
  write("player.ls", "import world.height\nimport main\n");
  write("world/height.ls", "import   player\n");
  scan_entity_sources("../compiler/main.ls");
  EXPECT_EQ(scanned(), (std::vector<std::string>{"main.ls", "player.ls", "world/height.ls"}));
}

TEST_F(SourceFolder, MissingSourceIsLeftOut)
{
  write("main.ls", "import gone\nimport player\n");
  write("player.ls", "");
  scan_entity_sources("../compiler/main.ls");
  EXPECT_EQ(scanned(), (std::vector<std::string>{"main.ls", "player.ls"}));
}

TEST_F(SourceFolder, ChangedWhenATimeDiffersOrAFileIsGone)
{
  write("main.ls", "import player\nimport world.height\n");
  write("player.ls", "");
  write("world/height.ls", "");
  setTime("player.ls", 1600000000);
  scan_entity_sources("../compiler/main.ls");
  ASSERT_EQ(entity_sources.size(), 3);
  EXPECT_FALSE(entity_sources_changed());
  setTime("player.ls", 1600000001);
  EXPECT_TRUE(entity_sources_changed());
  // Putting the old time back makes the sources unchanged again, so a check that finds a change
  // does not update the recorded times.
  setTime("player.ls", 1600000000);
  EXPECT_FALSE(entity_sources_changed());
  unlink(path("world/height.ls").c_str());
  EXPECT_TRUE(entity_sources_changed());
}
#endif
