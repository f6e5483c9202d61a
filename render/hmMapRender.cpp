// hmMapRender.cpp -- the world map texture, redrawn on the device whenever the land is refreshed.
#include "render/hmMapRender.h"
#include "render/hmRender.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/worldShaders.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"
#include <initializer_list>

namespace HeightmapRenderer
{
Texture *mapTex;
}
using namespace HeightmapRenderer;

static const int MAP_SIZE = 512;
// Six indices for each of 256 * 256 quads, so a map that is wet everywhere still fits.
static const int MAP_IB_INDICES = 393216;

static VertexBuffer *map_water_vb;
static IndexBuffer *map_water_ib;
static IDirect3DVertexDeclaration9 *map_water_decl;
static Shader *map_surf_shader, *map_water_shader, *map_light_shader;

void init_world_map()
{
  // Must follow MapWaterVertex: the two 16-bit coordinates at byte 0, then depth and foam together
  // at byte 4.
  static const VsdElement layout[] = {{0, 0, 6, 0, 0}, {4, 0, 2, 3, 0}, VSD_END};
  map_water_decl = get_vdecl(layout);
  mapTex = create_rt_texture(MAP_SIZE, MAP_SIZE, 1);
  if (!mapTex)
    fatal("can't create world map texture");
  map_water_vb = create_vb(MAP_WATER_VERTS * int(sizeof(MapWaterVertex)), 0);
  if (!map_water_vb)
    fatal("Can't create map water VB");
  map_water_ib = create_ib(MAP_IB_INDICES, 0);
  if (!map_water_ib)
    fatal("Can't create map water IB");
  map_surf_shader = create_world_shader(WS_MAP_SURF);
  map_water_shader = create_world_shader(WS_MAP_WATER);
  map_light_shader = create_world_shader(WS_MAP_LIGHT);
}

// close_land_render calls this, and init_land_render calls that before creating anything, so on
// the first start every pointer here is still null. Nulling them afterwards keeps a second close
// from releasing the same object twice.
void close_world_map()
{
  for (Shader **s : {&map_surf_shader, &map_water_shader, &map_light_shader})
  {
    destroy_shader(*s);
    *s = nullptr;
  }
  release_vb(map_water_vb);
  release_ib(map_water_ib);
  release_texture(mapTex);
  map_water_vb = nullptr;
  map_water_ib = nullptr;
  mapTex = nullptr;
}

static void set_map_quad_constants()
{
  const float quad[4] = {1, 1, 0, 0};
  // Read as scale and offset, this takes -1..1 to 0..1 with y flipped, shifted by 1/512. That is
  // half a texel of the 256-texel colour textures: x = -1 gives 1/512 and x = 1 gives 1 + 1/512.
  const float uv[4] = {0.5f, -0.5f, 0.5f + 1.0f / MAP_SIZE, 0.5f + 1.0f / MAP_SIZE};
  set_vs_constants(16, quad, 1);
  set_vs_constants(17, uv, 1);
}

// The indices are built first because they tell whether there is any water; a dry map returns
// before the vertex buffer is locked or any state is changed.
static void draw_map_water()
{
  uint16_t *ip = (uint16_t *)lock_ib(map_water_ib, 0, MAP_IB_INDICES * 2);
  G_ASSERT(ip);
  int main_quads, last_quads;
  build_map_water_indices(ip, main_quads, last_quads);
  unlock_ib(map_water_ib);
  if (main_quads == 0 && last_quads == 0)
    return;
  MapWaterVertex *v = (MapWaterVertex *)lock_vb(map_water_vb, 0, MAP_WATER_VERTS * int(sizeof(MapWaterVertex)));
  G_ASSERT(v);
  build_map_water_vertices(v);
  unlock_vb(map_water_vb);
  set_vdecl(map_water_decl);
  set_shader(map_water_shader);
  set_blend_alpha();
  set_ib(map_water_ib);
  set_vb(0, map_water_vb, 0, sizeof(MapWaterVertex));
  if (main_quads > 0)
    draw_indexed(D3DPT_TRIANGLELIST, 0, 0, MAP_WATER_VERTS, 0, 2 * main_quads);
  // The last quads lie directly behind the main ones in the index buffer, hence the start at 6 *
  // main_quads. Their indices count from row 254, so the base vertex 254 * 257 = 65278 is added
  // back here.
  if (last_quads > 0)
    draw_indexed(D3DPT_TRIANGLELIST, MAP_LAST_GROUP_BASE, 0, MAP_LAST_GROUP_VERTS, 6 * main_quads, 2 * last_quads);
}

// The order of the passes matters: the surface overwrites the old map without blending, water is
// blended over it, and the lighting is multiplied in last so that it shades the water too. mapTex
// is still the render target on return, so later drawing has to set its own.
void render_world_map()
{
  set_render_target(mapTex, 0, false);
  set_blend_none();
  set_map_quad_constants();
  set_shader(map_surf_shader);
  Texture *stages[3] = {colrTex, topcTex, detailTex};
  for (int s = 0; s < 3; s++)
  {
    set_texture(s, stages[s]);
    set_texture_address(s, 0, 0, 0);
  }
  draw_postfx();
  draw_map_water();
  // High quality lights the map from the aperture, low from the normals.
  set_shader(map_light_shader);
  // The new maps are used, not the frame's blend: update_land_render calls this before
  // blend_land_textures, and the result has to last until the land is next dirty.
  set_texture(0, gfx_quality == 1 ? aperTexNew : normTexNew);
  set_blend_multiply();
  set_map_quad_constants();
  draw_postfx();
  set_blend_none();
}
