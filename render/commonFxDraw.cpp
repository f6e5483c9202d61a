// commonFxDraw.cpp -- the common effects on the device: their resources, and render_common_fx,
// which draws the particles instanced and the trails and bolts as ribbons into the effects
// targets, then lays those over the scene image in one full-screen pass.
//
// Effects targets: with the floating-point target of the post-effects, that one target; else
// screen_rt_b (surfaces) and screen_rt_a (light) at once. data/fx.h says what each holds.
#include "render/commonFx.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/dynVBWriter.h"
#include "render/fxVertex.h"
#include "render/lightning.h"
#include "render/particles.h"
#include "render/postfx.h"
#include "render/renderScene.h"
#include "render/sceneView.h"
#include "render/trailFx.h"
#include "render/vsdElement.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"
#include <stdint.h>

namespace
{
// Each shader without defines and with SINGLE_RT, indexed by the single-target flag.
Shader *effect_shader[2], *blend_part_shader[2], *glow_part_shader[2], *post_blend_shader[2];
IDirect3DVertexDeclaration9 *particle_decl, *ribbon_decl;
VertexBuffer *quad_vb;
IndexBuffer *quad_ib;
Texture *blend_tex, *glow_tex;
bool single_fx_target;

const int TRIANGLE_LIST = 4;
const int QUAD_MESH = 4 << 16 | 2; // 4 vertices, 2 triangles per instance

// How many groups of bytes fit in the writer's buffer, flushing it first when none does.
int room_for(int bytes)
{
  DynVBWriter &w = common_vb_writer;
  if (!w.hasRoom(bytes))
    w.flush(false);
  return int(w.size - (w.cur - w.startPtr)) / bytes;
}

void draw_pool(const ParticlePool &pool, float t, float f)
{
  DynVBWriter &w = common_vb_writer;
  for (int index = 0; index < pool.records.size();)
  {
    int room = room_for(sizeof(ParticleInstance));
    char *ptr = w.cur;
    G_ASSERT(ptr);
    int n = pool.write(index, t, f, ptr, room);
    w.cur += n * int(sizeof(ParticleInstance));
    w.prims += n;
  }
}

void draw_ribbons(float t, float f)
{
  DynVBWriter &w = common_vb_writer;
  for (const Trail &tr : trails)
    if (tr.count)
      tr.write(f, w.group(tr.count * FX_QUAD_BYTES, 2 * tr.count));
  for (int b = 0; b < bolt_list.size(); b++)
  {
    const LightningBolt &bolt = bolt_list[b];
    for (int i = 1, n = bolt.points.size(); i < n;)
    {
      int end = minInt(n, i + room_for(FX_QUAD_BYTES));
      bolt.write(t, i, end, w.cur);
      w.cur += (end - i) * FX_QUAD_BYTES;
      w.prims += 2 * (end - i);
      i = end;
    }
  }
}

// The effects targets over the scene image: the surfaces premultiplied, the light added.
void composite()
{
  set_blend_none();
  set_cull_mode(1);
  set_zwrite(true);
  set_render_target(scene_image_tex, 0, true);
  set_render_target(nullptr, 1, false);
  set_shader(post_blend_shader[single_fx_target]);
  if (single_fx_target)
    set_texture(0, postfx_fp16_rt);
  else
  {
    set_texture(0, screen_rt_b);
    set_texture(1, screen_rt_a);
  }
  set_texture_address(0, 1, 1, 1);
  const float to_uv[4] = {0.5f, -0.5f, 0.5f + 0.5f / float(d3d_wd), 0.5f + 0.5f / float(d3d_ht)};
  set_vs_constants(16, to_uv, 1);
  set_zenable(false);
  set_blend_prealpha();
  if (use_wireframe)
    set_wireframe(false);
  draw_postfx();
  if (use_wireframe)
    set_wireframe(true);
  set_blend_none();
  set_cull_mode(1);
  set_zenable(true);
  set_zwrite(true);
  // The targets are drawn into again by the passes that follow.
  set_texture(0, nullptr);
  set_texture(1, nullptr);
}
} // namespace

void init_common_fx()
{
  reset_common_fx();
  blend_tex = get_texture("blendfx.dds", true);
  glow_tex = get_texture("glowfx.dds", true);
  Shader **shaders[4] = {effect_shader, blend_part_shader, glow_part_shader, post_blend_shader};
  const char *files[4] = {"effect.sh", "blendPart.sh", "glowPart.sh", "postBlend.sh"};
  for (int single = 0; single < 2; single++)
    for (int i = 0; i < 4; i++)
      shaders[i][single] = create_shader(files[i], single ? "SINGLE_RT\0 1\0" : nullptr);
  static const VsdElement ribbon[] = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 0}, {16, 0, 2, 3, 0}, VSD_END};
  static const VsdElement particle[] = {{0, 0, 6, 0, 10}, {0, 1, 3, 0, 0},  {12, 1, 2, 0, 1},
                                        {20, 1, 5, 2, 0}, {24, 1, 4, 3, 0}, VSD_END};
  ribbon_decl = get_vdecl(ribbon);
  particle_decl = get_vdecl(particle);
  single_fx_target = postfx_fp16_rt != nullptr;

  // Started again (a test switching the targets): the quad in place of the old one.
  if (quad_vb)
    release_vb(quad_vb);
  if (quad_ib)
    release_ib(quad_ib);
  static const int16_t corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  static const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
  quad_vb = create_filled_vb(corners, sizeof corners);
  quad_ib = create_filled_ib(indices, 6);
  if (!quad_vb || !quad_ib)
    fatal("can't create particle VB");
}

void render_common_fx(float t, float f)
{
  if (single_fx_target)
    set_render_target(postfx_fp16_rt, 0, true);
  else
  {
    set_render_target(screen_rt_b, 0, true);
    set_render_target(screen_rt_a, 1, false);
  }
  clear_view_color(0);
  // The debug shapes drawn just before may have set transforms of their own.
  set_vs_constants(0, (const float *)&cur_glob_tm, 4);
  set_vs_constants(4, (const float *)&cur_view_itm, 4);

  DynVBWriter &w = common_vb_writer;
  set_vdecl(particle_decl);
  set_vb(0, quad_vb, 0, 4);
  set_vb(1, w.vb, 0, int(sizeof(ParticleInstance)));
  set_ib(quad_ib);
  set_blend_additive();
  set_cull_mode(0);
  set_zwrite(false);
  const struct
  {
    Shader *shader;
    Texture *tex;
    const ParticlePool &pool;
  } pools[2] = {{blend_part_shader[single_fx_target], blend_tex, blend_pool},
                {glow_part_shader[single_fx_target], glow_tex, glow_pool}};
  for (auto &p : pools)
  {
    set_shader(p.shader);
    set_texture(0, p.tex);
    w.begin(draw_instanced_callback, QUAD_MESH);
    draw_pool(p.pool, t, f);
    w.flush(true);
  }

  // The ribbons' bands are in the effect texture, glowfx.dds, still on stage 0.
  set_instancing(0);
  set_vdecl(ribbon_decl);
  set_vb(0, w.vb, 0, int(sizeof(RibbonVertex)));
  set_vb(1, nullptr, 0, 0);
  set_shader(effect_shader[single_fx_target]);
  w.begin(draw_prim_callback, TRIANGLE_LIST);
  draw_ribbons(t, f);
  w.flush(true);

  composite();
}
