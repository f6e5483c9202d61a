// debugVis.h -- debug shapes in world space (coloured triangles and lines, boxes, cubes,
// crosses) drawn at once through the shared writer between start_draw_debug_vis and
// end_draw_debug_vis, with the view and projection the caller's pass has set (c0-c3).
// Consecutive primitives of one type share a draw; each switch between triangles and lines
// costs one. Only x, y and z of the vectors count.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/math3d.h"

GAME_API void init_debug_vis();
GAME_API void close_debug_vis();
GAME_API void start_draw_debug_vis();
GAME_API void end_draw_debug_vis();
GAME_API void draw_debug_vis_tri(vec4f a, vec4f b, vec4f c, D3dColor ca, D3dColor cb, D3dColor cc);
GAME_API void draw_debug_vis_line(vec4f a, vec4f b, D3dColor ca, D3dColor cb);
// The box between the component minimum and maximum of a and b, grown by grow: 12 triangles.
GAME_API void draw_debug_vis_solid_box(vec4f a, vec4f b, D3dColor color, float grow);
// A solid cube of edge 2 * size around the centre.
GAME_API void draw_debug_vis_cube(vec4f centre, float size, D3dColor color);
// The 12 edges of the box between a and b.
GAME_API void draw_debug_vis_wire_box(vec4f a, vec4f b, D3dColor color);
// Lines from p - size to p + size along x, y and z.
GAME_API void draw_debug_vis_cross_point(vec4f p, float size, D3dColor color);
