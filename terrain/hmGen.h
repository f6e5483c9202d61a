// hmGen.h -- the world generators: fractal and simplex noise, Voronoi hills and faults, faults,
// craters, flattening, recentring, height queries and house placement.
//
// Each generator is deterministic: its only random sources are game_rnd_seed, with a fixed
// number of draws per call, and the noise tables. Generators that reject their arguments return
// the reason (and change nothing, drawing nothing); the others and a successful call return null.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "terrain/hmData.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/ramp.h"

namespace HeightmapData
{
// A wrapping 9-3-3-1 refinement fractal from four corners at -0.5; draws 87376 times.
GAME_API void makeFastNoise(float heights[HMAP_CELLS], float amplitude, float gain);
GAME_API const char *addFastNoise(float min_ht, float max_ht, const ColorRamp *ramp, int ground, int alpha, float gain);
GAME_API const char *addSimplexNoise(float min_ht, float max_ht, int tile, int octaves, float gain);
GAME_API const char *addVoronoiHills(int tile, float min_height, float max_height, float radius);
GAME_API const char *genVoronoiFaults(int tile, float min_height, float max_height, float warp, int warp_scale, int octaves,
  float sharpness);
// Point2 arguments hold world x and z in their x and y.
GAME_API const char *genFault(const Point2 &centre, const Point2 &direction, float step, float fraction, float noise,
  const ColorRamp *ramp, int ground, int alpha, float heights[HMAP_CELLS]);
// Radii above MAX_RADIUS (1024) are refused.
GAME_API const char *genCrater(const Point2 &centre, float radius, float depth, float heights[HMAP_CELLS]);
GAME_API void calcHtRange(float &min, float &max);
GAME_API float recenterHt();
// The highest land (plus water when asked) over the square of half size s around pos, minus
// pos.y, in all four lanes; NaN lanes when pos or s is not finite. A half size above 128 counts
// as 128, which already covers the whole world.
GAME_API __m128 calcSquareDepth(__m128 pos, float s, bool with_water);

// Stamps house pattern type (-1 the castle, -2 the small house, others by type mod 3) centred
// on cell (x, z); types >= 0 place nothing where any of the four low marks is set.
void placeHouse(int x, int z, int type, float heights[HMAP_CELLS], bool keep_mean);
}

// Circles follow their rule up to radius 1024 (MAX_RADIUS) and refuse larger ones.
GAME_API const char *flatten_circle(float x, float z, float radius, float target, float strength, float exponent);
// The library's land height at (x, z) averaged with every height in the circle; NaN when an
// argument is not finite or the radius above 1024 (circleRefusal says why).
GAME_API float get_average_circle_height(float x, float z, float radius);
// Why a circle of the named function cannot be visited (a coordinate or the radius not finite,
// the radius above 1024), or null.
const char *circleRefusal(const char *function, float x, float z, float radius);
