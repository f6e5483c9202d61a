// d3d_render.cpp -- the Direct3D 9 device and frame: creation, reset, throttle, present, draw
// calls, render targets, matrices and render states.
//
// A reset releases everything in the default pool (dynamic buffers, default-pool textures,
// queries, the depth surface) and recreates it afterwards; until every step of that has
// succeeded the reset counts as incomplete and the next check_d3d_device runs it again.
#include "render/d3d_render.h"
#include "render/d3d_misc.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/renderHooks.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"

// While this is set, render_frame refuses a frame until the GPU has passed the marker issued two
// frames earlier.
bool d3d_limit_buffered_frames = true;

static D3DFORMAT back_buffer_format;
static IDirect3DSurface9 *scene_depth;
static IDirect3DQuery9 *frame_queries[2];
// Picks the marker to test and then reissue. It flips only after a frame was drawn, so a refused
// frame tests the same marker again.
static int cur_frame_query;
// The last grab of the front buffer: a bitmap of the window's visible client area.
static HDC front_grab_dc;
static HBITMAP front_grab_bitmap;
// Set once a reset has released its resources and cleared only at its very end, so that
// check_d3d_device repeats the reset even when the device itself reports no problem.
static bool reset_incomplete;

template <class T>
static void release_com(T *&p)
{
  if (p)
    p->Release();
  p = nullptr;
}

// Creation passes width and height 0 in a window, so that the client area decides.
static void fill_present_params(D3DPRESENT_PARAMETERS &pp, int &width, int &height)
{
  memset(&pp, 0, sizeof pp);
  D3DDISPLAYMODE mode;
  if (SUCCEEDED(d3d_object->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
  {
    pp.BackBufferFormat = mode.Format;
    // Fullscreen takes the adapter's current size, whatever the caller asked for, and writes it
    // back through width and height. With 800 by 600 asked on a 1920 by 1080 desktop, the caller
    // goes on with 1920 by 1080.
    if (isFullscreen)
    {
      width = int(mode.Width);
      height = int(mode.Height);
      pp.BackBufferWidth = mode.Width;
      pp.BackBufferHeight = mode.Height;
    }
  }
  else
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = !isFullscreen;
  pp.EnableAutoDepthStencil = FALSE;
  pp.PresentationInterval = app_use_vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// The size and format the device really gave the back buffer.
static void read_back_buffer()
{
  IDirect3DSurface9 *bb = nullptr;
  D3DSURFACE_DESC desc;
  // On failure d3d_wd and d3d_ht keep what the caller has just put there, which is why both
  // callers assign them first.
  if (SUCCEEDED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)) && SUCCEEDED(bb->GetDesc(&desc)))
  {
    d3d_wd = int(desc.Width);
    d3d_ht = int(desc.Height);
  }
  release_com(bb);
  D3DDISPLAYMODE mode;
  back_buffer_format = SUCCEEDED(d3d_object->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) ? mode.Format : D3DFMT_UNKNOWN;
}

// Sized by d3d_wd and d3d_ht, so it has to run after read_back_buffer. The surface is in the
// default pool and must be released before Reset.
static HRESULT create_scene_depth()
{
  return d3d->CreateDepthStencilSurface(UINT(d3d_wd), UINT(d3d_ht), D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                        &scene_depth, nullptr);
}

// Frame queries are issued at once, so the first two frames test markers that are already done.
static bool create_queries()
{
  for (IDirect3DQuery9 *&q : frame_queries)
    if (SUCCEEDED(d3d->CreateQuery(D3DQUERYTYPE_EVENT, &q)))
      q->Issue(D3DISSUE_END);
    else
      q = nullptr;
  if (FAILED(d3d->CreateQuery(D3DQUERYTYPE_EVENT, &flush_query)))
    flush_query = nullptr;
  return frame_queries[0] && frame_queries[1] && flush_query;
}

static void release_queries()
{
  release_com(flush_query);
  release_com(frame_queries[0]);
  release_com(frame_queries[1]);
}

// Reset puts device states back to their defaults, so this runs after creation and again after a
// reset.
void set_default_samplers()
{
  for (DWORD s = 0; s < 16; s++)
  {
    d3d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d3d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d3d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d3d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d3d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d3d->SetSamplerState(s, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
  }
}

bool init_d3d(HWND window, int width, int height)
{
  close_d3d();
  d3d_object = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d_object)
    fatal("can't create Direct3D 9");
  D3DPRESENT_PARAMETERS pp;
  fill_present_params(pp, width, height);
  HRESULT hr = d3d_object->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &pp, &d3d);
  if (FAILED(hr))
  {
    debug("failed HARDWARE_VERTEXPROCESSING, trying software one");
    // CreateDevice may change the parameters it is given, so the second attempt fills them afresh.
    fill_present_params(pp, width, height);
    hr = d3d_object->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                  &d3d);
  }
  if (FAILED(hr))
  {
    d3d = nullptr;
    close_d3d();
    fatal("can't create Direct3D device (code 0x%08X)", unsigned(hr));
  }
  d3d_wd = width;
  d3d_ht = height;
  read_back_buffer();
  if (FAILED(hr = create_scene_depth()))
  {
    debug("FAILED to create scene z-buffer surface (code 0x%08X)", unsigned(hr));
    close_d3d();
    fatal("can't create Direct3D device: no depth surface (code 0x%08X)", unsigned(hr));
  }
  create_queries();
  reset_incomplete = false;
  set_default_samplers();
  load_shader_compiler();
  debug("init d3d ok (%dx%d)", d3d_wd, d3d_ht);
  return true;
}

