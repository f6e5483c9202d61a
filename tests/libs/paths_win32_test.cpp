// paths_win32_test.cpp -- full paths, the executable's name, file times, modules and pipes.
#include <gtest/gtest.h>
#include "libs/inc/misc/paths.h"
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/utime.h>
#include <string>

namespace
{
// Checks path joining, the program's own folder, file times, module loading and pipe polling
// against the real Windows calls. DataFolder sets the shared app_path to a fixed folder for the
// joining tests and puts the old value back afterwards. The other tests work on real objects they
// make or load themselves: temporary files, a test DLL beside the executable and an anonymous
// pipe.
struct DataFolder : testing::Test
{
  char saved[260];
  void SetUp() override
  {
    strcpy(saved, app_path);
    strcpy(app_path, "C:\\game\\");
  }
  void TearDown() override { strcpy(app_path, saved); }
};

std::string temp_folder()
{
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return dir;
}
}

TEST_F(DataFolder, FullPaths)
{
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // A name that starts with a separator but has no drive resolves against the process's current
  // drive, not the drive of app_path, so the expected text is built from the current directory.
  const std::string drive(cwd, 2); // "X:", the current drive
  struct Case
  {
    const char *name;
    std::string full;
  } cases[] = {
      {"gen/main.nut", "C:\\game\\gen\\main.nut"},
      {"../compiler/main.ls", "C:\\compiler\\main.ls"},
      {"./sky.nut", "C:\\game\\sky.nut"},
      {"D:/x/y.dds", "D:\\x\\y.dds"},
      {"/abs/x.dds", drive + "\\abs\\x.dds"},
      {"\\abs\\x.dds", drive + "\\abs\\x.dds"},
      {"", "C:\\game\\"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(make_full_path(c.name)), c.full) << c.name;
  EXPECT_STREQ(make_full_path(nullptr), "C:\\game\\");
}

TEST_F(DataFolder, NullNameGivesDataFolderUnresolved)
{
  // The ".." in the folder tells the two calls apart: a null name returns it with only the
  // separators changed, while an empty name is resolved and the ".." folds away.
  strcpy(app_path, "C:/game/../game/");
  EXPECT_STREQ(make_full_path(nullptr), "C:\\game\\..\\game\\"); // separators only
  EXPECT_STREQ(make_full_path(""), "C:\\game\\");
}

TEST_F(DataFolder, TooLongIsTheJoinedTextCut)
{
  std::string name = std::string(300, 'n') + "/x.nut";
  TempString<260> full = make_full_path(name.c_str());
  // "C:\game\" takes 8 of the 259 characters, which leaves room for 251 n's; the "/x.nut" tail is
  // lost.
  EXPECT_EQ(std::string(full), ("C:\\game\\" + std::string(300, 'n')).substr(0, 259));
}

TEST(ExePath, IsTheFolderOfThisProgram)
{
  char name[260], folder[260];
  ASSERT_TRUE(get_exe_filename(name, sizeof(name)));
  ASSERT_TRUE(get_exe_path(folder, sizeof(folder)));
  std::string n = name;
  EXPECT_EQ(n.substr(n.size() - strlen("win32_test.exe")), "win32_test.exe");
  EXPECT_EQ(n.substr(0, strlen(folder)), folder);
  EXPECT_EQ(folder[strlen(folder) - 1], '\\');
  // The buffer starts non-empty, so the empty string below shows that the failed call cleared it.
  char small[8] = "x";
  EXPECT_FALSE(get_exe_path(small, int(sizeof(small))));
  EXPECT_STREQ(small, "");
}

TEST(FileTime, ModificationTimeInSecondsSince1970)
{
  // The process id in the name keeps test processes that run at the same time off each other's
  // file.
  std::string path = temp_folder() + "velmora_file_time_" + std::to_string(GetCurrentProcessId()) + ".txt";
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  // The access time comes first and the modification time second; they differ so that reading the
  // wrong one would fail the test.
  struct _utimbuf t = {1600000000, 1600000123};
  ASSERT_EQ(_utime(path.c_str(), &t), 0);
  EXPECT_EQ(get_file_time(path.c_str()), 1600000123);
  remove(path.c_str());
  EXPECT_EQ(get_file_time(path.c_str()), 0);
  EXPECT_EQ(get_file_time(nullptr), 0);
}

TEST(Modules, LoadCallAndUnload)
{
  char folder[260];
  ASSERT_TRUE(get_exe_path(folder, sizeof(folder)));
  std::string path = std::string(folder) + "test_module.dll";
  HMODULE m = load_dll(path.c_str());
  ASSERT_NE(m, nullptr);
  // The function comes back as an untyped address, so the cast must match the signature the DLL
  // really exports.
  auto answer = reinterpret_cast<int (*)()>(get_dll_func(m, "velmora_module_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(get_dll_func(m, "no_such_function"), nullptr);
  EXPECT_TRUE(free_dll(m));
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr); // really gone

  EXPECT_EQ(load_dll("velmora_no_such_module.dll"), nullptr);
  EXPECT_EQ(get_dll_func(nullptr, "velmora_module_answer"), nullptr);
  EXPECT_FALSE(free_dll(nullptr));
}

TEST(Pipes, BytesAvailableThenEndOfStream)
{
  EXPECT_EQ(file_bytes_available(nullptr), 0);
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  // The descriptor takes over read_end and the stream takes over the descriptor, so the final
  // fclose closes the handle and read_end needs no CloseHandle. Binary mode keeps newlines and
  // byte counts as written.
  FILE *in = _fdopen(_open_osfhandle(intptr_t(read_end), _O_RDONLY | _O_BINARY), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(file_bytes_available(in), 0); // the writer lives, nothing written yet
  DWORD written;
  ASSERT_TRUE(WriteFile(write_end, "abc\n", 4, &written, nullptr));
  EXPECT_EQ(file_bytes_available(in), 4); // in the pipe
  EXPECT_EQ(fgetc(in), 'a');
  // fgetc moved all 4 bytes from the pipe into the stream's buffer and used one, so asking the
  // pipe alone would give 0.
  EXPECT_EQ(file_bytes_available(in), 3); // in the stream's buffer
  char line[16];
  // fgets stops at the newline, so it does not block although the writer is still open.
  ASSERT_NE(fgets(line, sizeof(line), in), nullptr);
  EXPECT_STREQ(line, "bc\n");
  // This is the only write handle; until it is closed, a read on the drained pipe would wait
  // instead of reporting the end.
  CloseHandle(write_end);
  EXPECT_EQ(file_bytes_available(in), 1); // the writer is gone: let the next read see the end
  EXPECT_EQ(fgetc(in), EOF);
  EXPECT_TRUE(feof(in));
  fclose(in);
}

TEST(Pipes, FileThatIsNoPipeCountsAsReadable)
{
  std::string path = temp_folder() + "velmora_not_a_pipe_" + std::to_string(GetCurrentProcessId()) + ".txt";
  FILE *f = fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  // The file is empty, so the 1 is no byte count: it only says that a read will not wait.
  EXPECT_EQ(file_bytes_available(f), 1);
  fclose(f);
  remove(path.c_str());
}
