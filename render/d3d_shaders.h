// d3d_shaders.h -- shaders made from one HLSL file and a define list, shared by both, kept as
// cache files and recompiled in place when a file they read changes.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <d3d9.h>
#include <stdint.h>
#include "libs/inc/cont/dynArray.h"

struct ShaderDependency
{
  char name[260]; // as the caller or the include directive wrote it
  int64_t time;   // modification time; 0 without the compiler
};

struct Shader
{
  IDirect3DVertexShader9 *vs; // null marks a free entry
  IDirect3DPixelShader9 *ps;
  char file[260];
  char defines[512]; // name, value, ..., then an empty string
  DynArray<ShaderDependency> deps;
  int refcount;

  bool empty() const { return !vs && !ps && refcount == 0; }
  // Releases both shaders and forgets everything.
  void clear();
};

static const int MAX_SHADERS = 64;

void load_shader_compiler();
bool have_shader_compiler();
// Never null: every failure is fatal.
GAME_API Shader *create_shader(const char *file, const char *defines);
GAME_API void destroy_shader(Shader *s);
void set_shader(Shader *s);
void set_vs_constants(int start, const float *values, int count); // count float4s
void set_ps_constants(int start, const float *values, int count);
// Recompiles every shader whose files changed (all with force); errors go to the error bar.
void reload_shaders(bool force);
void release_all_shaders();

// Steps of the above, for tests.
bool read_shader_cache(Shader *s);
bool compile_shader(Shader *s);
bool shader_deps_changed(Shader *s);
