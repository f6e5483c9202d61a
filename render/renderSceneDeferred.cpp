// renderSceneDeferred.cpp -- the high-quality scene pass: the G-buffer of land, objects and
// water, the shadow balls at a quarter of the size and their blur, the light, the horizon and
// the sky into the scene image, and the composite of the lit G-buffer with its haze. What each
// target holds and which shader reads it: render/README.md.
#include "render/renderScene.h"
#include "render/hmRender.h"
#include "render/postfx.h"
#include "render/shadows.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/renderHooks.h"
#include "render/worldShaders.h"
#include "render/sky.h"
#include "host/appSettings.h"
#include <initializer_list>

static Shader *final_shader, *light_shader, *blur_shader;

void create_deferred_shaders()
{
  final_shader = create_world_shader(WS_DR_FINAL);
  light_shader = create_world_shader(WS_DR_LIGHT);
  blur_shader = create_world_shader(WS_DR_BLUR);
}

void destroy_deferred_shaders()
{
  for (Shader **s : {&final_shader, &light_shader, &blur_shader})
  {
    destroy_shader(*s);
    *s = nullptr;
  }
}

void set_world_quality(int quality)
{
  close_shadows();
  destroy_deferred_shaders();
  gfx_quality = quality;
  init_land_render();
  if (gfx_quality == 1)
    create_deferred_shaders();
  init_shadows();
}

// A G-buffer or quarter target is read texel by texel.
static void point_clamp(int stage)
{
  set_texture_filter(stage, false);
  set_texture_address(stage, 1, 1, 1);
}

static void bind_point(int stage, Texture *tex)
{
  set_texture(stage, tex);
  point_clamp(stage);
}

static void set_frustum(const Matrix44 &projection)
{
  alignas(16) vec4f axes[3];
  scene_frustum_axes(projection, axes);
  set_vs_constants(17, (const float *)axes, 3);
}

static void set_vec(bool vertex, int reg, vec4f v)
{
  alignas(16) vec4f c = v;
  if (vertex)
    set_vs_constants(reg, (const float *)&c, 1);
  else
    set_ps_constants(reg, (const float *)&c, 1);
}

// The G-buffer: land and objects, then the water over a copy of target 0.
static void render_gbuffer(float t, float k)
{
  set_render_target(screen_rt_d, 0, true);
  set_zenable(true);
  set_zwrite(true);
  set_wireframe(use_wireframe);
  clear_view(0x00FFFFFF);
  set_render_target(screen_rt_b, 1, false);
  set_render_target(screen_rt_a, 2, false);
  set_stencil_test(1, 1, D3DCMP_ALWAYS);
  set_stencil_replace_bits(1);
  render_land();
  render_hooks.render_entity(t);

  copy_texture(screen_rt_d, screen_rt_c);
  bind_point(8, screen_rt_c);
  set_render_target(nullptr, 2, false);
  render_water(k);
  set_render_target(nullptr, 1, false);
}

// Ball shadows into quarter target 0, blurred through target 1 and back.
static void render_ball_shadows(float t, const Matrix44 &projection)
{
  float w = float(d3d_wd), h = float(d3d_ht);
  set_render_target(low_res_scene_tex[0], 0, false);
  set_vec(false, 0, sky_sun_constant());
  set_vec(true, 16, make4(0.5f, -0.5f, 0.5f + 0.5f / w, 0.5f + 0.5f / h));
  set_vec(true, 20, make4(4 / w, 4 / h, 0, 0));
  set_vec(false, 17, make4(float(d3d_wd / 4), float(d3d_ht / 4), 4 / w, 4 / h));
  set_frustum(projection);
  start_render_shadows();
  if (use_obj_shadows)
    render_hooks.render_entity_shadow(t);
  end_render_shadows();

  set_shader(blur_shader);
  set_render_target(low_res_scene_tex[1], 0, false);
  bind_point(11, low_res_scene_tex[0]);
  set_vec(false, 18, make4(4 / w, 0, 8 / w, 0));
  draw_postfx();
  set_render_target(low_res_scene_tex[0], 0, false);
  bind_point(11, low_res_scene_tex[1]);
  set_vec(false, 18, make4(0, 4 / h, 0, 8 / h));
  draw_postfx();
}

void render_scene_deferred(float t, float k, const Matrix44 &projection)
{
  // This frame's fog, sun and sky before the G-buffer, for the objects' shaders too.
  set_vec(true, 9, scene_depth_row());
  set_world_constants();
  render_gbuffer(t, k);

  point_clamp(9);
  bind_point(10, screen_rt_a);
  point_clamp(11);
  set_wireframe(false);
  set_stencil_test(0, 0, 0);
  copy_texture(screen_rt_d, low_res_scene_tex[2]);
  copy_texture(screen_rt_b, low_res_scene_tex[3]);
  bind_point(8, low_res_scene_tex[2]);
  bind_point(9, low_res_scene_tex[3]);
  set_zenable(false);
  set_zwrite(false);
  set_stencil_replace_bits(0);
  render_ball_shadows(t, projection);

  // Light wherever the G-buffer was drawn.
  bind_point(8, screen_rt_d);
  bind_point(9, screen_rt_b);
  set_render_target(screen_rt_c, 0, true);
  bind_point(11, low_res_scene_tex[0]);
  bind_point(12, low_res_scene_tex[2]);
  bind_point(13, low_res_scene_tex[3]);
  set_stencil_test(0xFF, 0, D3DCMP_NOTEQUAL);
  set_ps_constants(1, (const float *)sky_colors, SKY_COLORS);
  set_shader(light_shader);
  draw_postfx();

  // The horizon and the sky into the scene image, then the lit G-buffer over its stencil.
  set_render_target(scene_image_tex, 0, true);
  if (use_wireframe)
  {
    clear_view_color(WIREFRAME_GREY);
    set_wireframe(true);
  }
  set_zenable(true);
  set_stencil_test(0xFF, 2, D3DCMP_ALWAYS);
  set_stencil_replace_bits(2);
  render_horizon();
  set_wireframe(false);
  set_zenable(false);
  set_stencil_replace_bits(0);
  if (!use_wireframe)
  {
    set_stencil_test(0xFF, 0, D3DCMP_EQUAL);
    render_sky();
  }
  bind_point(11, screen_rt_c);
  set_frustum(projection);
  set_vec(false, 16, cur_view_itm.row[3]);
  set_vec(false, 17, make4(use_fog ? 1.0f : 0.0f, 0, 0, 0));
  set_shader(final_shader);
  set_stencil_test(1, 1, D3DCMP_EQUAL);
  draw_postfx();
  set_stencil_test(0, 0, 0);
  // No target stays bound as a texture for the passes that follow.
  for (int s = 8; s <= 13; s++)
    set_texture(s, nullptr);

  set_world_constants();
}
