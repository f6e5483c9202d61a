// settingsScreen.h -- the launcher's one screen: the settings it edits, the node tree that shows
// them, the commands of its buttons and option boxes, start-up and shutdown of its UI.
#pragma once
#include "launcher/gui.h"

// The settings as shown; read from and written to the registry values the game reads.
extern bool opt_fullscreen, opt_antialiasing, opt_vsync, opt_object_shadows;
extern int opt_land_shadows; // 0..2
extern int opt_gfx_quality;  // 0 "low", 1 "high"

extern int gui_unit_pixels; // the font's cell height: the GUI unit before screen scaling
extern float launcher_fps;  // redraw rate without input
extern DynArray<uint32_t> screen_buffer; // rows top to bottom, screen_width by screen_height
extern SoftwareGuiRenderer gui_renderer;
extern GuiScreen *gui_screen;
extern GuiNode *land_shadows_row, *object_shadows_row; // hidden on low quality

enum
{
  CMD_START = 1, CMD_QUIT, CMD_VISIT_SITE, CMD_FULLSCREEN, CMD_ANTIALIASING, CMD_VSYNC,
  CMD_OBJECT_SHADOWS, CMD_LAND_SHADOWS_0, CMD_LAND_SHADOWS_1, CMD_LAND_SHADOWS_2,
  CMD_QUALITY_LOW, CMD_QUALITY_HIGH
};

// Receives every command that bubbles up to the root; always answers handled.
class LauncherHandler final : public GuiEventHandler
{
public:
  LauncherHandler() : GuiEventHandler(GUIEV_COMMAND) {}
  int handle(GuiEvent *event, GuiNode *node, int mode) override;
  void attach(GuiNode *) override {}
  void detach(GuiNode *) override {}
};
extern LauncherHandler launcher_handler;

void load_launcher_settings();
void save_launcher_settings();
GuiNode *build_launcher_screen();
void refresh_option_states();
// Loads "font.tga", builds and lays the screen out and hooks the commands up.
void start_launcher_ui();
// Also the closing routine of fatal and quit_game in this program.
void launcher_shutdown();
// w and h of at least 1; logs a change.
void resize_screen_buffer(int w, int h);
void run_launcher_command(int id);

// The platform's side of the commands.
void start_game_program(); // "game.exe" from the data folder, not waited for
void open_maker_site();
