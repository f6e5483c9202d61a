// script_test.cpp -- the world script machine: steps of a generation, error texts, events, reload.
#include "tests/terrain/worldgenTest.h"
#include "terrain/hmData.h"
#include "libs/inc/misc/paths.h"
#include <algorithm>
#include <filesystem>

using namespace HeightmapData;
using namespace worldgen_test;

namespace
{
// Each entry point calls show_splash with its own argument, and the tests read those calls back
// from the list, which shows both that a function ran and what it was given. The masks use 2.5 and
// 0.25 because floats hold them exactly, so plain == works.
const char *const SHAPING_SCRIPT = R"(
function generate_world(name)
{
  show_splash("script " + name, 0.5)
  apply_height_mask(HmapMask(2.5), null)
  apply_water_mask(HmapMask(0.25), null)
}
function process_event(ev) { show_splash("event " + ev, 0) }
function update_script(dt) { show_splash("update", dt) }
)";

// What the targets held when the effects were reset: the copy must come before it.
bool targets_copied;
}

TEST_F(WorldScriptTest, GenerationRunsItsStepsInOrder)
{
  load(SHAPING_SCRIPT);
  ASSERT_EQ(error_bar, "");
  terrain_hooks.reset_common_fx = [] {
    targets_copied = target_hmap[777] == 2.5f && tmpw[3][4].depth == 0.25f;
    // The hook still pushes its name, because the expected list below contains it.
    calls.push_back("reset_common_fx");
  };
  game_rnd_seed = 98765;
  testing::internal::CaptureStdout();
  generate_world("main_menu");
  std::string log = testing::internal::GetCapturedStdout();

  // The whole list is compared, so an extra, missing or moved call fails. The script's own splash,
  // with 0.5, falls between stopping the sounds and resetting the effects.
  std::vector<std::string> expect = {
    "grab_scene_image", "show_splash Generating new world... -1", "remove_all_entity", "local_player_gen_start",
    "stop_all_3d_sounds", "show_splash script main_menu 0.5", "reset_common_fx", "set_land_dirty",
    "reset_update_time", "local_player_gen_end", "play_sound_event 1",
  };
  EXPECT_EQ(calls, expect);
  EXPECT_TRUE(targets_copied);
  EXPECT_EQ(hmap[0], 2.5f);
  // The log holds the seed as it was on entry, and it is printed before the closing time message.
  EXPECT_NE(log.find("game_rnd_seed=98765;\n"), std::string::npos) << log;
  EXPECT_NE(log.find("generated world in "), std::string::npos) << log;
  EXPECT_LT(log.find("game_rnd_seed"), log.find("generated world in"));
}

// A library whose remove_all_entity frees the local player gets no notices about it.
TEST_F(WorldScriptTest, PlayerFreedWithTheEntitiesGetsNoNotice)
{
  load(SHAPING_SCRIPT);
  player_dies_with_entities = true;
  generate_world("game");
  for (const std::string &c : calls)
    EXPECT_EQ(c.find("local_player"), std::string::npos) << c;
  EXPECT_EQ(calls.back(), "play_sound_event 1");

  // The entities took the player with them in the first run, so this second run starts without
  // one.
  calls.clear();
  generate_world("game"); // and none while there is no player
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "local_player_gen_start"), 0);
}

TEST_F(WorldScriptTest, SyntaxErrorLeavesAFlatGreyWorld)
{
  // The bracket is left open, so the compiler meets the closing brace where it wants an expression
  // and generate_world is not bound.
  load("function generate_world(name)\n{\n  local a = (1 + \n}\n");
  EXPECT_EQ(error_bar, "Error in world gen script:\nexpression expected");
  // The machine still holds its last compile error, and the bar shows that text behind the prefix.
  EXPECT_EQ(error_bar, std::string("Error in world gen script:\n") + sqbind::SquirrelError(get_world_script_vm()).message);

  // Heights, targets, water and colour are dirtied first; otherwise the checks below could pass on
  // values that were flat from the start.
  for (float &h : target_hmap)
    h = 9;
  tmpw[5][5].depth = 3;
  hmap[10] = 4;
  surface[10].color = 0xff00ff00;
  generate_world("game");
  EXPECT_EQ(error_bar, "Error in world gen script:\nNo 'generate_world' function in script");
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    ASSERT_EQ(hmap[i], 0) << i;
    ASSERT_EQ(target_hmap[i], 0) << i;
    ASSERT_EQ(surface[i].color, 0xff808080u) << i;
    ASSERT_EQ(surface[i].flags, 1u) << i;
  }
  EXPECT_EQ(tmpw[5][5].depth, 0);
  // Generation still runs through to its last step without a script function.
  EXPECT_EQ(calls.back(), "play_sound_event 1");
}

