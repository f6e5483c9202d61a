// gameSystems.h -- the game program's start-up and shutdown in their fixed orders.
#pragma once

// The registry's settings, then the command line's.
void load_app_settings();
void init_game_systems();
// Each step is safe when its start never ran: a fatal error at any point of start-up closes
// everything that did start.
void close_game_systems();
// The closing routine of fatal and quit_game too.
void close_all_systems();
// After every successful device reset.
void app_after_resize();
