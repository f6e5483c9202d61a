// entityApi.cpp -- the state game.exe shares with the game-logic library: what the library writes,
// and the library's functions as the last binding found them (null while none is bound).
#include "host/entityLib.h"

#define ENTITY_DEFINE_POINTER(name, result, params) name##_fn *name;
ENTITY_FUNCTIONS(ENTITY_DEFINE_POINTER)
#undef ENTITY_DEFINE_POINTER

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
