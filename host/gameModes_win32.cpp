// gameModes_win32.cpp -- the warp transition's drawing: the scene image through "warpEffect.sh"
// onto the back buffer.
#include "host/gameModes.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/renderScene.h"

// Draws one full-screen pass of the warp shader over the scene image; create_warp_shader has to
// run first, since draw_warp_frame binds whatever the pointer holds.
static Shader *warp_shader;

void create_warp_shader()
{
  if (!warp_shader)
    warp_shader = create_shader("warpEffect.sh", nullptr);
}

void draw_warp_frame(float step, float effect_time)
{
  set_back_buffer_rt();
  set_wireframe(false);
  set_zenable(false);
  set_stencil_test(0, 0, 0);
  set_blend_none();
  set_shader(warp_shader);
  set_texture(0, scene_image_tex);
  set_texture_address(0, 1, 1, 1);
  // Scale, then offset: -1..1 becomes 0..1 with y flipped, plus half a pixel, so at width 800 the
  // x offset is 0.500625.
  const float map[4] = {0.5f, -0.5f, 0.5f + 0.5f / float(d3d_wd), 0.5f + 0.5f / float(d3d_ht)};
  set_vs_constants(16, map, 1);
  const float warp[4] = {step, effect_time, 0, 0};
  set_ps_constants(1, warp, 1);
  draw_postfx();
}
