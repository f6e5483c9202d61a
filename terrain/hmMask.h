// hmMask.h -- whole-map float fields of the world script (height masks) and the whole-map recolouring.
//
// A mask holds one float per cell in the world's cell order; it lives on the second heap and is
// owned by the script instance that made it. Every builder overwrites all 65536 values, and
// builders that refuse their arguments return why before they write or draw anything.
#pragma once
#include "terrain/hmData.h"
#include "libs/inc/misc/ramp.h"

struct HmapMask
{
  float v[HeightmapData::HMAP_CELLS];

  // A zeroed mask on the second heap; null when it has no room. Freed with dlfree.
  static HmapMask *create();

  float getraw(int x, int z) const { return v[HeightmapData::cellIndex(x, z)]; }
  // Bilinear between the four cells around (x, z), wrapping.
  float get(float x, float z) const;
  void calcMinMax(float &min, float &max) const;

  void fill(float value);
  // The fast-noise fractal, unscaled: 87376 draws.
  void fastNoise(float amplitude, float gain);
  void fromHeight();
  // The upward component of each cell's normal: 1 on flat ground, toward 0 on steep slopes.
  void fromSlope();
  void fromWater();
  // Octave-summed tiled simplex noise times amplitude, each sample reshaped by the ramp when
  // given; no offset and no clamp.
  const char *fromSimplexNoise(float amplitude, float tile, int octaves, const FloatRamp *ramp, float gain);
  // Exactly what addVoronoiHills and genVoronoiFaults would add to the heights, with their draws.
  const char *fromVoronoiHills(int tile, float min_height, float max_height, float radius);
  const char *fromVoronoiFaults(int tile, float min_height, float max_height, float warp, int warp_scale,
    int octaves, float sharpness);
};

namespace HeightmapData
{
// Colours every cell from the ramp at its value normalised to the values' range (0 when all
// values are equal); ground GT_SOIL, surface type 0, no top colour.
void recolorByHeight(const ColorRamp &ramp, const float values[HMAP_CELLS]);
// Mixes every cell's colour from four colours weighted by its own red, green, blue and alpha; a
// cell with all four at 0 keeps its colour. Ground and top as recolorByHeight.
void recolorLand4(vec4f c1, vec4f c2, vec4f c3, vec4f c4);
}