TEST_F(WorldScriptTest, ScriptErrorsShowWithTheirPrefix)
{
  // Each body is run inside a generation, and the empty one shows that a good run leaves the bar
  // empty. Messages from the mask functions reach the bar word for word, but a thrown string does
  // not: "broken" is replaced by the general call failure.
  struct Case
  {
    const char *body;
    const char *error;
  } cases[] = {
    {"", ""},
    {"HmapMask.fromVoronoiHills(3, 0, 1, 1)", "Error in world gen script:\ntile must be power of 2 in fromVoronoiHills()"},
    {"throw \"broken\"", "Error in world gen script:\nSqFunc<> call failed"},
    {"apply_height_mask(null, null)", "Error in world gen script:\nno mask and no func in apply_height_mask()"},
    {"apply_water_mask(null, null)", "Error in world gen script:\nno mask and no func in apply_water_mask()"},
  };
  for (const Case &c : cases)
  {
    game_rnd_seed = 4;
    EXPECT_EQ(generate(c.body), c.error) << c.body;
    EXPECT_EQ(calls.back(), "play_sound_event 1") << c.body;
  }
  EXPECT_EQ(game_rnd_seed, 4u); // the refused mask drew nothing
}

TEST_F(WorldScriptTest, WrongParameterCountIsAnError)
{
  // The function takes no name, while the generator passes one, so the call fails before the body
  // runs and the mask of 1 is not applied.
  load("function generate_world() { apply_height_mask(HmapMask(1), null) }\n");
  generate_world("game");
  EXPECT_EQ(error_bar, "Error in world gen script:\nSqFunc<> call failed");
  EXPECT_EQ(hmap[0], 0);
}

TEST_F(WorldScriptTest, EventsReachTheScript)
{
  load(SHAPING_SCRIPT);
  world_script_str_event("storm");
  update_world_script(0.05f);
  sq_pushinteger(get_world_script_vm(), 42);
  // The object is built from the value on top of the stack, and the pop then leaves the stack as
  // it was. The event carries an integer to show that events need not be strings.
  sqbind::SqObject ev(get_world_script_vm(), -1);
  sq_pop(get_world_script_vm(), 1);
  world_script_event(ev);
  std::vector<std::string> expect = {"show_splash event storm 0", "show_splash update 0.05", "show_splash event 42 0"};
  EXPECT_EQ(calls, expect);
  EXPECT_EQ(error_bar, "");
}

