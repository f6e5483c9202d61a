// mlaa.h -- the passes of the morphological anti-aliasing, as data: apply_mlaa (postfx.cpp)
// runs them over the scene image and the four screen-size targets, exchanging their handles.
//
// Edges into a; eight row passes doubling the distance d from 1 to 128 into b, each exchanging b
// and c, so the rows end in c; eight column passes into b exchanging b and d, the last writing
// only blue and alpha of c; the combine into b; then b and the scene image exchange. Every pass
// samples with point filtering; the edge and run textures read zero outside the screen (border
// addressing), the scene image clamps.
#pragma once
#include "render/worldShaders.h"

enum MlaaHandle
{
  MLAA_SCENE, // scene_image_tex
  MLAA_A,     // screen_rt_a .. screen_rt_d
  MLAA_B,
  MLAA_C,
  MLAA_D,
  MLAA_HANDLES,
  MLAA_KEEP = -1, // a stage left as the last pass bound it
};

enum
{
  MLAA_PASSES = 18,
  MLAA_CLAMP = 1, // set_texture_address codes
  MLAA_BORDER = 2,
};

struct MlaaPass
{
  WorldShader shader;
  int target;         // the handle drawn into
  int stage[3];       // handles at s0..s2, or MLAA_KEEP
  int address[3];     // their addressing, with the handle
  float vs_c17[4], ps_c0[4];
  bool clear;         // the target's colour cleared to 0 first
  int write_mask;     // colour write mask of the pass
  int swap[2];        // handles exchanged after the pass, or MLAA_KEEP
};

// The passes for a back buffer of width by height.
void mlaa_passes(int width, int height, MlaaPass out[MLAA_PASSES]);