// Resources go first, then the device, then the object that created it. It also serves init_d3d as
// cleanup after a creation that stopped halfway, when some of the pointers are still null.
void close_d3d()
{
  debug("close d3d");
  release_front_buffer_grab();
  release_queries();
  release_all_textures();
  release_all_buffers();
  release_all_vdecls();
  release_all_shaders();
  release_com(scene_depth);
  release_com(d3d);
  release_com(d3d_object);
}

// Works in a fixed order: unbind, release, Reset, read the real size, recreate. A false result
// after the release leaves reset_incomplete set, so check_d3d_device comes back here with force;
// as everything is released again first, a half-finished recreation is not doubled.
bool resize_d3d(int width, int height, bool fullscreen, bool force)
{
  if (!d3d)
    return false;
  if (width == 0)
    width = d3d_wd;
  if (height == 0)
    height = d3d_ht;
  // Without force an unchanged size and mode need no reset. check_d3d_device forces it because a
  // lost device must be reset even at the same size.
  if (!force && width == d3d_wd && height == d3d_ht && fullscreen == isFullscreen)
    return true;
  const char *mode = fullscreen ? "fullscreen" : "windowed";
  debug("=== resizing d3d to %dx%d %s", width, height, mode);

  // Nothing of the default pool may stay bound or alive across Reset.
  set_back_buffer_rt();
  for (int i = 1; i < 4; i++)
    d3d->SetRenderTarget(DWORD(i), nullptr);
  release_dynamic_buffers();
  release_default_pool_textures();
  release_queries();
  release_com(scene_depth);
  reset_incomplete = true;

  // fill_present_params reads this flag, so it has to change before the call.
  isFullscreen = fullscreen;
  D3DPRESENT_PARAMETERS pp;
  fill_present_params(pp, width, height);
  // fill_present_params leaves the size at 0 in a window, so the requested one is written here; in
  // fullscreen width and height already hold the adapter's size.
  pp.BackBufferWidth = UINT(width);
  pp.BackBufferHeight = UINT(height);
  HRESULT hr = d3d->Reset(&pp);
  if (FAILED(hr))
  {
    debug("Reset failed (code 0x%08X)", unsigned(hr));
    return false;
  }
  d3d_wd = width;
  d3d_ht = height;
  read_back_buffer();
  recreate_default_pool_textures();
  recreate_dynamic_buffers();
  if (FAILED(create_scene_depth()))
  {
    scene_depth = nullptr;
    debug("failed to recreate scene RT");
    return false;
  }
  if (!create_queries())
  {
    debug("failed to recreate queries");
    return false;
  }
  set_default_samplers();
  reset_incomplete = false;
  d3d_reset_count++;
  debug("resized d3d to %dx%d %s", d3d_wd, d3d_ht, mode);
  render_hooks.app_after_resize();
  return true;
}

bool check_d3d_device()
{
  if (!d3d)
    return false;
  HRESULT hr = d3d->TestCooperativeLevel();
  // The device itself is fine, but an earlier pass may have stopped after Reset succeeded, for
  // example when the depth surface could not be made; then the whole reset is run again.
  if (hr == D3D_OK)
    return !reset_incomplete || resize_d3d(d3d_wd, d3d_ht, isFullscreen, true);
  if (hr == D3DERR_DEVICENOTRESET)
    return resize_d3d(d3d_wd, d3d_ht, isFullscreen, true);
  return false;
}

