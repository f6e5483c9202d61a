// postfx.cpp -- the screen-size targets and the last pass of the frame: the scene image to the
// back buffer through "postfx_none.sh", with the frame's tint.
#include "render/postfx.h"
#include "render/renderScene.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/rendererStubs.h"
#include "libs/inc/misc/debug.h"
#include <initializer_list>

Texture *screen_rt_a, *screen_rt_b, *screen_rt_c, *screen_rt_d;
Texture *postfx_fp16_rt;

static Shader *postfx_none_shader;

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
  // The main post-effect and the anti-aliasing shaders come with the high-quality pipeline.
  postfx_none_shader = create_shader("postfx_none.sh", nullptr);
}

void close_postfx()
{
  destroy_shader(postfx_none_shader);
  postfx_none_shader = nullptr;
  for (Texture **t : {&postfx_fp16_rt, &screen_rt_a, &screen_rt_c, &screen_rt_d, &screen_rt_b})
  {
    release_texture(*t);
    *t = nullptr;
  }
}

void apply_postfx()
{
  set_wireframe(false);
  set_back_buffer_rt();
  set_zenable(false);
  set_stencil_test(0, 0, 0);
  set_blend_none();
  set_shader(postfx_none_shader);
  set_texture(0, scene_image_tex);
  set_texture_address(0, 1, 1, 1);
  const float map[4] = {0.5f, -0.5f, 0.5f + 0.5f / float(d3d_wd), 0.5f + 0.5f / float(d3d_ht)};
  set_vs_constants(16, map, 1);
  set_ps_constants(1, (const float *)&frame_color, 1);
  draw_postfx();
}
