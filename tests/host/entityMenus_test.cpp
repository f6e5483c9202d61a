// entityMenus_test.cpp -- the stand-in library's menus on the GUI runtime, driven through the
// library's calls and the real input queue: clicks, hover, tooltips, the options' settings, a
// hot reload while a menu is open, and the menus drawn on a device.
#include "tests/host/entityWineTest.h"
#include "tests/host/guiFakes.h"
#include "tests/render/wine_device.h"
#include "host/appSettings.h"
#include "render/d3d_device.h"
#include "render/d3d_shaders.h"
#include "render/distFont.h"
#include "render/dynVBWriter.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// The game modes' go_to_main_menu, which the library imports from game.exe.
int went_to_main_menu;
// Counting is all it does: no screen is switched here, so a test can go on clicking in the menu
// that is still current.
GAME_API void go_to_main_menu() { went_to_main_menu++; }

namespace
{
// The element whose tooltip text is the given one, searched depth first.
BaseGuiElement *find(BaseGuiElement *e, const char *tooltip)
{
  // A screen without a tree, or an empty child slot, ends the search here, so callers may pass a
  // root without checking it first.
  if (!e)
    return nullptr;
  GuiText text;
  e->getTooltipText(text);
  if (strcmp(text, tooltip) == 0)
    return e;
  // An element is compared before its children and the first match wins, so a tooltip has to be
  // unique within a screen for a test to reach the control it means.
  for (int i = 0; i < e->children.size(); i++)
    if (BaseGuiElement *found = find(e->children[i], tooltip))
      return found;
  return nullptr;
}

// Null until the tooltip screen has a tree, so a test asserts it before use. The label is taken to
// be the root's first child.
BaseGuiElement *tooltip_label() { return tooltip_screen && tooltip_screen->root ? tooltip_screen->root->children[0] : nullptr; }
} // namespace

struct EntityMenus : EntityLibraryTest
{
  gui_test::FakeInput input;
  InputSystem *saved_input = nullptr;
  bool saved_fog = use_fog;
  int saved_shadows = land_shadow_quality;

  void SetUp() override
  {
    EntityLibraryTest::SetUp();
    // The fake is a member of the fixture, so the global pointer is put back in TearDown;
    // otherwise it would point into a destroyed test.
    saved_input = input_system;
    input_system = &input;
    // The input area has the same size as the back buffer set below, so an element's rect in
    // pixels can be handed to the fake mouse without scaling.
    base_hooks.input_area_width = [] { return 1280; };
    base_hooks.input_area_height = [] { return 720; };
    init_input(nullptr);
    clear_input();
    d3d_wd = 1280;
    d3d_ht = 720;
    went_to_main_menu = 0;
    startWithA();
  }
  void TearDown() override
  {
    // A test may have unloaded the library itself. The menu is closed here while the module is
    // still there, before the base class tears it down.
    if (entity_module)
      close_game_menu();
    EntityLibraryTest::TearDown();
// Pastes each listed name to its pointer, X becoming X_screen, and sets that to null without
// deleting anything, so that the next test does not start with this one's screens.
#define ENTITY_TEST_FORGET_SCREEN(name) name##_screen = nullptr;
    ENTITY_SCREENS(ENTITY_TEST_FORGET_SCREEN)
#undef ENTITY_TEST_FORGET_SCREEN
    cur_game_screen = nullptr;
    clear_input();
    input_system = saved_input;
    base_hooks = base_default_hooks();
    d3d_wd = d3d_ht = 0;
    use_fog = saved_fog;
    land_shadow_quality = saved_shadows;
  }

  // The element of the current screen with that tooltip, laid out by one update.
  BaseGuiElement *control(const char *tooltip)
  {
    update_game_menu(0.05f);
    BaseGuiElement *e = cur_game_screen ? find(cur_game_screen->root, tooltip) : nullptr;
    // An ASSERT cannot be used in a function that returns a value. A missing control is therefore
    // recorded as a failure and null is returned, which callers have to check.
    EXPECT_NE(e, nullptr) << tooltip;
    return e;
  }
  void click(const char *tooltip)
  {
    BaseGuiElement *e = control(tooltip);
    if (!e)
      return;
    // The rect holds left, top, right and bottom, so this is its centre: (100, 50, 300, 90) is
    // clicked at (200, 70). The click takes effect in the update that follows, which may already
    // switch the screen.
    input.click((getX(e->rect) + getZ(e->rect)) * 0.5f, (getY(e->rect) + getW(e->rect)) * 0.5f);
    update_game_menu(0.05f);
  }
  // The cursor stays on the element afterwards, so later updates still see it hovered until the
  // input moves again. The single step of 0.05 s after the move must leave a colour fade
  // unfinished, which the hover test relies on.
  void hover(const char *tooltip)
  {
    BaseGuiElement *e = control(tooltip);
    if (!e)
      return;
    input.move((getX(e->rect) + getZ(e->rect)) * 0.5f, (getY(e->rect) + getW(e->rect)) * 0.5f);
    update_game_menu(0.05f);
  }
};

