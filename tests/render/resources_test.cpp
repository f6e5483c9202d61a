// resources_test.cpp -- GPU resources under Wine: the texture table and cache, DDS textures of
// every format read back texel-exact, buffers, declarations, instancing, shaders from cache
// files and meshes. One device for the whole program.
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include "render/mesh.h"
#include "tools/meshwriter/meshWrite.h"
#include "render/shaderCacheFile.h"
#include "tests/render/test_shaders.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/paths.h"
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

namespace
{
// Opens the device once before the first test and closes it after the last, so tests share its
// state and must put back what they change. Registration happens during static initialization,
// before main runs the tests; gtest owns the object and deletes it.
struct DeviceEnv : ::testing::Environment
{
  void SetUp() override { open_test_device(64, 48); }
  void TearDown() override { close_d3d(); }
};
::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new DeviceEnv);

std::vector<uint32_t> pattern(int w, int h)
{
  // The values depend only on the index, so a test can call this again for the expected pixels
  // instead of keeping a copy. Entry 0 is 0 and entry 1 is 0x9E3779B9.
  std::vector<uint32_t> p(size_t(w) * h);
  for (size_t i = 0; i < p.size(); i++)
    p[i] = uint32_t(i * 2654435761u) ^ uint32_t(i << 3);
  return p;
}

void write_dds(const char *name, uint32_t format, int w, int h, bool mips)
{
  std::vector<uint32_t> p = pattern(w, h);
  write_data_file(name, build_dds(format, w, h, p.data(), mips));
}

void write_cache(const char *cache_name, const char *source, const char *defines)
{
  std::vector<sm3::Token> vs = offset_vs(), ps = constant_ps();
  // The source is listed twice, so a shader loaded from this cache has two dependencies, which the
  // cache test counts.
  const char *deps[] = {source, source};
  DynArray<uint8_t> bytes;
  build_shader_cache(bytes, deps, 2, defines, vs.data(), int(vs.size() * 4), ps.data(), int(ps.size() * 4));
  write_data_file(cache_name, bytes.data, size_t(bytes.num));
}
} // namespace

TEST(Textures, TableIsFullAtAThousandAndTheFreedSlotIsReused)
{
  std::vector<Texture *> made;
  // Runs until the table refuses another texture; the assertion inside ends the loop if the limit
  // is not kept.
  while (Texture *t = create_managed_texture(1, 1))
  {
    made.push_back(t);
    ASSERT_LE(made.size(), size_t(MAX_TEXTURES));
  }
  // Leaves room for up to nine slots held by something else when the test starts.
  EXPECT_GT(made.size(), size_t(MAX_TEXTURES - 10));
  Texture *freed = made[made.size() / 2];
  release_texture(freed);
  // The new texture takes over the freed slot, so the pointer already in the list is valid again
  // and the loop at the end releases it exactly once.
  EXPECT_EQ(create_managed_texture(2, 2), freed);
  EXPECT_FALSE(create_managed_texture(1, 1));
  for (Texture *t : made)
    release_texture(t);
}

TEST(Textures, CacheSharesOneFileByFullPath)
{
  write_dds("tex/shared.dds", DDS_FMT_A8R8G8B8, 4, 4, false);
  Texture *a = get_texture("tex/shared.dds", true);
  // Builds a second spelling of the same file: absolute instead of relative, other letter case,
  // and forward slashes. The cache must bring both to one key.
  std::string other = std::string(make_full_path("TEX/Shared.DDS").text);
  for (char &c : other)
    if (c == '\\')
      c = '/';
  Texture *b = get_texture(other.c_str(), true);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  // Two loads made two references. This drops the first, and the texture has to stay until b, the
  // same pointer, is freed.
  free_texture(a);
  EXPECT_TRUE(a->used) << "one reference left";
  Texture *unrelated = create_managed_texture(1, 1);
  free_texture(unrelated); // not in the cache: nothing happens
  EXPECT_TRUE(unrelated->used);
  release_texture(unrelated);
  free_texture(b);
  // The pointer can still be read after the last free because it names a slot in the table, not
  // memory that was given back.
  EXPECT_FALSE(a->used);
}

