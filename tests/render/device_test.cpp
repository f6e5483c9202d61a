// device_test.cpp -- the device under Wine: creation, resets (resize, failed and incomplete
// resets, lost device), the frame throttle, render states read back as pixels, copies and the
// front-buffer grab. One device for the whole program.
#include "tests/render/d3d_fault.h"
#include "render/d3d_vbuf.h"
#include "render/renderHooks.h"
#include "tests/render/wine_device.h"
#include <gtest/gtest.h>
#include <math.h>
#include <windows.h>

namespace
{
// Client size of the test window. Tests that move or resize the window put it back to 64x48,
// because others compare d3d_wd, d3d_ht and the grabbed size with W and H.
const int W = 64, H = 48;

// GoogleTest runs SetUp before the first test and TearDown after the last, and it owns the object
// given to AddGlobalTestEnvironment, so nothing here deletes it.
struct DeviceEnv : ::testing::Environment
{
  void SetUp() override { open_test_device(W, H); }
  void TearDown() override { close_d3d(); }
};
::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new DeviceEnv);

// The hooks report through these counters. A test zeroes the counter it reads before the call
// under test, since the same hooks serve the whole program.
int after_resize_calls, frames_drawn, splashes;
void count_resize() { after_resize_calls++; }
void count_splash() { splashes++; }
void count_frame(float) { frames_drawn++; }

// Pairs BeginScene with EndScene by scope. The tests open an inner block for it so that the scene
// has ended before pixels are read back.
struct Scene
{
  Scene() { d3d->BeginScene(); }
  ~Scene() { d3d->EndScene(); }
};

// Byte i of a D3DCOLOR counted from the low end: 0 is blue, 1 green, 2 red, 3 alpha. The shift
// binds tighter than the mask, so channel(0x80C02010, 2) is 0xC0.
int channel(uint32_t c, int i) { return int(c >> (8 * i) & 0xFF); }
// Every channel within 2 of the expected colour.
::testing::AssertionResult near_color(uint32_t got, uint32_t want)
{
  for (int i = 0; i < 4; i++)
    if (abs(channel(got, i) - channel(want, i)) > 2)
      return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
  return ::testing::AssertionSuccess();
}

// The device back to plain state on a 16x16 target with the scene depth surface.
class States : public ::testing::Test
{
protected:
  Texture *rt = nullptr;
  void SetUp() override
  {
    rt = create_rt_texture(16, 16, 1);
    // A fatal failure in SetUp makes GoogleTest skip the test body; TearDown still runs.
    ASSERT_TRUE(rt);
    set_render_target(rt, 0, true);
    // Direct3D 9 resets the viewport when render target 0 changes, so the viewport is set after
    // the target.
    set_viewport(0, 0, 16, 16);
    prepare_flat_drawing();
    set_blend_none();
    set_atest(0);
    set_cull_mode(0);
    set_zenable(false);
    set_zwrite(false);
    set_color_write_mask(15);
    set_wireframe(false);
    set_stencil_test(0, 0, 8);
  }
  void TearDown() override
  {
    // The back buffer is bound before rt is released, so the texture is no longer the current
    // target when it goes. The mask and fill mode are put back so that no test hands a partial
    // mask or line drawing to the next.
    set_back_buffer_rt();
    set_color_write_mask(15);
    set_wireframe(false);
    release_texture(rt);
  }
  uint32_t pixel(int x, int y)
  {
    int w, h;
    std::vector<uint32_t> p = read_pixels(rt, w, h);
    // Row-major from the top-left: pixel(12, 8) on the 16 wide target is p[140]. A failed read
    // gives a value that equals none of the colours the tests compare with, so it shows up as a
    // mismatch. Each call reads the whole target again.
    return p.empty() ? 0xDEADBEEF : p[size_t(y) * w + x];
  }
};
} // namespace

TEST(Device, BackBufferSizeIsReadFromTheDevice)
{
  // Created windowed from a 64x48 client area whatever size the caller names.
  EXPECT_EQ(d3d_wd, W);
  EXPECT_EQ(d3d_ht, H);
  EXPECT_TRUE(check_d3d_device());
  EXPECT_TRUE(flush_query);
  flush_gpu();
  EXPECT_GT(get_free_texmem(), 0u);
}

