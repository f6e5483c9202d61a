// shadows.h -- soft shadows of objects at high quality, from balls: the frame's balls are binned
// to screen tiles (shadowTiles.h) and drawn as instanced tile quads into the quarter-size target
// that the deferred pass blurs and lights with.
#pragma once
#include "render/shadowTiles.h"

// Start-up on high quality (nothing on low): declarations, the tile quad, the four shaders.
void init_shadows();
// Releases what init_shadows made, before a new start-up (a change of quality).
void close_shadows();
// Draws the frame's balls into the current target, cleared to white, and closes the pass.
void end_render_shadows();
// Debug crosses for the recorded balls: black at each ball, green at its shadow sphere.
void render_shadows_debug();
