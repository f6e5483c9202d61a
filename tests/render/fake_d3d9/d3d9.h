// d3d9.h -- the Direct3D 9 and Win32 names the device layer's headers mention, as opaque types,
// so that the renderer's 2D drawing compiles natively against fake_device.cpp.
#pragma once

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DQuery9;
struct IDirect3DTexture9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
typedef int D3DFORMAT;
typedef struct HWND__ *HWND;
struct RECT
{
  long left, top, right, bottom;
};
