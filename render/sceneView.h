// sceneView.h -- the view of the frame: camera matrices, projection, tint, and the sizes of the
// quarter-resolution targets. Pure, so both trees test it.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/math3d.h"

// Written by render_scene, read by every world pass and by the game-logic library.
extern GAME_API Matrix44 cur_view_itm; // camera to world: rows right, up, forward, position
extern Matrix44 cur_view_tm;  // its inverse
extern Matrix44 cur_glob_tm;  // cur_view_tm * projection
extern vec4f cur_glob_rk;     // per component, |row 0| + |row 1| + |row 2| of cur_glob_tm
extern vec4f frame_color;     // the frame's tint

static const float SCENE_NEAR = 0.1f, SCENE_FAR = 512.0f;

// 74 degrees of vertical field of view over the zoom, near 0.1, far 512; the aspect ratio in float.
Matrix44 scene_projection(float zoom, int width, int height);
// Sets the camera matrices and cur_glob_tm, cur_glob_rk from the camera and the projection.
void set_scene_view(const Matrix44 &camera_tm, const Matrix44 &projection);
// The deferred pass's view constants: vs c9, whose dot product with a point (w 1) is its view
// depth over the far plane; vs c17..c19, the far-plane frustum axes (cur_view_itm's rows 0, 1, 2
// times far/xs, far/ys, far), so camera + (x c17 + y c18 + c19) * depth / far is the point at
// clip x, y.
vec4f scene_depth_row();
void scene_frustum_axes(const Matrix44 &projection, vec4f out[3]);
// The sound listener's velocity: 20 times the camera's move over the last update, x and z the
// shorter way round the world.
vec4f listener_velocity(vec4f now, vec4f before);
// A quarter of a back-buffer side, at least 1.
inline int quarter_size(int side) { return side / 4 > 0 ? side / 4 : 1; }
