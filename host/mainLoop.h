// mainLoop.h -- the game's main loop over the real clock, window, device and world: the fixed
// update, the world's step, the once-a-second reload checks and the content of every frame.
#pragma once
#include "host/loopScheduler.h"
#include "libs/inc/misc/gameApi.h"

extern LoopTiming loop_timing; // what the statistics show
extern bool app_quit;          // the quit message arrived

// rate below 1 counts as 1, a negative catch-up as 0.
void set_update_rate(int rate, int max_catchup);
int get_update_period_usec();
// The running update's time starts now: what it did so far (a world generation, erosion) does
// not count as update time.
GAME_API void reset_update_time();

// Returns when the quit message arrived.
void run_main_loop();
// Dispatches every waiting window message; the quit message sets app_quit instead.
void pump_window_messages();
void fixed_update(float dt);
// Heights, water and effects one step on, then the game-logic library's objects; the modes
// that advance the world call it.
void update_world(float dt);
void check_hot_reloads();

// Inside every frame, t seconds after the last update.
void draw_game_frame(float t);
// Every loading-screen frame.
void draw_splash();
