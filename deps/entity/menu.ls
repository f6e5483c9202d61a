// menu.ls -- the main menu and the game menu: for now any of Enter, Space or a left click closes them.
#include "deps/entity/entity.h"
#include "libs/inc/misc/input.h"

void open_main_menu() { should_close_game_menu = false; }
void open_game_menu() { should_close_game_menu = false; }
void close_game_menu() { should_close_game_menu = false; }

void update_game_menu(float)
{
  const int VK_LBUTTON_KEY = 1, VK_RETURN_KEY = 13, VK_SPACE_KEY = 32;
  if (keyDown(VK_RETURN_KEY) || keyDown(VK_SPACE_KEY) || keyDown(VK_LBUTTON_KEY))
    should_close_game_menu = true;
}

void draw_game_menu(float) {}