TEST_F(EntityMenus, PlayClosesTheMainMenu)
{
  open_main_menu();
  ASSERT_NE(main_menu_screen, nullptr);
  EXPECT_EQ(cur_game_screen, main_menu_screen);
  EXPECT_EQ(main_menu_screen->style, &common_style);
  BaseGuiElement *play = control("Into a new world");
  ASSERT_NE(play, nullptr);
  EXPECT_GT(getZ(play->rect) - getX(play->rect), 100); // laid out over the back buffer
  EXPECT_FALSE(should_close_game_menu);
  // The click merely raises the flag. The screen goes away when the host calls close_game_menu,
  // which also lowers the flag again.
  click("Into a new world");
  EXPECT_TRUE(should_close_game_menu);
  close_game_menu();
  EXPECT_FALSE(should_close_game_menu);
  EXPECT_EQ(cur_game_screen, nullptr);
}

TEST_F(EntityMenus, AHoveredButtonFadesToItsHoverColourAndShowsItsTooltip)
{
  open_main_menu();
  BaseGuiElement *quit = control("Back to the desktop");
  ASSERT_NE(quit, nullptr);
  // Sampled before the cursor arrives, as the base for the comparison below. The fade need not
  // have ended by then: the sum of the three channels just has to have grown after one step.
  vec4f normal = quit->calcPropValue(3);
  hover("Back to the desktop");
  EXPECT_TRUE(quit->isHover());
  EXPECT_NE(quit->animators[3], nullptr); // fading from the normal colour
  vec4f lit = quit->calcPropValue(3);
  EXPECT_GT(getX(lit) + getY(lit) + getZ(lit), getX(normal) + getY(normal) + getZ(normal));
  ASSERT_NE(tooltip_label(), nullptr);
  EXPECT_FALSE(tooltip_label()->isHidden());
  // The corner lies outside the button. The hover state and the tooltip change in the update, not
  // in the move itself.
  input.move(5, 5);
  update_game_menu(0.05f);
  EXPECT_FALSE(quit->isHover());
  EXPECT_TRUE(tooltip_label()->isHidden());
}

TEST_F(EntityMenus, TheOptionsChangeTheGamesSettings)
{
  // Both start values differ from what the first clicks choose, so a click that did nothing would
  // be noticed: fog goes from on to off, the shadows from 2 to 0 and then to 1.
  use_fog = true;
  land_shadow_quality = 2;
  open_game_menu();
  EXPECT_EQ(cur_game_screen, game_menu_screen);
  click("Fog and land shadows");
  ASSERT_EQ(cur_game_screen, game_options_screen);
  BaseGuiElement *fog = control("Haze over the distant land");
  ASSERT_NE(fog, nullptr);
  EXPECT_TRUE(fog->isChecked());
  click("Haze over the distant land");
  EXPECT_FALSE(use_fog);
  click("Fastest");
  EXPECT_EQ(land_shadow_quality, 0);
  EXPECT_TRUE(control("Fastest")->isChecked());
  EXPECT_FALSE(control("The finest shadows")->isChecked());
  click("Softer edges");
  EXPECT_EQ(land_shadow_quality, 1);
  click("Haze over the distant land");
  EXPECT_TRUE(use_fog);
  click("To the game menu");
  EXPECT_EQ(cur_game_screen, game_menu_screen);
  land_shadow_quality = 2; // a key changed it meanwhile: the options show it when they open again
  click("Fog and land shadows");
  EXPECT_TRUE(control("The finest shadows")->isChecked());
  EXPECT_FALSE(control("Softer edges")->isChecked());
  click("To the game menu");
  click("Back into the world");
  EXPECT_TRUE(should_close_game_menu);
}

