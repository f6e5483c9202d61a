// gpuLoad.cpp -- the AMD display library, loaded at run time, and its current-activity query.
#include "host/gpuLoad.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include <dlmalloc.h>
#include <windows.h>

namespace
{
// The library's record of the current activity: ten 32-bit fields, the size first.
struct Activity
{
  int size;
  int engineClock, memoryClock, vddc;
  int activityPercent;
  int currentPerformanceLevel, currentBusSpeed, currentBusLanes, maximumBusLanes;
  int reserved;
};
static_assert(sizeof(Activity) == 40, "the library reads 40 bytes");

// The calling convention is part of the contract: on 32-bit x86 a mismatch would unbalance the
// stack.
typedef void *(__stdcall *AllocCallback)(int size);
typedef int (*CreateFunc)(AllocCallback alloc, int connectedAdaptersOnly);
typedef int (*DestroyFunc)();
typedef int (*ActivityFunc)(int adapter, Activity *activity);

HMODULE adl;
ActivityFunc current_activity;

// A negative size becomes 0, since converted to size_t it would ask for an enormous block.
void *__stdcall adl_alloc(int size) { return dlmalloc(size_t(size > 0 ? size : 0)); }

template <class F>
F lookup(const char *name)
{
  return reinterpret_cast<F>(get_dll_func(adl, name));
}

// Clearing current_activity with the module makes read_gpu_load return false instead of calling
// into an unloaded DLL.
void unload()
{
  free_dll(adl);
  adl = nullptr;
  current_activity = nullptr;
}
}

bool init_gpu_load()
{
  // Each failure below goes through unload, so a set adl means the library is already started.
  if (adl)
    return true;
  adl = load_dll("atiadlxx.dll");
  if (!adl)
    adl = load_dll("atiadlxy.dll");
  if (!adl)
    return false;
  auto create = lookup<CreateFunc>("ADL_Main_Control_Create");
  current_activity = lookup<ActivityFunc>("ADL_Overdrive5_CurrentActivity_Get");
  if (!create || !get_dll_func(adl, "ADL_Main_Control_Destroy") ||
      !get_dll_func(adl, "ADL_Adapter_NumberOfAdapters_Get") || !current_activity)
  {
    unload();
    return false;
  }
  if (create(adl_alloc, 1) != 0)
  {
    debug("ADL_Main_Control_Create failed!");
    unload();
    return false;
  }
  return true;
}

void close_gpu_load()
{
  if (!adl)
    return;
  // Has to run while the DLL is still loaded, so before unload.
  if (auto destroy = lookup<DestroyFunc>("ADL_Main_Control_Destroy"))
    destroy();
  unload();
}

bool read_gpu_load(int *percent)
{
  if (!current_activity)
    return false;
  Activity a = {};
  // The library expects the structure's size filled in by the caller.
  a.size = sizeof a;
  if (current_activity(0, &a) != 0)
    return false;
  // On failure the caller's value stays untouched; a null percent only asks whether there is a
  // reading.
  if (percent)
    *percent = a.activityPercent;
  return true;
}
