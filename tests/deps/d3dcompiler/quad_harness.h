// quad_harness.h -- a real Direct3D 9 device that draws one full-screen quad with given vs_3_0
// and ps_3_0 bytecode into float render targets and reads the pixels back.
//
// The quad's vertices carry POSITION (clip space) and TEXCOORD0 = (u, v, 0, 1) with u from 0 at
// the left edge to 1 at the right and v from 0 at the top to 1 at the bottom. Direct3D 9 puts
// pixel centres on whole screen coordinates, so pixel (x, y) sees u = x / WIDTH, v = y / HEIGHT.
#pragma once
#include <d3d9.h>

#include <functional>
#include <string>
#include <vector>

#include "deps/d3dcompiler/src/sm3.h"

struct Pixel {
  float r, g, b, a;
};

class QuadHarness {
 public:
  static constexpr unsigned WIDTH = 16, HEIGHT = 8;
  static constexpr unsigned MAX_TARGETS = 3;

  ~QuadHarness();
  // Window (never shown), device and render targets; false with `error` when any is missing.
  bool open(std::string &error);
  IDirect3DDevice9 *device() const { return device_; }

  // Clears the targets to `clear`, draws the quad into targets 0..count-1, reads them back into
  // pixels[t][y * WIDTH + x].
  bool draw(const std::vector<sm3::Token> &vs, const std::vector<sm3::Token> &ps, unsigned count,
            std::vector<Pixel> pixels[], std::string &error, D3DCOLOR clear = 0);

 private:
  HWND window_ = nullptr;
  IDirect3D9 *d3d_ = nullptr;
  IDirect3DDevice9 *device_ = nullptr;
  IDirect3DVertexDeclaration9 *declaration_ = nullptr;
  IDirect3DSurface9 *targets_[MAX_TARGETS] = {};
  IDirect3DSurface9 *readback_ = nullptr;
};

// The one harness of a test program, opened on first use; null with `error` when it cannot be.
QuadHarness *shared_harness(std::string &error);

// A square A32B32G32R32F texture of `levels` mip levels, texel(level, x, y) in each; null on failure.
IDirect3DTexture9 *make_float_texture(IDirect3DDevice9 *device, unsigned size, unsigned levels,
                                      const std::function<Pixel(unsigned, unsigned, unsigned)> &texel);

// "call failed: hr" for error messages.
std::string hresult_text(const char *call, HRESULT hr);
