// entityBind_test.cpp -- binding the game-logic library: the stand-in's functions, classes and
// player; the whole exported interface seen from a library; unbinding; the fatal mismatches.
#include "tests/host/entityWineTest.h"
#include "tests/libs/fatal_match.h"
#include <regex>
#include <windows.h>

namespace
{
HMODULE load_probe()
{
  HMODULE m = load_dll((wine_path(ENTITY_PROBE_DLL)).string().c_str());
  EXPECT_NE(m, nullptr);
  return m;
}
template <class F>
F *probe_func(HMODULE m, const char *name)
{
  // F is a plain function type such as int(), so the result is a pointer that can be called at
  // once. The name is not checked here.
  return (F *)get_dll_func(m, name);
}

// A land that rises by half a unit per cell along x.
void slope_land(float offset)
{
  for (int z = 0; z < HeightmapData::HMAP_SIZE; z++)
    for (int x = 0; x < HeightmapData::HMAP_SIZE; x++)
      HeightmapData::heightAt(x, z) = 0.5f * x + offset;
}

struct CountedScreen : BaseGuiScreen
{
  // Replaces the real unlinking with a count, so a test can tell one call from none or two.
  int unlinked = 0;
  void unlink() override { unlinked++; }
};
struct PlainElement : BaseGuiElement
{
  bool isHidden() override { return false; }
  bool isEnabled() override { return true; }
  void layout(vec4f, float) override {}
};
// Goes up in the selector's destructor, which shows that a style deletes the selectors it was
// given. A test sets it to 0 first.
int selectors_destroyed;
struct CountedSelector : GuiSelector
{
  ~CountedSelector() override { selectors_destroyed++; }
  bool matches(BaseGuiElement *) override { return true; }
  int getOrder() override { return 0; }
};
BaseGuiScreen *make_nothing() { return nullptr; }
}

struct EntityBind : EntityLibraryTest
{
  void TearDown() override
  {
#define ENTITY_TEST_FORGET_SCREEN(name) name##_screen = nullptr;
    // A test may leave these globals pointing at screens on its own stack, which are gone by now,
    // so they are cleared before the base teardown runs.
    ENTITY_SCREENS(ENTITY_TEST_FORGET_SCREEN)
#undef ENTITY_TEST_FORGET_SCREEN
    cur_game_screen = nullptr;
    EntityLibraryTest::TearDown();
  }
};

TEST_F(EntityBind, StandInBindsEveryFunctionAndMakesItsPlayer)
{
  startWithA();
#define ENTITY_TEST_BOUND(name, result, params) EXPECT_NE(name, nullptr) << #name;
  // Expands to one expectation for each entry of the list, so a function added there is checked
  // without a change here.
  ENTITY_FUNCTIONS(ENTITY_TEST_BOUND)
#undef ENTITY_TEST_BOUND
  EXPECT_EQ(entity_sources.size(), 0); // no sources in this data folder's "../compiler/"
  EXPECT_GE(find_entity_class_index(table_pointer(local_player)), 1);
  EXPECT_STREQ(local_player->getClassName(), "Player");
  // The player holds a vec4f position, and aligned SSE access to it needs a multiple of 16.
  EXPECT_EQ(uintptr_t(local_player) % 16, 0u);
  ASSERT_EQ(Entity_list.size(), 1);
  ASSERT_EQ(Player_list.size(), 1);
  EXPECT_EQ(Entity_list[0], local_player);
  EXPECT_EQ(Player_list[0], local_player);
  EXPECT_FALSE(update_spells_ui_mouse(0.05f));
}

