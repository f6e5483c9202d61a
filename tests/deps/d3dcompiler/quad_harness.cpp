// quad_harness.cpp -- device creation, the quad draw and the render-target readback.
#include "tests/deps/d3dcompiler/quad_harness.h"

#include <stdio.h>

namespace {

// 32-bit floats per channel keep negative and large values exactly.
constexpr D3DFORMAT TARGET_FORMAT = D3DFMT_A32B32G32R32F;

// Two float4 without padding, 32 bytes. The offsets 0 and 16 in open()'s vertex declaration and
// the stride given to DrawPrimitiveUP depend on this layout.
struct Vertex {
  float pos[4];
  float tex[4];
};

// Clearing the pointer makes a second call on it harmless, and null is accepted, so cleanup can
// run whatever was created.
template <class T>
void release(T *&p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

// The code is printed as eight hex digits, e.g. "CreateDevice failed: 0x80004005"; snprintf cuts a
// text that exceeds the buffer.
std::string hresult_text(const char *call, HRESULT hr) {
  char buf[128];
  snprintf(buf, sizeof buf, "%s failed: 0x%08lx", call, (unsigned long)hr);
  return buf;
}

// Also cleans up after an open() that stopped halfway, since the members start as null. Resources
// go before the device, the device before d3d_, and the window it was created on goes last.
QuadHarness::~QuadHarness() {
  for (IDirect3DSurface9 *&t : targets_) release(t);
  release(readback_);
  release(declaration_);
  release(device_);
  release(d3d_);
  if (window_) DestroyWindow(window_);
}

// Stops at the first failure and leaves what already exists to the destructor. Call it once per
// object, because it overwrites the members without releasing them.
bool QuadHarness::open(std::string &error) {
  window_ = CreateWindowExA(0, "STATIC", "hlslwine", WS_OVERLAPPEDWINDOW, 0, 0, WIDTH, HEIGHT,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window_) return error = "CreateWindowEx failed", false;
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d_) return error = "Direct3DCreate9 failed", false;
  // The back buffer only satisfies device creation; draw() renders into targets_ instead.
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = WIDTH;
  pp.BackBufferHeight = HEIGHT;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window_;
  pp.Windowed = TRUE;
  HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_);
  if (FAILED(hr)) return error = hresult_text("CreateDevice", hr), false;
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END()};
  if (FAILED(hr = device_->CreateVertexDeclaration(elements, &declaration_)))
    return error = hresult_text("CreateVertexDeclaration", hr), false;
  // These targets are created as not lockable, so the CPU gets at their pixels through readback_.
  for (IDirect3DSurface9 *&t : targets_)
    if (FAILED(hr = device_->CreateRenderTarget(WIDTH, HEIGHT, TARGET_FORMAT, D3DMULTISAMPLE_NONE,
                                                0, FALSE, &t, nullptr)))
      return error = hresult_text("CreateRenderTarget", hr), false;
  // GetRenderTargetData needs a system memory surface of the same size and format as the target.
  if (FAILED(hr = device_->CreateOffscreenPlainSurface(WIDTH, HEIGHT, TARGET_FORMAT,
                                                       D3DPOOL_SYSTEMMEM, &readback_, nullptr)))
    return error = hresult_text("CreateOffscreenPlainSurface", hr), false;
  // No depth buffer is requested, winding must not matter, and blending would alter the values the
  // pixel shader returns.
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  return true;
}

