// appSettings.h -- the host's settings state: read from the registry and the command line at
// start, changed by keys, read by the renderer and the game-logic library.
#pragma once
#include "libs/inc/misc/gameApi.h"

extern GAME_API bool isFullscreen; // the current window mode; the device reset writes it too
extern GAME_API bool app_use_vsync;
extern GAME_API bool use_ppaa;
extern GAME_API bool use_obj_shadows;
extern GAME_API int gfx_quality; // 0 "low", 1 "high"
extern GAME_API const char *gfx_quality_name[3]; // {"low", "high", null}
extern GAME_API int land_shadow_quality; // 0 to 2
extern GAME_API bool use_postfx;         // forced off on low quality
// Written only by the game-logic library.
extern GAME_API bool use_fog, use_wireframe;
