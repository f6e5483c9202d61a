// gameWorld.h -- the game's own gen/main.nut under test: worlds from seeds, their figures, pictures.
#pragma once
#include "tests/terrain/worldgenTest.h"

namespace worldgen_test
{
// Figures of the world in the arrays.
struct WorldFacts
{
  float lowest, highest;
  int wet, houses, grass, snow, rock;
  int cool; // cells whose ground colour has turned teal or cyan: green and blue well above red
};
WorldFacts worldFacts();
uint64_t worldHash();
// The sun direction the script set last.
vec4f worldSun();

// Whether a ground colour lies outside the palette's earth tones: green and blue both above red.
bool isCoolColour(unsigned color);

// Left: the surface colours (top colours laid over, houses in brick red) lit by the sun, water
// tinted by its depth; right: the heights in grey. Each cell is 2 by 2 pixels. Written to the
// test's build folder under name.
void writeWorldPicture(const char *name);
}

// A world script machine running the game's own gen/main.nut.
class GameWorldTest : public WorldScriptTest
{
protected:
  void SetUp() override;
  // Generates name from seed; returns the world's hash.
  uint64_t make(const char *name, uint64_t seed);
  // Runs one line of script in the machine's root table.
  void run(const std::string &code);
};