TEST_F(EntityMenus, MainMenuGoesThroughTheGamesModesAndQuitClosesTheWindow)
{
  open_game_menu();
  click("Leave this world");
  EXPECT_EQ(went_to_main_menu, 1);

  // A real window of this thread is needed because the request to close is looked for in its
  // message queue. PeekMessage with WM_CLOSE as both bounds takes that message alone and finds it
  // only if it was posted; a sent one would go straight to the window procedure.
  HWND window = CreateWindowExA(0, "STATIC", "menu test", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  init_input(window);
  click("Back to the desktop");
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  // The input code lets go of the window before it is destroyed, so it keeps no stale handle for
  // the tests that follow.
  init_input(nullptr);
  DestroyWindow(window);
}

TEST_F(EntityMenus, AReloadWithAMenuOpenKeepsTheScreenAndRebuildsItsTree)
{
  open_game_menu();
  // Gives the screen a hovered element, so the reload has a pointer into the old tree to clear;
  // the check for a null hover below would prove little without it.
  hover("Back into the world");
  BaseGuiScreen *screen = cur_game_screen;
  int sheets = common_style.sheets.size();
  EXPECT_GT(sheets, 0);
  EXPECT_GT(tooltip_style.sheets.size(), 0);

  // Swaps to B and back to A. The screen object keeps its address through both, while its tree is
  // built anew; the clicks then show that the new tree responds.
  for (const fs::path &build : {entity_b_dll(), entity_a_dll()})
  {
    install(build, "entity_new.dll");
    EXPECT_TRUE(reload_entity(false));
    EXPECT_EQ(cur_game_screen, screen);
    EXPECT_EQ(game_menu_screen, screen);
    ASSERT_NE(screen->root, nullptr);
    EXPECT_EQ(screen->hover, nullptr);
    EXPECT_EQ(common_style.sheets.size(), sheets); // emptied, then added by the new build
    click("Fog and land shadows");
    EXPECT_EQ(cur_game_screen, game_options_screen);
    click("To the game menu");
    EXPECT_EQ(cur_game_screen, game_menu_screen);
  }
  click("Back into the world");
  EXPECT_TRUE(should_close_game_menu);
}

TEST_F(EntityMenus, UnloadingTheLibraryDeletesTheScreensTreesAndItsSheets)
{
  open_main_menu();
  // Sets the hover pointer and brings up the tooltip, so that unloading has both to clean up. The
  // screen objects themselves outlive the library, without their trees.
  hover("Into a new world");
  BaseGuiScreen *screen = main_menu_screen;
  ASSERT_NE(screen->root, nullptr);
  unload_entity_library();
  EXPECT_EQ(main_menu_screen, screen);
  EXPECT_EQ(screen->root, nullptr);
  EXPECT_EQ(screen->hover, nullptr);
  EXPECT_EQ(tooltip_screen->root, nullptr);
  EXPECT_EQ(common_style.sheets.size() + tooltip_style.sheets.size(), 0);
  cur_game_screen = nullptr;
}

// The menus drawn on a real device with the game's shaders and the build's font and icons, read
// back from the back buffer and saved as shots/menu_<name>.png beside the test program.
struct EntityMenuPictures : EntityMenus
{
  // Equal to the sizes set in EntityMenus::SetUp, so a coordinate in an element's rect is also the
  // position of a pixel in the frame.
  static constexpr int W = 1280, H = 720;
  // The last frame drawn, row by row with W pixels each. It is empty until draw has run, so the
  // readers below must come after it.
  std::vector<uint32_t> pixels;

  void SetUp() override
  {
    static bool device_made;
    // The device, the compiler and the vertex buffer are made once and shared by the picture
    // tests. The rest of SetUp runs for each test, as TearDown resets the sizes and the GUI state.
    if (!device_made)
    {
      open_test_device(W, H);
      load_shader_compiler();
      common_vb_writer.create(COMMON_VB_SIZE);
      device_made = true;
    }
    EntityMenus::SetUp();
    fs::create_directories(data / "ui");
    fs::create_directories(data / "cache");
    for (const char *f : {"screen2d.h", "distfield.h", "distfont.sh", "disticon.sh", "uiImage.sh", "roundedBox.sh"})
      fs::copy_file(wine_path(DATA_SOURCE_DIR) / f, data / f);
    for (const char *f : {"ui/dist_font.txt", "ui/dist_font.dds", "ui/ui_icons.txt", "ui/ui_icons.dds"})
      fs::copy_file(wine_path(VELMORA_BIN_DIR) / f, data / f);
    // Has to follow the copying, since the font and icons are taken from this test's data folder.
    // A font size above 0 shows that the font was found.
    init_new_gui();
    ASSERT_GT(default_font.size, 0);
  }

  // A few updates, so that fades end, then the frame over a grey-blue sky.
  void draw(const char *name)
  {
    // Six steps make 0.3 s, enough for the fades to settle before the colours are measured.
    for (int i = 0; i < 6; i++)
      update_game_menu(0.05f);
    set_back_buffer_rt();
    d3d->BeginScene();
    clear_view_color(0xFF5A6E8C);
    draw_game_menu(0);
    d3d->EndScene();
    int w, h;
    pixels = read_pixels(nullptr, w, h);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    // A pixel is 0xAARRGGBB and the PNG wants red, green, blue: the shifts are 16, 8 and 0, so
    // 0xFF5A6E8C becomes the bytes 5A, 6E, 8C.
    for (size_t i = 0; i < pixels.size(); i++)
      for (int c = 0; c < 3; c++)
        rgb[3 * i + c] = uint8_t(pixels[i] >> (16 - 8 * c));
    CreateDirectoryA("shots", nullptr);
    stbi_write_png((std::string("shots/menu_") + name + ".png").c_str(), W, H, 3, rgb.data(), W * 3);
  }
  // Fractions are cut off and alpha is masked out: (10.7, 2) reads index 2 * 1280 + 10 = 2570. The
  // point must lie inside the frame.
  uint32_t at(float x, float y) const { return pixels[size_t(y) * W + size_t(x)] & 0xFFFFFF; }
  // The plain sum of the channels, from 0 to 765. The sky 0x5A6E8C gives 90 + 110 + 140 = 340.
  static int brightness(uint32_t c) { return int(c >> 16 & 255) + int(c >> 8 & 255) + int(c & 255); }
  // The upper limit on blue is what keeps white and near-white text from passing as gold.
  static bool gold(uint32_t c) { return (c >> 16 & 255) > 200 && (c >> 8 & 255) > 170 && (c & 255) < 170; }
  // A control's fill beside its text, and the centre of a checkbox's or radio button's mark.
  uint32_t fill(const char *tooltip)
  {
    BaseGuiElement *e = find(cur_game_screen->root, tooltip);
    return e ? at(getX(e->rect) + 8, (getY(e->rect) + getW(e->rect)) * 0.5f) : 0;
  }
  uint32_t mark(const char *tooltip)
  {
    BaseGuiElement *e = find(cur_game_screen->root, tooltip);
    // The mark's place scales with the control's height: at a height of 40 its centre is 23 pixels
    // from the left edge.
    float h = e ? getW(e->rect) - getY(e->rect) : 0;
    return e ? at(getX(e->rect) + h * 0.575f, (getY(e->rect) + getW(e->rect)) * 0.5f) : 0;
  }
};

TEST_F(EntityMenuPictures, AHoveredButtonIsDrawnLighterThanTheOthers)
{
  open_main_menu();
  hover("Back to the desktop");
  draw("main");
  int play = brightness(fill("Into a new world")), quit = brightness(fill("Back to the desktop"));
  EXPECT_GT(quit, play + 100) << std::hex << fill("Back to the desktop") << " " << fill("Into a new world");
  // Its label in near-white ink, the fill around it dark.
  BaseGuiElement *b = find(cur_game_screen->root, "Into a new world");
  // Counts pixels whose channels average above 200. At least some label must show, yet it may
  // cover less than a quarter of the button, or the fill itself would be light.
  int ink = 0;
  for (float y = getY(b->rect); y < getW(b->rect); y++)
    for (float x = getX(b->rect); x < getZ(b->rect); x++)
      ink += brightness(at(x, y)) > 600;
  EXPECT_GT(ink, 100);
  EXPECT_LT(ink, (getZ(b->rect) - getX(b->rect)) * (getW(b->rect) - getY(b->rect)) / 4);
  // The panel stands out of the sky behind it.
  BaseGuiElement *panel = cur_game_screen->root->children[0];
  // With the sky at 340, the panel's pixel near its left edge has to stay below 240.
  EXPECT_LT(brightness(at(getX(panel->rect) + 6, getY(panel->rect) + 40)), brightness(0x5A6E8C) - 100);
}

TEST_F(EntityMenuPictures, TheOptionsMarkTheCheckedSettingsInGold)
{
  use_fog = true;
  land_shadow_quality = 1;
  open_game_menu();
  draw("game");
  click("Fog and land shadows");
  // Takes the cursor off the control just clicked, so that hover colours do not mix into the marks
  // being measured.
  input.move(5, 5);
  draw("options");
  EXPECT_TRUE(gold(mark("Haze over the distant land"))) << std::hex << mark("Haze over the distant land");
  EXPECT_TRUE(gold(mark("Softer edges"))) << std::hex << mark("Softer edges");
  EXPECT_FALSE(gold(mark("Fastest"))) << std::hex << mark("Fastest");
  EXPECT_FALSE(gold(mark("The finest shadows"))) << std::hex << mark("The finest shadows");

  // Turns fog off and moves the choice from 1 to 2, so the second picture shows marks vanish as
  // well as appear.
  click("Haze over the distant land");
  click("The finest shadows");
  input.move(5, 5);
  draw("options_changed");
  EXPECT_FALSE(gold(mark("Haze over the distant land"))) << std::hex << mark("Haze over the distant land");
  EXPECT_FALSE(gold(mark("Softer edges"))) << std::hex << mark("Softer edges");
  EXPECT_TRUE(gold(mark("The finest shadows"))) << std::hex << mark("The finest shadows");
}
