/* d3d_fault.c -- method tables with failing methods, written through the C view of the interfaces. */
#define CINTERFACE
#include "tests/render/d3d_fault.h"

int fault_depth_failures;
int fault_query_failures;
HRESULT fault_cooperative_level;
int fault_query_pending;
void *fault_last_query;
int fault_query_polls;

static IDirect3DDevice9Vtbl device_table;
/* The device's own table, which the replacements use to forward calls. There is one such pointer
   and one table copy, so only one device can be patched at a time. */
static const IDirect3DDevice9Vtbl *device_original;
static IDirect3DQuery9Vtbl query_table;
static const IDirect3DQuery9Vtbl *query_original;

static HRESULT WINAPI cooperative_level(IDirect3DDevice9 *self)
{
  return fault_cooperative_level ? fault_cooperative_level : device_original->TestCooperativeLevel(self);
}

static HRESULT WINAPI create_depth(IDirect3DDevice9 *self, UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, DWORD q,
                                   BOOL discard, IDirect3DSurface9 **out, HANDLE *shared)
{
  /* Counts down: with 2 set, two calls fail and the third reaches the real device. */
  if (fault_depth_failures > 0)
  {
    fault_depth_failures--;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return device_original->CreateDepthStencilSurface(self, w, h, f, m, q, discard, out, shared);
}

static HRESULT WINAPI query_get_data(IDirect3DQuery9 *self, void *data, DWORD size, DWORD flags)
{
  /* Recorded before the pending test, so polls answered with S_FALSE count as well. The pending
     flag is read at each poll; clearing it lets an existing query finish. */
  fault_last_query = self;
  fault_query_polls++;
  return fault_query_pending ? S_FALSE : query_original->GetData(self, data, size, flags);
}

static HRESULT WINAPI create_query(IDirect3DDevice9 *self, D3DQUERYTYPE type, IDirect3DQuery9 **out)
{
  if (fault_query_failures > 0)
  {
    fault_query_failures--;
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT hr = device_original->CreateQuery(self, type, out);
  if (SUCCEEDED(hr) && out && *out)
  {
    /* The table is copied from the first query only, and later queries share that copy. */
    if (!query_original)
    {
      query_original = (*out)->lpVtbl;
      query_table = *query_original;
      query_table.GetData = query_get_data;
    }
    (*out)->lpVtbl = &query_table;
  }
  return hr;
}

/* Must not run twice without an unpatch between: the second call would save device_table as the
   original, and the replacements would then call themselves endlessly. */
void fault_patch_device(IDirect3DDevice9 *device)
{
  device_original = device->lpVtbl;
  device_table = *device_original;
  device_table.TestCooperativeLevel = cooperative_level;
  device_table.CreateDepthStencilSurface = create_depth;
  device_table.CreateQuery = create_query;
  device->lpVtbl = &device_table;
}

void fault_unpatch_device(IDirect3DDevice9 *device)
{
  /* Queries made while patched keep query_table, which stays valid because it is static. */
  device->lpVtbl = (IDirect3DDevice9Vtbl *)device_original;
}