TEST(Device, ResizeResetsAndScreenTargetsFollow)
{
  render_hooks.app_after_resize = count_resize;
  Texture *screen = create_screen_rt();
  Texture *fixed = create_rt_texture(8, 4, 6);
  VertexBuffer *dyn = create_vb(256, 0), *stat = create_vb(64, 1);
  ASSERT_TRUE(screen && fixed && dyn && stat);
  // Only the pointer is kept, to see after the reset whether the static buffer is still the same
  // object.
  IDirect3DVertexBuffer9 *static_buffer = stat->buffer;
  after_resize_calls = 0;

  EXPECT_TRUE(resize_d3d(0, 0, false, false)) << "same size and mode: nothing to do";
  EXPECT_EQ(after_resize_calls, 0);

  // The window changes first: a windowed device takes its size from the client area, so the reset
  // needs the new area in place.
  set_window_rect(0, 0, 80, 40);
  ASSERT_TRUE(resize_d3d(80, 40, false, false));
  EXPECT_EQ(after_resize_calls, 1);
  EXPECT_EQ(d3d_wd, 80);
  EXPECT_EQ(d3d_ht, 40);
  D3DSURFACE_DESC desc;
  ASSERT_TRUE(screen->tex);
  screen->tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 80u);
  EXPECT_EQ(desc.Height, 40u);
  // A screen target keeps 0 as its own width even after the reset, so its real size has to come
  // from GetLevelDesc.
  EXPECT_EQ(screen->width, 0);
  fixed->tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Format, D3DFMT_R32F);
  // Direct3D 9 wants default-pool resources released before Reset, so the dynamic buffer is a new
  // object here. What must survive is its size and pool.
  ASSERT_TRUE(dyn->buffer);
  D3DVERTEXBUFFER_DESC vd;
  dyn->buffer->GetDesc(&vd);
  EXPECT_EQ(vd.Size, 256u);
  EXPECT_EQ(vd.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(stat->buffer, static_buffer) << "static buffers are managed and kept";

  EXPECT_TRUE(resize_d3d(0, 0, false, true)) << "forced: a reset at the current size";
  EXPECT_EQ(after_resize_calls, 2);

  // Back to the shared size, which the tests after this one count on.
  set_window_rect(0, 0, W, H);
  ASSERT_TRUE(resize_d3d(W, H, false, false));
  release_texture(screen);
  release_texture(fixed);
  release_vb(dyn);
  release_vb(stat);
  render_hooks.app_after_resize = [] {};
}

TEST(Device, FailedResetIsRetriedByTheNextCheck)
{
  // A default-pool buffer outside the tables keeps Reset from succeeding.
  IDirect3DVertexBuffer9 *blocker = nullptr;
  // Direct3D 9 refuses Reset while a default-pool resource is alive. This one is made directly on
  // the device, so the renderer's own release pass does not know of it.
  ASSERT_EQ(d3d->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &blocker, nullptr), D3D_OK);
  EXPECT_FALSE(resize_d3d(0, 0, false, true));
  EXPECT_FALSE(flush_query) << "released queries are nulled";
  flush_gpu(); // returns without a query
  // With the blocker gone nothing stands in the way of a reset, and the check below has to run it
  // by itself: no second resize_d3d call is made.
  blocker->Release();
  EXPECT_TRUE(check_d3d_device());
  EXPECT_TRUE(flush_query);
}

TEST(Device, ResetWithoutDepthSurfaceIsRetried)
{
  fault_patch_device(d3d);
  // One depth surface creation fails, then the count is back at 0. The Reset itself succeeds, so
  // this covers a device that works but lacks one of its surfaces.
  fault_depth_failures = 1;
  render_hooks.app_after_resize = count_resize;
  after_resize_calls = 0;
  EXPECT_FALSE(resize_d3d(0, 0, false, true));
  // The resize hook must wait for a complete reset; a caller told too early would build on a
  // missing depth surface.
  EXPECT_EQ(after_resize_calls, 0);
  EXPECT_EQ(fault_depth_failures, 0);
  EXPECT_FALSE(flush_query);
  // The device itself reports no problem; the incomplete reset runs again.
  EXPECT_TRUE(check_d3d_device());
  EXPECT_EQ(after_resize_calls, 1);
  // A second check must not reset again. The hook count staying at 1 is what shows it.
  EXPECT_TRUE(check_d3d_device());
  EXPECT_EQ(after_resize_calls, 1) << "complete now";
  fault_unpatch_device(d3d);
  render_hooks.app_after_resize = [] {};
}

