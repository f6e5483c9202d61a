// shadows.cpp -- the shadow-ball pass on the device: one instanced quad per tile and block of
// balls, multiplied into a white target, with a shader variant per ball count (8, 4, 2, 1).
//
// The quad's corners (0,0), (1,0), (0,1) wind counter-clockwise on screen, so culling is off
// for the pass. Instances stream from a dynamic buffer of 64 KB, drawn whenever it is full.
#include "render/shadows.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/debugVis.h"
#include "render/sceneView.h"
#include "render/sky.h"
#include "render/worldShaders.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"

static const int VARIANTS = 4;
static const int INSTANCE_VB_SIZE = 65536;

static VertexBuffer *quad_vb, *instance_vb;
static IndexBuffer *quad_ib;
static IDirect3DVertexDeclaration9 *shadow_decls[VARIANTS];
static Shader *shadow_shaders[VARIANTS];

// Variant v draws 8 >> v balls an instance.
static int balls_of(int v) { return SHADOW_BLOCK_BALLS >> v; }
static int stride_of(int v) { return 4 + 16 * balls_of(v); }

void init_shadows()
{
  close_shadows();
  if (gfx_quality != 1)
    return;
  for (int v = 0; v < VARIANTS; v++)
  {
    VsdElement layout[2 + SHADOW_BLOCK_BALLS + 1] = {{0, 0, 6, 0, 0}, {0, 1, 6, 0, 1}};
    int n = 2;
    for (int b = 0; b < balls_of(v); b++)
      layout[n++] = VsdElement{uint16_t(4 + 16 * b), 1, 4, 3, uint8_t(b)};
    layout[n] = VSD_END;
    shadow_decls[v] = get_vdecl(layout);
  }
  static const int16_t corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  static const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  quad_vb = create_filled_vb(corners, sizeof corners);
  quad_ib = create_filled_ib(quad, 6);
  instance_vb = create_vb(INSTANCE_VB_SIZE, 0);
  if (!quad_vb || !quad_ib || !instance_vb)
    fatal("Can't create shadows VB");
  for (int v = 0; v < VARIANTS; v++)
    shadow_shaders[v] = create_world_shader(WorldShader(WS_SHADOW_8 + v));
}

void close_shadows()
{
  for (Shader *&s : shadow_shaders)
  {
    destroy_shader(s);
    s = nullptr;
  }
  release_vb(quad_vb);
  release_vb(instance_vb);
  release_ib(quad_ib);
  quad_vb = instance_vb = nullptr;
  quad_ib = nullptr;
}

static void draw_instances(int count)
{
  set_instancing(count);
  draw_indexed(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
}

// Every instance of a variant, as many a draw as the buffer holds.
static void render_variant(int v)
{
  int stride = stride_of(v), capacity = INSTANCE_VB_SIZE / stride, count = 0;
  char *out = nullptr;
  set_vdecl(shadow_decls[v]);
  set_shader(shadow_shaders[v]);
  set_vb(1, instance_vb, 0, stride);
  for_shadow_instances(balls_of(v), [&](int col, int row, const ShadowBall *balls) {
    if (count == capacity)
    {
      unlock_vb(instance_vb);
      draw_instances(count);
      out = nullptr;
      count = 0;
    }
    if (!out)
    {
      out = (char *)lock_vb(instance_vb, 0, capacity * stride);
      G_ASSERT(out);
    }
    const int16_t tile[2] = {int16_t(col), int16_t(row)};
    char *p = out + count * stride;
    memcpy(p, tile, 4);
    memcpy(p + 4, balls, size_t(stride - 4));
    count++;
  });
  if (out)
  {
    unlock_vb(instance_vb);
    draw_instances(count);
  }
}

void end_render_shadows()
{
  clear_view_color(0xFFFFFFFF);
  alignas(16) vec4f camera = cur_view_itm.row[3];
  set_ps_constants(16, (const float *)&camera, 1);
  set_blend_multiply();
  const float tile_to_clip[4] = {0.125f, 0.2222222f, -1, -1};
  set_vs_constants(15, tile_to_clip, 1);
  set_vb(0, quad_vb, 0, 4);
  set_ib(quad_ib);
  set_cull_mode(0);
  for (int v = 0; v < VARIANTS; v++)
    render_variant(v);
  set_instancing(0);
  set_cull_mode(1);
  set_blend_none();
  close_shadow_pass();
}

void render_shadows_debug()
{
  for (int i = 0; i < shadow_ball_list.size(); i++)
  {
    const ShadowBall &b = shadow_ball_list[i];
    vec4f p = make4(b.x, b.y, b.z, 1);
    draw_debug_vis_cross_point(p, b.radius, 0xFF000000);
    draw_debug_vis_cross_point(p - (3 * b.radius) * sun_dir, 5 * b.radius, 0xFF00FF00);
  }
}
