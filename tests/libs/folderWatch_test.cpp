// folderWatch_test.cpp -- the change watch on a data folder of its own.
#include <gtest/gtest.h>
#include "libs/inc/misc/folderWatch.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <windows.h>
#include <set>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> changed;
void note_change(const char *name) { changed.push_back(name); }

struct FolderWatch : testing::Test
{
  char saved[260];
  std::string folder;

  void SetUp() override
  {
    strcpy(saved, app_path);
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    folder = std::string(tmp) + "velmora_watch_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    snprintf(app_path, sizeof(app_path), "%s\\", folder.c_str());
    changed.clear();
    init_ref_time();
  }

  void TearDown() override
  {
    close_folder_watch();
    DeleteFileA((folder + "\\touched.txt").c_str());
    RemoveDirectoryA(folder.c_str());
    strcpy(app_path, saved);
  }

  void touch(const char *name)
  {
    FILE *f = fopen((folder + "\\" + name).c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fputs("x", f);
    fclose(f);
  }

  // Polls until the name was reported; keep_touching changes the file again at each poll.
  bool wait_for(const char *name, bool keep_touching = false)
  {
    int64_t start = get_ref_time();
    while (get_time_msec(get_ref_time() - start) < 5000)
    {
      if (keep_touching)
        touch(name);
      poll_folder_watch(note_change);
      for (const std::string &n : changed)
        if (n == name)
          return true;
      Sleep(5);
    }
    return false;
  }
};
}

TEST_F(FolderWatch, SeesATouchedFile)
{
  init_folder_watch();
  touch("touched.txt");
  EXPECT_TRUE(wait_for("touched.txt"));
  // Reads go on: a second change is seen too.
  changed.clear();
  touch("touched.txt");
  EXPECT_TRUE(wait_for("touched.txt"));
}

TEST_F(FolderWatch, GoesOnAfterMoreChangesThanTheBufferHolds)
{
  init_folder_watch();
  poll_folder_watch(note_change);
  std::vector<std::string> names;
  for (int i = 0; i < 400; i++)
  {
    names.push_back(std::string(100, 'f') + std::to_string(i));
    touch(names.back().c_str());
  }
  // The read that overflowed ends in an error and its changes are lost; the watch asks again
  // and sees the changes after it.
  EXPECT_TRUE(wait_for("touched.txt", true));
  close_folder_watch();
  for (const std::string &n : names)
    DeleteFileA((folder + "\\" + n).c_str());
}

TEST_F(FolderWatch, CloseCancelsTheReadAndFreesTheFolder)
{
  init_folder_watch();
  poll_folder_watch(note_change); // a read is pending now
  // The watch shares no delete access: while it is open, the folder stays.
  EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));
  close_folder_watch();
  touch("touched.txt");
  poll_folder_watch(note_change); // closed: nothing to poll
  EXPECT_TRUE(changed.empty());
  DeleteFileA((folder + "\\touched.txt").c_str());
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)); // for TearDown
}

// Takes the next few free handle slots and gives them back.
std::set<HANDLE> free_handle_slots()
{
  std::set<HANDLE> slots;
  HANDLE h[3];
  for (HANDLE &e : h)
    slots.insert(e = CreateEventA(nullptr, FALSE, FALSE, nullptr));
  for (HANDLE e : h)
    CloseHandle(e);
  return slots;
}

TEST_F(FolderWatch, CloseReleasesEveryHandle)
{
  // Freed slots are handed out again: a handle left open takes one of them for good.
  std::set<HANDLE> before = free_handle_slots();
  for (int i = 0; i < 5; i++)
  {
    init_folder_watch();
    poll_folder_watch(note_change);
    close_folder_watch();
  }
  EXPECT_EQ(free_handle_slots(), before);
}

TEST_F(FolderWatch, MissingFolderDoesNothing)
{
  strcpy(app_path, (folder + "\\missing\\").c_str());
  init_folder_watch();
  poll_folder_watch(note_change);
  EXPECT_TRUE(changed.empty());
  close_folder_watch();
}
