// hmRender.cpp -- the land and water of every frame: buffers, shaders and the draws.
//
// update_land_render rewrites every vertex grid in full with discard and filters only the index
// lists; the meshes stay valid until the next call. Draws with nothing in them are skipped:
// a near window full of buildings has no instances, and a draw of zero instances would repeat
// stale instance data.
#include "render/hmRender.h"
#include "render/hmRenderMesh.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/renderHooks.h"
#include "render/font.h"
#include "render/sceneView.h"
#include "render/sky.h"
#include "render/worldShaders.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"
#include <initializer_list>

using namespace HeightmapData;

namespace HeightmapRenderer
{
alignas(16) float curh[HMAP_CELLS];
alignas(16) float curw[HMAP_CELLS];
}
using namespace HeightmapRenderer;

static const int LAND_IB_INDICES = 365574;
static const int WATER_IB_INDICES = LAND_GRID_QUADS * 6;
static const int HORIZON_VERTS = HORIZON_GRID * HORIZON_GRID;

static VertexBuffer *land_vb, *land_inst_vb, *land_patch_vb, *water_vb, *horizon_vb;
static IndexBuffer *land_ib, *land_patch_ib, *water_ib, *horizon_ib;
static IDirect3DVertexDeclaration9 *land_decl, *patch_decl, *water_decl;
static Shader *far_land_shader, *near_land_shader, *water_shader, *horizon_shader;
// Set by update_land_render and read by the draws, so several passes can draw the same meshes.
// Zero makes a draw skip itself.
static int land_inst_count, land_quad_count, water_quad_count;
// The horizon ring's indices as built (also on the device), its sectors and those in view.
static uint16_t horizon_indices[HORIZON_QUADS * 6];
// Counted in quads: sector s owns horizon_first[s] up to horizon_first[s + 1]. The extra entry
// closes the last sector.
static int horizon_first[HORIZON_SECTORS + 1];
// One code per horizon vertex, written by build_land_frame and then used to decide which sectors
// are in view.
static uint8_t horizon_codes[HORIZON_VERTS];
static bool horizon_visible[HORIZON_SECTORS];
static int water_stride; // of the quality's water vertex

static bool high_quality() { return gfx_quality == 1; }

// Locks from the start of the buffer; the pointer is valid only until the matching unlock.
template <class T>
static T *lock_all(VertexBuffer *vb, int bytes)
{
  void *v = lock_vb(vb, 0, bytes);
  G_ASSERT(v);
  return (T *)v;
}

static uint16_t *lock_indices(IndexBuffer *ib, int count)
{
  void *ip = lock_ib(ib, 0, count * 2);
  G_ASSERT(ip);
  return (uint16_t *)ip;
}