TEST(Device, ResetWithoutQueriesIsRetried)
{
  fault_patch_device(d3d);
  fault_query_failures = 1;
  render_hooks.app_after_resize = count_resize;
  after_resize_calls = 0;
  EXPECT_FALSE(resize_d3d(0, 0, false, true));
  // The spent count proves that the reset got as far as creating queries, so the false above comes
  // from this fault and not from an earlier step.
  EXPECT_EQ(fault_query_failures, 0);
  EXPECT_EQ(after_resize_calls, 0);
  EXPECT_TRUE(check_d3d_device());
  EXPECT_EQ(after_resize_calls, 1);
  EXPECT_TRUE(flush_query);
  fault_unpatch_device(d3d);
  render_hooks.app_after_resize = [] {};
}

TEST(Device, LostDeviceIsResetWhenItCanBe)
{
  fault_patch_device(d3d);
  render_hooks.app_after_resize = count_resize;
  after_resize_calls = 0;
  // D3DERR_DEVICELOST means that the device cannot be reset yet, so the check may only report
  // failure. D3DERR_DEVICENOTRESET means that a reset is now possible, and the check is expected
  // to do it and call the hook once.
  fault_cooperative_level = D3DERR_DEVICELOST;
  EXPECT_FALSE(check_d3d_device());
  EXPECT_EQ(after_resize_calls, 0);
  fault_cooperative_level = D3DERR_DEVICENOTRESET;
  EXPECT_TRUE(check_d3d_device());
  EXPECT_EQ(after_resize_calls, 1);
  // The forced level stays in place until it is cleared here, even though the reset has succeeded.
  fault_cooperative_level = 0;
  fault_unpatch_device(d3d);
  render_hooks.app_after_resize = [] {};
}

// Wine answers event queries from its command thread, so right after a flush a marker can
// still read as pending for a moment on a busy machine: an idle GPU draws within a few tries.
static bool render_frame_when_idle(float t)
{
  // Up to 500 tries with a 1 ms sleep between them, so a truly stuck query ends in false after
  // about half a second or more instead of hanging. A held frame draws nothing, so the retries do
  // not disturb frames_drawn.
  for (int i = 0; i < 500; ++i)
  {
    if (render_frame(t))
      return true;
    Sleep(1);
  }
  return false;
}

TEST(Device, ThrottleHoldsFramesWhileTheQueryTwoFramesBackIsPending)
{
  // Queries made by this reset answer through the fault table.
  fault_patch_device(d3d);
  // The reset is forced after patching because the queries must be created again to come from the
  // patched device.
  ASSERT_TRUE(resize_d3d(0, 0, false, true));
  flush_gpu(); // the GPU is idle: the markers issued with the queries are done
  render_hooks.draw_game_frame = count_frame;
  frames_drawn = 0;
  fault_query_polls = 0;
  ASSERT_TRUE(render_frame_when_idle(0.01f));
  // The query polled last tells whose turn it was. Frame one polls the first query and frame two
  // the second, so frame three comes back to the first, which marks the frame two before it.
  void *first = fault_last_query;
  ASSERT_TRUE(render_frame_when_idle(0.02f));
  void *second = fault_last_query;
  EXPECT_NE(first, second) << "the two queries take turns";
  EXPECT_EQ(frames_drawn, 2);
  flush_gpu();

  fault_query_pending = 1;
  EXPECT_FALSE(render_frame(0.03f));
  EXPECT_EQ(frames_drawn, 2) << "a held frame draws nothing";
  // The held frame polls the first query but does not use up its turn. The unthrottled frame after
  // it takes that turn, which is why the last frame polls the second; had the held frame counted,
  // it would poll the first again.
  EXPECT_EQ(fault_last_query, first);
  // With the limit off a pending query no longer stops the frame, though the fault still reports
  // it as pending.
  d3d_limit_buffered_frames = false;
  EXPECT_TRUE(render_frame(0.04f));
  EXPECT_EQ(frames_drawn, 3);
  d3d_limit_buffered_frames = true;
  fault_query_pending = 0;
  flush_gpu();
  EXPECT_TRUE(render_frame_when_idle(0.05f));
  EXPECT_EQ(fault_last_query, second);
  present_frame();
  render_hooks.draw_game_frame = [](float) {};
  fault_unpatch_device(d3d);
}

