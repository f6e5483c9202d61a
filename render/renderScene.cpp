// renderScene.cpp -- render_scene: the frame's view, sky and land, then the forward pass (low
// quality) or the deferred pass (high, renderSceneDeferred.cpp).
//
// The sky is drawn last and only where nothing else was: land, objects and water write
// stencil 1, the sky passes stencil 0.
#include "render/commonFx.h"
#include "render/renderScene.h"
#include "render/hmRender.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/renderHooks.h"
#include "render/debugVis.h"
#include "render/renderBatch.h"
#include "host/appSettings.h"
#include "render/sky.h"
#include "render/worldShaders.h"
#include "libs/inc/misc/debug.h"

// Draws a frame's scene in a fixed order: the host's hooks supply camera, zoom and tint, the view,
// sky and land are brought to that moment, and one of two passes fills the scene image before
// debug shapes and effects go on top. The passes rely on the view and constants set beforehand, so
// they are not meant to be called alone. The remaining functions manage the textures this work
// shares with menus and the deferred pass.
Texture *scene_image_tex;
StdRenderBatchState scene_image_state;
Texture *low_res_scene_tex[4];

// Reads the quality at the time of the call, so gfx_quality must be set before shaders are made.
Shader *create_world_shader(WorldShader role)
{
  ShaderName n = world_shader(role, gfx_quality);
  G_ASSERT(n.file);
  return create_shader(n.file, n.defines);
}

static void set_sound_listener_of(const Matrix44 &camera)
{
  vec4f now, before;
  render_hooks.get_camera_positions(now, before);
  render_hooks.set_sound_listener(camera.row[3], listener_velocity(now, before), camera.row[2], camera.row[1]);
}

void set_world_constants()
{
  const float fog[4] = {use_fog ? 1.0f : 0.0f, 0, 0, 0};
  set_vs_constants(8, fog, 1);
  alignas(16) vec4f sun = sky_sun_constant();
  set_vs_constants(30, (const float *)&sun, 1);
  set_vs_constants(31, (const float *)sky_colors, SKY_COLORS);
}

void render_scene(float t)
{
  // The blend factor between two updates: it reaches 1 after 0.05 s, so t = 0.025 gives 0.5.
  float k = 20 * t;
  Matrix44 camera = render_hooks.get_camera_tm(t);
  Matrix44 projection = scene_projection(render_hooks.get_camera_zoom(k), d3d_wd, d3d_ht);
  set_scene_view(camera, projection);
  set_sound_listener_of(camera);
  interpolate_sky(k);
  update_land_render(t);
  frame_color = render_hooks.get_frame_color(k);
  set_vs_constants(0, (const float *)&cur_glob_tm, 4);
  set_vs_constants(4, (const float *)&cur_view_itm, 4);
  if (gfx_quality == 1)
    render_scene_deferred(t, k, projection);
  else
    render_scene_forward(t, k);

  // Over the scene at either quality: the debug shapes and the effects, with depth.
  set_zenable(true);
  // Both passes end with depth test, depth writes and wireframe off, so each is set again here.
  set_zwrite(true);
  if (use_wireframe)
    set_wireframe(true);
  start_draw_debug_vis();
  render_hooks.render_debug_vis_entity(t);
  end_draw_debug_vis();
  render_common_fx(t, k);
}

void render_scene_forward(float t, float k)
{
  set_world_constants();
  set_render_target(scene_image_tex, 0, true);
  set_zenable(true);
  set_zwrite(true);
  // Wireframe leaves gaps and skips the sky, so colour must be cleared too. Otherwise the sky
  // covers every pixel still at stencil 0 and old colour cannot show through.
  if (use_wireframe)
  {
    clear_view(WIREFRAME_GREY);
    set_wireframe(true);
  }
  else
    clear_view_z();
  set_stencil_test(1, 1, D3DCMP_ALWAYS);
  set_stencil_replace_bits(1);
  render_land();
  render_hooks.render_entity(t);
  render_water(k);

  set_stencil_test(0, 0, 0);
  set_wireframe(false);
  set_zenable(false);
  set_zwrite(false);
  // With no bits to replace, the sky leaves the stencil as it is.
  set_stencil_replace_bits(0);
  if (!use_wireframe)
  {
    set_stencil_test(0xFF, 0, D3DCMP_EQUAL);
    render_sky();
  }
  set_stencil_test(0, 0, 0);
}

void release_low_res_scene_textures()
{
  // Taken by reference so that the global slots themselves become null.
  for (Texture *&tex : low_res_scene_tex)
  {
    release_texture(tex);
    tex = nullptr;
  }
}

void create_low_res_scene_textures()
{
  release_low_res_scene_textures();
  for (Texture *&tex : low_res_scene_tex)
    if (!(tex = create_rt_texture(quarter_size(d3d_wd), quarter_size(d3d_ht), 1)))
      fatal("Can't create low-resolution scene textures");
}

void grab_scene_image()
{
  // A failed copy is only logged; the game carries on and the texture is still assigned.
  if (!copy_back_buffer_to_texture(scene_image_tex))
    debug("error: scene image grab failed!");
  scene_image_state.texture = scene_image_tex;
}
