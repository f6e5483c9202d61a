// wine_device.cpp -- test window, device, data folder and readback for the Wine tests.
#include "tests/render/wine_device.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

// Also marks that open_test_device has run: once it is set, later calls return at once and their
// sizes are ignored.
static HWND window;
static char data_dir[260];

// A folder and everything in it.
static void remove_tree(const std::string &dir)
{
  // The folder name must end in a backslash, since the pattern and the entry names are appended
  // directly. For a folder that doesn't exist the search fails and the call has no effect.
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE)
  {
    do
    {
      std::string name = fd.cFileName;
      // Every folder lists itself and its parent; following them would recurse without end or
      // delete outside the folder.
      if (name == "." || name == "..")
        continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(dir + name + "\\");
      else
        DeleteFileA((dir + name).c_str());
    } while (FindNextFileA(h, &fd));
    // The search handle keeps the folder open, so it is closed before the removal, which works
    // only on an empty folder.
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// An atexit handler takes no arguments, so the path comes from the static buffer, filled before
// the handler is registered.
static void remove_data_dir() { remove_tree(data_dir); }

HWND open_test_window(int width, int height)
{
  // STATIC is a class Windows provides, so none has to be registered. A popup has no frame, which
  // makes the client area the full width by height.
  HWND w = CreateWindowExA(0, "STATIC", "renderwine", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!w)
    fatal("can't create the test window");
  return w;
}

void open_test_device(int width, int height)
{
  if (window)
    return;
  // A fresh data folder beside the test program, named after it (a death test's child takes it
  // over), with an empty cache folder; whatever an earlier run left there goes first.
  char exe[260];
  get_exe_filename(exe, sizeof exe);
  const char *base = strrchr(exe, '\\') ? strrchr(exe, '\\') + 1 : exe;
  get_exe_path(app_path, sizeof app_path);
  // The name is cut at its first dot: renderwine.exe gives data_renderwine beside the program.
  // app_path still holds the program's folder here and is pointed at the data folder only
  // afterwards.
  snprintf(data_dir, sizeof data_dir, "%sdata_%.*s\\", app_path, int(strcspn(base, ".")), base);
  const char *dir = data_dir;
  remove_tree(dir);
  CreateDirectoryA(dir, nullptr);
  atexit(remove_data_dir);
  strcpy(app_path, dir);
  CreateDirectoryA((std::string(dir) + "cache").c_str(), nullptr);
  CreateDirectoryA((std::string(dir) + "tex").c_str(), nullptr);
  window = open_test_window(width, height);
  init_d3d(window, width, height);
}

HWND test_window() { return window; }

void set_window_rect(int x, int y, int width, int height)
{
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Handles the messages already posted to this thread and returns without waiting for more.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageA(&msg);
}

void write_data_file(const char *name, const void *bytes, size_t size)
{
  FILE *f = fopen(make_full_path(name), "wb");
  // A failed ASSERT leaves only this function, which is why it returns void; the calling test runs
  // on.
  ASSERT_TRUE(f) << name;
  fwrite(bytes, 1, size, f);
  fclose(f);
}

// A null texture reads the back buffer. Pixels must be 4 bytes wide. If the copy or the lock fails
// the result is empty, though width and height are set.
std::vector<uint32_t> read_pixels(Texture *rt, int &width, int &height)
{
  std::vector<uint32_t> out;
  IDirect3DSurface9 *src = nullptr, *copy = nullptr;
  if (rt)
    rt->tex->GetSurfaceLevel(0, &src);
  else
    d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &src);
  D3DSURFACE_DESC desc;
  src->GetDesc(&desc);
  width = int(desc.Width);
  height = int(desc.Height);
  // GetRenderTargetData needs a system memory surface of the same size and format as its source.
  d3d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  D3DLOCKED_RECT lr;
  if (SUCCEEDED(d3d->GetRenderTargetData(src, copy)) && SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY)))
  {
    out.resize(size_t(width) * height);
    // Copied row by row because Pitch may be larger than width * 4.
    for (int y = 0; y < height; y++)
      memcpy(&out[size_t(y) * width], (const uint8_t *)lr.pBits + size_t(y) * lr.Pitch, size_t(width) * 4);
    copy->UnlockRect();
  }
  copy->Release();
  src->Release();
  return out;
}

void prepare_flat_drawing()
{
  // With identity matrices, positions given to draw_flat_rect are clip space: -1 to 1 across the
  // target, y up.
  Matrix44 id = identity44();
  d3d->SetTransform(D3DTS_WORLD, (const D3DMATRIX *)&id);
  set_view_tm(id);
  set_proj_tm(id);
  // Null shaders select the fixed pipeline, whose stage 0 then outputs the texture factor alone
  // for colour and alpha.
  d3d->SetVertexShader(nullptr);
  d3d->SetPixelShader(nullptr);
  d3d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  d3d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d3d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void draw_flat_rect(uint32_t argb, float x0, float y0, float x1, float y1, float z, bool reversed)
{
  d3d->SetRenderState(D3DRS_TEXTUREFACTOR, argb);
  // Strip order: with x0 < x1 and y0 < y1 the first triangle is bottom left, top left, bottom
  // right, clockwise on screen. The reversed list swaps y within each pair, covering the same area
  // counterclockwise, so culling treats it the opposite way.
  float v[4][3] = {{x0, y0, z}, {x0, y1, z}, {x1, y0, z}, {x1, y1, z}};
  if (reversed)
  {
    float r[4][3] = {{x0, y1, z}, {x0, y0, z}, {x1, y1, z}, {x1, y0, z}};
    memcpy(v, r, sizeof v);
  }
  d3d->SetFVF(D3DFVF_XYZ);
  // Two triangles from four vertices of 12 bytes. Direct3D clears the stream 0 binding after this
  // call, so later buffered draws must set it again.
  d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 12);
}
