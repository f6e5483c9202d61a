// renderHooks.cpp -- the no-op defaults of the renderer's calls into the host.
#include "render/renderHooks.h"

namespace
{
void no_frame(float) {}
void nothing() {}
Matrix44 no_camera(float) { return identity44(); }
float no_zoom(float) { return 1.0f; }
vec4f no_tint(float) { return zero4(); }
// Equal positions describe a camera that did not move between the two updates; w = 1 makes both of
// them points at the origin.
void no_positions(vec4f &current, vec4f &previous) { current = previous = make4(0, 0, 0, 1); }
void no_listener(vec4f, vec4f, vec4f, vec4f) {}
void no_building(const HeightmapData::Surface &, int, int) {}
}

RenderHooks render_default_hooks()
{
  // The struct has no initialisers, so a new entry needs its own line here: the renderer calls
  // through the table with no null test.
  RenderHooks h;
  h.draw_game_frame = no_frame;
  h.draw_splash = nothing;
  h.app_after_resize = nothing;
  h.get_camera_tm = no_camera;
  h.get_camera_zoom = no_zoom;
  h.get_frame_color = no_tint;
  h.get_camera_positions = no_positions;
  h.set_sound_listener = no_listener;
  h.render_entity = no_frame;
  h.render_entity_shadow = no_frame;
  h.render_debug_vis_entity = no_frame;
  h.render_building = no_building;
  return h;
}

RenderHooks render_hooks = render_default_hooks();
