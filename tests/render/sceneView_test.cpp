// sceneView_test.cpp -- the frame's projection, camera matrices and quarter-size targets.
#include "render/hmRender.h"
#include "render/sceneView.h"
#include <gtest/gtest.h>

// Checks the scene's camera maths against hand-worked numbers and by round trips. scene_projection
// only returns a matrix, while set_scene_view fills the cur_ globals, so it must run before the
// tests read them or call scene_depth_row. The last three tests pass plain values to small helpers
// and check their wrapping and clamping.
TEST(SceneProjection, SeventyFourDegreesOverTheZoomWithAFloatAspect)
{
  Matrix44 p = scene_projection(1, 1280, 720);
  float ys = 1 / tanf(37 * 0.0174532925f);
  EXPECT_NEAR(getY(p.row[1]), ys, 1e-5f);
  EXPECT_NEAR(getX(p.row[0]), ys * 720 / 1280, 1e-5f);
  // Near 0.1 and far 512 give 512 / 511.9 = 1.0001954; the row below is that times -0.1.
  EXPECT_NEAR(getZ(p.row[2]), 1.0001954f, 1e-6f);
  EXPECT_EQ(getW(p.row[2]), 1);
  EXPECT_NEAR(getZ(p.row[3]), -0.10001954f, 1e-7f);
  // Zoom divides the angle, not its tangent: the half angle goes from 37 to 18.5 degrees.
  EXPECT_NEAR(getY(scene_projection(2, 1280, 720).row[1]), 1 / tanf(18.5f * 0.0174532925f), 1e-5f);
  // A point on the near and on the far plane reach depth 0 and 1.
  vec4f n = transform(make4(0, 0, 0.1f, 1), p), f = transform(make4(0, 0, 512, 1), p);
  EXPECT_NEAR(getZ(n) / getW(n), 0, 1e-5f);
  EXPECT_NEAR(getZ(f) / getW(f), 1, 1e-5f);
}

TEST(SceneView, CameraMatricesAndRowSums)
{
  Matrix44 camera = rotY(0.3f);
  camera.row[3] = make4(10, 20, 30, 1);
  set_scene_view(camera, identity44());
  vec4f back = transform(transform(make4(1, 2, 3, 1), cur_view_tm), cur_view_itm);
  EXPECT_NEAR(getX(back), 1, 1e-5f);
  EXPECT_NEAR(getZ(back), 3, 1e-5f);
  EXPECT_NEAR(getX(cur_glob_rk), fabsf(getX(cur_glob_tm.row[0])) + fabsf(getX(cur_glob_tm.row[1])) +
                                     fabsf(getX(cur_glob_tm.row[2])), 1e-6f);
}

TEST(SceneView, DepthRowAndFrustumRebuildAPoint)
{
  Matrix44 camera = mul44(rotX(0.4f), rotY(-1.1f));
  camera.row[3] = make4(100, 30, -20, 1);
  Matrix44 proj = scene_projection(1.5f, 1280, 720);
  set_scene_view(camera, proj);
  vec4f axes[3];
  scene_frustum_axes(proj, axes);
  vec4f row = scene_depth_row();
  for (vec4f p : {make4(130, 12, 5, 1), make4(60, 40, -90, 1), make4(101, 29, -19, 1)})
  {
    vec4f view = transform(p, cur_view_tm), clip = transform(p, cur_glob_tm);
    float depth = getX(dot4(p, row));
    // The row yields view z as a fraction of the far distance.
    EXPECT_NEAR(depth * SCENE_FAR, getZ(view), 1e-3f);
    float x = getX(clip) / getW(clip), y = getY(clip) / getW(clip);
    // The axes reach the far plane, so the depth fraction scales them straight to the point's
    // offset from the camera.
    vec4f back = camera.row[3] + (x * axes[0] + y * axes[1] + axes[2]) * depth;
    EXPECT_NEAR(getX(back), getX(p), 1e-3f);
    EXPECT_NEAR(getY(back), getY(p), 1e-3f);
    EXPECT_NEAR(getZ(back), getZ(p), 1e-3f);
  }
}

TEST(ListenerVelocity, TheShorterWayRoundTheWorld)
{
  vec4f v = listener_velocity(make4(0.5f, 3, 0.25f, 1), make4(255.5f, 2, 0.5f, 1));
  // 0.5 - 255.5 = -255 wraps by 256 to +1, and the factor is 20; z gives -0.25 * 20 = -5.
  EXPECT_FLOAT_EQ(getX(v), 20);
  EXPECT_FLOAT_EQ(getY(v), 20);
  EXPECT_FLOAT_EQ(getZ(v), -5);
}

TEST(QuarterSize, AtLeastOnePixel)
{
  // The division rounds down, and results of 0 are raised to 1.
  const int cases[][2] = {{1280, 320}, {1283, 320}, {7, 1}, {3, 1}, {0, 1}};
  for (auto &c : cases)
    EXPECT_EQ(quarter_size(c[0]), c[1]) << c[0];
}

TEST(LandShadowVariant, WithinTheThreeShaders)
{
  const int cases[][2] = {{0, 0}, {2, 2}, {3, 2}, {-1, 0}, {1000, 2}};
  for (auto &c : cases)
    EXPECT_EQ(land_shadow_variant(c[0]), c[1]) << c[0];
}
