// d3d_device.h -- the one Direct3D 9 device as every part of the renderer sees it: the device,
// the back-buffer size, the flush query and the count of resets. d3d_render creates, resets and
// releases them.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <d3d9.h>

extern IDirect3D9 *d3d_object;
extern IDirect3DDevice9 *d3d; // null when there is no device
extern GAME_API int d3d_wd, d3d_ht;    // back-buffer size
extern IDirect3DQuery9 *flush_query;
// Completed resets since the device was made: default-pool content made before a change is gone.
extern int d3d_reset_count;
