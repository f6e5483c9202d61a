// hmRenderTex.cpp -- the land textures: heights and colours drawn as points into render
// targets, normals (and at high quality the aperture) rendered from the heights, and the
// per-frame blend of their old and new results.
//
// The normal and aperture maps exist twice (the last two refreshes) and the frame shows their
// blend by the update fraction. Old holds defined content only once a refresh has rendered into
// it: after creation and after every device reset the first refresh copies new into old as well.
#include "render/hmRender.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/worldShaders.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"
#include <initializer_list>
#include "libs/inc/misc/paths.h"
#include <string.h>

using namespace HeightmapData;

namespace HeightmapRenderer
{
Texture *hmapTex, *colrTex, *topcTex;
Texture *normTex, *normTexOld, *normTexNew;
Texture *aperTex, *aperTexOld, *aperTexNew;
Texture *detailTex, *foamTex;
}
using namespace HeightmapRenderer;

static const int UPLOAD_POINTS = 4096;
static const int NORMAL_SIZE = 1024;
static const int APERTURE_SIZE = 256;

#pragma pack(push, 1)
struct UploadPoint
{
  int16_t x, z;
  uint32_t value; // a float's bits or a packed colour
};
#pragma pack(pop)

static VertexBuffer *land_upload_vb;
static IDirect3DVertexDeclaration9 *upload_float_decl, *upload_color_decl;
static Shader *load_float_shader, *load_color_shader, *normal_shader, *interp_shader;
static Shader *aperture_shaders[3]; // land-shadow settings 0..2, high quality only
// The device reset after which each old map was last rendered.
static int normals_reset_count = -1, aperture_reset_count = -1;

static void check_rect(int x0, int z0, int nx, int nz)
{
  G_ASSERT(nx>0 && nz>0);
  G_ASSERT(x0>=0 && z0>=0 && x0+nx<=HMAP_SIZE && z0+nz<=HMAP_SIZE);
}

void create_land_texture_shaders()
{
  static const VsdElement float_layout[] = {{0, 0, 6, 0, 0}, {4, 0, 1, 3, 0}, VSD_END};
  static const VsdElement color_layout[] = {{0, 0, 6, 0, 0}, {4, 0, 5, 2, 0}, VSD_END};
  upload_float_decl = get_vdecl(float_layout);
  upload_color_decl = get_vdecl(color_layout);
  load_color_shader = create_world_shader(WS_LOAD_COLOR);
  load_float_shader = create_world_shader(WS_LOAD_FLOAT);
  normal_shader = create_world_shader(WS_NORMALS);
  if (gfx_quality == 1)
    for (int q = 0; q < 3; q++)
      aperture_shaders[q] = create_world_shader(WorldShader(WS_APERTURE_0 + q));
  interp_shader = create_world_shader(WS_INTERP);
}

void create_land_textures()
{
  if (gfx_quality == 1)
  {
    aperTex = create_rt_texture(APERTURE_SIZE, APERTURE_SIZE, 1);
    aperTexOld = create_rt_texture(APERTURE_SIZE, APERTURE_SIZE, 1);
    aperTexNew = create_rt_texture(APERTURE_SIZE, APERTURE_SIZE, 1);
    if (!aperTex || !aperTexOld || !aperTexNew)
      fatal("can't create land textures");
  }
  normTex = create_rt_texture(NORMAL_SIZE, NORMAL_SIZE, 1);
  normTexOld = create_rt_texture(NORMAL_SIZE, NORMAL_SIZE, 1);
  normTexNew = create_rt_texture(NORMAL_SIZE, NORMAL_SIZE, 1);
  colrTex = create_rt_texture(HMAP_SIZE, HMAP_SIZE, 1);
  topcTex = create_rt_texture(HMAP_SIZE, HMAP_SIZE, 1);
  hmapTex = create_rt_texture(HMAP_SIZE, HMAP_SIZE, 6);
  detailTex = get_texture("detail.dds", false);
  // The foam is a finish: without its file the water goes without it.
  if (gfx_quality == 1 && get_file_time(make_full_path("foam.dds")) != 0)
    foamTex = get_texture("foam.dds", false);
  if (!normTex || !normTexOld || !normTexNew || !colrTex || !topcTex || !hmapTex || !detailTex)
    fatal("can't create land textures");
  normals_reset_count = aperture_reset_count = -1;
  land_upload_vb = create_vb(UPLOAD_POINTS * int(sizeof(UploadPoint)), 0);
  if (!land_upload_vb)
    fatal("Can't create color VB");
}

static void release_rt(Texture *&t)
{
  release_texture(t);
  t = nullptr;
}

void release_land_textures()
{
  for (Texture **t : {&aperTex, &aperTexOld, &aperTexNew, &normTex, &normTexOld, &normTexNew, &colrTex, &topcTex, &hmapTex})
    release_rt(*t);
  // The files came from the texture cache and go back to it.
  free_texture(detailTex);
  free_texture(foamTex);
  detailTex = foamTex = nullptr;
  for (Shader **s : {&load_float_shader, &load_color_shader, &normal_shader, &interp_shader, &aperture_shaders[0],
                     &aperture_shaders[1], &aperture_shaders[2]})
  {
    destroy_shader(*s);
    *s = nullptr;
  }
  release_vb(land_upload_vb);
  land_upload_vb = nullptr;
}

