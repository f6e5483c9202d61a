// fatal_test.cpp -- what stops the program, seen from death tests: device creation, bad DDS and
// mesh files named in their messages, unusable shader caches without the compiler, and the
// assertions of the device layer.
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include "render/mesh.h"
#include "tools/meshwriter/meshWrite.h"
#include "render/shaderCacheFile.h"
#include "tests/render/test_shaders.h"
#include "tests/render/wine_device.h"
#include "tests/libs/fatal_match.h"
#include "libs/inc/misc/paths.h"
#include <gtest/gtest.h>
#include <string.h>

namespace
{
// Each dying child opens its own device.
void device() { open_test_device(32, 32); }

// One colour fills the picture, since the cases below depend on the header and the file's length,
// not on the pixels.
std::vector<uint8_t> dds(uint32_t format, int w, int h, bool mips)
{
  std::vector<uint32_t> p(size_t(w) * h, 0xFF336699);
  return build_dds(format, w, h, p.data(), mips);
}

// Offsets count bytes from the start of the file, and four bytes must exist there.
void put_word(std::vector<uint8_t> &f, int at, uint32_t v) { memcpy(&f[size_t(at)], &v, 4); }

// Packs ready-made shader tokens, so a cache file can be made without the compiler. The lengths
// passed are in bytes, four per token. A null defines stands for a shader without a define list.
std::vector<uint8_t> cache_bytes(const char *defines)
{
  std::vector<sm3::Token> vs = offset_vs(), ps = constant_ps();
  const char *deps[] = {"s.sh"};
  DynArray<uint8_t> b;
  build_shader_cache(b, deps, 1, defines, vs.data(), int(vs.size() * 4), ps.data(), int(ps.size() * 4));
  return std::vector<uint8_t>(b.data, b.data + b.num);
}

// 32 elements before the end marker.
std::vector<VsdElement> long_layout()
{
  // Offsets run from 0 to 124 in steps of 4. get_vdecl is expected to stop at its length assertion
  // before it gets to the marker at index 32.
  std::vector<VsdElement> list;
  for (int i = 0; i < 32; i++)
    list.push_back(VsdElement{uint16_t(4 * i), 0, 1, 3, 0});
  list.push_back(VSD_END);
  return list;
}

// The offset 77 expected in RequiredMeshNamesFileAndOffset belongs to a file built from this text,
// so changing the shader names, elements or vertices here can move it.
MeshDesc triangle()
{
  MeshDesc m;
  std::string error;
  parse_mesh_text("shader a.sh\nshader_high b.sh\nelement 0 0 3 0 0\nstride 12\nvertex 0 0 0\nvertex 1 0 0\n"
                  "vertex 0 1 0\ntri 0 1 2\n",
                  m, error);
  return m;
}
} // namespace

// Calls init_d3d directly with a null window, so creation has to fail. The pattern leaves the
// error code open, as its value is up to Direct3D.
TEST(RenderDeath, DeviceCreationFailureNamesTheDevice)
{
  EXPECT_EXIT(
      {
        get_exe_path(app_path, sizeof app_path);
        init_d3d(nullptr, 32, 32);
      },
      ::testing::ExitedWithCode(100), "can't create Direct3D device \\(code 0x\\w+\\)");
}

TEST(RenderDeath, BadDdsFilesNameTheFile)
{
  // Besides -1, two values of at steer the child: -2 writes no file and asks for another name, and
  // -3 shortens the file to 127 bytes, one less than the 128 of a DDS signature and header. For
  // scale, DXT1 levels from 8 by 8 down to 1 by 1 take 32 + 8 + 8 + 8 = 56 bytes, while a width of
  // 0x10000 needs 262144 for the first level alone.
  struct Case
  {
    const char *what;
    int cut;        // bytes cut from the end
    int at;         // word to change, or -1
    uint32_t value;
    const char *message;
  } cases[] = {
      {"missing file", 0, -2, 0, "Error loading file '.*missing\\.dds'"},
      {"cube map", 0, 112, 0x200, "Texture '.*bad\\.dds' is not a DDS"},
      {"127 bytes", 0, -3, 0, "Texture '.*bad\\.dds' is not a DDS"},
      {"short of its last level", 1, -1, 0, "Texture '.*bad\\.dds' is shorter than its levels"},
      {"more levels than data", 0, 28, 12, "Texture '.*bad\\.dds' is shorter than its levels"},
      {"huge size", 0, 16, 0x10000, "Texture '.*bad\\.dds' is shorter than its levels"},
  };
  for (const Case &c : cases)
  {
    EXPECT_EXIT(
        {
          device();
          std::vector<uint8_t> f = dds(DDS_FMT_DXT1, 8, 8, true);
          if (c.at >= 0)
            put_word(f, c.at, c.value);
          if (c.at == -3)
            f.resize(127);
          f.resize(f.size() - size_t(c.cut));
          if (c.at != -2)
            write_data_file("bad.dds", f);
          load_dds_texture(c.at == -2 ? "missing.dds" : "bad.dds");
        },
        ::testing::ExitedWithCode(100), c.message)
        << c.what;
  }
}