TEST(Device, MatricesAndFormats)
{
  set_proj_tm(1.0f, 2.0f, 1.0f, 101.0f);
  D3DMATRIX p;
  d3d->GetTransform(D3DTS_PROJECTION, &p);
  // Field of view 1 radian, aspect 2, near 1, far 101. The vertical scale is cot(0.5) and q is far
  // / (far - near) = 1.01. Depth z maps to (q * z - q) / z, which gives 0 at z = 1 and 1 at z =
  // 101.
  float h = 1.0f / tanf(0.5f), q = 101.0f / 100.0f;
  EXPECT_FLOAT_EQ(p._11, h / 2);
  EXPECT_FLOAT_EQ(p._22, h);
  EXPECT_FLOAT_EQ(p._33, q);
  EXPECT_FLOAT_EQ(p._34, 1);
  EXPECT_FLOAT_EQ(p._43, -q);
  Matrix44 view = rotY(0.3f), glob;
  set_view_tm(view);
  get_glob_tm(glob);
  // View comes first, then projection. The comparison is bit for bit, so get_glob_tm has to
  // multiply the same matrices in the same order; a result that is merely close fails.
  Matrix44 want = mul44(view, perspective(1.0f, 2.0f, 1.0f, 101.0f));
  EXPECT_EQ(memcmp(&glob, &want, sizeof glob), 0);
  EXPECT_EQ(get_d3d_format(5), D3DFMT_A16B16G16R16F);
  // Index 0 and an index past the known formats both give D3DFMT_UNKNOWN.
  EXPECT_EQ(get_d3d_format(0), D3DFMT_UNKNOWN);
  EXPECT_EQ(get_d3d_format(9), D3DFMT_UNKNOWN);
  EXPECT_TRUE(is_blendable_rt_format(1));
  EXPECT_TRUE(is_blendable_rt_format(5)) << "A16B16G16R16F blends on this machine";
}

TEST_F(States, Blending)
{
  const uint32_t dst = 0xFF406080, src = 0x80C02010;
  // Works out the expected colour by applying the blend formula to all four channels, alpha
  // included, clamping at 1 and rounding. Additive red is 0xC0 + 0x40 = 256, which clamps to 0xFF;
  // green is 0x20 + 0x60 = 0x80, blue 0x10 + 0x80 = 0x90, and alpha clamps too, giving 0xFFFF8090.
  auto mix = [&](auto f) {
    uint32_t r = 0;
    for (int i = 0; i < 4; i++)
    {
      double s = channel(src, i) / 255.0, d = channel(dst, i) / 255.0, sa = channel(src, 3) / 255.0;
      double v = f(s, d, sa);
      r |= uint32_t(lround((v > 1 ? 1 : v) * 255)) << (8 * i);
    }
    return r;
  };
  struct Case
  {
    const char *name;
    void (*set)();
    uint32_t want;
  } cases[] = {
      {"none", set_blend_none, src},
      {"additive", set_blend_additive, mix([](double s, double d, double) { return s + d; })},
      {"smooth add", set_blend_smooth_add, mix([](double s, double d, double) { return s + d * (1 - s); })},
      {"alpha", set_blend_alpha, mix([](double s, double d, double a) { return s * a + d * (1 - a); })},
      {"premultiplied", set_blend_prealpha, mix([](double s, double d, double a) { return s + d * (1 - a); })},
      {"multiply", set_blend_multiply, mix([](double s, double d, double) { return s * d; })},
  };
  for (const Case &c : cases)
  {
    {
      Scene scene;
      // The mode of the previous case is still set here, so it is dropped before the target is
      // filled.
      set_blend_none();
      clear_view(dst);
      c.set();
      draw_flat_rect(src, -1, -1, 1, 1);
    }
    EXPECT_TRUE(near_color(pixel(5, 5), c.want)) << c.name;
  }
}

