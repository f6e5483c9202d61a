// sceneView.cpp -- the frame's camera matrices and projection.
#include "render/sceneView.h"
#include "libs/inc/misc/rnd.h"

// Holds the frame's camera in globals that other code reads. set_scene_view stores the camera
// matrix, inverts it, applies the projection and derives the extents used for culling. The depth
// row and frustum axes come from those stored matrices, so set_scene_view has to run before them.
Matrix44 cur_view_itm = identity44();
Matrix44 cur_view_tm = identity44();
Matrix44 cur_glob_tm = identity44();
vec4f cur_glob_rk;
vec4f frame_color;

Matrix44 scene_projection(float zoom, int width, int height)
{
  float fov = 74.0f * 0.0174532925f / zoom;
  float ys = 1.0f / tanf(fov * 0.5f);
  float xs = ys / (float(width) / float(height > 0 ? height : 1));
  // View z 0.1 gives depth 0, and z 512 gives q * 511.9 = 512, equal to w.
  float q = SCENE_FAR / (SCENE_FAR - SCENE_NEAR);
  return Matrix44{{make4(xs, 0, 0, 0), make4(0, ys, 0, 0), make4(0, 0, q, 1), make4(0, 0, -q * SCENE_NEAR, 0)}};
}

void set_scene_view(const Matrix44 &camera_tm, const Matrix44 &projection)
{
  cur_view_itm = camera_tm;
  cur_view_tm = inverse44(camera_tm);
  cur_glob_tm = mul44(cur_view_tm, projection);
  // A sphere of radius r moves a clip component by at most r times this sum.
  cur_glob_rk = abs4(cur_glob_tm.row[0]) + abs4(cur_glob_tm.row[1]) + abs4(cur_glob_tm.row[2]);
}

vec4f scene_depth_row()
{
  const Matrix44 &v = cur_view_tm;
  return make4(getZ(v.row[0]), getZ(v.row[1]), getZ(v.row[2]), getZ(v.row[3])) * (1.0f / SCENE_FAR);
}

void scene_frustum_axes(const Matrix44 &projection, vec4f out[3])
{
  out[0] = cur_view_itm.row[0] * (SCENE_FAR / getX(projection.row[0]));
  out[1] = cur_view_itm.row[1] * (SCENE_FAR / getY(projection.row[1]));
  out[2] = cur_view_itm.row[2] * SCENE_FAR;
}

vec4f listener_velocity(vec4f now, vec4f before) { return wrap_world(now - before) * 20.0f; }