bool render_frame(float t)
{
  if (!d3d)
    return false;
  // The query tested was issued two frames ago: the CPU stays at most two frames ahead.
  IDirect3DQuery9 *q = frame_queries[cur_frame_query];
  // A null query means that it could not be created, and the frame then goes ahead without a
  // throttle.
  if (q && d3d_limit_buffered_frames)
  {
    // The flush flag pushes queued commands to the GPU; without it the marker might stay in the
    // queue and S_FALSE keep coming back. Nothing waits here: false tells the caller to try again
    // later.
    HRESULT hr = q->GetData(nullptr, 0, D3DGETDATA_FLUSH);
    if (hr == S_FALSE || hr == D3DERR_DEVICELOST)
      return false;
  }
  if (FAILED(d3d->BeginScene()))
    return false;
  d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d3d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d3d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  render_hooks.draw_game_frame(t);
  d3d->EndScene();
  // Issued after EndScene, so the marker is reached once the frame's draws are done. Frame 0 marks
  // slot 0, frame 1 marks slot 1, and frame 2 tests slot 0 before reusing it.
  if (q)
    q->Issue(D3DISSUE_END);
  cur_frame_query ^= 1;
  return true;
}

void present_frame() { d3d->Present(nullptr, nullptr, nullptr, nullptr); }

void present_splash_frame()
{
  if (!d3d)
    return;
  if (SUCCEEDED(d3d->BeginScene()))
  {
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    render_hooks.draw_splash();
    d3d->EndScene();
  }
  d3d->Present(nullptr, nullptr, nullptr, nullptr);
}

// min_index and num_verts give the vertex range the indices use, before base_vertex is added. With
// base_vertex 100, min_index 0 and num_verts 4, vertices 100 to 103 are read.
void draw_indexed(int prim_type, int base_vertex, int min_index, int num_verts, int start_index, int prim_count)
{
  HRESULT hr = d3d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(prim_type), base_vertex, UINT(min_index), UINT(num_verts),
                                         UINT(start_index), UINT(prim_count));
  if (FAILED(hr))
    fatal("draw_indexed failed (code 0x%08X)", unsigned(hr));
}

void draw_prim(int prim_type, int start_vertex, int prim_count)
{
  HRESULT hr = d3d->DrawPrimitive(D3DPRIMITIVETYPE(prim_type), UINT(start_vertex), UINT(prim_count));
  if (FAILED(hr))
    fatal("draw_prim failed (code 0x%08X)", unsigned(hr));
}

// Draws a strip of two triangles over the whole clip space; the current shaders and states decide
// what it does. SetFVF replaces the vertex declaration and DrawPrimitiveUP clears stream 0, so a
// caller must bind both again before its next draw from buffers.
void draw_postfx()
{
  static float quad[4][3];
  if (quad[0][0] == 0)
  {
    const float corners[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    memcpy(quad, corners, sizeof quad);
  }
  d3d->SetFVF(D3DFVF_XYZ);
  d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12);
}

void clear_view(D3dColor color)
{
  // Depth and stencil only where a depth surface is bound: asked for without one, the whole
  // clear fails and the target keeps its old pixels (the back buffer has none of its own).
  IDirect3DSurface9 *depth = nullptr;
  DWORD flags = D3DCLEAR_TARGET;
  if (SUCCEEDED(d3d->GetDepthStencilSurface(&depth)) && depth)
    flags |= D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  release_com(depth);
  d3d->Clear(0, nullptr, flags, color.u, 1.0f, 0);
}
void clear_view_color(D3dColor color) { d3d->Clear(0, nullptr, D3DCLEAR_TARGET, color.u, 1.0f, 0); }
void clear_view_z() { d3d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0); }

// Codes start at 1, so code 4 picks formats[3], G16R16F; 0 and anything above 8 give
// D3DFMT_UNKNOWN.
D3DFORMAT get_d3d_format(int code)
{
  static const D3DFORMAT formats[8] = {D3DFMT_A8R8G8B8, D3DFMT_G16R16,        D3DFMT_R16F,    D3DFMT_G16R16F,
                                       D3DFMT_A16B16G16R16F, D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F};
  return code >= 1 && code <= 8 ? formats[code - 1] : D3DFMT_UNKNOWN;
}

Texture *create_rt_texture(int width, int height, int format_code)
{
  return create_texture(width, height, 1, D3DUSAGE_RENDERTARGET, get_d3d_format(format_code), D3DPOOL_DEFAULT);
}

Texture *create_screen_rt() { return create_rt_texture(0, 0, 1); }

