// worldShaders.h -- every shader the world creates, by role and graphics quality, in the order
// of creation: the one list the shader table's budget is counted from.
#pragma once

enum WorldShader
{
  // init_land_render
  WS_FAR_LAND,
  WS_NEAR_LAND,
  WS_WATER,
  WS_LOAD_COLOR,
  WS_LOAD_FLOAT,
  WS_NORMALS,
  WS_APERTURE_0, // land-shadow settings 0, 1, 2
  WS_APERTURE_1,
  WS_APERTURE_2,
  WS_INTERP,
  WS_HORIZON,
  // init_world_map
  WS_MAP_SURF,
  WS_MAP_WATER,
  WS_MAP_LIGHT,
  // init_sky
  WS_SKY,
  // create_deferred_shaders
  WS_DR_FINAL,
  WS_DR_LIGHT,
  WS_DR_BLUR,
  // init_postfx
  WS_POSTFX_MAIN,
  WS_POSTFX_NONE,
  WS_MLAA_EDGE,
  WS_MLAA_ROWS_FIRST,
  WS_MLAA_ROWS,
  WS_MLAA_COLS_FIRST,
  WS_MLAA_COLS,
  WS_MLAA_COLS_FINAL,
  WS_MLAA_COMBINE,
  // init_shadows
  WS_SHADOW_8,
  WS_SHADOW_4,
  WS_SHADOW_2,
  WS_SHADOW_1,
  WORLD_SHADER_ROLES
};

struct ShaderName
{
  const char *file;    // null: none at this quality
  const char *defines; // name, value, ..., then an empty string; null: none
};

// The shader of a role at a graphics quality (0 low, 1 high).
ShaderName world_shader(WorldShader role, int quality);
// How many table entries the world takes at a quality.
int world_shader_count(int quality);

// The shader table's 64 entries at high quality hold the world's, about 15 of the rest of the
// renderer (effects, fonts, icons, UI images and boxes, debug shapes, the warp), and the
// game-logic library's mesh shaders.
static const int RENDERER_OTHER_SHADERS = 15;
static const int MESH_SHADER_ROOM = 18;

struct Shader;
// create_shader of the role's shader at the current graphics quality (device side).
Shader *create_world_shader(WorldShader role);
