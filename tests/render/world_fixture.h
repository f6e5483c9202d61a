// world_fixture.h -- the world test's shared set-up: the main menu's seeded world on Wine's
// Direct3D 9 from a fixed camera, at either graphics quality, with a red field painted on the
// ground in view; frames read back, pictures saved to the build folder (WORLD_SHOT_DIR).
#pragma once
#include "render/d3d_render.h"
#include "libs/inc/misc/math3d.h"
#include <stdint.h>
#include <string>
#include <vector>

// The test window's size: left of where the launcher test centres its window.
static const int WORLD_W = 320, WORLD_H = 180;

struct Picture
{
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

inline int red(uint32_t c) { return int((c >> 16) & 255); }
inline int green(uint32_t c) { return int((c >> 8) & 255); }
inline int blue(uint32_t c) { return int(c & 255); }
inline int brightness(uint32_t c) { return red(c) + green(c) + blue(c); }

// The world renderer at a graphics quality, switched while running when it runs at the other;
// the host's settings of that quality: the main post-effect on high only, no anti-aliasing.
void use_world_quality(int quality);
// One frame of the world (render_scene, apply_postfx), t seconds after the update, read back.
Picture frame(float t = 0.05f);
// One frame of any drawing, read back.
Picture frame_of(void (*draw)(float), float t = 0.05f);
void save_png(const char *name, const Picture &p);
// Two pictures of one size side by side.
void save_side_by_side(const char *name, const Picture &left, const Picture &right);

extern float camera_height;
extern int field_x, field_z; // the red field's centre: 7 by 7 cells painted red
vec4f camera_position();
// The screen pixel of a world point under the frame's matrices; false when behind or outside.
bool project(vec4f p, int &x, int &y);
float ground_at(float x, float z);
// Whether the straight line from the camera to p passes above the land and the water.
bool visible(vec4f p);
// A visible cell of the frame's view matching the test, with its pixel.
bool find_cell(bool (*test)(int x, int z), int &cx, int &cz, int &px, int &py, int z0 = 100, int z1 = 180,
               int x0 = 96, int x1 = 160);
// The red field's centre pixel, checked red.
void expect_red_field(const Picture &p);

void copy_data_file(const char *name);
// A file of the data folder rewritten, its time moved on so the reload checks see the change.
void rewrite_data_file(const char *name, const std::string &text, int seconds_ahead);
std::string read_data_file(const char *name);