TEST_F(WorldScriptTest, MissingFunctionsAndGlobals)
{
  // The <- operator creates slots in the script's root table, which is where the globals are
  // looked up.
  load("function generate_world(name) {}\nenabled <- true\nzero <- 0\n");
  world_script_str_event("storm");
  EXPECT_EQ(error_bar, "Error in world script:\nNo 'process_event' function in script");
  // Cleared so that the same text below has to come from the second call.
  error_bar.clear();
  world_script_event(sqbind::SqObject());
  EXPECT_EQ(error_bar, "Error in world script:\nNo 'process_event' function in script");

  calls.clear();
  update_world_script(0.05f); // optional: nothing happens
  EXPECT_TRUE(calls.empty());

  // The default is the opposite of the stored value in both calls, so the results must come from
  // the script.
  EXPECT_EQ(get_world_script_bool("enabled", 0), 1);
  EXPECT_EQ(get_world_script_bool("zero", 1), 0);
  EXPECT_TRUE(calls.empty());
  testing::internal::CaptureStdout();
  // A missing global gives back the default and is reported twice, in the log and on the error
  // bar.
  EXPECT_EQ(get_world_script_bool("missing", 1), 1);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("getGlobal 'missing' failed"), std::string::npos) << log;
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(error_bar.rfind("Error in world script:\n", 0), 0u) << error_bar;
  EXPECT_EQ(get_world_script_bool("missing", 0), 0);

  // An unbound function is no error: the caller gets the default it passed.
  sqbind::SqFunc<bool> none;
  EXPECT_TRUE(call_bool_func(none, true));
  // generate_world wants a name and call_bool_func passes nothing, so the call fails and is
  // reported with the prefix for running scripts, not the one for generation.
  sqbind::SqFunc<bool> failing(get_world_script_vm(), "generate_world"); // wrong parameter count
  error_bar.clear();
  EXPECT_FALSE(call_bool_func(failing, false));
  EXPECT_EQ(error_bar, "Error in world script:\nSqFunc<> call failed");
}

TEST_F(WorldScriptTest, ChangedScriptRegeneratesTheGameWorld)
{
  load(SHAPING_SCRIPT);
  reload_world_script(); // nothing changed
  EXPECT_TRUE(calls.empty());

  // A broken new version: the error shows and the old functions make the "game" world.
  std::filesystem::path main = std::string(app_path) + "gen/main.nut";
  FILE *f = fopen(main.string().c_str(), "wb");
  ASSERT_TRUE(f);
  fputs("function generate_world(name) { ( }\n", f);
  fclose(f);
  // The time is moved on by hand because two quick writes can end up with the same file time, and
  // the change could then go unnoticed.
  std::filesystem::last_write_time(main, std::filesystem::last_write_time(main) + std::chrono::seconds(5));
  reload_world_script();
  // Stops the test here if too few calls were made, since calls[0] and calls[1] are read next.
  ASSERT_GE(calls.size(), 3u);
  // The old message is cleared before the new version is compiled, so the compile error that
  // follows is what stays on the bar.
  EXPECT_EQ(calls[0], "set_error_message (null)");
  EXPECT_EQ(calls[1].rfind("set_error_message Error in world gen script:\n", 0), 0u) << calls[1];
  EXPECT_NE(std::find(calls.begin(), calls.end(), "show_splash script game 0.5"), calls.end());

  // A good one: bound again and run.
  f = fopen(main.string().c_str(), "wb");
  fputs("function generate_world(name) { show_splash(\"new \" + name, 1) }\n", f);
  fclose(f);
  // Moved on again, and further, so that this version also counts as newer than the broken one.
  std::filesystem::last_write_time(main, std::filesystem::last_write_time(main) + std::chrono::seconds(10));
  calls.clear();
  reload_world_script();
  EXPECT_EQ(calls[0], "set_error_message (null)");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "show_splash new game 1"), calls.end());
  EXPECT_EQ(error_bar, "");
}

TEST_F(WorldScriptTest, LibraryIsBoundAtStartAndAfterItsReload)
{
  // Drops what the fixture's own setup recorded, so the lists below hold just the calls made here.
  calls.clear();
  writeScripts("function generate_world(name) {}\n");
  init_world_script();
  EXPECT_EQ(calls, std::vector<std::string>{"bind_entity"});
  calls.clear();
  // Binds the library once more into the existing machine, without going through
  // init_world_script.
  rebind_world_script();
  EXPECT_EQ(calls, std::vector<std::string>{"bind_entity"});
  init_world_script(); // again, over the machine it made before
  calls.clear();
  // The second init must leave a working machine: generate_world is found and runs without an
  // error.
  generate_world("game");
  EXPECT_EQ(error_bar, "");
  close_world_script();
  EXPECT_EQ(get_world_script_vm(), nullptr);
  // After closing, a generation must cope with having no machine at all. It reports the function
  // as not found, the same message a script without generate_world gives.
  calls.clear();
  generate_world("game");
  EXPECT_EQ(error_bar, "Error in world gen script:\nNo 'generate_world' function in script");
}
