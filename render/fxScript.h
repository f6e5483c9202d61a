// fxScript.h -- the effects script "test/fx.nut": its machine, its particle spawns by description
// table, its per-update function and the root functions the game-logic library calls by name.
//
// The game starts it after the common effects, updates it after them with the world, and
// checks it for reload once a second. Script errors show in the error bar as
// "Error in fx script:" and the game goes on.
#pragma once
#include "libs/inc/squirrel/sqVMReload.h"

static const char FX_SCRIPT_FILE[] = "test/fx.nut";

extern SqReloadableVM fx_vm;

void init_fx_script();
// Calls the script's update_fx(dt), when it has one.
void update_fx_script(float dt);
// When a file of the script changed: clears the error bar, empties every effect, runs the files
// again and binds update_fx anew.
void reload_fx_script();
void close_fx_script();
