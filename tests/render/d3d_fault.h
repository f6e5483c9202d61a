// d3d_fault.h -- faults the device layer must survive, made on a real device by giving the
// device (and the queries it creates) a copy of their method tables with a few methods replaced.
#pragma once
#include <d3d9.h>

#ifdef __cplusplus
extern "C" {
#endif

extern int fault_depth_failures;        // CreateDepthStencilSurface fails this many more times
extern int fault_query_failures;        // and CreateQuery
extern HRESULT fault_cooperative_level; // TestCooperativeLevel answers this when not 0
extern int fault_query_pending;         // GetData of the queries made from now on answers S_FALSE
extern void *fault_last_query;          // the query GetData was last asked of
extern int fault_query_polls;           // GetData calls so far

void fault_patch_device(IDirect3DDevice9 *device);
void fault_unpatch_device(IDirect3DDevice9 *device);

#ifdef __cplusplus
}
#endif
