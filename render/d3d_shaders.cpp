// d3d_shaders.cpp -- the shader table, the cache files, run-time compilation through
// "d3dcompiler_43.dll" and the hot-reload pass.
//
// An entry is free exactly when its vertex shader is null (and during its own recompile). Its
// dependency list is what its last compile or cache load read, in reading order.
#include "render/d3d_shaders.h"
#include "render/d3d_device.h"
#include "render/ddsFormat.h"
#include "render/errorBar.h"
#include "render/shaderCacheFile.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/fileStream.h"
#include "libs/inc/misc/paths.h"
#include <d3dcompiler.h>
#include <stdio.h>
#include <string.h>

// Callers hold addresses into this table, so an entry stays in its slot while it is in use,
// reloads included.
static Shader shaders[MAX_SHADERS];

// The library and both functions are set together or not at all, so testing compile_fn is enough
// to know that all three exist.
static HMODULE compiler_dll;
static pD3DCompile compile_fn;
static pD3DDisassemble disassemble_fn;
static bool errors_to_screen;

void Shader::clear()
{
  if (vs)
    vs->Release();
  if (ps)
    ps->Release();
  vs = nullptr;
  ps = nullptr;
  deps.release();
  file[0] = 0;
  defines[0] = 0;
  refcount = 0;
  G_ASSERT(empty());
}

bool have_shader_compiler() { return compile_fn != nullptr; }

void load_shader_compiler()
{
  compiler_dll = LoadLibraryA("d3dcompiler_43.dll");
  if (compiler_dll)
  {
    compile_fn = (pD3DCompile)(void *)GetProcAddress(compiler_dll, "D3DCompile");
    disassemble_fn = (pD3DDisassemble)(void *)GetProcAddress(compiler_dll, "D3DDisassemble");
    // Both are required, since compile_hlsl disassembles what it compiled without testing the
    // pointer.
    if (!compile_fn || !disassemble_fn)
    {
      FreeLibrary(compiler_dll);
      compiler_dll = nullptr;
      compile_fn = nullptr;
      disassemble_fn = nullptr;
    }
  }
  debug(compiler_dll ? "shader compiler available" : "no shader compiler");
}

// The cache file's full path; false when it does not fit, and then the cache is skipped.
static bool cache_path(const Shader *s, TempString<260> &path)
{
  char name[260];
  // The sum must leave room for the ending zero: 200 and 59 characters fit in 260 bytes, 200 and
  // 60 do not.
  if (!make_shader_cache_name(s->file, s->defines, name, sizeof name) || strlen(app_path) + strlen(name) >= 260)
    return false;
  path = make_full_path(name);
  return true;
}

static void add_shader_dependency(Shader *s, const char *name)
{
  ShaderDependency d;
  size_t n = strnlen(name, sizeof d.name - 1);
  memcpy(d.name, name, n);
  d.name[n] = 0;
  d.time = have_shader_compiler() ? get_file_time(make_full_path(d.name)) : 0;
  s->deps.append(d);
}

// Any difference counts, an older time too, so putting back an old copy of a file triggers a
// reload. The list is empty after a compile that could not even open the main file; that counts as
// changed, so the compile is retried.
bool shader_deps_changed(Shader *s)
{
  if (!have_shader_compiler())
    return false;
  if (s->deps.isEmpty())
    return true;
  for (int i = 0; i < s->deps.size(); i++)
    if (get_file_time(make_full_path(s->deps[i].name)) != s->deps[i].time)
      return true;
  return false;
}

// Bytecode copied into words and closed by an end token, so the device reads nothing past it.
static DynArray<DWORD> code_words(const uint8_t *code, int len)
{
  DynArray<DWORD> words;
  // The length is rounded up to whole words, plus one for the token: 10 bytes need 3 words and get
  // 4.
  words.resize((len + 3) / 4 + 1);
  memset(words.data, 0, size_t(words.num) * 4);
  memcpy(words.data, code, size_t(len));
  words.last() = 0x0000FFFF;
  return words;
}