// Only index 0 touches the depth surface, so a group of targets takes its depth from that call. A
// null texture unbinds an index above 0. Setting target 0 also resets the viewport to the whole of
// it, so set_viewport belongs after this call.
void set_render_target(Texture *tex, int index, bool with_depth)
{
  IDirect3DSurface9 *surface = nullptr;
  if (tex && tex->tex)
    tex->tex->GetSurfaceLevel(0, &surface);
  d3d->SetRenderTarget(DWORD(index), surface);
  release_com(surface);
  if (index == 0)
    d3d->SetDepthStencilSurface(with_depth ? scene_depth : nullptr);
}

void set_back_buffer_rt()
{
  IDirect3DSurface9 *bb = nullptr;
  if (SUCCEEDED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)))
    d3d->SetRenderTarget(0, bb);
  release_com(bb);
  // The scene depth is unbound too, which resize_d3d relies on before it releases that surface.
  d3d->SetDepthStencilSurface(nullptr);
}

static void stretch_point(IDirect3DSurface9 *from, IDirect3DTexture9 *to)
{
  IDirect3DSurface9 *dst = nullptr;
  if (from && SUCCEEDED(to->GetSurfaceLevel(0, &dst)))
    d3d->StretchRect(from, nullptr, dst, nullptr, D3DTEXF_POINT);
  release_com(dst);
}

void copy_texture(Texture *from, Texture *to)
{
  IDirect3DTexture9 *fromTex = get_d3d_texture(from);
  G_ASSERT(fromTex);
  IDirect3DTexture9 *toTex = get_d3d_texture(to);
  G_ASSERT(toTex);
  IDirect3DSurface9 *src = nullptr;
  if (SUCCEEDED(fromTex->GetSurfaceLevel(0, &src)))
    stretch_point(src, toTex);
  release_com(src);
}

bool copy_back_buffer_to_texture(Texture *tex)
{
  IDirect3DTexture9 *t = get_d3d_texture(tex);
  IDirect3DSurface9 *bb = nullptr, *dst = nullptr;
  bool ok = t && SUCCEEDED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)) && SUCCEEDED(t->GetSurfaceLevel(0, &dst));
  if (ok)
    d3d->StretchRect(bb, nullptr, dst, nullptr, D3DTEXF_POINT);
  release_com(bb);
  release_com(dst);
  return ok;
}

bool is_blendable_rt_format(int format_code)
{
  return d3d_object->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, back_buffer_format,
                                       D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
                                       get_d3d_format(format_code)) == D3D_OK;
}

void set_viewport(int x, int y, int width, int height)
{
  D3DVIEWPORT9 vp = {DWORD(x), DWORD(y), DWORD(width), DWORD(height), 0.0f, 1.0f};
  d3d->SetViewport(&vp);
}

void set_view_tm(const Matrix44 &tm) { d3d->SetTransform(D3DTS_VIEW, (const D3DMATRIX *)&tm); }
void set_proj_tm(const Matrix44 &tm) { d3d->SetTransform(D3DTS_PROJECTION, (const D3DMATRIX *)&tm); }
void set_proj_tm(float fov, float aspect, float znear, float zfar) { set_proj_tm(perspective(fov, aspect, znear, zfar)); }

void get_glob_tm(Matrix44 &tm)
{
  Matrix44 view, proj;
  if (FAILED(d3d->GetTransform(D3DTS_VIEW, (D3DMATRIX *)&view)))
    view = identity44();
  if (FAILED(d3d->GetTransform(D3DTS_PROJECTION, (D3DMATRIX *)&proj)))
    proj = identity44();
  tm = mul44(view, proj);
}

static void set_blend(D3DBLEND src, D3DBLEND dst)
{
  d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d3d->SetRenderState(D3DRS_SRCBLEND, src);
  d3d->SetRenderState(D3DRS_DESTBLEND, dst);
}
void set_blend_none() { d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE); }
void set_blend_additive() { set_blend(D3DBLEND_ONE, D3DBLEND_ONE); }
// Gives s + d * (1 - s), which nears 1 without passing it: 0.5 on 0.5 makes 0.75, where plain
// addition makes 1.
void set_blend_smooth_add() { set_blend(D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR); }
void set_blend_alpha() { set_blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA); }
void set_blend_prealpha() { set_blend(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA); }
void set_blend_multiply() { set_blend(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO); }

