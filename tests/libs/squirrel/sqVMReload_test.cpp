// sqVMReload_test.cpp -- "include" runs each file once, change tracking and reloads.
#include "libs/inc/squirrel/sqVMReload.h"
#include "libs/inc/squirrel/sqbind.h"
#include "libs/inc/misc/paths.h"
#include "tests/libs/squirrel/tempFiles.h"
#include <gtest/gtest.h>

namespace
{
// Collects one letter for each mark a script passes, so its content gives both the number and the
// order of runs. It is global because hit is bound as a plain function with no object; SetUp
// empties it for each test.
std::string hits;
void hit(const char *name) { hits += name; }

// Points the process-wide app_path at a temporary folder, so that plain names such as "main.nut"
// are found there, and puts it back afterwards. Output is captured for the whole test body.
class ReloadTest : public ::testing::Test
{
protected:
  TempFolder dir;
  SqReloadableVM rvm;
  char savedAppPath[260];

  void SetUp() override
  {
    // The copy uses the size of app_path, so savedAppPath must be at least that large.
    memcpy(savedAppPath, app_path, sizeof(app_path));
    std::string p = dir.path("");
    snprintf(app_path, sizeof(app_path), "%s", p.c_str());
    hits.clear();
    ASSERT_TRUE(rvm.init(1024));
    sqbind::bindFunction(rvm.vm, hit, "hit");
    testing::internal::CaptureStdout();
  }
  void TearDown() override
  {
    testing::internal::GetCapturedStdout();
    rvm.close();
    memcpy(app_path, savedAppPath, sizeof(app_path));
  }
};
}

TEST_F(ReloadTest, IncludeRunsEachFileOnce)
{
  // The file includes itself directly and through lib.nut, and neither starts it again, so a file
  // counts as included before its body has finished. Names match regardless of case. That leaves
  // "m", one "l" and "M".
  dir.write("main.nut", "hit(\"m\"); include(\"lib.nut\"); include(\"LIB.NUT\"); include(\"main.nut\"); hit(\"M\");",
            1000);
  dir.write("lib.nut", "hit(\"l\"); include(\"main.nut\");", 1000);
  EXPECT_TRUE(rvm.runFile("main.nut"));
  EXPECT_EQ(hits, "mlM");
  EXPECT_TRUE(rvm.runFile("Main.nut"));
  EXPECT_EQ(hits, "mlM");
  // The list is in order of first run: main.nut at 0, lib.nut at 1.
  ASSERT_EQ(rvm.files.size(), 2);
  EXPECT_EQ(rvm.files[1].time, 1000);
  // Math and string libraries are there, nothing else.
  dir.write("libs.nut", "hit(format(\"%d\", abs(-3))); hit(\"\" + (getroottable().rawin(\"blob\") ? 1 : 0));", 1000);
  EXPECT_TRUE(rvm.runFile("libs.nut"));
  EXPECT_EQ(hits, "mlM30");
}

TEST_F(ReloadTest, ReloadRunsChangedFilesInOrder)
{
  dir.write("main.nut", "hit(\"m\"); include(\"a.nut\"); include(\"b.nut\");", 1000);
  dir.write("a.nut", "hit(\"a\");", 1000);
  dir.write("b.nut", "hit(\"b\");", 1000);
  ASSERT_TRUE(rvm.runFile("main.nut"));
  EXPECT_EQ(hits, "mab");
  EXPECT_FALSE(rvm.filesChanged());
  EXPECT_TRUE(rvm.reload(false));
  EXPECT_EQ(hits, "mab");

  dir.touch("b.nut", 2000);
  EXPECT_TRUE(rvm.filesChanged());
  // Asked twice on purpose: looking for changes does not record the new time. Only a reload does.
  EXPECT_TRUE(rvm.filesChanged());
  hits.clear();
  EXPECT_TRUE(rvm.reload(false));
  // Only the changed file runs, not main.nut, which includes it.
  EXPECT_EQ(hits, "b");
  EXPECT_FALSE(rvm.filesChanged());

  hits.clear();
  EXPECT_TRUE(rvm.reload(true));
  // A forced reload runs everything, yet the files that main.nut includes still run once each.
  EXPECT_EQ(hits, "mab");
}

// A changed file that now fails keeps its new time; the files after it stay changed.
TEST_F(ReloadTest, FailedReloadStopsAndKeepsLaterChanges)
{
  dir.write("main.nut", "hit(\"m\"); include(\"a.nut\"); include(\"b.nut\");", 1000);
  dir.write("a.nut", "hit(\"a\");", 1000);
  dir.write("b.nut", "hit(\"b\");", 1000);
  ASSERT_TRUE(rvm.runFile("main.nut"));
  // The closing bracket is missing, so the file fails to compile and leaves no mark.
  dir.write("a.nut", "hit(\"a\"", 2000);
  dir.touch("b.nut", 2000);
  hits.clear();
  EXPECT_FALSE(rvm.reload(false));
  EXPECT_EQ(hits, "");
  EXPECT_TRUE(rvm.filesChanged());
  EXPECT_EQ(rvm.files[1].time, 2000);
  EXPECT_EQ(rvm.files[2].time, 1000);
  hits.clear();
  EXPECT_TRUE(rvm.reload(false)); // a.nut is not run again: its new time is recorded
  EXPECT_EQ(hits, "b");
  EXPECT_FALSE(rvm.filesChanged());

  // A deleted file counts as changed once, and fails.
  remove(dir.path("b.nut").c_str());
  EXPECT_TRUE(rvm.filesChanged());
  EXPECT_FALSE(rvm.reload(false));
  // A missing file has time 0. Once that is recorded it matches, and the file no longer counts as
  // changed.
  EXPECT_EQ(rvm.files[2].time, 0);
  EXPECT_FALSE(rvm.filesChanged());
}

TEST_F(ReloadTest, ReloadOverwritesDefinitionsInTheSameMachine)
{
  // The guard keeps a counter from an earlier run. If reload made a new machine, runs would be 1
  // at the end and not 2.
  dir.write("main.nut", "if (!(\"runs\" in getroottable())) runs <- 0; runs++; function f() { return 1; }", 1000);
  ASSERT_TRUE(rvm.runFile("main.nut"));
  dir.write("main.nut", "if (!(\"runs\" in getroottable())) runs <- 0; runs++; function f() { return 2; }", 2000);
  ASSERT_TRUE(rvm.reload(false));
  EXPECT_EQ(sqbind::SqFunc<int>(rvm.vm, "f")(), 2);
  EXPECT_EQ(sqbind::getGlobal<sqbind::SqObject>(rvm.vm, "runs").toInt(), 2);
}

TEST_F(ReloadTest, ClosedMachineKeepsItsList)
{
  dir.write("main.nut", "hit(\"m\");", 1000);
  ASSERT_TRUE(rvm.runFile("main.nut"));
  // Closing drops the machine but not the file list, so changes can still be detected without one.
  // Closing again is allowed, and TearDown relies on that.
  rvm.close();
  EXPECT_EQ(rvm.vm, nullptr);
  dir.touch("main.nut", 3000);
  EXPECT_TRUE(rvm.filesChanged());
  rvm.close();
}