// One point per cell of the rectangle, row by row, in batches of the buffer's size.
template <class Value>
static void upload_points(Texture *target, Shader *shader, IDirect3DVertexDeclaration9 *decl, int x0, int z0, int nx,
                          int nz, Value value)
{
  check_rect(x0, z0, nx, nz);
  set_render_target(target, 0, false);
  set_shader(shader);
  set_vdecl(decl);
  set_vb(0, land_upload_vb, 0, sizeof(UploadPoint));
  const float map[4] = {1.0f / 128, -1.0f / 128, -1, 1};
  set_vs_constants(16, map, 1);
  UploadPoint *p = nullptr;
  int n = 0;
  for (int z = z0; z < z0 + nz; z++)
    for (int x = x0; x < x0 + nx; x++)
    {
      if (!p)
      {
        p = (UploadPoint *)lock_vb(land_upload_vb, 0, UPLOAD_POINTS * int(sizeof(UploadPoint)));
        G_ASSERT(p);
      }
      p[n++] = UploadPoint{int16_t(x), int16_t(z), value(cellIndex(x, z))};
      if (n == UPLOAD_POINTS)
      {
        unlock_vb(land_upload_vb);
        draw_prim(D3DPT_POINTLIST, 0, n);
        p = nullptr;
        n = 0;
      }
    }
  if (p)
  {
    unlock_vb(land_upload_vb);
    draw_prim(D3DPT_POINTLIST, 0, n);
  }
}

void upload_land_heights(int x0, int z0, int nx, int nz)
{
  const Water *w = &water[0][0];
  upload_points(hmapTex, load_float_shader, upload_float_decl, x0, z0, nx, nz, [w](int i) {
    float v = hmap[i] + w[i].depth;
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return bits;
  });
}

void upload_land_colors(int x0, int z0, int nx, int nz)
{
  upload_points(colrTex, load_color_shader, upload_color_decl, x0, z0, nx, nz, [](int i) { return surface[i].color; });
  upload_points(topcTex, load_color_shader, upload_color_decl, x0, z0, nx, nz, [](int i) { return surface[i].topColor; });
}

// The quad shrunk onto the rectangle, and the height texture read around it.
static void set_rect_pass_constants(int x0, int z0, int nx, int nz)
{
  const float rect[4] = {float(nx) / 256, float(nz) / 256, float(2 * x0 - 256 + nx) / 256, -float(2 * z0 - 256 + nz) / 256};
  const float uv[4] = {0.5f, -0.5f, 0.5f + 1.0f / 512, 0.5f + 1.0f / 512};
  const float texel[4] = {1.0f / 256, 1.0f / 256, 0, 0};
  set_vs_constants(16, rect, 1);
  set_vs_constants(17, uv, 1);
  set_ps_constants(0, texel, 1);
  set_texture(0, hmapTex);
  set_texture_address(0, 0, 0, 0);
  set_texture_filter(0, true);
}

// Exchanges old and new, renders the rectangle of new from the heights; after creation and
// after a reset copies new into old too, so the first blended frame is defined.
static void render_height_pass(Texture *&old_tex, Texture *&new_tex, Shader *shader, int &reset_count, int x0, int z0,
                               int nx, int nz)
{
  check_rect(x0, z0, nx, nz);
  Texture *t = old_tex;
  old_tex = new_tex;
  new_tex = t;
  set_render_target(new_tex, 0, false);
  set_shader(shader);
  set_rect_pass_constants(x0, z0, nx, nz);
  draw_postfx();
  if (reset_count != d3d_reset_count)
  {
    copy_texture(new_tex, old_tex);
    reset_count = d3d_reset_count;
  }
}

void calc_land_normals(int x0, int z0, int nx, int nz)
{
  render_height_pass(normTexOld, normTexNew, normal_shader, normals_reset_count, x0, z0, nx, nz);
}

void calc_land_aperture(int x0, int z0, int nx, int nz)
{
  Shader *shader = aperture_shaders[land_shadow_variant(land_shadow_quality)];
  G_ASSERT(shader);
  render_height_pass(aperTexOld, aperTexNew, shader, aperture_reset_count, x0, z0, nx, nz);
}

void interpolate_land_texture(Texture *target, Texture *old_tex, Texture *new_tex, float k, int size)
{
  set_render_target(target, 0, false);
  set_shader(interp_shader);
  set_texture(0, old_tex);
  set_texture(1, new_tex);
  // Each pixel reads the texel at its own centre: point filtering gives the same for less.
  for (int s = 0; s < 2; s++)
  {
    set_texture_address(s, 0, 0, 0);
    set_texture_filter(s, false);
  }
  const float map[4] = {0.5f, -0.5f, 0.5f + 0.5f / float(size), 0.5f + 0.5f / float(size)};
  const float weight[4] = {k, k, k, k};
  set_vs_constants(16, map, 1);
  set_ps_constants(0, weight, 1);
  draw_postfx();
  set_texture_filter(0, true);
  set_texture_filter(1, true);
}

// Points and quads overwrite whatever they cover: no blend, depth, stencil or alpha test.
static void set_plain_target_states()
{
  set_blend_none();
  set_atest(0);
  set_zenable(false);
  set_zwrite(false);
  set_stencil_test(0, 0, 0);
  set_wireframe(false);
  set_color_write_mask(15);
}

void refresh_land_textures()
{
  set_plain_target_states();
  upload_land_heights(0, 0, HMAP_SIZE, HMAP_SIZE);
  calc_land_normals(0, 0, HMAP_SIZE, HMAP_SIZE);
  if (gfx_quality == 1)
    calc_land_aperture(0, 0, HMAP_SIZE, HMAP_SIZE);
  upload_land_colors(0, 0, HMAP_SIZE, HMAP_SIZE);
}

void blend_land_textures(float k)
{
  set_plain_target_states();
  if (gfx_quality == 1)
    interpolate_land_texture(aperTex, aperTexOld, aperTexNew, k, APERTURE_SIZE);
  interpolate_land_texture(normTex, normTexOld, normTexNew, k, NORMAL_SIZE);
}
