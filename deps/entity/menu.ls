// menu.ls -- the menus: the main menu (Play, Quit) over the menu world, the game menu on Esc
// (Resume, Options, Main menu, Quit) and the options (fog, land shadows) that change the game's
// settings. A click that changes the screen takes effect at the end of its update.
#include "deps/entity/gui.h"
#include "host/appSettings.h"
#include "host/gameModes.h"
#include <windows.h>

namespace
{
BaseGuiScreen *next_screen; // shown at the end of this update
bool back_to_main_menu;

// A screen's tree: a dimmed screen with a panel in the middle, its title at the top.
GuiColumn *panel(MenuScreen *screen, const char *title)
{
  screen->root = new GuiScreenElement();
  GuiColumn *p = new GuiColumn("panel");
  screen->root->addChild(p);
  p->addChild(new GuiElement("title", title));
  return p;
}

GuiElement *button(GuiColumn *panel, const char *text, const char *tooltip, void (*clicked)(BaseGuiElement *, int))
{
  GuiElement *b = new GuiElement("button", text);
  b->setTooltip(tooltip);
  on_click(b, clicked);
  panel->addChild(b);
  return b;
}

GuiElement *check(GuiColumn *panel, const char *style_class, const char *text, const char *tooltip,
                  void (*changed)(bool))
{
  GuiElement *c = new GuiCheckElement(style_class, text, strcmp(style_class, "radio") == 0);
  c->setTooltip(tooltip);
  on_change(c, changed);
  panel->addChild(c);
  return c;
}

void show_screen(BaseGuiScreen *screen)
{
  if (cur_game_screen && cur_game_screen != screen)
    cur_game_screen->resetState();
  cur_game_screen = screen;
  hide_tooltip();
  if (screen)
    static_cast<MenuScreen *>(screen)->onShow();
}

// What the buttons do.
void play(BaseGuiElement *, int) { should_close_game_menu = true; }
void resume(BaseGuiElement *, int) { should_close_game_menu = true; }
void quit(BaseGuiElement *, int)
{
  if (HWND window = get_app_window())
    PostMessageA(window, WM_CLOSE, 0, 0);
}
void main_menu(BaseGuiElement *, int) { back_to_main_menu = true; }
void options(BaseGuiElement *, int);
void back(BaseGuiElement *, int);
void set_fog(bool on) { use_fog = on; }
template <int QUALITY>
void set_land_shadows(bool checked)
{
  if (checked)
    land_shadow_quality = QUALITY;
}

class MainMenuScreen : public MenuScreen
{
public:
  void build() override
  {
    GuiColumn *p = panel(this, "Velmora");
    button(p, "Play", "Into a new world", play);
    button(p, "Quit", "Back to the desktop", quit);
  }
};

class GameMenuScreen : public MenuScreen
{
public:
  void build() override
  {
    GuiColumn *p = panel(this, "Paused");
    button(p, "Resume", "Back into the world", resume);
    button(p, "Options", "Fog and land shadows", options);
    button(p, "Main menu", "Leave this world", main_menu);
    button(p, "Quit", "Back to the desktop", quit);
  }
};

class OptionsScreen : public MenuScreen
{
public:
  GuiElement *fog = nullptr, *shadows[3] = {};

  void build() override
  {
    GuiColumn *p = panel(this, "Options");
    fog = check(p, "checkbox", "Fog", "Haze over the distant land", set_fog);
    p->addChild(new GuiElement("label", "Land shadows"));
    shadows[0] = check(p, "radio", "Low", "Fastest", set_land_shadows<0>);
    shadows[1] = check(p, "radio", "Medium", "Softer edges", set_land_shadows<1>);
    shadows[2] = check(p, "radio", "High", "The finest shadows", set_land_shadows<2>);
    button(p, "Back", "To the game menu", back);
    onShow();
  }
  // The settings as they are now: keys may have changed them.
  void onShow() override
  {
    fog->setChecked(use_fog);
    for (int q = 0; q < 3; q++)
      shadows[q]->setChecked(q == land_shadow_quality);
  }
};

void options(BaseGuiElement *, int)
{
  next_screen = get_screen(game_options_screen, game_options_screen_Class::createScreen);
}
void back(BaseGuiElement *, int) { next_screen = get_screen(game_menu_screen, game_menu_screen_Class::createScreen); }
} // namespace

void open_main_menu()
{
  should_close_game_menu = false;
  show_screen(get_screen(main_menu_screen, main_menu_screen_Class::createScreen));
}

void open_game_menu()
{
  should_close_game_menu = false;
  show_screen(get_screen(game_menu_screen, game_menu_screen_Class::createScreen));
}

void close_game_menu()
{
  should_close_game_menu = false;
  show_screen(nullptr);
}

void update_game_menu(float dt)
{
  next_screen = nullptr;
  back_to_main_menu = false;
  if (cur_game_screen)
    static_cast<MenuScreen *>(cur_game_screen)->update(dt);
  if (next_screen)
    show_screen(next_screen);
  if (back_to_main_menu)
    go_to_main_menu();
  update_tooltip_screen();
}

void draw_game_menu(float)
{
  begin_gui_drawing();
  if (cur_game_screen)
    static_cast<MenuScreen *>(cur_game_screen)->draw();
  draw_tooltip_screen();
  end_gui_drawing();
}

void link_menu_screens()
{
  main_menu_screen_Class::createScreen = create_screen<MainMenuScreen>;
  game_menu_screen_Class::createScreen = create_screen<GameMenuScreen>;
  game_options_screen_Class::createScreen = create_screen<OptionsScreen>;
  relink_screen<MainMenuScreen>(main_menu_screen);
  relink_screen<GameMenuScreen>(game_menu_screen);
  relink_screen<OptionsScreen>(game_options_screen);
}
