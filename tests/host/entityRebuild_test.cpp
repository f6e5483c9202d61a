// entityRebuild_test.cpp -- rebuilding the library from its sources while it runs: through the real
// rebuild_dll.bat and the stand-in's sources, and through small batch files of the tests' own.
#include "tests/host/entityWineTest.h"
#include <chrono>
#include <fstream>
#include <sstream>
#include <windows.h>

namespace
{
// Binary mode keeps line ends as they are, so a source can be read, edited and written back
// unchanged elsewhere. A file that cannot be opened gives an empty string.
std::string read_text(const fs::path &file)
{
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Binary again, since the batches carry their own \r\n and text mode would turn that into \r\r\n.
// The file is closed on return, before anyone touches or runs it.
void write_text(const fs::path &file, const std::string &text)
{
  std::ofstream out(file, std::ios::binary);
  out << text;
}
double seconds_since(std::chrono::steady_clock::time_point t)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
}

struct EntityRebuild : EntityLibraryTest
{
  // The longest single call of rebuild_entity_step while a build was running. Tests hold it below
  // a second to show that the game would not stall while the compiler works.
  double longest_busy_step = 0; // seconds
  std::string log;

  // The stand-in's own sources and the build tree's rebuild_dll.bat, in this data folder's
  // "../compiler/"; then build A running.
  void startWithRealSources()
  {
    // Counted so that the list the library's loader gathered by following imports can be checked
    // against the folder.
    int files = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(wine_path(ENTITY_SOURCE_DIR)))
      if (e.path().extension() == ".ls")
      {
        fs::copy_file(e.path(), sources / e.path().filename());
        files++;
      }
    fs::copy_file(wine_path(ENTITY_REBUILD_BAT), sources / "rebuild_dll.bat");
    startWithA();
    ASSERT_EQ(entity_sources.size(), files); // main.ls imports every other source
  }
  // A library whose sources are main.ls alone, rebuilt by the given batch.
  void startWithBatch(const char *batch, const fs::path &folder)
  {
    fs::create_directories(folder);
    write_text(folder / "main.ls", "// the library\n");
    write_text(folder / "rebuild_dll.bat", batch);
    install(entity_a_dll(), "entity.dll");
    // Only the folder's last name goes into the path, so the folder has to lie beside the data
    // folder: src0 becomes "../src0/".
    load_entity_library(("../" + folder.filename().string() + "/").c_str(), "main.ls");
    init_entity();
    ASSERT_EQ(entity_sources.size(), 1);
    // Done after loading, when the file's time is already known, so the next check sees a changed
    // source and starts the batch.
    touch(folder / "main.ls");
  }
  // Runs the once-a-second check until it reloads the library (true) or a rebuild has come and
  // gone without (false).
  bool checkUntilRebuilt(double timeout = 240)
  {
    testing::internal::CaptureStdout();
    // built remembers that a step has been busy. Idle steps before that just wait for the check to
    // notice the change; the first idle step after it means the build has ended, and the reload's
    // answer becomes the result. A timeout also gives false.
    bool reloaded = false, built = false;
    auto start = std::chrono::steady_clock::now();
    while (seconds_since(start) < timeout)
    {
      auto t = std::chrono::steady_clock::now();
      bool busy = rebuild_entity_step();
      if (busy)
        longest_busy_step = std::max(longest_busy_step, seconds_since(t));
      else if (built)
      {
        reloaded = reload_entity(false);
        break;
      }
      built = built || busy;
      Sleep(20);
    }
    log = testing::internal::GetCapturedStdout();
    return reloaded;
  }
};

TEST_F(EntityRebuild, ChangedSourceIsRebuiltByTheRealBatchAndSwappedIn)
{
  startWithRealSources();
  local_player->pos = make4(3, 4, 5, 1);
  std::string player = read_text(sources / "player.ls");
  // The quotes are part of the search, which makes the replaced text 8 characters long and avoids
  // the bare word elsewhere in the source.
  size_t at = player.find("\"Player\"");
  ASSERT_NE(at, std::string::npos);
  write_text(sources / "player.ls", player.replace(at, 8, "\"Player rebuilt\""));
  touch(sources / "player.ls");
  ASSERT_TRUE(checkUntilRebuilt()) << log;
  EXPECT_NE(log.find("=== rebuilding entity DLL"), std::string::npos) << log;
  EXPECT_NE(log.find("=== DLL rebuild done in"), std::string::npos) << log;
  EXPECT_NE(log.find("entity reload ok"), std::string::npos) << log;
  EXPECT_STREQ(local_player->getClassName(), "Player rebuilt");
  EXPECT_FLOAT_EQ(getZ(local_player->getEyePos()), 5);
  EXPECT_LT(longest_busy_step, 1.0);
  EXPECT_FALSE(rebuild_entity_step()); // the new times are recorded: no second build
}

TEST_F(EntityRebuild, FailedBuildKeepsTheRunningLibrary)
{
  startWithRealSources();
  // The source stays valid up to the added line, so the compiler has an error in menu.ls to report
  // and leaves no new library behind.
  write_text(sources / "menu.ls", read_text(sources / "menu.ls") + "\nthis is not C++\n");
  touch(sources / "menu.ls");
  EXPECT_FALSE(checkUntilRebuilt());
  EXPECT_NE(log.find("!!! failed to rebuild entity DLL (code 1)"), std::string::npos) << log;
  // The compiler's error lines, then the verdict.
  EXPECT_NE(error_bar_text.find("menu.ls:"), std::string::npos) << error_bar_text;
  EXPECT_NE(error_bar_text.find("error"), std::string::npos) << error_bar_text;
  EXPECT_NE(error_bar_text.find("\nentity rebuild failed!!!"), std::string::npos) << error_bar_text;
  EXPECT_FALSE(fs::exists(data / "entity_new.dll"));
  EXPECT_STREQ(local_player->getClassName(), "Player");
  EXPECT_FALSE(rebuild_entity_step()); // not tried again until a source changes
  EXPECT_FALSE(reload_entity(false));
}

