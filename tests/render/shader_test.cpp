// shader_test.cpp -- shaders compiled by our d3dcompiler_43.dll beside the test program: compiled
// and cached, loaded from the cache without compiling, recompiled after an include changed, and a
// failed reload that keeps the old shader drawing with its errors in the error bar.
#include "render/d3d_shaders.h"
#include "render/errorBar.h"
#include "tests/render/wine_device.h"
#include "libs/inc/misc/paths.h"
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace
{
struct DeviceEnv : ::testing::Environment
{
  void SetUp() override { open_test_device(32, 32); }
  void TearDown() override { close_d3d(); }
};
::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new DeviceEnv);

std::string error_bar;
int error_bar_clears;
void record_set(const char *text)
{
  if (!text || !*text)
    error_bar_clears++;
  error_bar = text ? text : "";
}
void record_append(const char *text, int len)
{
  error_bar += "\n";
  error_bar += len < 0 ? std::string(text) : std::string(text, size_t(len));
}

// A file of the data folder with its modification time set to `age` seconds before now.
void write_source(const char *name, const std::string &text, int age)
{
  write_data_file(name, text.data(), text.size());
  HANDLE f = CreateFileA(make_full_path(name), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= uint64_t(age) * 10000000;
  FILETIME ft = {t.LowPart, t.HighPart};
  SetFileTime(f, nullptr, nullptr, &ft);
  CloseHandle(f);
}

std::string colour_include(const char *rgba) { return std::string("static const float4 tint = float4(") + rgba + ");\n"; }

const char hot_source[] = "#include \"inc/tint.h\"\n"
                          "float4 vsh(float3 pos : POSITION) : POSITION { return float4(pos, 1); }\n"
                          "float4 psh() : COLOR0 { return tint; }\n";

// The pixel that a full-screen draw with the shader leaves in a 4x4 target.
uint32_t drawn_by(Shader *s)
{
  Texture *rt = create_rt_texture(4, 4, 1);
  set_render_target(rt, 0, false);
  set_viewport(0, 0, 4, 4);
  d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d3d->BeginScene();
  clear_view_color(0);
  set_shader(s);
  draw_postfx();
  set_shader(nullptr);
  d3d->EndScene();
  int w, h;
  std::vector<uint32_t> p = read_pixels(rt, w, h);
  set_back_buffer_rt();
  release_texture(rt);
  return p.empty() ? 0xDEADBEEF : p[5];
}
} // namespace

// The error bar as this test sees it, in place of the renderer's: what reaches it.
void set_error_message(const char *text) { record_set(text); }
void append_error_message(const char *text, int len) { record_append(text, len); }

TEST(CompiledShaders, CompileCacheReloadAndKeepOnError)
{
  ASSERT_TRUE(have_shader_compiler()) << "d3dcompiler_43.dll beside the test program";
  CreateDirectoryA(make_full_path("inc"), nullptr);
  write_source("inc/tint.h", colour_include("1, 0, 0, 1"), 100);
  write_source("hot.sh", hot_source, 100);
  write_source("plain.sh", "float4 vsh(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
                           "float4 psh() : COLOR0 { return float4(0, 0, 1, 1); }\n", 100);

  Shader *hot = create_shader("hot.sh", nullptr);
  Shader *plain = create_shader("plain.sh", nullptr);
  EXPECT_EQ(drawn_by(hot), 0xFFFF0000u);
  EXPECT_EQ(drawn_by(plain), 0xFF0000FFu);
  // The vertex and the pixel compile each read the source and its include.
  ASSERT_EQ(hot->deps.size(), 4);
  EXPECT_STREQ(hot->deps[0].name, "hot.sh");
  EXPECT_STREQ(hot->deps[1].name, "inc/tint.h");
  EXPECT_STREQ(hot->deps[2].name, "hot.sh");
  EXPECT_NE(hot->deps[1].time, 0);
  EXPECT_NE(get_file_time(make_full_path("cache/hot.sh.cache")), 0);
  EXPECT_FALSE(shader_deps_changed(hot));

  // From the cache, compiling nothing: the source is broken now but older than the cache.
  destroy_shader(hot);
  write_source("hot.sh", "this does not compile", 100);
  hot = create_shader("hot.sh", nullptr);
  EXPECT_EQ(drawn_by(hot), 0xFFFF0000u);
  write_source("hot.sh", hot_source, 100);

  // An edited include recompiles the shader that reads it, and only that one.
  IDirect3DPixelShader9 *plain_ps = plain->ps;
  write_source("inc/tint.h", colour_include("0, 1, 0, 1"), 10);
  EXPECT_TRUE(shader_deps_changed(hot));
  EXPECT_FALSE(shader_deps_changed(plain));
  error_bar_clears = 0;
  reload_shaders(false);
  EXPECT_EQ(error_bar_clears, 1);
  EXPECT_EQ(drawn_by(hot), 0xFF00FF00u);
  EXPECT_EQ(plain->ps, plain_ps);

  // A syntax error keeps the old shader drawing and shows the compiler's text.
  write_source("inc/tint.h", "static const float4 tint = ;\n", 5);
  reload_shaders(false);
  EXPECT_EQ(drawn_by(hot), 0xFF00FF00u);
  EXPECT_NE(error_bar.find("HLSL 'hot.sh', func 'vsh':"), std::string::npos) << error_bar;
  EXPECT_NE(error_bar.find("error"), std::string::npos) << error_bar;
  EXPECT_NE(error_bar.find("FAILED to reload shader 'hot.sh'"), std::string::npos) << error_bar;
  EXPECT_FALSE(shader_deps_changed(hot)) << "tried again only when a file changes again";

  write_source("inc/tint.h", colour_include("1, 1, 1, 1"), 1);
  reload_shaders(false);
  EXPECT_EQ(drawn_by(hot), 0xFFFFFFFFu);
  destroy_shader(hot);
  destroy_shader(plain);
}
