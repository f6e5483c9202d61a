// renderHooks.h -- the renderer's calls up into the host.
#pragma once
#include "libs/inc/misc/math3d.h"

namespace HeightmapData
{
struct Surface;
}

// Every call from the renderer into the host goes through this one table. Each entry starts as
// a no-op; the program fills the table in its one wiring file at start, and tests point
// entries at their own.
struct RenderHooks
{
  void (*draw_game_frame)(float t); // the frame's content, inside every drawn frame
  void (*draw_splash)();            // every loading-screen frame
  void (*app_after_resize)();       // after every successful device reset

  // The camera of the frame t seconds after the last update (camera to world, row 3 the
  // position); its zoom and the frame's tint blended from the last two updates by k; the camera
  // positions of the current and the previous update.
  Matrix44 (*get_camera_tm)(float t);
  float (*get_camera_zoom)(float k);
  vec4f (*get_frame_color)(float k);
  void (*get_camera_positions)(vec4f &current, vec4f &previous);
  // The sound listener of the frame, then the 3-D sounds applied.
  void (*set_sound_listener)(vec4f pos, vec4f velocity, vec4f front, vec4f top);

  // The game-logic library inside the world passes.
  void (*render_entity)(float t);
  void (*render_entity_shadow)(float t); // the objects' shadow balls, high quality only
  void (*render_debug_vis_entity)(float t);
  void (*render_building)(const HeightmapData::Surface &cell, int x, int z);
};

extern RenderHooks render_hooks;

// The table with every entry a no-op again.
RenderHooks render_default_hooks();
