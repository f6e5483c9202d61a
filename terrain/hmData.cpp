// hmData.cpp -- the world's arrays (static storage for the program's life) and their reset.
#include "terrain/hmData.h"
#include "terrain/hmHooks.h"
#include <string.h>

namespace HeightmapData
{
alignas(16) float hmap[HMAP_CELLS];
alignas(16) float target_hmap[HMAP_CELLS];
alignas(16) Water water[HMAP_SIZE][HMAP_SIZE];
alignas(16) Water tmpw[HMAP_SIZE][HMAP_SIZE];
alignas(16) Surface surface[HMAP_CELLS];
LandSoundGroup land_sound[LAND_SOUND_GROUPS];

void reset()
{
  // Comes before land_sound is zeroed below, which wipes every group's channel.
  stopSounds();
  memset(hmap, 0, sizeof(hmap));
  memset(target_hmap, 0, sizeof(target_hmap));
  for (Surface &s : surface)
  {
    s.color = 0xff808080;
    s.topColor = 0;
    // Assigns the whole word, so surface type, variant, tile and marks go to 0 as well. Zeroing
    // the array instead would make every cell GT_HOUSE.
    s.flags = GT_ROCK;
  }
  memset(water, 0, sizeof(water));
  memset(land_sound, 0, sizeof(land_sound));
}
}
