// postfx.cpp -- the screen-size targets and the last passes of the frame: the anti-aliasing
// (the passes of mlaa.h over exchanged handles) and the scene image to the back buffer through
// the main post-effect or the plain one, with the frame's tint.
#include "render/postfx.h"
#include "render/mlaa.h"
#include "render/renderScene.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/font.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"
#include <initializer_list>
#include <utility>

Texture *screen_rt_a, *screen_rt_b, *screen_rt_c, *screen_rt_d;
Texture *postfx_fp16_rt;

// The nine shaders in creation order, which is their roles' order: main, none, then the
// anti-aliasing passes.
static const int POSTFX_SHADERS = WS_MLAA_COMBINE - WS_POSTFX_MAIN + 1;
static Shader *postfx_shaders[POSTFX_SHADERS];

static Shader *postfx_shader(WorldShader role) { return postfx_shaders[role - WS_POSTFX_MAIN]; }

void init_postfx()
{
  show_splash("Creating post-effect textures", -1);
  screen_rt_a = create_screen_rt();
  screen_rt_b = create_screen_rt();
  screen_rt_c = create_screen_rt();
  screen_rt_d = create_screen_rt();
  if (!screen_rt_a || !screen_rt_b || !screen_rt_c || !screen_rt_d)
    fatal("can't create textures for post-effect");
  if (is_blendable_rt_format(5) && (postfx_fp16_rt = create_rt_texture(0, 0, 5)) != nullptr)
    debug("using FP blending for effects!");
  show_splash("Compiling post-effect shaders", -1);
  for (int i = 0; i < POSTFX_SHADERS; i++)
    postfx_shaders[i] = create_world_shader(WorldShader(WS_POSTFX_MAIN + i));
}

void close_postfx()
{
  for (Shader *&s : postfx_shaders)
  {
    destroy_shader(s);
    s = nullptr;
  }
  for (Texture **t : {&postfx_fp16_rt, &screen_rt_a, &screen_rt_c, &screen_rt_d, &screen_rt_b})
  {
    release_texture(*t);
    *t = nullptr;
  }
}

static void set_quad_mapping()
{
  const float map[4] = {0.5f, -0.5f, 0.5f + 0.5f / float(d3d_wd), 0.5f + 0.5f / float(d3d_ht)};
  set_vs_constants(16, map, 1);
}

static void set_mlaa_stencil(MlaaStencil stencil)
{
  // The edge pass's alpha is set where it found an edge.
  set_atest(stencil == MLAA_MARK_EDGES ? 1 : 0);
  set_stencil_test(stencil == MLAA_ALL ? 0 : 1, 1, stencil == MLAA_MARK_EDGES ? D3DCMP_ALWAYS : D3DCMP_EQUAL);
  set_stencil_replace_bits(stencil == MLAA_MARK_EDGES ? 1 : 0);
}

void apply_mlaa()
{
  Texture **handles[MLAA_HANDLES] = {&scene_image_tex, &screen_rt_a, &screen_rt_b, &screen_rt_c, &screen_rt_d};
  MlaaPass passes[MLAA_PASSES];
  mlaa_passes(d3d_wd, d3d_ht, passes);
  set_quad_mapping();
  for (const MlaaPass &p : passes)
  {
    if (p.copy_scene)
      copy_texture(scene_image_tex, *handles[p.target]);
    // The stencil of the scene's depth surface, which the scene no longer needs.
    set_render_target(*handles[p.target], 0, p.stencil != MLAA_ALL);
    set_mlaa_stencil(p.stencil);
    set_shader(postfx_shader(p.shader));
    for (int s = 0; s < 3; s++)
      if (p.stage[s] != MLAA_KEEP)
      {
        set_texture(s, *handles[p.stage[s]]);
        set_texture_filter(s, false);
        set_texture_address(s, p.address[s], -1, -1);
      }
    set_vs_constants(17, p.vs_c17, 1);
    set_ps_constants(0, p.ps_c0, 1);
    if (p.clear)
      p.stencil == MLAA_MARK_EDGES ? clear_view(0) : clear_view_color(0);
    set_color_write_mask(p.write_mask);
    draw_postfx();
    if (p.swap[0] != MLAA_KEEP)
      std::swap(*handles[p.swap[0]], *handles[p.swap[1]]);
  }
  set_color_write_mask(15);
  for (int s = 0; s < 3; s++)
    set_texture_filter(s, true);
}

void apply_postfx()
{
  set_wireframe(false);
  set_zenable(false);
  set_stencil_test(0, 0, 0);
  set_blend_none();
  if (use_ppaa)
    apply_mlaa();
  set_back_buffer_rt();
  bool main_effect = use_postfx && !use_wireframe;
  set_shader(postfx_shader(main_effect ? WS_POSTFX_MAIN : WS_POSTFX_NONE));
  set_texture(0, scene_image_tex);
  set_texture_address(0, 1, 1, 1);
  set_quad_mapping();
  if (main_effect)
  {
    const float screen[4] = {1.0f / float(d3d_wd), 1.0f / float(d3d_ht), float(d3d_wd), float(d3d_ht)};
    set_ps_constants(0, screen, 1);
  }
  set_ps_constants(1, (const float *)&frame_color, 1);
  draw_postfx();
}
