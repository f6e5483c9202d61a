// hmErosion.h -- hydraulic erosion by simulated raindrops that carry sediment and colour.
#pragma once
#include "terrain/hmData.h"
#include "libs/inc/cont/dynArray.h"

namespace HeightmapData
{
struct ErosionParams
{
  // A slow colour shift at each deposit: at colour c (channels 0..1) it runs at the rate
  // delta * product over the channels of c_i ^ exponents_i (an exponent <= 0 contributes 1).
  struct Reaction
  {
    __m128 delta;     // red, green, blue, alpha
    int exponents[4]; // same channel order
  };

  float Kq = 10;            // sediment capacity factor
  float Kw = 0.001f;        // evaporation per step
  float Kr = 0.9f;          // share of the missing capacity eroded per step
  float Kd = 0.02f;         // share of the excess sediment deposited per step
  float Ki = 0.1f;          // inertia: share of the previous direction
  float minSlope = 0.05f;   // smallest height drop used in the capacity
  float g = 20;             // gravity of the speed update
  float depositBlend = 2;   // how fast deposited sediment takes over the ground colour
  float reactionTime = 100; // time the reactions run at each deposit; 0 or less: none
  DynArray<Reaction> reactions;
};

// More drops than this (64 per cell) are refused rather than run for minutes; a count that
// came from a negative number is far above it.
enum { MAX_EROSION_DROPS = 64 * HMAP_CELLS };

// Runs the drops one after the other on hmap and the surface and logs statistics. Returns null,
// or why nothing was done (too many drops, a parameter that is not finite).
const char *genDropletErosion(unsigned drops, ErosionParams &params);
}