TEST(Textures, FreeAllTexturesEmptiesTheCache)
{
  write_dds("tex/one.dds", DDS_FMT_L8, 4, 4, false);
  write_dds("tex/two.dds", DDS_FMT_L8, 4, 4, false);
  Texture *one = get_texture("tex/one.dds", true), *two = get_texture("tex/two.dds", false);
  // Takes a second reference to the first file, so the test shows that free_all_textures does not
  // stop at a count above one.
  get_texture("tex/one.dds", true);
  ASSERT_TRUE(one && two);
  free_all_textures();
  EXPECT_FALSE(one->used);
  EXPECT_FALSE(two->used);
  EXPECT_NE(get_texture("tex/one.dds", true), nullptr) << "loaded anew";
  // Leaves the cache empty, so the texture loaded just above does not hold a slot in later tests.
  free_all_textures();
}

TEST(Textures, LockWritesLevelZero)
{
  Texture *t = create_managed_texture(4, 2);
  ASSERT_TRUE(t);
  int pitch = 0;
  uint32_t *bits = (uint32_t *)lock_texture(t, pitch, false);
  ASSERT_TRUE(bits);
  // Four texels of 4 bytes need 16 bytes; the driver may make a row longer, so code that writes
  // further rows has to step by the pitch.
  EXPECT_GE(pitch, 16);
  bits[0] = 0x11223344;
  unlock_texture(t);
  D3DLOCKED_RECT lr;
  // Locks through Direct3D itself, so the value is checked without relying on lock_texture a
  // second time.
  ASSERT_EQ(t->tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(*(const uint32_t *)lr.pBits, 0x11223344u);
  t->tex->UnlockRect(0);
  // A null texture is accepted by the lock, unlock and release calls, and the lock gives null
  // back.
  EXPECT_FALSE(lock_texture(nullptr, pitch, false));
  unlock_texture(nullptr);
  release_texture(t);
  release_texture(nullptr);
}

TEST(Textures, StageAddressingAndFilters)
{
  // 0 selects wrap, 1 clamp and 2 border. The out-of-range 7 ends up as clamp, and -1 reads back
  // as wrap in these rows.
  struct Case
  {
    int u, v, w;
    DWORD au, av, aw;
  } cases[] = {
      {0, -1, -1, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
      {1, 0, -1, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
      {2, 7, 0, D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
  };
  for (const Case &c : cases)
  {
    set_texture_address(3, c.u, c.v, c.w);
    DWORD u, v, w;
    d3d->GetSamplerState(3, D3DSAMP_ADDRESSU, &u);
    d3d->GetSamplerState(3, D3DSAMP_ADDRESSV, &v);
    d3d->GetSamplerState(3, D3DSAMP_ADDRESSW, &w);
    EXPECT_EQ(u, c.au);
    EXPECT_EQ(v, c.av);
    EXPECT_EQ(w, c.aw);
  }
  set_texture_filter(3, false);
  DWORD f;
  d3d->GetSamplerState(3, D3DSAMP_MIPFILTER, &f);
  EXPECT_EQ(f, DWORD(D3DTEXF_POINT));
  // The device is shared, so stage 3 must not keep the border addressing and point filter for the
  // tests that follow.
  set_default_samplers();
}

TEST(Dds, EveryFormatReadsBackTexelExact)
{
  // With mips the chain goes down to 1 by 1 and the longer side sets its length: 16 by 8 gives 16,
  // 8, 4, 2, 1, which is 5 levels, and 256 gives 9.
  struct Case
  {
    const char *name;
    uint32_t format;
    int w, h;
    bool mips;
    int levels;
  } cases[] = {
      {"tex/argb.dds", DDS_FMT_A8R8G8B8, 16, 8, true, 5},  {"tex/xrgb.dds", DDS_FMT_X8R8G8B8, 8, 8, false, 1},
      {"tex/l8.dds", DDS_FMT_L8, 64, 16, true, 7},         {"tex/dxt1.dds", DDS_FMT_DXT1, 16, 16, true, 5},
      {"tex/dxt5.dds", DDS_FMT_DXT5, 256, 256, true, 9},
  };
  for (const Case &c : cases)
  {
    write_dds(c.name, c.format, c.w, c.h, c.mips);
    DynArray<uint8_t> file;
    // The raw file is read separately from the loader and serves as the expected data.
    ASSERT_TRUE(read_whole_file(make_full_path(c.name), file));
    Texture *t = load_dds_texture(c.name);
    ASSERT_TRUE(t && t->tex) << c.name;
    ASSERT_EQ(int(t->tex->GetLevelCount()), c.levels) << c.name;
    EXPECT_EQ(t->format, int(c.format));
    const uint8_t *src = file.data + DDS_HEADER_BYTES;
    for (int i = 0; i < c.levels; i++)
    {
      DdsLevel l = dds_level(c.format, c.w, c.h, i);
      D3DLOCKED_RECT lr;
      ASSERT_EQ(t->tex->LockRect(UINT(i), &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      // Compares row by row because the locked pitch may be larger than the bytes of a row in the
      // file. For the DXT formats a row is a row of 4 by 4 blocks, so a 16 by 16 level has 4 rows.
      for (uint32_t y = 0; y < l.rows; y++)
        ASSERT_EQ(memcmp((const uint8_t *)lr.pBits + size_t(y) * lr.Pitch, src + size_t(y) * l.row_bytes, l.row_bytes), 0)
            << c.name << " level " << i << " row " << y;
      t->tex->UnlockRect(UINT(i));
      // The levels follow each other in the file without gaps, largest first, so the pointer has
      // to end exactly at the end of the file.
      src += l.bytes;
    }
    EXPECT_EQ(src, file.data + file.num) << "every byte of the file was a texel";
    release_texture(t);
  }
}

TEST(Dds, SampledTexelsOfAnUncompressedTexture)
{
  write_dds("tex/sampled.dds", DDS_FMT_A8R8G8B8, 4, 4, false);
  Texture *t = load_dds_texture("tex/sampled.dds");
  Texture *rt = create_rt_texture(4, 4, 1);
  ASSERT_TRUE(t && rt);
  set_render_target(rt, 0, false);
  set_viewport(0, 0, 4, 4);
  prepare_flat_drawing();
  // The flat drawing setup comes first and these two states then replace its colour and alpha
  // source with the texture; in the other order the setup could undo them.
  d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  set_texture(0, t);
  // Point sampling returns a texel unchanged; a linear filter could blend neighbours and break the
  // exact comparison.
  set_texture_filter(0, false);
  // Three position floats and two texture coordinates, in the order that the XYZ and TEX1 vertex
  // format below reads. V is 0 at the top edge, so the picture is not flipped.
  struct V
  {
    float x, y, z, u, v;
  } quad[4] = {{-1, -1, 0, 0, 1}, {-1, 1, 0, 0, 0}, {1, -1, 0, 1, 1}, {1, 1, 0, 1, 0}};
  // Pixel centres: shift by half a pixel so that each pixel takes its own texel.
  for (V &q : quad)
  {
    // The target is 4 pixels wide over a clip range of 2, so a pixel is 0.5 and half a pixel 0.25.
    // Clip y points up, so adding to it moves the quad up the screen.
    q.x -= 0.25f;
    q.y += 0.25f;
  }
  d3d->BeginScene();
  d3d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  d3d->EndScene();
  int w, h;
  std::vector<uint32_t> got = read_pixels(rt, w, h), want = pattern(4, 4);
  EXPECT_EQ(got, want);
  // Unbinds the texture and restores the back buffer before the release, so the device does not go
  // on using either texture.
  set_texture(0, nullptr);
  set_default_samplers();
  set_back_buffer_rt();
  release_texture(t);
  release_texture(rt);
}

TEST(Buffers, LimitsAndIndexCounts)
{
  std::vector<VertexBuffer *> made;
  while (VertexBuffer *vb = create_vb(16, 1))
  {
    made.push_back(vb);
    ASSERT_LE(made.size(), size_t(MAX_BUFFERS));
  }
  EXPECT_GT(made.size(), size_t(MAX_BUFFERS - 10));
  for (VertexBuffer *vb : made)
    release_vb(vb);
  IndexBuffer *ib = create_ib(300, 1);
  ASSERT_TRUE(ib);
  // An index takes 2 bytes, so 300 of them need 600.
  EXPECT_EQ(ib->size, 600);
  release_ib(ib);
  // 0x40000000 indices would need 0x80000000 bytes, one more than a signed 32-bit size can hold.
  EXPECT_FALSE(create_ib(0x40000000, 1)) << "twice the count would overflow";
  EXPECT_FALSE(create_ib(-1, 1));
  EXPECT_FALSE(lock_vb(nullptr, 0, 4));
}

TEST(Buffers, DeclarationsAreShared)
{
  // The first two arrays have equal contents at different addresses, so sharing has to compare
  // elements, not pointers. The third differs only in the last field of its second element.
  VsdElement a[] = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 0}, VSD_END};
  VsdElement b[] = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 0}, VSD_END};
  VsdElement c[] = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 1}, VSD_END};
  IDirect3DVertexDeclaration9 *da = get_vdecl(a);
  ASSERT_TRUE(da);
  EXPECT_EQ(get_vdecl(b), da);
  EXPECT_NE(get_vdecl(c), da);

  // 31 elements and the end marker.
  VsdElement many[32];
  // Direct3D wants each pair of usage and usage index once in a declaration, so the elements are
  // spread over three usages: 16, 8 and 7 make 31.
  int n = 0;
  for (int i = 0; i < 16; i++)
    many[n++] = VsdElement{uint16_t(4 * n), 0, 1, 3, uint8_t(i)};
  for (int i = 0; i < 8; i++)
    many[n++] = VsdElement{uint16_t(4 * n), 0, 1, 0, uint8_t(i)};
  for (int i = 0; i < 7; i++)
    many[n++] = VsdElement{uint16_t(4 * n), 0, 1, 1, uint8_t(i)};
  many[n] = VSD_END;
  ASSERT_EQ(n, 31);
  IDirect3DVertexDeclaration9 *d = get_vdecl(many);
  ASSERT_TRUE(d);
  UINT count = 0;
  // With a null array the call only reports the count, which includes the end marker: 31 and 1
  // make 32.
  d->GetDeclaration(nullptr, &count);
  EXPECT_EQ(count, 32u);
}

