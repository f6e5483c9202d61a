// worldgenTest.cpp -- recording hooks and script folders of the world script tests.
#include "tests/terrain/worldgenTest.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <stdio.h>
#include <filesystem>

namespace worldgen_test
{
// Lets a test run a world script and see what it asks of the game. recordHooks puts in hooks that
// add a line to calls, and writeScripts puts the script in a new folder and points app_path at it.
// For each test SetUp installs the hooks, load replaces the running script, and generate wraps a
// body in generate_world and runs it. The record, the error bar and the player are globals,
// cleared by recordHooks.
std::vector<std::string> calls;
std::string error_bar;
void *local_player;
bool player_dies_with_entities;

namespace
{
// Only its address is used, as a local player that is not null.
int player_object;

std::string num(float v)
{
  // %g keeps six significant digits, so 0.35f is recorded as 0.35 and a test can compare whole
  // lines.
  char b[32];
  snprintf(b, sizeof(b), "%g", v);
  return b;
}
void rec(const std::string &s) { calls.push_back(s); }

// Paths as the platform's file functions take them: under Wine the build tree is on drive Z.
std::string platformPath(const std::string &unix_path)
{
#ifdef _WIN32
  return "Z:" + unix_path;
#else
  return unix_path;
#endif
}

void setDataFolder(const std::string &folder)
{
  snprintf(app_path, sizeof(app_path), "%s", folder.c_str());
}
}

void recordHooks()
{
  calls.clear();
  error_bar.clear();
  local_player = &player_object;
  player_dies_with_entities = false;

  // Hooks not assigned here keep what they had: under WorldScriptTest, the defaults from
  // TerrainTest::SetUp.
  TerrainHooks &t = terrain_hooks;
  t.show_splash = [](const char *text, float p) { rec("show_splash " + std::string(text) + " " + num(p)); };
  t.grab_scene_image = [] { rec("grab_scene_image"); };
  t.set_error_message = [](const char *text) {
    // A null text clears the bar but is recorded as (null), which tells it from an empty text.
    error_bar = text ? text : "";
    rec(std::string("set_error_message ") + (text ? text : "(null)"));
  };
  t.reset_common_fx = [] { rec("reset_common_fx"); };
  t.set_land_dirty = [] { rec("set_land_dirty"); };
  t.set_sun_dir = [](__m128 d) {
    rec("set_sun_dir " + num(getX(d)) + " " + num(getY(d)) + " " + num(getZ(d)) + " " + num(getW(d)));
  };
  t.reset_update_time = [] { rec("reset_update_time"); };
  t.play_sound_event = [](int id) -> unsigned {
    rec("play_sound_event " + std::to_string(id));
    return 0;
  };
  t.stop_all_3d_sounds = [] { rec("stop_all_3d_sounds"); };
  t.local_player_gen_start = [] { rec("local_player_gen_start"); };
  t.local_player_gen_end = [] { rec("local_player_gen_end"); };
  t.remove_all_entity = [] {
    rec("remove_all_entity");
    if (player_dies_with_entities)
      local_player = nullptr;
  };
  t.bind_entity = [](HSQUIRRELVM) { rec("bind_entity"); };
  t.get_local_player = []() -> void * { return local_player; };
}

std::string writeScripts(const char *main_text, std::vector<std::pair<std::string, std::string>> more)
{
  // Counts up for the whole run, so no two calls in a process share a folder and a script can't
  // pick up files of an earlier one.
  static int folders = 0;
  std::string folder = platformPath(WORLDGEN_WORK_DIR) + "scripts/" + std::to_string(++folders) + "/";
  // Written first, so an entry of the same name in more would replace it.
  more.insert(more.begin(), {"gen/main.nut", main_text});
  for (const auto &f : more)
  {
    std::filesystem::path p = folder + f.first;
    std::filesystem::create_directories(p.parent_path());
    FILE *out = fopen(p.string().c_str(), "wb");
    EXPECT_TRUE(out) << p;
    if (out)
    {
      fputs(f.second.c_str(), out);
      fclose(out);
    }
  }
  setDataFolder(folder);
  return folder;
}

void useGameData() { setDataFolder(platformPath(WORLDGEN_DATA_DIR)); }
}

using namespace worldgen_test;

void WorldScriptTest::SetUp()
{
  // Has to come before recordHooks, since it sets terrain_hooks back to the defaults.
  TerrainTest::SetUp();
  init_ref_time();
  recordHooks();
}

void WorldScriptTest::TearDown()
{
  close_world_script();
  TerrainTest::TearDown();
}

void WorldScriptTest::load(const char *main_text)
{
  close_world_script();
  writeScripts(main_text);
  // Cleared before the start and not after, so an error in loading stays for the caller to see.
  error_bar.clear();
  init_world_script();
  calls.clear();
}

std::string WorldScriptTest::generate(const std::string &body)
{
  load(("function generate_world(name)\n{\n" + body + "\n}\n").c_str());
  EXPECT_EQ(error_bar, "") << "loading failed";
  generate_world("game");
  return error_bar;
}
