// adlStandin.cpp -- a stand-in of the AMD display library for the GPU-load test: the four
// functions the game looks up, an activity that climbs by 7 percent a reading, and a record of
// what the game asked.
#include <stdlib.h>
#include <string.h>

extern "C" {
typedef void *(__stdcall *AllocCallback)(int size);

static int created, readings;
static void *allocated;

__declspec(dllexport) int ADL_Main_Control_Create(AllocCallback alloc, int connectedOnly)
{
  if (!alloc || connectedOnly != 1)
    return -1;
  allocated = alloc(64); // the library keeps its adapter list in the caller's memory
  created++;
  return allocated ? 0 : -1;
}

__declspec(dllexport) int ADL_Main_Control_Destroy()
{
  created--;
  return 0;
}

__declspec(dllexport) int ADL_Adapter_NumberOfAdapters_Get(int *count)
{
  *count = 1;
  return 0;
}

__declspec(dllexport) int ADL_Overdrive5_CurrentActivity_Get(int adapter, int *activity)
{
  if (adapter != 0 || activity[0] != 40)
    return -3;
  memset(activity + 1, 0, 9 * sizeof(int));
  activity[4] = (readings++ * 7) % 101; // the activity percent
  return 0;
}

// For the test: how many times the library is started (1 after create, 0 after destroy).
__declspec(dllexport) int adl_standin_created() { return created; }
}
