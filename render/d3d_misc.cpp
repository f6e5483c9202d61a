// d3d_misc.cpp -- the texture table and its cache, sampler stages, the DDS loader, GPU
// queries, vertex declarations and instancing.
//
// Texture slots are never moved: a slot pointer stays valid across resets, while the device
// texture of a default-pool slot is released and recreated around each reset.
#include "render/d3d_misc.h"
#include "render/d3d_device.h"
#include "render/ddsFormat.h"
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include <string.h>

// Keeps all textures in one fixed table and hands out pointers to its slots, with a path-keyed,
// reference-counted cache on top for those loaded from files. A slot records the size, usage,
// format and pool it was created with, which is what lets default-pool textures be rebuilt after a
// device reset: release_default_pool_textures goes before the reset,
// recreate_default_pool_textures after it. Vertex declarations are shared in a similar table,
// searched by content. Everything here goes through the global device, which must exist before a
// call that reaches it.
static Texture textures[MAX_TEXTURES];

struct TextureCacheEntry
{
  Texture *texture;
  int refcount;
  char path[260];
};
static DynArray<TextureCacheEntry> texture_cache;

// Builds the device texture from the description kept in the slot, for both first creation and
// recreation. On failure the slot's tex is null.
static HRESULT create_device_texture(Texture &t)
{
  UINT w = UINT(t.width), h = UINT(t.height);
  // A size of 0 by 0 means the back-buffer size. The slot itself keeps the zeros, so after a reset
  // from 800x600 to 1024x768 the same slot comes back as 1024x768.
  if (w == 0 && h == 0)
  {
    w = UINT(d3d_wd);
    h = UINT(d3d_ht);
  }
  t.tex = nullptr;
  HRESULT hr = d3d->CreateTexture(w, h, UINT(t.levels), DWORD(t.usage), D3DFORMAT(t.format), D3DPOOL(t.pool), &t.tex,
                                  nullptr);
  if (FAILED(hr))
    t.tex = nullptr;
  return hr;
}

// Takes the first unused slot. Returns null when the table is full or the device refuses the
// texture.
Texture *create_texture(int width, int height, int levels, int usage, int format, int pool)
{
  Texture *t = textures;
  while (t < textures + MAX_TEXTURES && t->used)
    t++;
  if (t == textures + MAX_TEXTURES)
  {
    debug("reached MAX_TEXTURES");
    return nullptr;
  }
  *t = Texture{nullptr, width, height, levels, usage, format, pool, false};
  HRESULT hr = create_device_texture(*t);
  if (FAILED(hr))
  {
    debug("error creating texture (code 0x%08X)", unsigned(hr));
    return nullptr;
  }
  // Set only after success, so a failed creation leaves the slot free for the next call.
  t->used = true;
  return t;
}

Texture *create_managed_texture(int width, int height)
{
  return create_texture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
}

static bool is_cached_texture(const Texture *tex)
{
  for (int i = 0; i < texture_cache.size(); i++)
    if (texture_cache[i].texture == tex)
      return true;
  return false;
}

static void release_slot(Texture *tex)
{
  if (tex->tex)
    tex->tex->Release();
  *tex = Texture{};
}

void release_texture(Texture *tex)
{
  if (!tex)
    return;
  // A cached texture has to go through free_texture; releasing it here would leave its cache entry
  // pointing at an emptied slot that a new texture could take over.
  G_ASSERT(!is_cached_texture(tex));
  release_slot(tex);
}

IDirect3DTexture9 *get_d3d_texture(Texture *tex) { return tex ? tex->tex : nullptr; }

// Locks level 0 only. On failure it returns null and leaves pitch as it was.
void *lock_texture(Texture *tex, int &pitch, bool discard)
{
  if (!tex || !tex->tex)
    return nullptr;
  D3DLOCKED_RECT lr;
  HRESULT hr = tex->tex->LockRect(0, &lr, nullptr, D3DLOCK_NOSYSLOCK | (discard ? D3DLOCK_DISCARD : 0));
  if (FAILED(hr))
  {
    debug("error locking texture (code 0x%08X)", unsigned(hr));
    return nullptr;
  }
  pitch = lr.Pitch;
  return lr.pBits;
}

void unlock_texture(Texture *tex)
{
  if (tex && tex->tex)
    tex->tex->UnlockRect(0);
}

void set_texture(int stage, Texture *tex) { d3d->SetTexture(DWORD(stage), get_d3d_texture(tex)); }