// Buffers made with 0 are rewritten by update_land_render; those made with 1, the near patch mesh
// and the horizon indices, are filled once here. water_stride must already be set, since it sizes
// the water buffer.
static void create_land_buffers()
{
  land_vb = create_vb(LAND_GRID * LAND_GRID * int(sizeof(LandVertex)), 0);
  horizon_vb = create_vb(HORIZON_VERTS * int(sizeof(LandVertex)), 0);
  land_inst_vb = create_vb(LAND_NEAR_PATCHES * int(sizeof(LandPatchInstance)), 0);
  if (!land_vb || !horizon_vb || !land_inst_vb)
    fatal("Can't create land VB");
  water_vb = create_vb(LAND_GRID * LAND_GRID * water_stride, 0);
  if (!water_vb)
    fatal("Can't create water VB");
  land_patch_vb = create_vb(LAND_PATCH_VERTS * int(sizeof(LandPatchVertex)), 1);
  land_patch_ib = create_ib(LAND_PATCH_TRIS * 3, 1);
  if (!land_patch_vb || !land_patch_ib)
    fatal("Can't create land VB");
  LandPatchVertex *vp = (LandPatchVertex *)lock_vb(land_patch_vb, 0, LAND_PATCH_VERTS * int(sizeof(LandPatchVertex)));
  G_ASSERT(vp);
  // create_ib counts indices but lock_ib counts bytes: three 2-byte indices make 6 bytes per
  // triangle.
  uint16_t *ip = (uint16_t *)lock_ib(land_patch_ib, 0, LAND_PATCH_TRIS * 6);
  G_ASSERT(ip);
  build_land_patch(vp, ip);
  unlock_vb(land_patch_vb);
  unlock_ib(land_patch_ib);
  // Rewritten every frame: dynamic, so that its lock never waits for the last frame's draws.
  land_ib = create_ib(LAND_IB_INDICES, 0);
  if (!land_ib)
    fatal("Can't create land IB");
  horizon_ib = create_ib(HORIZON_QUADS * 6, 1);
  if (!horizon_ib)
    fatal("Can't create land IB");
  // The array is kept beside the device buffer because horizon_sectors_in_view reads the indices
  // on every high-quality update.
  build_horizon_indices(horizon_indices, horizon_first);
  memcpy(lock_indices(horizon_ib, HORIZON_QUADS * 6), horizon_indices, sizeof horizon_indices);
  unlock_ib(horizon_ib);
  water_ib = create_ib(WATER_IB_INDICES, 0);
  if (!water_ib)
    fatal("Can't create water IB");
}

// Can be called again while running, since it closes first; that is also how a changed gfx_quality
// reaches the water layout, its stride and the buffers. Marking the land dirty at the end makes
// the next update fill the new textures and the world map.
void init_land_render()
{
  close_land_render();
  show_splash("Compiling land shaders", -1);
  static const VsdElement land_layout[] = {{0, 0, 6, 0, 0}, {4, 0, 1, 0, 1}, VSD_END};
  // The second number is the stream: stream 0 holds the vertices of the shared patch, stream 1 one
  // LandPatchInstance per drawn patch, matching the two set_vb calls in render_land.
  static const VsdElement patch_layout[] = {{0, 0, 2, 0, 0}, {0, 1, 6, 0, 1}, {4, 1, 4, 0, 2}, VSD_END};
  static const VsdElement water_low_layout[] = {{0, 0, 6, 0, 0}, {4, 0, 1, 0, 1}, {8, 0, 1, 3, 1}, VSD_END};
  static const VsdElement water_layout[] = {{0, 0, 6, 0, 0}, {4, 0, 1, 0, 1}, {8, 0, 4, 3, 0}, {24, 0, 1, 3, 1}, VSD_END};
  land_decl = get_vdecl(land_layout);
  patch_decl = get_vdecl(patch_layout);
  water_decl = get_vdecl(high_quality() ? water_layout : water_low_layout);
  water_stride = high_quality() ? int(sizeof(WaterVertex)) : int(sizeof(WaterVertexLow));
  far_land_shader = create_world_shader(WS_FAR_LAND);
  near_land_shader = create_world_shader(WS_NEAR_LAND);
  water_shader = create_world_shader(WS_WATER);
  create_land_texture_shaders();
  horizon_shader = create_world_shader(WS_HORIZON);
  create_land_textures();
  create_land_buffers();
  reset_water_flow_map();
  init_world_map();
  set_land_dirty();
}

void close_land_render()
{
  close_world_map();
  release_land_textures();
  for (Shader **s : {&far_land_shader, &near_land_shader, &water_shader, &horizon_shader})
  {
    destroy_shader(*s);
    *s = nullptr;
  }
  for (VertexBuffer **vb : {&land_vb, &land_inst_vb, &land_patch_vb, &water_vb, &horizon_vb})
  {
    release_vb(*vb);
    *vb = nullptr;
  }
  for (IndexBuffer **ib : {&land_ib, &land_patch_ib, &water_ib, &horizon_ib})
  {
    release_ib(*ib);
    *ib = nullptr;
  }
  // With the counts at zero, render_land and render_water draw nothing from the released buffers
  // until an update has built new meshes.
  land_inst_count = land_quad_count = water_quad_count = 0;
}

