// appSettings.h -- the host's settings state: read from the registry and the command line at
// start, changed by keys, read by the renderer and the game-logic library.
#pragma once

extern bool isFullscreen; // the current window mode; the device reset writes it too
extern bool app_use_vsync;
extern bool use_ppaa;
extern bool use_obj_shadows;
extern int gfx_quality; // 0 "low", 1 "high"
extern const char *gfx_quality_name[3]; // {"low", "high", null}
extern int land_shadow_quality; // 0 to 2
extern bool use_postfx;         // forced off on low quality
// Written only by the game-logic library.
extern bool use_fog, use_wireframe;