TEST(Shaders, FromCacheFilesWithoutTheCompiler)
{
  // The source written below is just a comment line, so a compiler would have nothing to build a
  // shader from; the test depends on the prepared cache files.
  if (have_shader_compiler())
    GTEST_SKIP() << "a compiler is beside the test program";
  write_data_file("offset.sh", "// hand-assembled\n", 18);
  write_cache("cache/offset.sh.cache", "offset.sh", nullptr);
  // The defines are strings with a zero byte after each, and the literal's own terminator closes
  // the list. In the file name the zero byte appears as @ and the space as _.
  write_cache("cache/offset.sh@NUMVEC@_8.cache", "offset.sh", "NUMVEC\0 8\0");
  Shader *a = create_shader("offset.sh", nullptr);
  ASSERT_TRUE(a && a->vs && a->ps);
  EXPECT_EQ(create_shader("offset.sh", ""), a);
  // The second request returned the same entry and added a reference, so two destroy calls are
  // needed below.
  EXPECT_EQ(a->refcount, 2);
  ASSERT_EQ(a->deps.size(), 2);
  EXPECT_STREQ(a->deps[0].name, "offset.sh");
  EXPECT_EQ(a->deps[0].time, 0) << "no compiler, no times";
  Shader *b = create_shader("offset.sh", "NUMVEC\0 8\0");
  EXPECT_NE(a, b);
  EXPECT_FALSE(shader_deps_changed(a));
  IDirect3DVertexShader9 *vs = a->vs;
  reload_shaders(true); // nothing without the compiler
  EXPECT_EQ(a->vs, vs);
  // Names compare with case: another entry (the same cache file on this file system).
  Shader *upper = create_shader("OFFSET.sh", nullptr);
  EXPECT_NE(upper, a);
  destroy_shader(upper);
  destroy_shader(a);
  EXPECT_EQ(a->refcount, 1);
  destroy_shader(a);
  // The pointer still names the shader's entry after the last reference is gone, so the test can
  // see that it was emptied.
  EXPECT_TRUE(a->empty());
  destroy_shader(b);
  destroy_shader(nullptr);
}

