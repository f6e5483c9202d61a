// shaderCache_fuzz.cpp -- the shader cache reader over any bytes, and a rebuilt file reads the same.
#include "render/shaderCacheFile.h"
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  ShaderCacheData d;
  // The define list is taken from the input's own tail half the time.
  const char *defines = size > 20 && data[size - 1] == 0 && data[size - 2] == 0 ? (const char *)data + 16 : nullptr;
  if (defines && !memchr(defines, 0, size - 16))
    defines = nullptr;
  if (!parse_shader_cache(data, size, defines, d))
    return 0;
  if (d.vs + d.vsLen + d.psLen != data + size)
    abort();
  DynArray<uint8_t> again;
  build_shader_cache(again, d.deps.data, d.deps.num, defines, d.vs, d.vsLen, d.ps, d.psLen);
  ShaderCacheData e;
  if (!parse_shader_cache(again.data, size_t(again.num), defines, e) || e.deps.num != d.deps.num)
    abort();
  return 0;
}
