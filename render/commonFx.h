// commonFx.h -- the common effects: blend and glow particles, trails and lightning bolts, spawned
// by the game-logic library and the effects script, stepped at the fixed update rate and drawn
// over the scene; and the preset ramps the library hands to the spawns.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/ramp.h"

// The fixed update step the effects are stepped with.
static const float FX_UPDATE_STEP = 1.0f / 20;

extern GAME_API ColorRamp glow_std_fade_anim, blend_std_fade_anim, blend_end_fade_anim, blend_rev_fade_anim;
extern GAME_API FloatRamp size_05_2_anim, size_05_4_anim;
extern GAME_API FloatRamp std_roll_anim; // zero until the game-logic library fills it

// After the post-effects: resources, and whether the single floating-point target is used.
GAME_API void init_common_fx();
// Empties every effect (world generation, effects script reloads, init_common_fx).
GAME_API void reset_common_fx();
// One fixed update: blend pool, glow pool, the trails, the bolts.
GAME_API void update_common_fx(float dt);
// Inside the scene, t seconds after the last update, f = t over the update period.
GAME_API void render_common_fx(float t, float f);

// Spawns one particle. The ramps are not owned: they must outlive the particle. A life that is
// not above 0 (or NaN), or a NaN delay, spawns nothing.
GAME_API void add_blend_particle(vec4f pos, vec4f vel, vec4f accel, float life, float delay, float size,
                                 D3dColor color, float mapU, float mapV, float mapSize, float startRoll,
                                 float rollScale, ColorRamp *colorAnim, FloatRamp *sizeAnim, FloatRamp *rollAnim);
GAME_API void add_glow_particle(vec4f pos, vec4f vel, vec4f accel, float life, float delay, float size,
                                D3dColor color, float mapU, float mapV, float mapSize, float startRoll,
                                float rollScale, ColorRamp *colorAnim, FloatRamp *sizeAnim, FloatRamp *rollAnim);

// The new trail's index, or -1 when all are in use. Indices outside 0..3999 and trails that are
// not alive are ignored by the others.
GAME_API int add_trail_fx(vec4f pos, vec4f vel, vec4f side, float width, D3dColor color);
GAME_API void add_trail_point(int index, vec4f pos, vec4f vel, vec4f side);
GAME_API void set_trail_color(int index, D3dColor color);
GAME_API void stop_trail_fx(int index); // shrinks away one point per update
GAME_API void kill_trail_fx(int index); // vanishes at once

GAME_API void add_lightning_fx(vec4f from, vec4f to, vec4f tangent, float halfWidth, float wavelength,
                               float jitter, float lifetime, D3dColor color, int count);

// Calls the effects script's root function of that name with (a, b, c, f).
GAME_API void call_fx_script(const char *name, vec4f a, vec4f b, vec4f c, float f);