TEST_F(EntityBind, StandInLandHeightIsBilinearAndWraps)
{
  startWithA();
  slope_land(0);
  struct Case
  {
    // Height is x / 2 between cells. 255.5 lies halfway between cell 255 at 127.5 and cell 0 at 0,
    // hence 63.75, and -0.5 is the same place. 266 wraps to 10 and gives 5. The land is level
    // along z, so z only has to wrap without harm.
    float x, z, height;
  } cases[] = {{10, 3, 5}, {10.5f, 3.25f, 5.25f}, {255.5f, 7, 63.75f}, {-0.5f, 7, 63.75f}, {266, -250, 5}};
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(get_land_height(c.x, c.z), c.height) << c.x << ", " << c.z;
}

TEST_F(EntityBind, StandInPlayerMovesOverTheLand)
{
  startWithA();
  slope_land(0);
  Matrix44 cam = identity44();
  local_player->reset();
  vec4f eye = local_player->getEyePos();
  // Reset puts the player at x = 128, where the land is 64 high. The eye is 1.5 above the
  // position.
  EXPECT_FLOAT_EQ(getX(eye), 128);
  EXPECT_FLOAT_EQ(getY(eye), 64 + 1.5f);
  // The direction is the whole step, not scaled by time or speed: 64 + 10 = 74.
  local_player->move(0.05f, 0.4f, make4(0, 10, 0.25f, 0), cam, 0);
  EXPECT_FLOAT_EQ(getY(local_player->getEyePos()), 74 + 1.5f);
  // 74 - 100 would be -26, so the player stops at the land's 64.
  local_player->move(0.05f, 0.4f, make4(0, -100, 0, 0), cam, 0); // not through the land
  EXPECT_FLOAT_EQ(getY(local_player->getEyePos()), 64 + 1.5f);
  // 128 + 200 = 328 wraps to 72, where the land is only 36 high. The height becomes 64 + 20 = 84,
  // with no drop to the lower land.
  local_player->move(0.05f, 0.4f, make4(200, 20, 0, 0), cam, 1); // over the world's edge
  eye = local_player->getEyePos();
  EXPECT_FLOAT_EQ(getX(eye), 72);
  EXPECT_FLOAT_EQ(getY(eye), 84 + 1.5f);
  // Called while the old land is still there, because the gap of 84 - 36 = 48 can't be found once
  // the heights change. After the new land is made the player is put back at the same gap: 136 +
  // 48 = 184.
  local_player->onWorldGenStart(); // 48 above the land at x = 72
  slope_land(100);
  local_player->onWorldGenEnd();
  EXPECT_FLOAT_EQ(getY(local_player->getEyePos()), 36 + 100 + 48 + 1.5f);
}

TEST_F(EntityBind, LibrarySeesTheWholeInterface)
{
  HMODULE m = load_probe();
  ASSERT_NE(m, nullptr);
  // Bound directly and not through load_entity_library, so the test itself has to unbind and then
  // free the module, in that order.
  bind_entity_dll(m);
  ASSERT_EQ(entity_module, m);
  EXPECT_EQ(probe_func<int()>(m, "probe_link_gui_calls")(), 1);
  int steps = probe_func<int()>(m, "probe_interface")();
  EXPECT_EQ(steps, ENTITY_LIST_COUNT + 7);
  // These are read in the executable, so a value that the probe wrote to a copy of its own would
  // fail here.
  EXPECT_TRUE(should_close_game_menu);
  EXPECT_TRUE(spells_ui_active);
  EXPECT_TRUE(need_game_restart);
  EXPECT_EQ(crosshair_type, 7);
  EXPECT_TRUE(force_entity_reload);
  EXPECT_NE(cur_game_screen, nullptr);
  EXPECT_EQ(tooltip_screen, cur_game_screen);
  EXPECT_NE(game_options_screen_Class::createScreen, nullptr);
  // The flags are globals that outlive the test, so they are put back for the next one.
  should_close_game_menu = spells_ui_active = need_game_restart = force_entity_reload = false;
  crosshair_type = 0;
  unbind_entity_dll();
  free_dll(m);
}