void set_texture_filter(int stage, bool linear)
{
  DWORD f = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  d3d->SetSamplerState(DWORD(stage), D3DSAMP_MINFILTER, f);
  d3d->SetSamplerState(DWORD(stage), D3DSAMP_MAGFILTER, f);
  d3d->SetSamplerState(DWORD(stage), D3DSAMP_MIPFILTER, f);
}

void set_texture_address(int stage, int u, int v, int w)
{
  // The order matters: v falls back to u first, then w to the settled v, so (1, -1, -1) clamps all
  // three axes.
  if (v < 0)
    v = u;
  if (w < 0)
    w = v;
  auto mode = [](int code) -> DWORD { return code == 0 ? D3DTADDRESS_WRAP : code == 2 ? D3DTADDRESS_BORDER : D3DTADDRESS_CLAMP; };
  d3d->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSU, mode(u));
  d3d->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSV, mode(v));
  d3d->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSW, mode(w));
}

// Direct3D 9 cannot reset while default-pool resources exist, and a texture still bound to a stage
// is kept alive by the device, so the stages are emptied before the releases.
void release_default_pool_textures()
{
  for (DWORD s = 0; s < 32; s++)
    d3d->SetTexture(s, nullptr);
  // The vertex-texture samplers hold textures too, which would keep Reset from succeeding.
  for (DWORD s = D3DVERTEXTEXTURESAMPLER0; s <= D3DVERTEXTEXTURESAMPLER3; s++)
    d3d->SetTexture(s, nullptr);
  for (Texture &t : textures)
    if (t.used && t.pool == D3DPOOL_DEFAULT && t.tex)
    {
      // The slot stays used and keeps its description, which is how recreate_default_pool_textures
      // finds it again.
      t.tex->Release();
      t.tex = nullptr;
    }
}

void recreate_default_pool_textures()
{
  for (Texture &t : textures)
    if (t.used && t.pool == D3DPOOL_DEFAULT)
    {
      // After a failure the slot remains in use with a null texture: binding it clears the stage
      // and locking it returns null.
      HRESULT hr = create_device_texture(t);
      if (FAILED(hr))
        debug("error recreating texture (code 0x%08X)", unsigned(hr));
    }
}

void release_all_textures()
{
  for (Texture &t : textures)
    release_slot(&t);
}

// Matches on the full path, ignoring case. Each successful call adds one reference, to be given
// back with one free_texture.
Texture *get_texture(const char *name, bool required)
{
  TempString<260> path = make_full_path(name);
  for (int i = 0; i < texture_cache.size(); i++)
    if (_stricmp(texture_cache[i].path, path) == 0)
    {
      texture_cache[i].refcount++;
      return texture_cache[i].texture;
    }
  Texture *tex = load_dds_texture(name);
  if (!tex)
  {
    if (required)
      fatal("Can't load texture from '%s'", path.text);
    return nullptr;
  }
  TextureCacheEntry e;
  e.texture = tex;
  e.refcount = 1;
  strcpy(e.path, path);
  texture_cache.append(e);
  return tex;
}

// After two get_texture calls for one file, the first free only lowers the count from 2 to 1 and
// the second releases the slot. A texture that is not in the cache is ignored.
void free_texture(Texture *tex)
{
  for (int i = 0; i < texture_cache.size(); i++)
    if (texture_cache[i].texture == tex)
    {
      if (--texture_cache[i].refcount > 0)
        return;
      texture_cache.removeFast(i, 1);
      release_slot(tex);
      return;
    }
}

void free_all_textures()
{
  for (int i = 0; i < texture_cache.size(); i++)
    release_slot(texture_cache[i].texture);
  texture_cache.release();
}

