// shaderCacheFile.h -- the shader cache file: its name from the shader's file and define list,
// and its bytes read and written in memory.
//
// Layout: magic, D, V, P (u32), D bytes of dependency names (each NUL-terminated, then one more
// NUL, then the define list the code was compiled with), V bytes of vertex and P bytes of pixel
// shader code. The define list lets a reader tell apart lists whose file names coincide; a file
// that ends its block right after the names was compiled without defines.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "libs/inc/cont/dynArray.h"

static const uint32_t SHADER_CACHE_MAGIC = 0x20100715;
static const int SHADER_NAME_LEN = 260; // a dependency name with its NUL

// Bytes of a define list (strings ending with an empty one), the final empty string included;
// 1 for a null list.
int define_list_size(const char *defines);
// String by string up to the empty string; null equals an empty list.
bool define_lists_equal(const char *a, const char *b);

// "cache/<file><suffix>.cache", the suffix an at sign and the string for every string of the
// list, each character that is not an ASCII letter or digit made an underscore. False when it
// does not fit in size bytes.
bool make_shader_cache_name(const char *file, const char *defines, char *out, int size);

struct ShaderCacheData
{
  DynArray<const char *> deps; // pointing into the file's bytes
  const uint8_t *vs, *ps;
  int vsLen, psLen;
};

// True only for a whole, well-formed file whose define list equals `defines`.
bool parse_shader_cache(const uint8_t *data, size_t len, const char *defines, ShaderCacheData &out);
// The file's bytes for these dependency names, defines and code.
void build_shader_cache(DynArray<uint8_t> &out, const char *const *deps, int numDeps, const char *defines,
                        const void *vs, int vsLen, const void *ps, int psLen);
