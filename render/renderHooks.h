// renderHooks.h -- the renderer's calls up into the host.
#pragma once

// Every call from the renderer into the host goes through this one table. Each entry starts as
// a no-op; the program fills the table in its one wiring file at start, and tests point
// entries at their own.
struct RenderHooks
{
  void (*draw_game_frame)(float t); // the frame's content, inside every drawn frame
  void (*draw_splash)();            // every loading-screen frame
  void (*app_after_resize)();       // after every successful device reset
};

extern RenderHooks render_hooks;

// The table with every entry a no-op again.
RenderHooks render_default_hooks();
