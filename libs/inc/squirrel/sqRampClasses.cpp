// sqRampClasses.cpp -- the script classes "ColorRamp" and "FloatRamp": ramps built by scripts on the second heap.
#include "libs/inc/squirrel/sqScriptLib.h"
#include "libs/inc/misc/ramp.h"
#include <dlmalloc.h>
#include <string.h>

using sqbind::SqObject;

namespace
{
// The static functions below build their table as a local and hand it here, so the heap block is
// taken only when every value is known. A failed allocation is thrown as a script error.
template <class Ramp>
Ramp *new_ramp(const Ramp &samples)
{
  Ramp *r = (Ramp *)dlmalloc(sizeof(Ramp));
  if (!r)
    throw sqbind::SquirrelError("can't allocate ramp");
  // The block is raw memory in which no constructor has run, so the table is copied as bytes.
  memcpy((void *)r, (const void *)&samples, sizeof(Ramp));
  return r;
}

// Exactly i/256, so both ends are sampled: 0 gives 0, 64 gives 0.25 and 256 gives 1.
float sample_t(int i) { return (float)i * 0.00390625f; }

// The function is sampled into a local table first: a script error while sampling leaves
// nothing allocated behind.
void color_ramp_ctor(SqObject f, HSQUIRRELVM vm)
{
  // The script function runs 257 times with t ascending; each result may be a packed integer
  // colour or a vec4f.
  sqbind::SqFunc<SqObject> fn(vm, f);
  ColorRamp local;
  for (int i = 0; i <= 256; i++)
    local.samples[i] = script_color(vm, fn(sample_t(i)));
  ColorRamp *r = (ColorRamp *)dlmalloc(sizeof(ColorRamp));
  if (r)
    memcpy((void *)r, (const void *)&local, sizeof(ColorRamp));
  sqbind::initInst(r, vm);
}

ColorRamp *color_fade(SqObject c0, SqObject c1, SqObject c2, float fadeIn, float fadeOut, HSQUIRRELVM vm)
{
  // The fades are fractions of t: with 0.25 for both, samples 0 to 63 blend c0 into c1, 64 to 192
  // hold c1, and 193 to 256 blend into c2.
  return new_ramp(ColorRamp(script_color(vm, c0), script_color(vm, c1), script_color(vm, c2), fadeIn, fadeOut));
}

ColorRamp *color_const(SqObject c, HSQUIRRELVM vm)
{
  ColorRamp local;
  vec4f v = script_color(vm, c);
  for (int i = 0; i <= 256; i++)
    local.samples[i] = v;
  return new_ramp(local);
}

ColorRamp *color_linear(SqObject c0, SqObject c1, HSQUIRRELVM vm)
{
  ColorRamp local;
  // The colours are subtracted once; sample 0 is then c0 itself and sample 128 lies halfway.
  vec4f a = script_color(vm, c0), d = script_color(vm, c1) - a;
  for (int i = 0; i <= 256; i++)
    local.samples[i] = a + d * sample_t(i);
  return new_ramp(local);
}

void float_ramp_ctor(SqObject f, HSQUIRRELVM vm)
{
  // Results are taken as plain numbers here, without the colour conversion of color_ramp_ctor.
  sqbind::SqFunc<float> fn(vm, f);
  FloatRamp local;
  for (int i = 0; i <= 256; i++)
    local.samples[i] = fn(sample_t(i));
  FloatRamp *r = (FloatRamp *)dlmalloc(sizeof(FloatRamp));
  if (r)
    memcpy((void *)r, (const void *)&local, sizeof(FloatRamp));
  sqbind::initInst(r, vm);
}

FloatRamp *float_fade(float a, float b, float c, float fadeIn, float fadeOut)
{
  FloatRamp local;
  local.fadeInOut(a, b, c, fadeIn, fadeOut);
  return new_ramp(local);
}

FloatRamp *float_const(float v)
{
  FloatRamp local;
  local.fill(v);
  return new_ramp(local);
}

FloatRamp *float_linear(float a, float b) { return new_ramp(FloatRamp(a, b)); }
}

void bind_color_ramp(HSQUIRRELVM vm)
{
  sqbind::ClassBinder<SqColorRamp>(vm, "ColorRamp")
      .ctor(color_ramp_ctor)
      .method(&ColorRamp::get, "get")
      .method(&ColorRamp::dump, "dump")
      .staticFunc(color_fade, "fadeInOut")
      .staticFunc(color_const, "constRamp")
      .staticFunc(color_linear, "linear");
}

void bind_float_ramp(HSQUIRRELVM vm)
{
  sqbind::ClassBinder<SqFloatRamp>(vm, "FloatRamp")
      .ctor(float_ramp_ctor)
      .method(&FloatRamp::get, "get")
      .method(&FloatRamp::dump, "dump")
      .staticFunc(float_fade, "fadeInOut")
      .staticFunc(float_const, "constRamp")
      .staticFunc(float_linear, "linear");
}
