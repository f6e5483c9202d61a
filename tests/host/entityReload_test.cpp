// entityReload_test.cpp -- the hot reload: objects keep their data and run the new build's code,
// a forced reload, new files that must not be swapped in, and many reloads without a leak.
#include "tests/host/entityWineTest.h"
#include <windows.h>
#include <psapi.h>

namespace
{
std::string captured_log(const std::function<void()> &f)
{
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}
size_t private_bytes()
{
  PROCESS_MEMORY_COUNTERS_EX pmc = {};
  GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS *)&pmc, sizeof(pmc));
  return pmc.PrivateUsage;
}
}

TEST_F(EntityLibraryTest, SwapToBKeepsEveryObjectsDataAndRunsBsCode)
{
  startWithA();
  local_player->pos = make4(10, 20, 30, 1);
  // A second player, destroyed and waiting in the queue: deleting it after the swap runs B's code.
  Player *queued = (Player *)dlmalloc(sizeof(Player));
  memcpy((void *)queued, (void *)local_player, sizeof(Player));
  queued->flags = 0;
  queued->destroy();
  ASSERT_EQ(deleted_entitys.size(), 1);

  install(entity_b_dll(), "entity_new.dll");
  std::string log = captured_log([] { EXPECT_TRUE(reload_entity(false)); });
  EXPECT_NE(log.find("entity reload ok"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(data / "entity_new.dll"));
  EXPECT_TRUE(fs::exists(data / "entity_old.dll")); // A, kept
  EXPECT_EQ(fs::file_size(data / "entity.dll"), fs::file_size(entity_b_dll()));

  EXPECT_STREQ(local_player->getClassName(), "Player B");
  vec4f eye = local_player->getEyePos();
  EXPECT_FLOAT_EQ(getX(eye), 10);
  EXPECT_FLOAT_EQ(getY(eye), 20 + 2.5f);
  EXPECT_EQ(local_player->flags, 0u); // the binder's mark is gone
  EXPECT_EQ(table_pointer(queued), table_pointer(local_player));
  EXPECT_STREQ(queued->getClassName(), "Player B");
  update_entity(0.05f); // B deletes the queued player
  EXPECT_TRUE(deleted_entitys.isEmpty());
  EXPECT_FALSE(reload_entity(false)); // nothing new
}

TEST_F(EntityLibraryTest, ForcedReloadLoadsTheSameLibraryAgain)
{
  startWithA();
  local_player->pos = make4(5, 6, 7, 1);
  install(entity_b_dll(), "entity_new.dll");
  EXPECT_TRUE(reload_entity(true));
  EXPECT_STREQ(local_player->getClassName(), "Player");
  EXPECT_FLOAT_EQ(getZ(local_player->getEyePos()), 7);
  EXPECT_TRUE(fs::exists(data / "entity_new.dll")); // left for the next check
}

TEST_F(EntityLibraryTest, NewFilesThatAreNoLibraryAreNotSwappedIn)
{
  struct Case
  {
    const char *what;
    fs::path file; // empty: a file of garbage
    const char *shown;
  } cases[] = {{"garbage", {}, "Can't load entity_new.dll: the running library stays"},
               {"a DLL without the exports", wine_path(ENTITY_NOT_ENTITY_DLL),
                "entity_new.dll is not a game-logic library: the running library stays"}};
  startWithA();
  for (const Case &c : cases)
  {
    if (c.file.empty())
    {
      FILE *f = _wfopen((data / "entity_new.dll").c_str(), L"wb");
      fputs("MZ and nothing more", f);
      fclose(f);
    }
    else
      install(c.file, "entity_new.dll");
    HMODULE running = entity_module;
    error_bar_text.clear();
    std::string log = captured_log([] { EXPECT_FALSE(reload_entity(false)); });
    EXPECT_EQ(log.find("entity reload"), std::string::npos) << c.what;
    EXPECT_EQ(entity_module, running) << c.what;
    EXPECT_STREQ(local_player->getClassName(), "Player") << c.what;
    EXPECT_EQ(error_bar_text, c.shown);
    // Tried once, not again every second.
    EXPECT_TRUE(is_rejected_entity_dll(make_full_path("entity_new.dll"))) << c.what;
    EXPECT_FALSE(reload_entity(false)) << c.what;
    fs::remove(data / "entity_new.dll");
  }
  install(entity_b_dll(), "entity_new.dll"); // a usable file is tried again
  EXPECT_TRUE(reload_entity(false));
  EXPECT_STREQ(local_player->getClassName(), "Player B");
}

TEST_F(EntityLibraryTest, SwapThatCannotMoveTheFileKeepsTheRunningLibrary)
{
  startWithA();
  install(entity_b_dll(), "entity_new.dll");
  // Open without delete sharing: the file cannot be moved.
  HANDLE lock = CreateFileW((data / "entity_new.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  std::string log = captured_log([] { EXPECT_TRUE(reload_entity(false)); });
  EXPECT_NE(log.find("entity reload failed"), std::string::npos) << log;
  EXPECT_EQ(error_bar_text.find("Can't move entity_new.dll into place (error "), 0u) << error_bar_text;
  EXPECT_STREQ(local_player->getClassName(), "Player");
  EXPECT_TRUE(fs::exists(data / "entity.dll"));
  EXPECT_FALSE(reload_entity(false)); // not unloaded and loaded again every second
  CloseHandle(lock);
}

TEST_F(EntityLibraryTest, HundredReloadsAlternatingAandBLeakNothing)
{
  startWithA();
  local_player->pos = make4(1, 2, 3, 1);
  size_t before = 0;
  for (int i = 0; i < 100; i++)
  {
    bool b = i % 2 == 0;
    install(b ? entity_b_dll() : entity_a_dll(), "entity_new.dll");
    testing::internal::CaptureStdout();
    bool reloaded = reload_entity(false);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reloaded) << i;
    ASSERT_STREQ(local_player->getClassName(), b ? "Player B" : "Player") << i;
    ASSERT_FLOAT_EQ(getZ(local_player->getEyePos()), 3) << i;
    if (i == 9)
      before = private_bytes();
  }
  size_t after = private_bytes();
  EXPECT_LT(after, before + 1024 * 1024) << before << " -> " << after;
}
