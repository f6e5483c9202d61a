// settings_screen_test.cpp -- the launcher's screen: shown settings, option boxes, row hiding,
// the commands and what they save and start, start-up from "font.tga" and shutdown.
#include "tests/launcher/fakes.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/tga.h"
#include "launcher/settingsScreen.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

// Option values live in the opt_ globals, and the tests check that these and the colours of the
// option boxes change together. The fixture resets the globals, loads faked stored settings and
// builds the real screen; tests then run commands directly or click at a box's centre through the
// input queue. Start and Quit end the process, so they run in death tests that match what the
// fakes print. The last test takes the real start-up path instead, with a font file and the
// software renderer.
const uint32_t ON = 0xFFAA4411, OFF = 0xFF000000;

struct LauncherScreen : ::testing::Test
{
  RecordingRenderer r;
  // fake_stored_settings may point here, so a test fills it in before it calls start.
  ConfigSettings stored;

  // Null settings stand for a missing registry key. The globals outlive a test, so options,
  // counters and queued input are all reset first. The order matters after that: behaviours are
  // registered before the screen that uses them, and gui_screen is set before the option states
  // are shown on its nodes.
  void start(const ConfigSettings *settings)
  {
    opt_fullscreen = false, opt_antialiasing = false, opt_vsync = true, opt_object_shadows = true;
    opt_land_shadows = 2, opt_gfx_quality = 1;
    fake_stored_settings = settings;
    fake_written_settings.clear();
    maker_site_opened = game_started = 0;
    clear_input();
    load_launcher_settings();
    register_std_behaviours();
    gui_screen = new GuiScreen(&r, build_launcher_screen(), 40, 30);
    refresh_option_states();
    gui_screen->root->addHandler(&launcher_handler, gui_screen->root->handlers.size());
  }
  void TearDown() override
  {
    // launcher_shutdown sets gui_screen to null, so a test that already shut down is not shut down
    // twice.
    if (gui_screen)
      launcher_shutdown();
  }
  // Reads the normal face even while another face is visible, so the mouse position does not
  // matter. The id must exist in the tree, as neither lookup is checked.
  uint32_t shown(int id) { return gui_screen->root->findById(id)->findByName(".normal")->bgColor; }
  void click_box(int id)
  {
    const GuiRect &b = gui_screen->root->findById(id)->boxRect;
    click(*gui_screen, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
};

TEST_F(LauncherScreen, NoRegistryKeyShowsTheDefaults)
{
  start(nullptr);
  struct Case
  {
    int id;
    uint32_t normal;
  } cases[] = {{CMD_FULLSCREEN, OFF},     {CMD_VSYNC, ON},          {CMD_QUALITY_LOW, OFF},
               {CMD_QUALITY_HIGH, ON},    {CMD_ANTIALIASING, OFF},  {CMD_LAND_SHADOWS_0, OFF},
               {CMD_LAND_SHADOWS_1, OFF}, {CMD_LAND_SHADOWS_2, ON}, {CMD_OBJECT_SHADOWS, ON}};
  // Quality 1 selects the high box and land shadows 2 the third one; the other boxes of each
  // choice must be off.
  for (const Case &c : cases)
    EXPECT_EQ(shown(c.id), c.normal) << c.id;
  EXPECT_TRUE(land_shadows_row->isVisible());
  EXPECT_TRUE(object_shadows_row->isVisible());
}

TEST_F(LauncherScreen, StoredSettingsAndFaceColours)
{
  stored.fullscreen = true, stored.vsync = false, stored.land_shadows = 0, stored.gfx_quality = 0;
  start(&stored);
  EXPECT_EQ(shown(CMD_FULLSCREEN), ON);
  EXPECT_EQ(shown(CMD_VSYNC), OFF);
  // The box keeps its state colour although low quality hides its row.
  EXPECT_EQ(shown(CMD_LAND_SHADOWS_0), ON);
  EXPECT_EQ(shown(CMD_QUALITY_LOW), ON);
  EXPECT_FALSE(land_shadows_row->isVisible());
  EXPECT_FALSE(object_shadows_row->isVisible());
  // Every face of each kind of box in each state.
  struct Case
  {
    int id;
    // A pressed switch previews the result of the click: one that is on turns dark, one that is
    // off turns bright. A choice is bright when pressed in both states, since a click can only
    // select it.
    uint32_t normal, over, pressed;
  } cases[] = {{CMD_FULLSCREEN, 0xFFAA4411, 0xFFEE8822, 0xFF221100},   // switch on
               {CMD_VSYNC, 0xFF000000, 0xFF221100, 0xFFEE8822},        // switch off
               {CMD_QUALITY_LOW, 0xFFAA4411, 0xFFEE8822, 0xFFEE8822},  // choice selected
               {CMD_QUALITY_HIGH, 0xFF000000, 0xFF221100, 0xFFEE8822}}; // not selected
  for (const Case &c : cases)
  {
    GuiNode *box = gui_screen->root->findById(c.id);
    EXPECT_EQ(box->findByName(".normal")->bgColor, c.normal) << c.id;
    EXPECT_EQ(box->findByName(".over")->bgColor, c.over) << c.id;
    EXPECT_EQ(box->findByName(".pressed")->bgColor, c.pressed) << c.id;
    EXPECT_EQ(box->findByName(".pressed")->borderColors[2], 0xFFEE8822u);
  }
}

TEST_F(LauncherScreen, OptionCommands)
{
  start(nullptr);
  struct Case
  {
    int id;
    bool fullscreen, aa, vsync, objectShadows;
    // The rows build on each other: each gives the full state after its command and all those
    // before. Low quality leaves the shadow options as they were, the second fullscreen command
    // switches back, and 99 is no command and changes nothing.
    int land, quality;
  } cases[] = {
      {CMD_FULLSCREEN, true, false, true, true, 2, 1},    {CMD_ANTIALIASING, true, true, true, true, 2, 1},
      {CMD_VSYNC, true, true, false, true, 2, 1},         {CMD_OBJECT_SHADOWS, true, true, false, false, 2, 1},
      {CMD_LAND_SHADOWS_1, true, true, false, false, 1, 1}, {CMD_LAND_SHADOWS_0, true, true, false, false, 0, 1},
      {CMD_QUALITY_LOW, true, true, false, false, 0, 0},  {CMD_QUALITY_HIGH, true, true, false, false, 0, 1},
      {CMD_FULLSCREEN, false, true, false, false, 0, 1},  {99, false, true, false, false, 0, 1},
  };
  for (const Case &c : cases)
  {
    run_launcher_command(c.id);
    EXPECT_EQ(opt_fullscreen, c.fullscreen) << c.id;
    EXPECT_EQ(opt_antialiasing, c.aa) << c.id;
    EXPECT_EQ(opt_vsync, c.vsync) << c.id;
    EXPECT_EQ(opt_object_shadows, c.objectShadows) << c.id;
    EXPECT_EQ(opt_land_shadows, c.land) << c.id;
    EXPECT_EQ(opt_gfx_quality, c.quality) << c.id;
    EXPECT_EQ(shown(CMD_FULLSCREEN), c.fullscreen ? ON : OFF) << c.id;
    // Relies on the three land shadow ids being consecutive.
    EXPECT_EQ(shown(CMD_LAND_SHADOWS_0 + c.land), ON) << c.id;
  }
  // Changing options writes nothing; the settings are saved on Start or Quit.
  EXPECT_TRUE(fake_written_settings.empty());
  run_launcher_command(CMD_VISIT_SITE);
  EXPECT_EQ(maker_site_opened, 1);
  EXPECT_TRUE(fake_written_settings.empty());
  EXPECT_EQ(game_started, 0);
}

TEST_F(LauncherScreen, ClicksToggleAndLowQualityHidesRows)
{
  start(nullptr);
  click_box(CMD_FULLSCREEN);
  EXPECT_TRUE(opt_fullscreen);
  // The mouse still rests on the box after the click, so the over face is the one in view and must
  // have the colour for on.
  EXPECT_EQ(gui_screen->root->findById(CMD_FULLSCREEN)->findByName(".over")->bgColor, 0xFFEE8822u);
  click_box(CMD_QUALITY_LOW);
  EXPECT_EQ(opt_gfx_quality, 0);
  EXPECT_FALSE(land_shadows_row->isVisible());
  EXPECT_FALSE(object_shadows_row->isVisible());
  // The click lands on the box's old place, but its hidden row makes it ignore input, so the
  // option keeps its value.
  click_box(CMD_OBJECT_SHADOWS); // hidden: no effect
  EXPECT_TRUE(opt_object_shadows);
  r.calls.clear();
  gui_screen->draw();
  for (const RecordingRenderer::Call &c : r.calls)
    EXPECT_NE(c.text, "Land shadows");
  click_box(CMD_QUALITY_HIGH);
  EXPECT_TRUE(land_shadows_row->isVisible());
  click_box(CMD_OBJECT_SHADOWS);
  EXPECT_FALSE(opt_object_shadows);
}

TEST_F(LauncherScreen, ReleasedOutsideChangesNothing)
{
  start(nullptr);
  const GuiRect &b = gui_screen->root->findById(CMD_FULLSCREEN)->boxRect;
  mouse_move(*gui_screen, b.left + 5, b.top + 5);
  mouse_down(*gui_screen, 1);
  // 20 pixels past the right edge. The press captured the box, but the command needs the release
  // over it as well.
  mouse_move(*gui_screen, b.right + 20, b.top + 5);
  mouse_up(*gui_screen, 1);
  EXPECT_FALSE(opt_fullscreen);
}

TEST_F(LauncherScreen, StartSavesThenStartsTheGame)
{
  start(nullptr);
  run_launcher_command(CMD_ANTIALIASING);
  run_launcher_command(CMD_LAND_SHADOWS_1);
  // The click runs in the death test's child process, so this one keeps its screen. The anchored
  // pattern proves the order, saved first and then started, with no other output. Flags are 12 for
  // vsync and object shadows, as in the Quit test, plus 2 for antialiasing.
  EXPECT_EXIT(click_box(CMD_START), ::testing::ExitedWithCode(0),
              "^saved flags=14 land_shadows=1 gfx_quality=1\ngame started\n$");
}

TEST_F(LauncherScreen, QuitSavesWithoutStarting)
{
  start(nullptr);
  run_launcher_command(CMD_QUALITY_LOW);
  EXPECT_EXIT(
      {
        run_launcher_command(CMD_QUIT);
      },
      ::testing::ExitedWithCode(0), "^saved flags=12 land_shadows=2 gfx_quality=0\n$");
}

TEST(LauncherStartUp, LoadsTheFontAndShutsDown)
{
  char dir[] = "/tmp/velmora-launcher-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  // The slash is needed because app_path is put directly before the file name.
  std::string folder = std::string(dir) + "/";
  std::vector<uint32_t> pic(128 * 160, 0xFFFFFFFF); // cells 8 by 10
  ASSERT_TRUE(save_tga((folder + "font.tga").c_str(), pic.data(), 128, 160, 128 * 4));
  snprintf(app_path, sizeof(app_path), "%s", folder.c_str());
  fake_stored_settings = nullptr;
  start_launcher_ui();
  // Cleared at once so that later tests don't look for files in this temporary folder.
  app_path[0] = 0;
  // The unit is the cell's height, 160 / 16 = 10, not its width of 8.
  EXPECT_EQ(gui_unit_pixels, 10);
  ASSERT_TRUE(gui_screen);
  EXPECT_FLOAT_EQ(gui_screen->root->findById(CMD_FULLSCREEN)->findByName(".normal")->borderWidths[0], 1); // one font pixel
  // Sizes below 1 are raised to 1 on each axis.
  resize_screen_buffer(0, -5);
  EXPECT_EQ(screen_width, 1);
  EXPECT_EQ(screen_height, 1);
  resize_screen_buffer(640, 480);
  gui_screen->relayout();
  EXPECT_EQ(gui_screen->scale, 1); // 480 / (10 * 30)
  // Set again after the resize, since the renderer draws through a raw pointer into the buffer.
  // The row pitch is in bytes.
  gui_renderer.setTarget(screen_buffer.dataPtr(), 640 * 4, 640, 480);
  gui_renderer.clear(0);
  gui_screen->draw();
  EXPECT_EQ(screen_buffer[0], 0u);                   // outside the 400 by 300 root
  // The root is centred at (120, 90), so pixel (125, 95) lies 5 inside it. Blending leaves the top
  // byte 0.
  EXPECT_EQ(screen_buffer[95 * 640 + 125], 0x00222222u); // the root's background
  launcher_shutdown();
  EXPECT_EQ(gui_screen, nullptr);
  EXPECT_EQ(screen_buffer.dataPtr(), nullptr);
  // The file goes first, because rmdir only removes an empty folder.
  unlink((folder + "font.tga").c_str());
  rmdir(dir);
}

} // namespace
