// worldScript.h -- the world script machine: "gen/main.nut" generates worlds and receives world events.
//
// One reloadable machine for the program's life. Every script failure is shown on the error bar
// ("Error in world gen script:" for generation, loading and binding, "Error in world script:"
// for events and queries) and the game goes on; only failing to create the machine is fatal.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/squirrel/sqbind.h"

// Wraps one run of the script's generate_world(name): loading screen, library and sound reset,
// then the result copied into the morph targets and the water history, timing and the sound.
GAME_API void generate_world(const char *name);
GAME_API HSQUIRRELVM get_world_script_vm();
GAME_API void update_world_script(float dt);
GAME_API bool call_bool_func(sqbind::SqFunc<bool> &f, bool default_value);
GAME_API int get_world_script_bool(const char *name, int default_value);
GAME_API void world_script_event(const sqbind::SqObject &event);
GAME_API void world_script_str_event(const char *event);

void init_world_script();
// When a file of the script changed: runs them all again and regenerates "game", also when
// the new script fails (with the functions it had before).
void reload_world_script();
void rebind_world_script();
void close_world_script();

// The world script's vocabulary (worldScriptBind): the class HmapMask with the root functions
// that take masks and repaint the land, then the terrain functions and integer constants.
void bind_hmap_mask(HSQUIRRELVM vm);
void bind_world_functions(HSQUIRRELVM vm);
