// fake_device.h -- the device layer natively: buffers, textures, shaders and declarations in
// plain memory, every call the 2D drawing makes recorded in order, every draw with its vertices.
#pragma once
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include <stdint.h>
#include <string>
#include <vector>

struct FakeDraw
{
  int type;  // 4 triangle list, 2 line list
  int prims;
  int stride;
  const Shader *shader;
  const Texture *texture;
  std::vector<uint8_t> vertices; // what stream 0 held, from vertex 0
};

struct FakeDevice
{
  std::vector<std::string> calls; // "set_shader font.sh", "lock_vb", "draw_prim 4 2", ...
  std::vector<FakeDraw> draws;
  std::vector<std::string> missingTextures; // get_texture fails for these names
  float vsConstants[256][4];
  bool recording = true; // false: nothing logged, kept or overwritten, for benchmarks
};

extern FakeDevice fake;

// Empties the log and the draws; buffers, textures and shaders stay.
void fake_reset();
// The calls of the log that start with prefix, in order.
std::vector<std::string> fake_calls(const char *prefix);
// The pixels of a texture made by create_managed_texture, rows as the caller locked them.
const uint32_t *fake_texture_pixels(const Texture *tex);
