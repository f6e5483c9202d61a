// entityWineTest.h -- a data folder of the test's own ("bin/" and the sources' "compiler/" beside
// it), with the stand-in library's builds to put in it.
#pragma once
#include <gtest/gtest.h>
#include "host/entityLib.h"
#include "libs/inc/misc/refTime.h"
#include <filesystem>
#include <string>
#include <windows.h>

namespace fs = std::filesystem;

extern std::string error_bar_text; // what the error bar shows (errorBarText.cpp)

// A path of the build machine as Wine sees it (drive Z: is the root).
inline fs::path wine_path(const char *unix_path) { return fs::path(std::string("Z:") + unix_path); }

inline fs::path entity_a_dll() { return wine_path(ENTITY_A_DLL); }
inline fs::path entity_b_dll() { return wine_path(ENTITY_B_DLL); }

struct EntityLibraryTest : testing::Test
{
  fs::path root, data, sources;
  char saved_app_path[260];

  void SetUp() override
  {
    init_ref_time();
    // One folder per process: a death test's child runs the test again beside its parent.
    root = wine_path(ENTITY_SCRATCH) /
           (testing::UnitTest::GetInstance()->current_test_info()->name() + std::to_string(GetCurrentProcessId()));
    fs::remove_all(root);
    data = root / "bin";
    sources = root / "compiler";
    fs::create_directories(data);
    fs::create_directories(sources);
    strcpy(saved_app_path, app_path);
    strcpy(app_path, (data.string() + "\\").c_str());
    error_bar_text.clear();
  }
  void TearDown() override
  {
    if (entity_module)
      close_entity();
    close_entity_library();
#define ENTITY_TEST_CLEAR_LIST(C) C##_list.release();
    GAME_CLASSES(ENTITY_TEST_CLEAR_LIST)
#undef ENTITY_TEST_CLEAR_LIST
    deleted_entitys.release();
    local_player = nullptr;
    strcpy(app_path, saved_app_path);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void install(const fs::path &dll, const char *as)
  {
    ASSERT_TRUE(CopyFileW(dll.c_str(), (data / as).c_str(), FALSE)) << dll << ": " << GetLastError();
  }
  // Build A bound, with its player.
  void startWithA()
  {
    install(entity_a_dll(), "entity.dll");
    load_entity_library("../compiler/", "main.ls");
    ASSERT_NE(entity_module, nullptr);
    init_entity();
    ASSERT_NE(local_player, nullptr);
  }
  // Moves a file's modification time on, so that a watch sees it changed.
  static void touch(const fs::path &file)
  {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
  }
};

inline void *table_pointer(const void *object)
{
  void *vtable;
  memcpy(&vtable, object, sizeof(vtable));
  return vtable;
}