TEST_F(EntityRebuild, OutputIsReadAsItComesAndAZeroErrorCountIsNoError)
{
  // set /p prints its text without a line end, and ping then waits about two seconds before the
  // line is completed. A reader that blocked for a whole line would show up in longest_busy_step.
  // The summary contains the word "errors" but must not be taken for an error line.
  std::string batch = "@echo off\r\n"
                      "<nul set /p \"=partial \"\r\n"
                      "ping -n 3 127.0.0.1 > nul\r\n"
                      "echo line\r\n"
                      "echo Build: 0 errors, 0 warnings\r\n"
                      "copy /y \"" + entity_b_dll().string() + "\" ..\\bin\\entity_new.dll > nul\r\n";
  startWithBatch(batch.c_str(), sources);
  ASSERT_TRUE(checkUntilRebuilt()) << log;
  EXPECT_LT(longest_busy_step, 1.0); // the two seconds after "partial " were not waited out
  EXPECT_NE(log.find("partial line\n"), std::string::npos) << log;
  EXPECT_NE(log.find("=== DLL rebuild done in"), std::string::npos) << log;
  EXPECT_EQ(error_bar_text, ""); // no line was an error line
  EXPECT_STREQ(local_player->getClassName(), "Player B");
}

TEST_F(EntityRebuild, FileOfAFailedOrBrokenBuildIsNotSwappedIn)
{
  struct Case
  {
    // "B" in quotes within leaves stands for build B's path, which is filled in below because it
    // is known only at run time.
    const char *what, *leaves, *exit, *log, *shown;
  } cases[] = {
      {"a build that fails", "copy /y \"B\" ..\\bin\\entity_new.dll > nul", "exit /b 3",
       "!!! failed to rebuild entity DLL (code 3)", "entity rebuild failed!!!"},
      {"a build that leaves a broken library", "echo MZ> ..\\bin\\entity_new.dll", "exit /b 0",
       "=== DLL rebuild done in", "Can't load entity_new.dll: the running library stays"},
  };
  for (const Case &c : cases)
  {
    std::string leaves = c.leaves;
    size_t b = leaves.find("\"B\"");
    if (b != std::string::npos)
      leaves.replace(b, 3, "\"" + entity_b_dll().string() + "\"");
    std::string batch = std::string("@echo off\r\n") + leaves + "\r\n" + c.exit + "\r\n";
    // The index in the array names the folder, src0 and src1, so each case has its own sources and
    // batch.
    fs::path folder = root / (std::string("src") + std::to_string(&c - cases));
    startWithBatch(batch.c_str(), folder);
    // Stale text that has to be gone afterwards: the bar is compared as a whole, so anything left
    // of it would fail the test.
    error_bar_text = "an old message";
    EXPECT_FALSE(checkUntilRebuilt()) << c.what;
    EXPECT_NE(log.find(c.log), std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(error_bar_text, c.shown) << c.what; // cleared when the build began
    EXPECT_TRUE(fs::exists(data / "entity_new.dll")) << c.what;
    EXPECT_FALSE(reload_entity(false)) << c.what;
    EXPECT_STREQ(local_player->getClassName(), "Player") << c.what;
    // Undoes startWithBatch in reverse order, as the next case loads the library again. The
    // leftover new file is removed too, or that case would start with it in place.
    close_entity();
    close_entity_library();
    fs::remove(data / "entity_new.dll");
  }
}

TEST_F(EntityRebuild, BatchInAFolderWithSpacesAndAmpersandRunsNothingElse)
{
  // cd without arguments prints the current folder, and the relative ran.txt lands there too, so
  // the file shows both that the batch ran and where.
  std::string batch = "@echo off\r\n"
                      "cd > ran.txt\r\n"
                      "exit /b 1\r\n";
  // In cmd an unquoted & separates two commands, so a path passed without proper quoting would run
  // "mkdir pwned" as the second one.
  fs::path folder = root / "a b&mkdir pwned";
  char cwd_before[MAX_PATH], cwd_after[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd_before);
  startWithBatch(batch.c_str(), folder);
  EXPECT_FALSE(checkUntilRebuilt());
  GetCurrentDirectoryA(MAX_PATH, cwd_after);
  EXPECT_STREQ(cwd_after, cwd_before);
  ASSERT_TRUE(fs::exists(folder / "ran.txt")) << log;
  std::string ran_in = read_text(folder / "ran.txt");
  // The line end is cut off before the comparison. equivalent asks whether both paths name the
  // same folder, so a different spelling does not matter.
  EXPECT_TRUE(fs::equivalent(ran_in.substr(0, ran_in.find_first_of("\r\n")), folder)) << ran_in;
  // The folders a stray mkdir could have run in.
  for (const fs::path &p : {root, folder, data, fs::path(cwd_before)})
    EXPECT_FALSE(fs::exists(p / "pwned")) << p;
}
