// entityApi.cpp -- the state game.exe shares with the game-logic library: what the library writes.
#include "host/entityApi.h"

#define ENTITY_DEFINE_SCREEN(name) \
  BaseGuiScreen *name##_screen; \
  BaseGuiScreen *(*name##_screen_Class::createScreen)();
ENTITY_SCREENS(ENTITY_DEFINE_SCREEN)
#undef ENTITY_DEFINE_SCREEN

Player *local_player;
bool should_close_game_menu;
BaseGuiScreen *cur_game_screen;
bool spells_ui_active;
bool need_game_restart;
int crosshair_type;