TEST_F(States, AlphaTest)
{
  // A pixel passes when its alpha is at least ref: 127 fails against 128 and 128 passes. A ref of
  // 0 or below lets everything through, even alpha 0.
  struct Case
  {
    int ref;
    unsigned alpha;
    bool drawn;
  } cases[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}, {128, 127, false}, {128, 128, true}, {-5, 0, true}};
  for (const Case &c : cases)
  {
    {
      Scene scene;
      clear_view(0xFF000000);
      set_atest(c.ref);
      draw_flat_rect(D3dColor(255, 255, 255, c.alpha), -1, -1, 1, 1);
      set_atest(0);
    }
    // Blending is off, so a pixel that passes writes white whatever its alpha. Only the colour
    // bits are compared, because the clear leaves alpha set and says nothing about the draw.
    EXPECT_EQ((pixel(3, 3) & 0xFFFFFF) != 0, c.drawn) << c.ref << " " << c.alpha;
  }
}

TEST_F(States, CullingDepthAndColourMask)
{
  {
    Scene scene;
    clear_view(0);
    // The last argument of draw_flat_rect turns the winding round. The first and third rectangles
    // are both reversed and differ in cull mode, so black at (2, 12) and blue at (2, 2) show that
    // culling, not the geometry, removed the first.
    set_cull_mode(1);
    draw_flat_rect(0xFFFF0000, -1, -1, 0, 1, 0.5f, true); // left half, back facing: culled
    draw_flat_rect(0xFF00FF00, 0, -1, 1, 1, 0.5f, false); // right half, front facing
    set_cull_mode(0);
    draw_flat_rect(0xFF0000FF, -1, 0, 0, 1, 0.5f, true); // top left, drawn without culling
  }
  EXPECT_EQ(pixel(2, 12), 0u);
  EXPECT_EQ(pixel(12, 12), 0xFF00FF00u);
  EXPECT_EQ(pixel(2, 2), 0xFF0000FFu);

  // Red goes in at depth 0.5, then green behind it at 0.7. Red stays only when the first draw
  // wrote its depth and the second tests against it; drop either one and green covers it.
  struct Case
  {
    bool zenable, zwrite_first;
    uint32_t want;
  } cases[] = {{true, true, 0xFFFF0000}, {false, true, 0xFF00FF00}, {true, false, 0xFF00FF00}};
  for (const Case &c : cases)
  {
    {
      Scene scene;
      clear_view(0);
      set_zenable(true);
      set_zwrite(c.zwrite_first);
      draw_flat_rect(0xFFFF0000, -1, -1, 1, 1, 0.5f);
      set_zenable(c.zenable);
      set_zwrite(false);
      draw_flat_rect(0xFF00FF00, -1, -1, 1, 1, 0.7f);
      set_zenable(false);
    }
    EXPECT_EQ(pixel(8, 8), c.want) << c.zenable << c.zwrite_first;
  }

  // The mask bits run red 1, green 2, blue 4, alpha 8, while red sits in the third byte of the
  // colour. Mask 1 therefore leaves 0x00FF0000, not 0x000000FF.
  struct Mask
  {
    int mask;
    uint32_t want;
  } masks[] = {{1, 0x00FF0000}, {2, 0x0000FF00}, {4, 0x000000FF}, {8, 0xFF000000}, {15, 0xFFFFFFFF}};
  for (const Mask &m : masks)
  {
    {
      Scene scene;
      clear_view(0);
      set_color_write_mask(m.mask);
      draw_flat_rect(0xFFFFFFFF, -1, -1, 1, 1);
      set_color_write_mask(15);
    }
    EXPECT_EQ(pixel(8, 8), m.want) << m.mask;
  }
}

TEST_F(States, WireframeAndViewport)
{
  {
    Scene scene;
    clear_view(0);
    set_wireframe(true);
    draw_flat_rect(0xFFFFFFFF, -1, -1, 1, 1);
    set_wireframe(false);
  }
  int w, h, lit = 0;
  std::vector<uint32_t> p = read_pixels(rt, w, h);
  for (uint32_t c : p)
    lit += c != 0;
  EXPECT_GT(lit, 0);
  EXPECT_LT(lit, 16 * 16 / 2) << "only the edges";
  // This pixel is off the border and off both possible diagonals of the square, which pass column
  // 4 near rows 4 and 11.
  EXPECT_EQ(pixel(4, 9), 0u);
  {
    Scene scene;
    // Cleared before the viewport shrinks, because a Direct3D 9 clear is limited to the viewport
    // and the pixels outside it must be black too.
    clear_view(0);
    set_viewport(0, 0, 8, 8);
    // The rectangle still spans -1 to 1, which now maps to pixels 0 to 7. Pixel (7, 7) is the last
    // one covered; its neighbours at column 8 and row 8 stay black.
    draw_flat_rect(0xFFFFFFFF, -1, -1, 1, 1);
    set_viewport(0, 0, 16, 16);
  }
  EXPECT_EQ(pixel(7, 7), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(8, 7), 0u);
  EXPECT_EQ(pixel(7, 8), 0u);
}