// On false neither shader object is left in the entry, so create_shader can go on to compile;
// compile_shader clears the dependencies gathered here.
bool read_shader_cache(Shader *s)
{
  G_ASSERT(s);
  s->deps.clear();
  TempString<260> path;
  if (!cache_path(s, path))
    return false;
  DynArray<uint8_t> bytes;
  ShaderCacheData cache;
  if (!read_whole_file(path, bytes) || !parse_shader_cache(bytes.data, size_t(bytes.num), s->defines, cache))
    return false;
  for (int i = 0; i < cache.deps.size(); i++)
    add_shader_dependency(s, cache.deps[i]);
  // A cache older than one of the files it was built from is stale. Without a compiler it could
  // not be rebuilt, so it is taken whatever its age.
  if (have_shader_compiler())
  {
    int64_t cache_time = get_file_time(path);
    for (int i = 0; i < s->deps.size(); i++)
      if (s->deps[i].time > cache_time)
        return false;
  }
  DynArray<DWORD> vs = code_words(cache.vs, cache.vsLen), ps = code_words(cache.ps, cache.psLen);
  if (FAILED(d3d->CreateVertexShader(vs.data, &s->vs)))
  {
    s->vs = nullptr;
    return false;
  }
  if (FAILED(d3d->CreatePixelShader(ps.data, &s->ps)))
  {
    s->ps = nullptr;
    s->vs->Release();
    s->vs = nullptr;
    return false;
  }
  debug("loaded shader '%s' from cache", s->file);
  return true;
}

// The compiler's include callback: names resolve against the data folder and are recorded.
class MyShaderInclude : public ID3DInclude
{
public:
  Shader *shader;
  explicit MyShaderInclude(Shader *s) : shader(s) {}

