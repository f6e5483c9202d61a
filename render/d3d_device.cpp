// d3d_device.cpp -- the device state, empty until d3d_render creates the device.
#include "render/d3d_device.h"

IDirect3D9 *d3d_object;
IDirect3DDevice9 *d3d;
int d3d_wd, d3d_ht;
IDirect3DQuery9 *flush_query;
int d3d_reset_count;