TEST_F(States, Stencil)
{
  // The first draw marks the left half with stencil value 1, the second draws green everywhere
  // under an equal-to-1 test. With write bits 0 the mark never lands, the stencil stays 0 and
  // green appears nowhere.
  struct Case
  {
    const char *what;
    int write_bits; // stencil written by the left-half draw
    int test_mask;  // 0: test off for the second draw
    uint32_t left, right;
  } cases[] = {
      {"replace then equal", 0xFF, 0xFF, 0xFF00FF00, 0},
      {"test off", 0xFF, 0, 0xFF00FF00, 0xFF00FF00},
      {"replace bits 0 keep", 0, 0xFF, 0, 0},
  };
  for (const Case &c : cases)
  {
    {
      Scene scene;
      clear_view(0);
      set_stencil_test(0xFF, 1, D3DCMP_ALWAYS);
      set_stencil_replace_bits(c.write_bits);
      // Colour writes are off for the marking draw. Otherwise its white would remain on the left
      // in the last case, where the expected colour is 0.
      set_color_write_mask(0);
      draw_flat_rect(0xFFFFFFFF, -1, -1, 0, 1);
      set_color_write_mask(15);
      set_stencil_replace_bits(0);
      set_stencil_test(c.test_mask, 1, D3DCMP_EQUAL);
      draw_flat_rect(0xFF00FF00, -1, -1, 1, 1);
      set_stencil_test(0, 0, 8);
    }
    EXPECT_EQ(pixel(3, 8), c.left) << c.what;
    EXPECT_EQ(pixel(12, 8), c.right) << c.what;
  }
}

TEST_F(States, CopiesAndBackBuffer)
{
  Texture *other = create_rt_texture(16, 16, 1);
  Texture *screen = create_screen_rt();
  ASSERT_TRUE(other && screen);
  {
    Scene scene;
    clear_view(0xFF102030);
    draw_flat_rect(0xFFFFFFFF, -1, 0, 0, 1); // top-left quarter
  }
  copy_texture(rt, other);
  int w, h;
  std::vector<uint32_t> p = read_pixels(other, w, h);
  ASSERT_EQ(p.size(), 256u);
  // The two ends of the first row differ, so a copy that is mirrored or filled with one colour
  // fails.
  EXPECT_EQ(p[0], 0xFFFFFFFFu);
  EXPECT_EQ(p[15], 0xFF102030u);

  set_back_buffer_rt();
  // The fixture's viewport covers only 16x16; the clear has to reach the last pixel, which is the
  // one checked.
  set_viewport(0, 0, d3d_wd, d3d_ht);
  {
    Scene scene;
    clear_view_color(0xFF405060);
  }
  EXPECT_TRUE(copy_back_buffer_to_texture(screen));
  p = read_pixels(screen, w, h);
  EXPECT_EQ(w, d3d_wd);
  EXPECT_EQ(p[size_t(w) * h - 1], 0xFF405060u);
  EXPECT_FALSE(copy_back_buffer_to_texture(nullptr));
  release_texture(other);
  release_texture(screen);
}

// The back buffer has no depth surface: clear_view still clears its colour.
TEST(Device, ClearViewOnTheBackBuffer)
{
  set_back_buffer_rt();
  set_viewport(0, 0, d3d_wd, d3d_ht);
  // Two colours in turn, so a value left over from an earlier clear cannot pass for the second
  // one.
  for (uint32_t color : {0xFF204060u, 0xFF605040u})
  {
    {
      Scene scene;
      clear_view(color);
    }
    int w, h;
    std::vector<uint32_t> p = read_pixels(nullptr, w, h);
    ASSERT_EQ(p.size(), size_t(w) * h);
    // Alpha is masked out; only the colour of the back buffer is compared.
    EXPECT_EQ(p[0] & 0xFFFFFF, color & 0xFFFFFF);
    EXPECT_EQ(p.back() & 0xFFFFFF, color & 0xFFFFFF);
  }
}