  // Both include forms are handled alike, and the including file is ignored. The buffer lives
  // until Close, and a file is recorded only after it was read in full.
  HRESULT STDMETHODCALLTYPE Open(D3D_INCLUDE_TYPE, const char *name, const void *, const void **data, UINT *size) override
  {
    G_ASSERT(data);
    G_ASSERT(size);
    *data = nullptr;
    *size = 0;
    FILE *f = fopen(make_full_path(name), "rb");
    if (!f)
      return D3DERR_INVALIDCALL;
    long len = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (len < 0 || fseek(f, 0, SEEK_SET) != 0)
    {
      fclose(f);
      return D3DERR_INVALIDCALL;
    }
    void *buf = dlmalloc(size_t(len) + 1);
    if (!buf)
    {
      fclose(f);
      return E_OUTOFMEMORY;
    }
    bool ok = fread(buf, 1, size_t(len), f) == size_t(len);
    fclose(f);
    if (!ok)
    {
      dlfree(buf);
      return D3DERR_INVALIDCALL;
    }
    *data = buf;
    *size = UINT(len);
    add_shader_dependency(shader, name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close(const void *data) override
  {
    dlfree(const_cast<void *>(data));
    return S_OK;
  }
};

static void release_blob(ID3DBlob *&b)
{
  if (b)
    b->Release();
  b = nullptr;
}

// The listing's first comment line that counts instruction slots.
static void log_slot_line(const char *file, const char *entry, const char *text, size_t len)
{
  const char *p = text, *end = text + len;
  while (p < end && *p)
  {
    const char *e = p;
    while (e < end && *e && *e != '\n' && *e != '\r')
      e++;
    if (e - p >= 2 && p[0] == '/' && p[1] == '/')
    {
      const char *hit = p + 2;
      // The text searched for is 17 characters long, so hit + 17 <= e keeps the comparison inside
      // the line.
      for (; hit + 17 <= e; hit++)
        if (memcmp(hit, " instruction slot", 17) == 0)
          break;
      if (hit + 17 <= e)
      {
        debug("%s (%s): %.*s", file, entry, int(e - p - 2), p + 2);
        return;
      }
    }
    if (e + 1 < end && e[0] == '\r' && e[1] == '\n')
      e++;
    p = e < end && *e ? e + 1 : end;
  }
}

// Builds one stage; both come from the same file, told apart by entry and by the macro PSH or VSH.
// The caller owns the returned blob; null means failure, already logged.
static ID3DBlob *compile_hlsl(const char *file, const char *entry, const char *profile, Shader *s)
{
  D3D_SHADER_MACRO macros[130]; // a 512-byte list holds at most 128 pairs
  int n = 0;
  // defines is a run of name and value strings, each closed by a zero, and an empty name ends it:
  // A, 1, B, 2 gives two pairs. The loop stops early enough to leave two places for the stage
  // macro and the null pair that ends the array.
  for (const char *p = s->defines; *p && n < int(sizeof macros / sizeof *macros) - 2;)
  {
    const char *value = p + strlen(p) + 1;
    if (!*value)
      break;
    macros[n++] = D3D_SHADER_MACRO{p, value};
    p = value + strlen(value) + 1;
  }
  macros[n++] = D3D_SHADER_MACRO{strcmp(entry, "psh") == 0 ? "PSH" : "VSH", " 1"};
  macros[n] = D3D_SHADER_MACRO{nullptr, nullptr};

  MyShaderInclude include(s);
  const void *source = nullptr;
  UINT size = 0;
  ID3DBlob *code = nullptr, *errors = nullptr;
  // Opened through the include object so that the main file is found by the same path rule and
  // recorded as a dependency too.
  HRESULT hr = include.Open(D3D_INCLUDE_LOCAL, file, nullptr, &source, &size);
  if (SUCCEEDED(hr))
  {
    hr = compile_fn(source, size, file, macros, &include, entry, profile, 0x48001, 0, &code, &errors);
    include.Close(source);
  }
  if (errors)
  {
    const char *text = (const char *)errors->GetBufferPointer();
    int len = int(errors->GetBufferSize());
    debug("HLSL '%s', func '%s':", file, entry);
    debug("%.*s", len, text);
    if (errors_to_screen)
    {
      char heading[600];
      snprintf(heading, sizeof heading, "HLSL '%s', func '%s':", file, entry);
      append_error_message(heading, -1);
      append_error_message(text, len);
    }
    release_blob(errors);
  }
  if (code)
  {
    ID3DBlob *listing = nullptr;
    if (SUCCEEDED(disassemble_fn(code->GetBufferPointer(), code->GetBufferSize(), 0, nullptr, &listing)) && listing)
      log_slot_line(file, entry, (const char *)listing->GetBufferPointer(), listing->GetBufferSize());
    release_blob(listing);
  }
  if (FAILED(hr) || !code)
  {
    debug("FAILED to compile HLSL shader '%s', func '%s'", file, entry);
    release_blob(code);
    return nullptr;
  }
  return code;
}

static void write_shader_cache(Shader *s, ID3DBlob *vs, ID3DBlob *ps)
{
  TempString<260> path;
  if (!cache_path(s, path))
    return;
  DynArray<const char *> names;
  for (int i = 0; i < s->deps.size(); i++)
    names.append(s->deps[i].name);
  DynArray<uint8_t> bytes;
  build_shader_cache(bytes, names.data, names.num, s->defines, vs->GetBufferPointer(), int(vs->GetBufferSize()),
                     ps->GetBufferPointer(), int(ps->GetBufferSize()));
  try
  {
    FileOutputStream out;
    if (!out.open(path, "wb"))
      throw OutputStream::Exception("can't open file", -1);
    out.write(bytes.data, bytes.num);
    out.close();
  }
  catch (const OutputStream::Exception &)
  {
    // A partly written file would be found by the next read_shader_cache, so it is removed. The
    // failure is not passed on: the shader works and only has to be compiled again next time.
    remove(path);
  }
}

// s->vs and s->ps are overwritten, not released, so the caller must have put old objects aside. If
// the pixel stage fails, s->vs still holds the new vertex shader, which create_shader drops
// through clear and reload_shaders releases itself. Both stages add to one dependency list, so the
// main file appears twice.
bool compile_shader(Shader *s)
{
  G_ASSERT(s);
  s->deps.clear();
  ID3DBlob *vs = compile_hlsl(s->file, "vsh", "vs_3_0", s);
  if (!vs)
    return false;
  if (FAILED(d3d->CreateVertexShader((const DWORD *)vs->GetBufferPointer(), &s->vs)))
  {
    s->vs = nullptr;
    debug("can't create vertex shader from '%s'", s->file);
    release_blob(vs);
    return false;
  }
  ID3DBlob *ps = compile_hlsl(s->file, "psh", "ps_3_0", s);
  if (!ps || FAILED(d3d->CreatePixelShader((const DWORD *)ps->GetBufferPointer(), &s->ps)))
  {
    s->ps = nullptr;
    if (ps)
      debug("can't create pixel shader from '%s'", s->file);
    release_blob(vs);
    release_blob(ps);
    return false;
  }
  write_shader_cache(s, vs, ps);
  release_blob(vs);
  release_blob(ps);
  return true;
}

// Entries are shared by file and defines, and each call adds a reference to be given back through
// destroy_shader. The file name is compared exactly, so another spelling of a path makes a second
// entry. The cache is tried before the compiler.
Shader *create_shader(const char *file, const char *defines)
{
  for (Shader &s : shaders)
    if (s.vs && strcmp(s.file, file) == 0 && define_lists_equal(s.defines, defines))
    {
      s.refcount++;
      return &s;
    }
  Shader *s = shaders;
  while (s < shaders + MAX_SHADERS && s->vs)
    s++;
  if (s == shaders + MAX_SHADERS)
    fatal("reached maximum shader count!");
  TempString<260> name(file);
  strcpy(s->file, name);
  int n = define_list_size(defines);
  G_ASSERT(n<=int(sizeof(s->defines)));
  memcpy(s->defines, defines && *defines ? defines : "", size_t(n));
  if (read_shader_cache(s) || (have_shader_compiler() && compile_shader(s)))
  {
    s->refcount++;
    return s;
  }
  s->clear();
  fatal("can't create shader from %s'%s'", have_shader_compiler() ? "" : "cache for ", file);
}

// The last release frees the slot for another shader, so the pointer must not be used after it.
void destroy_shader(Shader *s)
{
  if (!s)
    return;
  G_ASSERT(s->refcount>0);
  if (--s->refcount == 0)
    s->clear();
}

void set_shader(Shader *s)
{
  d3d->SetVertexShader(s ? s->vs : nullptr);
  d3d->SetPixelShader(s ? s->ps : nullptr);
}

// count is in registers of four floats: start 4 and count 2 read eight floats into c4 and c5.
void set_vs_constants(int start, const float *values, int count) { d3d->SetVertexShaderConstantF(UINT(start), values, UINT(count)); }
void set_ps_constants(int start, const float *values, int count) { d3d->SetPixelShaderConstantF(UINT(start), values, UINT(count)); }

void reload_shaders(bool force)
{
  if (!have_shader_compiler())
    return;
  bool first = true;
  for (Shader &s : shaders)
  {
    if (!s.vs || !(force || shader_deps_changed(&s)))
      continue;
    // Old messages are wiped only when something is really recompiled, so errors from an earlier
    // pass stay up while no file changes.
    if (first)
    {
      errors_to_screen = true;
      set_error_message(nullptr);
      first = false;
    }
    // Kept aside until the new pair exists, so a broken edit leaves the working shader in place.
    // After a failure the list holds the new times of the files read, so the compile is retried
    // when one of those changes.
    IDirect3DVertexShader9 *old_vs = s.vs;
    IDirect3DPixelShader9 *old_ps = s.ps;
    s.vs = nullptr;
    s.ps = nullptr;
    if (compile_shader(&s))
    {
      debug("reloaded shader '%s'", s.file);
      old_vs->Release();
      if (old_ps)
        old_ps->Release();
      continue;
    }
    char text[320];
    snprintf(text, sizeof text, "FAILED to reload shader '%s'", s.file);
    append_error_message(text, -1);
    if (s.vs)
      s.vs->Release();
    if (s.ps)
      s.ps->Release();
    s.vs = old_vs;
    s.ps = old_ps;
  }
  errors_to_screen = false;
}

// Reference counts are ignored: each entry is emptied even if callers still hold it. close_d3d
// calls this before it releases the device.
void release_all_shaders()
{
  for (Shader &s : shaders)
    s.clear();
  if (compiler_dll)
    FreeLibrary(compiler_dll);
  compiler_dll = nullptr;
  compile_fn = nullptr;
  disassemble_fn = nullptr;
}