// Passed to build_land_frame as its callback, so the hook runs while the land and water buffers
// are still locked.
static void building_cell(const Surface &cell, int x, int z) { render_hooks.render_building(cell, x, z); }

// Brings the textures up to date, locks the buffers, lets build_land_frame fill them all in one
// pass, then unlocks them and keeps the counts for the draws. Buffers must be unlocked before
// render_land or render_water uses them.
void update_land_render(float t)
{
  int cx = camera_cell(getX(cur_view_itm.row[3])), cz = camera_cell(getZ(cur_view_itm.row[3]));
  // The refresh comes first because render_world_map reads the textures it updates.
  if (land_dirty)
  {
    refresh_land_textures();
    render_world_map();
    land_dirty = false;
  }
  // The blend runs from 0 to 1 over a twentieth of a second: t = 0.025 gives 0.5.
  blend_land_textures(20 * t);
  // Zeroed so that the pointers of the other quality stay null; the test of frame.horizon below
  // relies on it.
  LandFrame frame{};
  frame.quality = gfx_quality;
  frame.camera_x = getX(cur_view_itm.row[3]);
  frame.camera_z = getZ(cur_view_itm.row[3]);
  frame.patches = lock_all<LandPatchInstance>(land_inst_vb, LAND_NEAR_PATCHES * int(sizeof(LandPatchInstance)));
  frame.land = lock_all<LandVertex>(land_vb, LAND_GRID * LAND_GRID * int(sizeof(LandVertex)));
  frame.land_indices = lock_indices(land_ib, LAND_IB_INDICES);
  // Locked as raw bytes because the vertex type depends on the quality; just one of water_high and
  // water is set from it.
  void *water_vertices = lock_all<char>(water_vb, LAND_GRID * LAND_GRID * water_stride);
  if (high_quality())
  {
    frame.water_high = (WaterVertex *)water_vertices;
    frame.horizon = lock_all<LandVertex>(horizon_vb, HORIZON_VERTS * int(sizeof(LandVertex)));
    frame.horizon_codes = horizon_codes;
  }
  else
    frame.water = (WaterVertexLow *)water_vertices;
  frame.water_indices = lock_indices(water_ib, WATER_IB_INDICES);
  build_land_frame(t, cx, cz, &cur_glob_tm, curh, curw, frame, building_cell);
  unlock_vb(land_inst_vb);
  unlock_vb(land_vb);
  unlock_ib(land_ib);
  unlock_vb(water_vb);
  unlock_ib(water_ib);
  if (frame.horizon)
  {
    unlock_vb(horizon_vb);
    // Has to follow build_land_frame, which writes the codes of this frame's horizon vertices.
    horizon_sectors_in_view(horizon_codes, horizon_indices, horizon_first, horizon_visible);
  }
  land_inst_count = frame.patch_count;
  land_quad_count = frame.land_quads;
  water_quad_count = frame.water_quads;
}