TEST(Device, ClipOfTheGrabRectangle)
{
  // Each edge is clamped on its own: x -20 with width 64 leaves 0 to 44, and x 1250 would reach
  // 1314 but stops at 1280. A window that only touches the screen edge, such as x -64 with width
  // 64, has nothing visible and is refused; its rectangle is not looked at.
  struct Case
  {
    int x, y, w, h;
    bool ok;
    RECT want;
  } cases[] = {
      {10, 20, 64, 48, true, {10, 20, 74, 68}},
      {-20, -10, 64, 48, true, {0, 0, 44, 38}},
      {1250, 700, 64, 48, true, {1250, 700, 1280, 720}},
      {-64, 0, 64, 48, false, {}},
      {1280, 0, 64, 48, false, {}},
  };
  for (const Case &c : cases)
  {
    RECT r;
    EXPECT_EQ(clip_grab_rect(c.x, c.y, c.w, c.h, 1280, 720, r), c.ok);
    if (c.ok)
    {
      EXPECT_TRUE(r.left == c.want.left && r.top == c.want.top && r.right == c.want.right && r.bottom == c.want.bottom);
    }
  }
}

// The grab is what the screen shows of the window's client area (under Wine 8 on Xvfb the
// device's own front-buffer copy reads black), clipped to the screen. Its pixels are checked
// where nothing else shares the screen: game.exe's end-to-end test.
TEST(Device, FrontBufferGrabOfAWindowPartlyOffScreen)
{
  set_back_buffer_rt();
  set_viewport(0, 0, d3d_wd, d3d_ht);
  d3d->BeginScene();
  clear_view_color(0xFF20A040);
  d3d->EndScene();
  present_frame();
  int w = 0, h = 0, pitch = 0;
  ASSERT_TRUE(grab_front_buffer(w, h, pitch));
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  // Rows may be padded, so the pitch is at least 4 bytes a pixel and must not be taken as exactly
  // 4 * W.
  EXPECT_GE(pitch, 4 * W);
  release_front_buffer_grab();
  release_front_buffer_grab(); // twice is harmless

  // Partly off screen: the visible part, or null where Wine refuses the copy.
  struct Case
  {
    int x, y, w, h;
  } cases[] = {{1280 - 40, 720 - 30, 40, 30}, {-20, -10, W - 20, H - 10}};
  // The window keeps its full size and only its place changes; at (-20, -10) 44 by 38 pixels
  // remain. The release follows a refused grab as well.
  for (const Case &c : cases)
  {
    set_window_rect(c.x, c.y, W, H);
    if (grab_front_buffer(w, h, pitch))
    {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
    release_front_buffer_grab();
  }

  // The right edge is at -69 + 64 = -5, so the whole window lies left of the screen.
  set_window_rect(-W - 5, 0, W, H);
  EXPECT_FALSE(grab_front_buffer(w, h, pitch)) << "nothing of it on screen";
  set_window_rect(0, 0, W, H);
}

TEST(Device, SplashFrameDrawsAndPresentsAtOnce)
{
  render_hooks.draw_splash = count_splash;
  splashes = 0;
  // The count is read straight after the call: the splash hook must have run once by the time it
  // returns.
  present_splash_frame();
  EXPECT_EQ(splashes, 1);
  render_hooks.draw_splash = [] {};
}

// Last: the device closed and made again on the same window.
TEST(Device, CloseAndCreateAgain)
{
  Texture *t = create_managed_texture(2, 2);
  ASSERT_TRUE(t);
  close_d3d();
  EXPECT_FALSE(d3d);
  // t points to a table slot, not to an object freed with the device, so it is still read after
  // close_d3d. It needs no release of its own.
  EXPECT_FALSE(t->used) << "closing frees every slot";
  // Without a device these calls report failure and return, so callers need no check of their own
  // first.
  EXPECT_FALSE(render_frame(0));
  EXPECT_FALSE(check_d3d_device());
  EXPECT_FALSE(resize_d3d(10, 10, false, true));
  present_splash_frame(); // nothing without a device
  // The environment's TearDown and any test still to run expect an open device, so a failure here
  // is fatal to the test.
  ASSERT_TRUE(init_d3d(test_window(), W, H));
  EXPECT_EQ(d3d_wd, W);
  flush_gpu();
  EXPECT_TRUE(render_frame_when_idle(0));
  present_frame();
}