TEST_F(EntityBind, UnbindingUnlinksTheScreensAndEmptiesTheSharedStyles)
{
  startWithA();
  CountedScreen tooltip, menu;
  PlainElement root;
  // One element fills all three roles, so the checks below can show that captured and hover are
  // dropped while root is kept.
  menu.root = menu.captured = menu.hover = &root;
  tooltip_screen = &tooltip;
  game_menu_screen = &menu;
  tooltip_screen_Class::createScreen = make_nothing;
  main_menu_screen_Class::createScreen = make_nothing;
  selectors_destroyed = 0;
  // The tooltip style is listed twice and gets two sheets. Three styles then hold four selectors,
  // and the count of 4 below also proves that a style with several sheets deletes them all.
  for (GuiStyle *style : {&common_style, &spells_style, &tooltip_style, &tooltip_style})
    style->addSheet(new CountedSelector, new GuiProperty<float>(4, 1.0f));
  unload_entity_library();
  EXPECT_EQ(entity_module, nullptr);
  EXPECT_EQ(update_entity, nullptr);
  EXPECT_EQ(tooltip.unlinked, 1);
  EXPECT_EQ(menu.unlinked, 1);
  EXPECT_EQ(tooltip_screen, &tooltip); // the screens stay
  EXPECT_EQ(menu.root, &root);         // the library's unlink sees to its tree
  EXPECT_EQ(menu.captured, nullptr);
  EXPECT_EQ(menu.hover, nullptr);
  EXPECT_EQ(tooltip_screen_Class::createScreen, nullptr);
  EXPECT_EQ(main_menu_screen_Class::createScreen, nullptr);
  EXPECT_EQ(common_style.sheets.size() + spells_style.sheets.size() + tooltip_style.sheets.size(), 0);
  EXPECT_EQ(selectors_destroyed, 4);
  local_player = nullptr; // freed with nothing: its library is gone, its memory is the test's to leak
  Entity_list.clear();
  Player_list.clear();
}

FATAL_TEST(EntityBindFatal, EveryMissingNameStopsWithItsName)
{
  // The names come from the same list as the binding's functions. link_gui is added by hand
  // because it isn't in that list.
  std::vector<const char *> names = {
#define ENTITY_TEST_NAME(name, result, params) #name,
      ENTITY_FUNCTIONS(ENTITY_TEST_NAME)
#undef ENTITY_TEST_NAME
          "link_gui"};
  for (const char *name : names)
    EXPECT_EXIT(
        {
          HMODULE m = load_probe();
          probe_func<void(const char *)>(m, "probe_hide")(name);
          bind_entity_dll(m);
        },
        testing::ExitedWithCode(100), std::string("no \"") + name + "\" function in entity.dll");
}

FATAL_TEST(EntityBindFatal, MismatchedLibrariesStop)
{
  EXPECT_EXIT(
      {
        HMODULE m = load_probe();
        probe_func<void(int)>(m, "probe_set_class_count")(70);
        bind_entity_dll(m);
      },
      testing::ExitedWithCode(100), "entity classes changed, need restart");
  // A Windows system library: it loads, but it isn't an entity library, so the failure comes from
  // the binding and not from the loading.
  EXPECT_EXIT(bind_entity_dll(load_dll("version.dll")), testing::ExitedWithCode(100), "invalid entity.dll");
  EXPECT_EXIT(
      {
        strcpy(app_path, "Z:\\velmora\\no\\such\\folder\\");
        load_entity_library("../compiler/", "main.ls");
      },
      testing::ExitedWithCode(100), "can't load entity.dll");
}

TEST_F(EntityBind, AnObjectOfNoLibraryClassStopsTheBinding)
{
  startWithA();
  // Defined in the test, so its virtual table lies in the executable and matches no class of the
  // library.
  struct Stranger : Entity
  {
  };
  EXPECT_EXIT(
      {
        Entity_list.append(new Stranger);
        reload_entity(true);
      },
      testing::ExitedWithCode(100), "cannot find object vtable");
}