// Every level is copied row by row, each row bounded by the locked pitch, from data the
// header walk has proved to be inside the file.
Texture *load_dds_texture(const char *name)
{
  TempString<260> path = make_full_path(name);
  DynArray<uint8_t> file;
  if (!read_whole_file(path, file))
    fatal("Error loading file '%s'", path.text);
  const uint8_t *pixels;
  uint64_t size0;
  uint32_t format;
  int width, height, levels;
  if (!parse_dds_header(file.data, size_t(file.num), pixels, size0, format, width, height, levels))
    fatal("Texture '%s' is not a DDS", path.text);
  // A size0 of 0 skips both this check and the copy loop, so the texture is created but not
  // filled.
  if (size0 != 0 && dds_levels_bytes(format, width, height, levels) > uint64_t(file.num - DDS_HEADER_BYTES))
    fatal("Texture '%s' is shorter than its levels", path.text);
  Texture *tex = create_texture(width, height, levels, 0, int(format), D3DPOOL_MANAGED);
  if (!tex)
    fatal("Error creating texture from '%s'", path.text);
  for (int i = 0; i < levels && size0 != 0; i++)
  {
    DdsLevel l = dds_level(format, width, height, i);
    D3DLOCKED_RECT lr;
    HRESULT hr = tex->tex->LockRect(UINT(i), &lr, nullptr, 0);
    if (FAILED(hr))
      fatal("error loading texture '%s' (code 0x%08X)", path.text, unsigned(hr));
    D3DSURFACE_DESC desc;
    tex->tex->GetLevelDesc(UINT(i), &desc);
    // Measures the level the device really made, so that the smaller row count of file and device
    // limits the copy.
    DdsLevel locked = dds_level(format, int(desc.Width), int(desc.Height), 0);
    uint32_t rows = l.rows < locked.rows ? l.rows : locked.rows;
    // With 64-byte file rows and a pitch of 128, 64 bytes are copied per row while the destination
    // advances by 128.
    size_t row = l.row_bytes < uint32_t(lr.Pitch) ? l.row_bytes : size_t(lr.Pitch);
    for (uint32_t y = 0; y < rows; y++)
      memcpy((uint8_t *)lr.pBits + size_t(y) * lr.Pitch, pixels + size_t(y) * l.row_bytes, row);
    tex->tex->UnlockRect(UINT(i));
    // Advances by the level's full size in the file, even if fewer rows were copied, so the next
    // level starts at its own data.
    pixels += l.bytes;
  }
  debug("loaded DDS texture '%s'", path.text);
  return tex;
}

void flush_gpu()
{
  if (!flush_query)
    return; // no query (creation failed or a reset is pending): nothing to wait on
  flush_query->Issue(D3DISSUE_END);
  // Blocks the CPU until the GPU has reached the query. The flush flag pushes queued commands out,
  // without which the wait might not end; an error code also ends the loop.
  while (flush_query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
  {
  }
}

unsigned get_free_texmem()
{
  G_ASSERT(d3d);
  return d3d->GetAvailableTextureMem();
}

static const int MAX_VDECLS = 64;
static IDirect3DVertexDeclaration9 *vdecls[MAX_VDECLS];

// Returns an existing declaration with the same elements or creates one in the first free entry.
// The table owns the result, so callers share it and do not release it.
IDirect3DVertexDeclaration9 *get_vdecl(const VsdElement *list)
{
  VertexElement9 elements[MAX_VDECL_LEN];
  int n = convert_vsd(list, elements);
  for (IDirect3DVertexDeclaration9 *decl : vdecls)
  {
    UINT count = 0;
    // The equal count also guarantees that the declaration fits in the local array filled next.
    if (!decl || FAILED(decl->GetDeclaration(nullptr, &count)) || count != UINT(n))
      continue;
    VertexElement9 have[MAX_VDECL_LEN];
    if (SUCCEEDED(decl->GetDeclaration((D3DVERTEXELEMENT9 *)have, &count)) && same_vertex_elements(have, int(count), elements, n))
      return decl;
  }
  for (IDirect3DVertexDeclaration9 *&decl : vdecls)
    if (!decl)
    {
      HRESULT hr = d3d->CreateVertexDeclaration((const D3DVERTEXELEMENT9 *)elements, &decl);
      if (FAILED(hr))
      {
        decl = nullptr;
        debug("VSD:");
        // The last element is the end marker, so it is not printed.
        for (int i = 0; i < n - 1; i++)
          debug("  %4u %2u %2u %2u %2u", unsigned(list[i].offset), unsigned(list[i].stream), unsigned(list[i].type),
                unsigned(list[i].usage), unsigned(list[i].usageIndex));
        fatal("failed to create vertex declaration (code 0x%08X)", unsigned(hr));
      }
      return decl;
    }
  fatal("reached maximum vertex declaration count");
}

void set_vdecl(IDirect3DVertexDeclaration9 *decl) { d3d->SetVertexDeclaration(decl); }

// Pointers handed out earlier by get_vdecl are no longer valid after this.
void release_all_vdecls()
{
  for (IDirect3DVertexDeclaration9 *&decl : vdecls)
    if (decl)
    {
      decl->Release();
      decl = nullptr;
    }
}

void set_instancing(int count)
{
  if (count > 0)
  {
    // Stream 0 is replayed count times while stream 1 advances one element per instance. The
    // setting persists on the device, so a count of 0 must restore plain stepping before ordinary
    // draws.
    if (FAILED(d3d->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | UINT(count))) ||
        FAILED(d3d->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u)))
      fatal("failed SetStreamSourceFreq");
    return;
  }
  d3d->SetStreamSourceFreq(0, 1);
  d3d->SetStreamSourceFreq(1, 1);
}