// `count` runs from 1 to MAX_TARGETS, and `pixels` must point to that many vectors. Constants and
// textures the caller set through device() stay in force.
bool QuadHarness::draw(const std::vector<sm3::Token> &vs, const std::vector<sm3::Token> &ps,
                       unsigned count, std::vector<Pixel> pixels[], std::string &error,
                       D3DCOLOR clear) {
  IDirect3DVertexShader9 *vshader = nullptr;
  IDirect3DPixelShader9 *pshader = nullptr;
  HRESULT hr;
  // Reads hr by reference, so it reports the call that has just failed; hr must be assigned before
  // it is used.
  auto fail = [&](const char *call) {
    error = hresult_text(call, hr);
    release(vshader);
    release(pshader);
    return false;
  };
  // Direct3D receives no length and reads tokens up to the end token, so both vectors must finish
  // with OP_END.
  if (FAILED(hr = device_->CreateVertexShader(reinterpret_cast<const DWORD *>(vs.data()), &vshader)))
    return fail("CreateVertexShader");
  if (FAILED(hr = device_->CreatePixelShader(reinterpret_cast<const DWORD *>(ps.data()), &pshader)))
    return fail("CreatePixelShader");
  // Slots from `count` up are unbound, as an earlier draw with more targets may have left them
  // set.
  for (unsigned t = 0; t < MAX_TARGETS; ++t)
    if (FAILED(hr = device_->SetRenderTarget(t, t < count ? targets_[t] : nullptr)))
      return fail("SetRenderTarget");
  const Vertex quad[4] = {
      {{-1, 1, 0.5f, 1}, {0, 0, 0, 1}},
      {{1, 1, 0.5f, 1}, {1, 0, 0, 1}},
      {{-1, -1, 0.5f, 1}, {0, 1, 0, 1}},
      {{1, -1, 0.5f, 1}, {1, 1, 0, 1}},
  };
  // Pixels that the shader discards keep the clear colour.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
  device_->BeginScene();
  device_->SetVertexDeclaration(declaration_);
  device_->SetVertexShader(vshader);
  device_->SetPixelShader(pshader);
  hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  // The scene is closed and the shaders unbound before hr is tested, so a failed draw doesn't
  // leave the device in mid-scene for the next caller.
  device_->EndScene();
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
  if (FAILED(hr)) return fail("DrawPrimitiveUP");
  // One readback surface serves all the targets, so each is copied out and unlocked before the
  // next is fetched.
  for (unsigned t = 0; t < count; ++t) {
    if (FAILED(hr = device_->GetRenderTargetData(targets_[t], readback_)))
      return fail("GetRenderTargetData");
    D3DLOCKED_RECT rect;
    if (FAILED(hr = readback_->LockRect(&rect, nullptr, D3DLOCK_READONLY))) return fail("LockRect");
    pixels[t].resize(WIDTH * HEIGHT);
    // Rows are copied singly because Pitch may exceed the 256 bytes of 16 pixels.
    for (unsigned y = 0; y < HEIGHT; ++y)
      memcpy(&pixels[t][y * WIDTH], static_cast<const char *>(rect.pBits) + y * rect.Pitch,
             WIDTH * sizeof(Pixel));
    readback_->UnlockRect();
  }
  release(vshader);
  release(pshader);
  return true;
}

// The caller owns the returned reference. `levels` must be at least 1 and no more than the size
// allows: size 4 has levels of 4, 2 and 1 texels a side.
IDirect3DTexture9 *make_float_texture(IDirect3DDevice9 *device, unsigned size, unsigned levels,
                                      const std::function<Pixel(unsigned, unsigned, unsigned)> &texel) {
  IDirect3DTexture9 *texture = nullptr;
  if (FAILED(device->CreateTexture(size, size, levels, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED,
                                   &texture, nullptr)))
    return nullptr;
  for (unsigned level = 0; level < levels; ++level) {
    D3DLOCKED_RECT rect;
    if (FAILED(texture->LockRect(level, &rect, nullptr, 0))) {
      texture->Release();
      return nullptr;
    }
    for (unsigned y = 0; y < (size >> level); ++y)
      for (unsigned x = 0; x < (size >> level); ++x) {
        Pixel p = texel(level, x, y);
        memcpy(static_cast<char *>(rect.pBits) + y * rect.Pitch + sizeof(Pixel) * x, &p, sizeof p);
      }
    texture->UnlockRect(level);
  }
  return texture;
}

// The statics are initialised in this order on the first call, so open() runs once. A failure is
// remembered too: later calls return null with the same text instead of trying again.
QuadHarness *shared_harness(std::string &error) {
  static QuadHarness harness;
  static std::string open_error;
  static bool opened = harness.open(open_error);
  error = open_error;
  return opened ? &harness : nullptr;
}