// A pixel passes when its alpha, on a scale of 0 to 255, is at least ref: 128 drops alpha 127 and
// keeps 128. A ref of 0 would pass everything, so the test is turned off.
void set_atest(int ref)
{
  if (ref <= 0)
  {
    d3d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    return;
  }
  d3d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d3d->SetRenderState(D3DRS_ALPHAREF, DWORD(ref));
  d3d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

void set_cull_mode(int cull) { d3d->SetRenderState(D3DRS_CULLMODE, cull ? D3DCULL_CCW : D3DCULL_NONE); }
void set_zenable(bool on) { d3d->SetRenderState(D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE); }
void set_zwrite(bool on) { d3d->SetRenderState(D3DRS_ZWRITEENABLE, on); }
void set_color_write_mask(int mask) { d3d->SetRenderState(D3DRS_COLORWRITEENABLE, DWORD(mask)); }
void set_wireframe(bool on) { d3d->SetRenderState(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID); }

// Both sides are masked before the comparison, so mask 0x0F with ref 0x13 compares 3 against the
// low four bits stored. A mask of 0 turns stencil off altogether, writes included; func is a
// D3DCMPFUNC value.
void set_stencil_test(int mask, int ref, int func)
{
  if (mask == 0)
  {
    d3d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    return;
  }
  d3d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d3d->SetRenderState(D3DRS_STENCILMASK, DWORD(mask));
  d3d->SetRenderState(D3DRS_STENCILREF, DWORD(ref));
  d3d->SetRenderState(D3DRS_STENCILFUNC, DWORD(func));
}

// Sets only what is written: the reference comes from set_stencil_test, which also has to enable
// stencil. With bits 0x10 and ref 0x13, a pixel passing both tests sets bit 4 and leaves the
// others.
void set_stencil_replace_bits(int bits)
{
  d3d->SetRenderState(D3DRS_STENCILWRITEMASK, DWORD(bits));
  d3d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  d3d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  d3d->SetRenderState(D3DRS_STENCILPASS, bits ? D3DSTENCILOP_REPLACE : D3DSTENCILOP_KEEP);
}

// Cuts at the left and top first, then at the right and bottom from the moved origin. On a screen
// 1920 wide, x -100 with w 800 becomes 0 and 700; x 1500 gets w 420; x 2000 gets w -80, and the
// result is false. out is written even then.
bool clip_grab_rect(int x, int y, int w, int h, int screen_w, int screen_h, RECT &out)
{
  if (x < 0)
  {
    w += x;
    x = 0;
  }
  if (y < 0)
  {
    h += y;
    y = 0;
  }
  if (x + w > screen_w)
    w = screen_w - x;
  if (y + h > screen_h)
    h = screen_h - y;
  out = RECT{x, y, x + w, y + h};
  return w > 0 && h > 0;
}

// The returned bits belong to front_grab_bitmap: they last until the next grab or
// release_front_buffer_grab, and the caller must not free them.
void *grab_front_buffer(int &width, int &height, int &pitch)
{
  release_front_buffer_grab();
  D3DDISPLAYMODE mode;
  D3DDEVICE_CREATION_PARAMETERS cp;
  if (!d3d || FAILED(d3d_object->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) ||
      FAILED(d3d->GetCreationParameters(&cp)))
    return nullptr;
  POINT origin = {0, 0};
  ClientToScreen(cp.hFocusWindow, &origin);
  RECT rect;
  if (!clip_grab_rect(origin.x, origin.y, d3d_wd, d3d_ht, int(mode.Width), int(mode.Height), rect))
    return nullptr;
  width = int(rect.right - rect.left);
  height = int(rect.bottom - rect.top);
  // What the screen shows there, which is what was presented: under Wine the device's own copy
  // of its front buffer (GetFrontBufferData) reads black.
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height; // rows top to bottom
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void *bits = nullptr;
  front_grab_bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  front_grab_dc = CreateCompatibleDC(screen);
  bool ok = front_grab_bitmap && front_grab_dc && SelectObject(front_grab_dc, front_grab_bitmap) &&
            BitBlt(front_grab_dc, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  if (!ok)
  {
    release_front_buffer_grab();
    return nullptr;
  }
  // GDI may queue the copy; the flush makes sure it has reached the memory before that is read
  // directly.
  GdiFlush();
  pitch = width * 4;
  return bits;
}

void release_front_buffer_grab()
{
  // The DC goes first, because a bitmap still selected into one can't be deleted.
  if (front_grab_dc)
    DeleteDC(front_grab_dc);
  if (front_grab_bitmap)
    DeleteObject(front_grab_bitmap);
  front_grab_dc = nullptr;
  front_grab_bitmap = nullptr;
}
