// baseHooks.h -- the base library's calls up into the program that links it.
#pragma once

// Every call from the base library into the program goes through this one table. Each entry
// starts as a harmless default; each program fills the table in its one wiring file at start
// (the launcher's is launcher/preludeWiring), and tests point entries at their own.
struct BaseHooks
{
  // The closing routine, run at most once by fatal and quit_game.
  void (*closing_routine)();
  // The program's window title, the caption of the error box.
  const char *(*window_title)();
  // The size mouse points are clamped to (the back buffer in the game, the screen buffer in the
  // launcher); by default no limit, points are only kept non-negative.
  int (*input_area_width)();
  int (*input_area_height)();
  // The program runs fullscreen: the cursor then always counts as over the window.
  bool (*is_fullscreen)();
};

extern BaseHooks base_hooks;

// The table with every entry at its default again.
BaseHooks base_default_hooks();
