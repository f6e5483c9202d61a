// hmRender.h -- the drawn world: land textures, land and water meshes around the camera, world map.
//
// Per frame the host calls update_land_render before the scene passes, which call render_land
// and render_water. The textures and curh are exported to the game-logic library.
#pragma once
#include "render/hmRenderFlow.h"
#include "terrain/hmData.h"

struct Texture;

namespace HeightmapRenderer
{
extern float curh[HeightmapData::HMAP_CELLS]; // the frame's heights
extern float curw[HeightmapData::HMAP_CELLS]; // the frame's water depths
extern Texture *hmapTex;                      // 256^2 R32F: height + water depth
extern Texture *colrTex, *topcTex;            // 256^2 surface and top colours
extern Texture *normTex, *normTexOld, *normTexNew; // 1024^2 normals: the frame's blend of old and new
extern Texture *aperTex, *aperTexOld, *aperTexNew; // high quality only
extern Texture *detailTex, *foamTex;
extern Texture *mapTex; // 512^2 world map
}

void init_land_render();
void close_land_render();
// t: seconds since the last update; the update fraction is 20 t.
void update_land_render(float t);
void render_land();
void render_water(float k);
// High quality, in the deferred pass only: the land beyond the far grid.
void render_horizon();

// Land textures (hmRenderTex): created and released with the land renderer; a refresh over a
// rectangle of cells, and the per-frame blend of the normal (and aperture) maps.
void create_land_texture_shaders();
void create_land_textures();
void release_land_textures();
void upload_land_heights(int x0, int z0, int nx, int nz);
void upload_land_colors(int x0, int z0, int nx, int nz);
void calc_land_normals(int x0, int z0, int nx, int nz);
void calc_land_aperture(int x0, int z0, int nx, int nz); // high quality only
void interpolate_land_texture(Texture *target, Texture *old_tex, Texture *new_tex, float k, int size);
// Refresh of the whole map as the dirty land needs it; the blends of the frame.
void refresh_land_textures();
void blend_land_textures(float k);

// The aperture shader of a land-shadow setting: the three variants 0..2, whatever the setting holds.
inline int land_shadow_variant(int quality) { return quality < 0 ? 0 : quality > 2 ? 2 : quality; }

// World map (hmMapRender).
void init_world_map();
void close_world_map();
void render_world_map();
