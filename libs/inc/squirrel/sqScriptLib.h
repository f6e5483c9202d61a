// sqScriptLib.h -- the common script library: the class "vec4f", seeded random numbers, colours,
// directions, and the ramp classes "ColorRamp" and "FloatRamp".
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <squirrel.h>
#include "libs/inc/misc/math3d.h"
#include "libs/inc/squirrel/sqbind.h"

// The class "vec4f" and its ten root functions.
void bind_vec4f(HSQUIRRELVM vm);
// bind_vec4f, then the random, colour, wrap and direction functions.
void bind_script_lib(HSQUIRRELVM vm);
void bind_color_ramp(HSQUIRRELVM vm);
void bind_float_ramp(HSQUIRRELVM vm);

// Hue in degrees, saturation, value and alpha to (r, g, b, a); not clamped.
GAME_API vec4f hsv2rgba(float h, float s, float v, float a);
// CIE LCh(ab) with the D65 white point to sRGB and alpha; not clamped.
vec4f lch2rgba(float L, float C, float h, float a);
// A script colour: an integer is packed 0xAARRGGBB, anything else goes through obj_to_vec4f.
vec4f script_color(HSQUIRRELVM vm, const sqbind::SqObject &value);
// The reverse for native code: an integer as it is, else the vector clamped and packed.
D3dColor script_color_packed(HSQUIRRELVM vm, const sqbind::SqObject &value);