void render_land()
{
  // Stage 0 holds the aperture on high quality only; on low it keeps what was bound last.
  Texture *stages[5] = {aperTex, normTex, colrTex, topcTex, detailTex};
  for (int s = high_quality() ? 0 : 1; s < 5; s++)
    set_texture(s, stages[s]);
  for (int s = 0; s < 5; s++)
    set_texture_address(s, 0, 0, 0);
  const float scale[4] = {1.0f / 256, 1.0f / 256, 1.0f / 512, 1.0f / 2048};
  set_vs_constants(16, scale, 1);
  alignas(16) vec4f sun = sky_sun_constant();
  set_ps_constants(0, (const float *)&sun, 1);
  // The sky colours take the pixel constants from 1 on, right after the sun in 0.
  set_ps_constants(1, (const float *)sky_colors, SKY_COLORS);

  if (land_inst_count > 0)
  {
    set_vdecl(patch_decl);
    set_vb(0, land_patch_vb, 0, sizeof(LandPatchVertex));
    set_vb(1, land_inst_vb, 0, sizeof(LandPatchInstance));
    // One draw repeats the patch for each instance in stream 1. The count must go back to 0
    // afterwards, or the far land draw below would be instanced as well.
    set_instancing(land_inst_count);
    set_ib(land_patch_ib);
    set_shader(near_land_shader);
    draw_indexed(D3DPT_TRIANGLELIST, 0, 0, LAND_PATCH_VERTS, 0, LAND_PATCH_TRIS);
    set_instancing(0);
  }
  if (land_quad_count > 0)
  {
    set_vdecl(land_decl);
    set_shader(far_land_shader);
    set_ib(land_ib);
    set_vb(0, land_vb, 0, sizeof(LandVertex));
    // The whole vertex grid is declared because only the index list is filtered; each quad is two
    // triangles.
    draw_indexed(D3DPT_TRIANGLELIST, 0, 0, LAND_GRID * LAND_GRID, 0, 2 * land_quad_count);
  }
}

// On low quality this binds no textures or constants itself, so it draws with those left by
// render_land; on high quality it replaces only stages 0 and 4 before drawing.
void render_water(float k)
{
  if (high_quality())
  {
    set_texture(0, aperTex);
    // Without its file the foam's ripples come from the detail texture's.
    set_texture(4, foamTex ? foamTex : detailTex);
    // A triangle wave over the flow count: 1 when count + k is 20, falling to 0 at 0 and 40. A
    // count of 25 with k = 0.5 gives 1 - 5.5 * 0.05 = 0.725.
    const float weight[4] = {1 - fabsf((float(water_flow_count) + k - 20) * 0.05f), 0, 0, 0};
    // Scale and offset from -1..1 to 0..1 with y flipped, plus half a pixel, since Direct3D 9 puts
    // pixel centres and texel centres half a pixel apart.
    const float screen[4] = {0.5f, -0.5f, 0.5f + 0.5f / float(d3d_wd), 0.5f + 0.5f / float(d3d_ht)};
    set_ps_constants(12, weight, 1);
    set_ps_constants(13, screen, 1);
  }
  if (water_quad_count > 0)
  {
    set_vdecl(water_decl);
    set_shader(water_shader);
    set_ib(water_ib);
    set_vb(0, water_vb, 0, water_stride);
    draw_indexed(D3DPT_TRIANGLELIST, 0, 0, LAND_GRID * LAND_GRID, 0, 2 * water_quad_count);
  }
  // Left for the draws that follow, and done even when no water is in view. It must come after the
  // water draw, which still needs the texture render_land put in stage 1.
  if (high_quality())
    set_texture(1, hmapTex);
}

// One draw per run of sectors in view.
void render_horizon()
{
  // Sets no textures or constants, so it depends on what the earlier draws left bound.
  set_vdecl(land_decl);
  set_shader(horizon_shader);
  set_ib(horizon_ib);
  set_vb(0, horizon_vb, 0, sizeof(LandVertex));
  for (int s = 0; s < HORIZON_SECTORS;)
  {
    int e = s;
    while (e < HORIZON_SECTORS && horizon_visible[e])
      e++;
    // If sectors 2 to 4 are in view and 5 is not, s = 2 and e = 5, and one draw covers the quads
    // from horizon_first[2] up to horizon_first[5]. The second test drops runs whose sectors hold
    // no quads.
    if (e > s && horizon_first[e] > horizon_first[s])
      draw_indexed(D3DPT_TRIANGLELIST, 0, 0, HORIZON_VERTS, 6 * horizon_first[s], 2 * (horizon_first[e] - horizon_first[s]));
    // Sector e is already known to be out of view, or is past the end, so the search resumes
    // behind it.
    s = e + 1;
  }
}
