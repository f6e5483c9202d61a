// sky.cpp -- the sky quad: four corners 10 units in front of the camera, rewritten every draw.
#include "render/sky.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/sceneView.h"
#include "render/worldShaders.h"
#include "libs/inc/misc/debug.h"

// Draws the sky as one quad whose corners are placed in the world from the camera at each draw.
// init_sky makes the buffers, declaration and shader and starts the script half; render_sky
// refills the vertices and sends the sun and colours as pixel constants. The camera matrix and the
// blended colours must be up to date before the draw.
static VertexBuffer *sky_vb;
static IndexBuffer *sky_ib;
static IDirect3DVertexDeclaration9 *sky_decl;
static Shader *sky_shader;

void init_sky()
{
  static const VsdElement layout[] = {{0, 0, 3, 0, 0}, VSD_END};
  sky_decl = get_vdecl(layout);
  static const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
  sky_vb = create_vb(48, 0);
  sky_ib = create_filled_ib(quad, 6);
  if (!sky_vb || !sky_ib)
    fatal("Can't create sky buffers");
  sky_shader = create_world_shader(WS_SKY);
  init_sky_script();
}

void close_sky()
{
  close_sky_script();
  release_vb(sky_vb);
  release_ib(sky_ib);
  destroy_shader(sky_shader);
  sky_vb = nullptr;
  sky_ib = nullptr;
  sky_shader = nullptr;
}

void render_sky()
{
  float *vp = (float *)lock_vb(sky_vb, 0, 48);
  G_ASSERT(vp);
  float aspect = float(d3d_wd) / float(d3d_ht > 0 ? d3d_ht : 1);
  for (int i = 0; i < 4; i++)
  {
    // Bit 0 of i picks the side and i >= 2 the top. Half height 10 at distance 10 spans 90
    // degrees, more than the scene's 74 at zoom 1.
    vec4f local = make4(i & 1 ? 10 * aspect : -10 * aspect, i >= 2 ? 10 : -10, 10, 1);
    vec4f world = transform(local, cur_view_itm);
    vp[3 * i] = getX(world);
    vp[3 * i + 1] = getY(world);
    vp[3 * i + 2] = getZ(world);
  }
  unlock_vb(sky_vb);
  set_vdecl(sky_decl);
  set_ib(sky_ib);
  set_vb(0, sky_vb, 0, 12);
  set_shader(sky_shader);
  alignas(16) vec4f sun = sky_sun_constant();
  set_ps_constants(0, (const float *)&sun, 1);
  set_ps_constants(1, (const float *)sky_colors, SKY_COLORS);
  draw_indexed(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
}