TEST(Shaders, InstancingDrawsTheGivenNumberOfInstances)
{
  if (have_shader_compiler())
    GTEST_SKIP() << "a compiler is beside the test program";
  write_data_file("offset.sh", "// hand-assembled\n", 18);
  write_cache("cache/offset.sh.cache", "offset.sh", nullptr);
  Shader *s = create_shader("offset.sh", nullptr);
  Texture *rt = create_rt_texture(16, 4, 1);
  VertexBuffer *corners = create_vb(4 * 8, 1), *offsets = create_vb(4 * 8, 1);
  IndexBuffer *ib = create_ib(6, 1);
  ASSERT_TRUE(s && rt && corners && offsets && ib);
  // The quad is 0.5 wide in clip space, a quarter of the 16-pixel target, so it covers 4 pixels at
  // full height. The shifts of 0, 0.5, 1 and 1.5 move instance q to the pixels from 4q to 4q + 3.
  const float quad[8] = {-1, -1, -1, 1, -0.5f, -1, -0.5f, 1};
  const float shift[8] = {0, 0, 0.5f, 0, 1.0f, 0, 1.5f, 0};
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  memcpy(lock_vb(corners, 0, 32), quad, 32);
  unlock_vb(corners);
  memcpy(lock_vb(offsets, 0, 32), shift, 32);
  unlock_vb(offsets);
  memcpy(lock_ib(ib, 0, 12), idx, 12);
  unlock_ib(ib);
  // Both elements have offset 0 but come from different streams: stream 0 gives the corner and
  // stream 1 the shift, which advances once per instance.
  VsdElement layout[] = {{0, 0, 2, 0, 0}, {0, 1, 2, 3, 0}, VSD_END};

  // A smaller count follows a larger one, so a count left over from the round before would show as
  // extra columns.
  for (int instances : {3, 1, 4})
  {
    set_render_target(rt, 0, false);
    set_viewport(0, 0, 16, 4);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->BeginScene();
    // Removes the columns of the previous round; without it a round with 1 instance would still
    // show the 3 drawn earlier.
    clear_view_color(0);
    set_shader(s);
    const float zw[4] = {0, 0, 0.5f, 1}, white[4] = {1, 1, 1, 1};
    set_vs_constants(0, zw, 1);
    set_ps_constants(0, white, 1);
    set_vdecl(get_vdecl(layout));
    set_vb(0, corners, 0, 8);
    set_vb(1, offsets, 0, 8);
    set_ib(ib);
    set_instancing(instances);
    draw_indexed(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
    // Ends instancing right after the draw, because the setting stays on the device and would
    // affect later draws.
    set_instancing(0);
    d3d->EndScene();
    int w, h;
    std::vector<uint32_t> p = read_pixels(rt, w, h);
    // Samples row 1 inside each column, at x of 2, 6, 10 and 14. With 3 instances the first three
    // are white and the last keeps the clear colour.
    for (int q = 0; q < 4; q++)
      EXPECT_EQ(p[size_t(w) + 4 * q + 2], q < instances ? 0xFFFFFFFFu : 0u) << instances << " instances, column " << q;
  }
  // A negative count must also mean plain drawing, which Direct3D reports as a stream frequency of
  // 1.
  set_instancing(-1);
  UINT freq = 0;
  d3d->GetStreamSourceFreq(0, &freq);
  EXPECT_EQ(freq, 1u);
  // The device holds references to what is bound, so shader, streams, indices and target are
  // unbound before they are released.
  set_shader(nullptr);
  set_vb(0, nullptr, 0, 0);
  set_vb(1, nullptr, 0, 0);
  set_ib(nullptr);
  set_back_buffer_rt();
  release_vb(corners);
  release_vb(offsets);
  release_ib(ib);
  release_texture(rt);
  destroy_shader(s);
}

TEST(Meshes, SharedByFullPathIntoStaticBuffers)
{
  MeshDesc desc;
  std::string error;
  ASSERT_TRUE(parse_mesh_text("shader stone.sh\nshader_high stone_hi.sh\ntexture stone.dds\nball 0 1 0 2\n"
                              "element 0 0 3 0 0\nstride 12\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\ntri 0 1 2\n",
                              desc, error))
      << error;
  write_data_file("stone.mesh", build_mesh_file(desc));
  Mesh *a = get_mesh("stone.mesh", true);
  // The same file by its absolute path and in capitals must give the mesh already loaded, with one
  // more reference.
  Mesh *b = get_mesh(make_full_path("STONE.MESH"), true);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refcount, 2);
  EXPECT_STREQ(a->shader.data, "stone.sh");
  EXPECT_STREQ(a->shaderHigh.data, "stone_hi.sh");
  ASSERT_EQ(a->textures.size(), 1);
  EXPECT_STREQ(a->textures[0].name, "stone.dds");
  ASSERT_EQ(a->shadowBalls.size(), 1);
  EXPECT_EQ(a->shadowBalls[0].radius, 2.0f);
  EXPECT_EQ(a->vsd.size(), 1);
  EXPECT_EQ(a->numVerts, 3);
  EXPECT_EQ(a->numTris, 1);
  ASSERT_TRUE(a->vb && a->ib);
  // Three vertices of 12 bytes make 36, and one triangle of three 2-byte indices makes 6.
  EXPECT_EQ(a->vb->size, 36);
  EXPECT_EQ(a->ib->size, 6);
  EXPECT_EQ(a->vb->flags & 1, 1);
  release_mesh(a);
  // Both pointers name one mesh, so the release through a shows in the count read through b.
  EXPECT_EQ(b->refcount, 1);
  release_mesh(b);

  // An optional mesh that does not read is logged and gives null.
  std::vector<uint8_t> bad = build_mesh_file(desc);
  // The file starts with its version number; flipping the lowest bit gives a different version,
  // which the reader refuses before it looks at the block.
  bad[0] ^= 1;
  write_data_file("bad.mesh", bad);
  EXPECT_FALSE(load_mesh_file(make_full_path("bad.mesh"), false));
}
