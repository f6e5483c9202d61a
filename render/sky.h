// sky.h -- the sun and the sky colours of the world, from the script "sky.nut", and the sky draw.
//
// The script's get_sky_colors(angle) turns the sun's angle from the zenith (degrees) into ten
// colours; two more are derived from the first three. The current and previous update's sets
// are blended every frame by the update fraction. What each colour means is the shaders'
// contract, written in render/README.md and at the top of "sky.nut".
#pragma once
#include "libs/inc/misc/math3d.h"
#include "libs/inc/squirrel/sqVMReload.h"

enum
{
  SKY_SCRIPT_COLORS = 10,
  SKY_COLORS = 12, // the script's ten, then c0 + c1*exp(-c2/0.2) and c0 + c1*exp(-c2)
};

extern vec4f sun_dir;                 // the frame's sun, a unit vector (y up)
extern vec4f sky_colors[SKY_COLORS];  // the frame's colours, sent as one block of 12 constants
extern SqReloadableVM sky_vm;

// (sun_dir.x, y, z, cos 20 degrees).
vec4f sky_sun_constant();

void init_sky();
void close_sky();
void update_sky(float dt);
void interpolate_sky(float k);
void set_sky_sun_dir(vec4f direction, bool interpolate);
// Once a second: reloads "sky.nut" when one of its files changed and recomputes the sky.
void reload_sky_script();
void render_sky();

// The script half of init_sky and close_sky (no device needed).
void init_sky_script();
void close_sky_script();
// Colours of the script (or the built-in ones) for a sun direction, component 3 zero.
void compute_sky_colors(vec4f sun, vec4f out[SKY_SCRIPT_COLORS]);
// Items 10 and 11 from items 0..2.
void derive_sky_colors(vec4f colors[SKY_COLORS]);
