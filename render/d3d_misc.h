// d3d_misc.h -- the texture table with its cache by full path, sampler stages, the DDS loader,
// vertex declarations, instancing and GPU queries.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <d3d9.h>
#include "render/vsdElement.h"

static const int MAX_TEXTURES = 1000;

// One slot of the texture table; pointers to slots stay valid across device resets.
struct Texture
{
  IDirect3DTexture9 *tex; // null when released
  int width, height;      // as asked; 0 by 0 is the back-buffer size
  int levels, usage, format, pool;
  bool used;
};

Texture *create_texture(int width, int height, int levels, int usage, int format, int pool);
Texture *create_managed_texture(int width, int height);
// Textures from the cache go back through free_texture; releasing one here is an assertion.
void release_texture(Texture *tex);
IDirect3DTexture9 *get_d3d_texture(Texture *tex);
void *lock_texture(Texture *tex, int &pitch, bool discard);
void unlock_texture(Texture *tex);
void set_texture(int stage, Texture *tex);
void set_texture_filter(int stage, bool linear);
void set_texture_address(int stage, int u, int v, int w);

void release_default_pool_textures();
void recreate_default_pool_textures();
void release_all_textures();

GAME_API Texture *get_texture(const char *name, bool required);
GAME_API void free_texture(Texture *tex);
GAME_API void free_all_textures();

// A managed texture with the file's levels; every failure is fatal with the file's name.
Texture *load_dds_texture(const char *name);

GAME_API void flush_gpu();
GAME_API unsigned get_free_texmem();

IDirect3DVertexDeclaration9 *get_vdecl(const VsdElement *list);
void set_vdecl(IDirect3DVertexDeclaration9 *decl);
void release_all_vdecls();
GAME_API void set_instancing(int count);