TEST(RenderDeath, RequiredMeshNamesFileAndOffset)
{
  // The word at offset 4 is rewritten to match the shortened file, so the stored length agrees
  // with it and reading goes on until the data itself runs out.
  EXPECT_EXIT(
      {
        device();
        std::vector<uint8_t> f = build_mesh_file(triangle());
        f.resize(f.size() - 2);
        put_word(f, 4, uint32_t(f.size() - 8));
        write_data_file("short.mesh", f);
        get_mesh("short.mesh", true);
      },
      ::testing::ExitedWithCode(100), "Error reading mesh file '.*short\\.mesh':\nerror reading file \\(offset 77\\)");
  // Flipping one bit of the first byte is enough to spoil the version. The offset is -1 here and
  // in the next case, in contrast to the read error above.
  EXPECT_EXIT(
      {
        device();
        std::vector<uint8_t> f = build_mesh_file(triangle());
        f[0] ^= 1;
        write_data_file("version.mesh", f);
        get_mesh("version.mesh", true);
      },
      ::testing::ExitedWithCode(100), "Invalid mesh file version \\(offset -1\\)");
  EXPECT_EXIT(
      {
        device();
        get_mesh("nothing.mesh", true);
      },
      ::testing::ExitedWithCode(100), "Can't open file \\(offset -1\\)");
}

TEST(RenderDeath, UnusableCacheWithoutCompilerFailsCreation)
{
  struct Case
  {
    const char *what;
    const char *stored_defines; // the list the file was made for
    int cut, at;
    uint32_t value;
  } cases[] = {
      {"other define list, same file name", "NUMVEC\0_8\0", 0, -1, 0},
      {"truncated", "NUMVEC\0 8\0", 3, -1, 0},
      {"vertex length past the end", "NUMVEC\0 8\0", 0, 8, 0x7FFFFFFF},
      {"negative pixel length", "NUMVEC\0 8\0", 0, 12, 0x80000000u},
      {"unterminated names", "NUMVEC\0 8\0", 0, 4, 3},
  };
  // Nothing here calls load_shader_compiler, so a rejected cache leaves create_shader with no
  // other way to get the shader.
  for (const Case &c : cases)
  {
    EXPECT_EXIT(
        {
          device();
          std::vector<uint8_t> f = cache_bytes(c.stored_defines);
          if (c.at >= 0)
            put_word(f, c.at, c.value);
          f.resize(f.size() - size_t(c.cut));
          write_data_file("cache/s.sh@NUMVEC@_8.cache", f);
          create_shader("s.sh", "NUMVEC\0 8\0");
        },
        ::testing::ExitedWithCode(100), "can't create shader from cache for 's\\.sh'")
        << c.what;
  }
  // The path would take 6 + 250 + 6 = 262 characters before its ending zero. The pattern checks
  // only the first letters of the name, so it holds even if the message cuts the rest.
  EXPECT_EXIT(
      {
        device();
        std::string name(250, 'n');
        create_shader(name.c_str(), nullptr); // "cache/" + name + ".cache" does not fit: no cache
      },
      ::testing::ExitedWithCode(100), "can't create shader from cache for 'nnnn");
}

// The loop runs once more than MAX_SHADERS, and only the last creation may fail. Each name is
// different so that no creation can share an earlier shader, and each has its own cache file so
// that none needs the compiler.
TEST(RenderDeath, SixtyFifthShader)
{
  EXPECT_EXIT(
      {
        device();
        std::vector<uint8_t> bytes = cache_bytes(nullptr);
        for (int i = 0; i <= MAX_SHADERS; i++)
        {
          std::string name = "s" + std::to_string(i) + ".sh";
          write_data_file(("cache/" + name + ".cache").c_str(), bytes);
          create_shader(name.c_str(), nullptr);
        }
      },
      ::testing::ExitedWithCode(100), "reached maximum shader count!");
}

// The expected strings are the text of the asserted expressions, so rewording an assertion in the
// device layer means changing its case here.
TEST(RenderDeath, Assertions)
{
  // The target is a real texture, which leaves the null source as the one thing to object to.
  EXPECT_FATAL(
      {
        device();
        copy_texture(nullptr, create_rt_texture(4, 4, 1));
      },
      "fromTex");
  // A texture from get_texture belongs to the cache, and release_texture must refuse it.
  EXPECT_FATAL(
      {
        device();
        write_data_file("c.dds", dds(DDS_FMT_A8R8G8B8, 4, 4, false));
        release_texture(get_texture("c.dds", true));
      },
      "!is_cached_texture(tex)");
  EXPECT_FATAL(
      {
        device();
        get_vdecl(long_layout().data());
      },
      "i<MAX_VDECL_LEN");
  // The count is put at 0 by hand, so the second destroy meets the assertion whatever the first
  // one left there.
  EXPECT_FATAL(
      {
        device();
        write_data_file("s.sh", "//\n", 3);
        write_data_file("cache/s.sh.cache", cache_bytes(nullptr));
        Shader *s = create_shader("s.sh", nullptr);
        destroy_shader(s);
        s->refcount = 0;
        destroy_shader(s);
      },
      "s->refcount>0");
}
