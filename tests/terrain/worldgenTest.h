// worldgenTest.h -- shared set-up of the world script tests: recording hooks, scripts written to disk.
#pragma once
#include "tests/terrain/terrainTest.h"
#include "terrain/worldScript.h"
#include <string>
#include <vector>

namespace worldgen_test
{
// Every hook call of the world script and the terrain, in order, as a line of text. Sound
// fades of the world reset are left out: they are the terrain's own business.
extern std::vector<std::string> calls;
// The error bar: the last text set, empty when cleared.
extern std::string error_bar;
// What the recording library reports as its local player; its remove_all_entity frees the
// player (sets this to null) when player_dies_with_entities is set.
extern void *local_player;
extern bool player_dies_with_entities;

void recordHooks();
// The data folder of the next machine: a new folder under the build tree with gen/main.nut
// holding text (and any further files as name, text pairs).
std::string writeScripts(const char *main_text, std::vector<std::pair<std::string, std::string>> more = {});
// The game's own data folder.
void useGameData();
}

class WorldScriptTest : public TerrainTest
{
protected:
  void SetUp() override;
  void TearDown() override;
  // A new machine running main_text as gen/main.nut; the record starts empty after it.
  void load(const char *main_text);
  // Loads a script whose generate_world runs body, generates "game", returns the error bar.
  std::string generate(const std::string &body);
};
