// shaderCacheFile.cpp -- cache file names, and reading and writing the cache bytes.
#include "render/shaderCacheFile.h"
#include <string.h>

// Turns a shader's file name and define list into a cache name, and packs or unpacks the cache's
// bytes. The comparison, the parser and the builder all measure lists with define_list_size, which
// counts the closing empty string, so a null list and an empty one both come to 1.
// build_shader_cache writes the parts in the order in which parse_shader_cache walks them. The
// parser hands back pointers into its input, so those bytes must outlive the result.
int define_list_size(const char *defines)
{
  if (!defines)
    return 1;
  const char *p = defines;
  while (*p)
    p += strlen(p) + 1;
  return int(p - defines) + 1;
}

bool define_lists_equal(const char *a, const char *b)
{
  int na = define_list_size(a), nb = define_list_size(b);
  if (na != nb)
    return false;
  // Size 1 means null or empty, and testing it first keeps a null pointer away from memcmp.
  return na == 1 || memcmp(a, b, size_t(na)) == 0;
}

bool make_shader_cache_name(const char *file, const char *defines, char *out, int size)
{
  int n = 0;
  auto put = [&](char c) {
    // n counts on past the end of the buffer, so one comparison at the end tells whether the whole
    // name and its NUL fitted.
    if (n < size)
      out[n] = c;
    n++;
  };
  for (const char *p = "cache/"; *p; p++)
    put(*p);
  for (const char *p = file; *p; p++)
    put(*p);
  for (const char *s = defines; s && *s; s += strlen(s) + 1)
  {
    put('@');
    for (const char *p = s; *p; p++)
    {
      char c = *p;
      bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      put(alnum ? c : '_');
    }
  }
  for (const char *p = ".cache"; *p; p++)
    put(*p);
  put(0);
  if (n > size)
  {
    if (size > 0)
      out[0] = 0;
    return false;
  }
  return true;
}

namespace
{
uint32_t u32_at(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put_u32(DynArray<uint8_t> &out, uint32_t v)
{
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  out.appendMany(4, b);
}
} // namespace

bool parse_shader_cache(const uint8_t *data, size_t len, const char *defines, ShaderCacheData &out)
{
  out.deps.clear();
  if (len < 16 || u32_at(data) != SHADER_CACHE_MAGIC)
    return false;
  uint64_t d = u32_at(data + 4), v = u32_at(data + 8), p = u32_at(data + 12);
  // The sum is 64-bit, so large lengths can't wrap round to match len; the code lengths must also
  // fit the int fields.
  if (16 + d + v + p != len || v > 0x7FFFFFFF || p > 0x7FFFFFFF)
    return false;
  const char *block = (const char *)data + 16, *end = block + d;
  const char *s = block;
  for (;;)
  {
    const void *nul = memchr(s, 0, size_t(end - s));
    if (!nul)
      return false; // a name runs past the block
    size_t l = size_t((const char *)nul - s);
    if (l >= size_t(SHADER_NAME_LEN))
      return false;
    // Steps past the NUL before the test for an empty name, so the loop leaves s at the start of
    // the define list.
    s += l + 1;
    if (l == 0)
      break;
    out.deps.append(s - l - 1);
  }
  // The stored define list: absent means none; else whole, ending the block.
  if (s == end)
  {
    if (define_list_size(defines) != 1)
      return false;
  }
  else
  {
    int n = define_list_size(defines);
    if (end - s != n || memcmp(s, defines ? defines : "", size_t(n)) != 0)
      return false;
  }
  out.vs = (const uint8_t *)end;
  out.vsLen = int(v);
  out.ps = out.vs + v;
  out.psLen = int(p);
  return true;
}

void build_shader_cache(DynArray<uint8_t> &out, const char *const *deps, int numDeps, const char *defines,
                        const void *vs, int vsLen, const void *ps, int psLen)
{
  // The added byte is the empty name that ends the dependencies: "a.h" without defines gives 1 + 1
  // + 4 = 6.
  int d = define_list_size(defines) + 1;
  for (int i = 0; i < numDeps; i++)
    d += int(strlen(deps[i])) + 1;
  out.clear();
  put_u32(out, SHADER_CACHE_MAGIC);
  put_u32(out, uint32_t(d));
  put_u32(out, uint32_t(vsLen));
  put_u32(out, uint32_t(psLen));
  for (int i = 0; i < numDeps; i++)
    out.appendMany(int(strlen(deps[i])) + 1, (const uint8_t *)deps[i]);
  uint8_t nul = 0;
  out.append(nul);
  int n = define_list_size(defines);
  out.appendMany(n, (const uint8_t *)(defines && *defines ? defines : ""));
  out.appendMany(vsLen, (const uint8_t *)vs);
  out.appendMany(psLen, (const uint8_t *)ps);
}
