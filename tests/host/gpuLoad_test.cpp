// gpuLoad_test.cpp -- the GPU-load reader under Wine: without the display library there is no
// reading; with a stand-in of it beside the program, the present path starts it with the second
// heap's allocator, reads the activity of adapter 0 and closes it.
#include "host/gpuLoad.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace
{
// The stand-in, copied beside the program under the library's name; removed afterwards.
struct StandIn
{
  char path[MAX_PATH];
  StandIn()
  {
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    strcpy(strrchr(path, '\\') + 1, "atiadlxx.dll");
    EXPECT_TRUE(CopyFileA(ADL_STANDIN_DLL, path, FALSE)) << ADL_STANDIN_DLL;
  }
  ~StandIn() { DeleteFileA(path); }
};
}

TEST(GpuLoad, NoLibraryNoReading)
{
  ASSERT_FALSE(GetModuleHandleA("atiadlxx.dll"));
  EXPECT_FALSE(init_gpu_load());
  int percent = 123;
  EXPECT_FALSE(read_gpu_load(&percent));
  EXPECT_EQ(percent, 123);
  close_gpu_load(); // nothing to close
}

TEST(GpuLoad, ReadsTheActivityOfAdapterZero)
{
  StandIn standin;
  ASSERT_TRUE(init_gpu_load());
  EXPECT_TRUE(init_gpu_load()) << "already loaded";
  HMODULE adl = GetModuleHandleA("atiadlxx.dll");
  ASSERT_TRUE(adl);
  auto created = reinterpret_cast<int (*)()>(reinterpret_cast<void *>(GetProcAddress(adl, "adl_standin_created")));
  EXPECT_EQ(created(), 1) << "created once, with connected adapters only";
  int percent = -1;
  ASSERT_TRUE(read_gpu_load(&percent));
  EXPECT_EQ(percent, 0);
  ASSERT_TRUE(read_gpu_load(&percent));
  EXPECT_EQ(percent, 7);
  EXPECT_TRUE(read_gpu_load(nullptr)) << "no destination: a reading all the same";
  close_gpu_load();
  EXPECT_FALSE(GetModuleHandleA("atiadlxx.dll")) << "unloaded";
  EXPECT_FALSE(read_gpu_load(&percent));
}
