// mlaa.h -- the passes of the morphological anti-aliasing, as data: apply_mlaa (postfx.cpp)
// runs them over the scene image and the four screen-size targets, exchanging their handles.
//
// Edges into a; eight row passes doubling the distance d from 1 to 128 into b, each exchanging b
// and c, so the rows end in c; eight column passes into b exchanging b and d, the last writing
// only blue and alpha of c; the combine into b; then b and the scene image exchange. Every pass
// samples with point filtering; the edge and run textures read zero outside the screen (border
// addressing), the scene image clamps.
//
// Only pixels with an edge on one of their four sides change, and only pixels with an edge need
// runs: the combine weighs a pixel's runs, and those of the pixels above and left of it, by
// their edges, and a doubling pass reads a run d pixels on only when every pixel up to there has
// an edge. So the edge pass marks the pixels with an edge on any side in the stencil
// (alpha-tested), the row and column passes draw only those, and the combine draws them over a
// copy of the scene image; elsewhere the run targets keep whatever they held, which nothing
// reads.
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

enum MlaaStencil
{
  MLAA_ALL,        // every pixel, no stencil
  MLAA_MARK_EDGES, // target and stencil cleared, the pixels with an edge marked
  MLAA_ON_EDGES,   // only the marked pixels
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
  MlaaStencil stencil;
  bool copy_scene;    // the scene image copied into the target first
  int swap[2];        // handles exchanged after the pass, or MLAA_KEEP
};

// The passes for a back buffer of width by height.
void mlaa_passes(int width, int height, MlaaPass out[MLAA_PASSES]);
