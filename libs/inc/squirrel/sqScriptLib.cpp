// sqScriptLib.cpp -- the class "vec4f" and the root functions of the common script library.
#include "libs/inc/squirrel/sqScriptLib.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <dlmalloc.h>
#include <math.h>

using sqbind::SqObject;

namespace
{
// The payload of a "vec4f" instance with the methods the class binds.
struct ScriptVec4 : sqbind::Vec4fBox
{
  float index(int i) const
  {
    // Lanes are numbered from 0 (x) to 3 (w); any other index becomes a script error before the
    // array is touched.
    if (i < 0 || i > 3)
      throw sqbind::SquirrelError("vec4f index out of range");
    return xyzw[i];
  }
  void setIndex(int i, float value)
  {
    // Called only for its range check, which throws before the write below.
    index(i);
    xyzw[i] = value;
  }
  // The right operand goes straight to obj_to_vec4f here and in the next three operators, without
  // the packed-colour case of script_color.
  vec4f add(SqObject o, HSQUIRRELVM vm) const { return get() + sqbind::obj_to_vec4f(vm, o); }
  vec4f sub(SqObject o, HSQUIRRELVM vm) const { return get() - sqbind::obj_to_vec4f(vm, o); }
  vec4f mul(SqObject o, HSQUIRRELVM vm) const { return get() * sqbind::obj_to_vec4f(vm, o); }
  vec4f div(SqObject o, HSQUIRRELVM vm) const { return get() / sqbind::obj_to_vec4f(vm, o); }
  vec4f unm() const { return neg4(get()); }
};

// Exactly four script arguments give (x, y, z, w); any other count puts x in all lanes.
vec4f vector_from_args(float x, HSQUIRRELVM vm)
{
  // Squirrel counts the call's "this" as slot 1, so x is slot 2 and four arguments make a top of
  // 5. A call with (1, 2, 3) has a top of 4 and gives (1, 1, 1, 1).
  if (sq_gettop(vm) != 5)
    return splat(x);
  return make4(x, sqbind::getArg<float>(vm, 3), sqbind::getArg<float>(vm, 4), sqbind::getArg<float>(vm, 5));
}

void vec4f_ctor(float x, HSQUIRRELVM vm)
{
  // The arguments are read before the block is allocated, so an error thrown while reading them
  // leaves no memory behind.
  vec4f v = vector_from_args(x, vm);
  sqbind::Vec4fBox *box = (sqbind::Vec4fBox *)dlmalloc(sizeof(sqbind::Vec4fBox));
  if (box)
    box->put(v);
  sqbind::initInst(box, vm);
}

vec4f make4f(float x, HSQUIRRELVM vm) { return vector_from_args(x, vm); }
vec4f script_cross(vec4f a, vec4f b) { return cross(a, b); }
vec4f script_norm3(vec4f v)
{
  vec4f len = len3(v);
  // Only a length of exactly 0 is caught, where the division would give NaN; the result is then
  // the zero vector.
  return getX(len) == 0 ? zero4() : v / len;
}
vec4f script_norm3a(vec4f v) { return norm3a(v); }
// The mask clears w before the lanes are summed: (1, 2, 3, 9) with (1, 1, 1, 9) gives 6, not 87.
vec4f script_dot3(vec4f a, vec4f b) { return hsum(_mm_and_ps(a * b, xyzMask())); }
vec4f script_len3(vec4f v) { return len3(v); }
vec4f script_len3Sq(vec4f v) { return len3Sq(v); }
float script_getx(vec4f v) { return getX(v); }
float script_gety(vec4f v) { return getY(v); }
float script_getz(vec4f v) { return getZ(v); }

// Each random function advances the shared state by exactly one step.
int hmrnd() { return (int)(lcg_next(game_rnd_seed) & 0xFF); }
float hmfrnd() { return lcg_frnd(game_rnd_seed) * 256.0f; }
// Centred on 0, from -128 to 128: a draw of 0.75 gives 64.
float hmsrnd() { return (2.0f * lcg_frnd(game_rnd_seed) - 1.0f) * 128.0f; }
// The top bit is dropped so that the result is never negative.
int irnd() { return (int)(lcg_next(game_rnd_seed) & 0x7FFFFFFF); }
float frnd() { return lcg_frnd(game_rnd_seed); }
float srnd() { return lcg_srnd(game_rnd_seed); }
float rndf(float a, float b) { return lcg_range(game_rnd_seed, a, b); }
// The int is sign-extended, so -1 sets all 64 bits of the state. The same seed restarts the same
// sequence for every user of the shared generator.
void set_rnd_seed(int i) { game_rnd_seed = (uint64_t)(int64_t)i; }
// Seeds from the clock's current ticks, so a sequence that must be repeatable needs set_rnd_seed
// instead.
void randomize_rnd_seed() { game_rnd_seed = (uint64_t)get_ref_time(); }
// wrap_world folds only x and z, so x is placed in a folded lane: 200 gives -56, and -128 gives
// 128.
float script_wrap(float x) { return getX(wrap_world(make4(x, 0, x, 0))); }

vec4f lerpcolor(SqObject c0, SqObject c1, float t, HSQUIRRELVM vm)
{
  vec4f a = script_color(vm, c0);
  // t is not clamped: 0 gives c0, 1 gives c1, and values outside that range extrapolate.
  return a + (script_color(vm, c1) - a) * t;
}
vec4f script_hsv2rgba(float h, float s, float v, float a) { return hsv2rgba(h, s, v, a); }
vec4f script_lch2rgba(float L, float C, float h, float a) { return lch2rgba(L, C, h, a); }
vec4f mix3colors(SqObject c0, float w0, SqObject c1, float w1, SqObject c2, float w2, HSQUIRRELVM vm)
{
  // The weights are used as given, not normalised, and scale alpha too: three opaque whites at 0.5
  // each sum to 1.5 in every lane.
  return script_color(vm, c0) * w0 + script_color(vm, c1) * w1 + script_color(vm, c2) * w2;
}
vec4f mix4colors(SqObject c0, float w0, SqObject c1, float w1, SqObject c2, float w2, SqObject c3, float w3,
                 HSQUIRRELVM vm)
{
  return script_color(vm, c0) * w0 + script_color(vm, c1) * w1 + script_color(vm, c2) * w2 +
         script_color(vm, c3) * w3;
}

// The angle in double precision, rounded to float; cosine and sine likewise.
float turn_angle(float t) { return (float)(6.283185307179586 * (double)t); }
// t counts full turns: 0 gives u and 0.25 gives v, up to rounding. The result keeps unit length
// only if u and v are perpendicular unit vectors.
vec4f make_dir_2d(vec4f u, vec4f v, float t)
{
  double a = turn_angle(t);
  return u * (float)cos(a) + v * (float)sin(a);
}
vec4f make_dir_xz(float t)
{
  double a = turn_angle(t);
  return make4((float)cos(a), 0, (float)sin(a), 0);
}
}

// Shared by the ramps and the colour functions, so all of them accept both forms of colour. An
// integer is reinterpreted as unsigned, which keeps the bits of a colour whose top bit is set.
vec4f script_color(HSQUIRRELVM vm, const SqObject &value)
{
  if (value.isInt())
    return toFloat4(D3dColor((uint32_t)value.toInt()));
  return sqbind::obj_to_vec4f(vm, value);
}

D3dColor script_color_packed(HSQUIRRELVM vm, const SqObject &value)
{
  // A packed integer is returned bit for bit, with no round trip through floats.
  if (value.isInt())
    return D3dColor((uint32_t)value.toInt());
  return fromFloat4(sqbind::obj_to_vec4f(vm, value));
}

vec4f hsv2rgba(float h, float s, float v, float a)
{
  // Without saturation the hue has no effect, and the result is a grey of value v.
  if (s == 0)
    return make4(v, v, v, a);
  float hh = h * 0.0027777778f;
  // Subtracting the floor brings any hue in degrees, negative ones included, into one turn, which
  // is then split into six sectors: -60 lands in sector 5, like 300.
  hh = (hh - floorf(hh)) * 6;
  int i = (int)floorf(hh);
  float f = hh - (float)i;
  float p = (1 - s) * v;
  float q = (1 - f * s) * v;
  float t = (1 - (1 - f) * s) * v;
  // For h = 90, s = 1, v = 1, hh is 1.5, so i is 1 and f is 0.5; q is 0.5 and p is 0, giving (0.5,
  // 1, 0).
  switch (i)
  {
  case 0: return make4(v, t, p, a);
  case 1: return make4(q, v, p, a);
  case 2: return make4(p, v, t, a);
  case 3: return make4(p, q, v, a);
  case 4: return make4(t, p, v, a);
  default: return make4(v, p, q, a);
  }
}

// Inverse of the CIE Lab curve: a cube, with a straight line near black. The two pieces meet at
// about f = 0.207, so there is no visible step.
static float lab_to_xyz(float f)
{
  float c = f * f * f;
  return c > 0.008856f ? c : (f - 0.13793103f) * 0.12841855f;
}

// The linear branch also takes negative k, for which pow with this fractional exponent would
// return NaN.
static float srgb_gamma(double k) { return (float)(k > 0.0031308 ? 1.055 * pow(k, 0.41666666) - 0.055 : 12.92 * k); }

// h is in degrees. For L = 100 and C = 0, fx, fy and fz are all 1, X, Y and Z become the white
// point, and the colour comes out as white to within rounding.
vec4f lch2rgba(float L, float C, float h, float a)
{
  double hr = (double)h * 0.017453292519943295;
  float fy = (L + 16) * 0.00862069f;
  float fx = fy + C * (float)cos(hr) * 0.002f;
  float fz = fy - C * (float)sin(hr) * 0.005f;
  float X = lab_to_xyz(fx) * 95.047f * 0.01f;
  float Y = lab_to_xyz(fy) * 100.0f * 0.01f;
  float Z = lab_to_xyz(fz) * 108.883f * 0.01f;
  double R = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
  double G = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
  double B = 0.0557 * X - 0.204 * Y + 1.057 * Z;
  // Nothing is clamped: a colour outside the sRGB range gives lanes below 0 or above 1. Alpha
  // passes through unchanged.
  return make4(srgb_gamma(R), srgb_gamma(G), srgb_gamma(B), a);
}

void bind_vec4f(HSQUIRRELVM vm)
{
  // The names with an underscore are Squirrel metamethods, so scripts reach these members through
  // v[i], the arithmetic operators and unary minus.
  sqbind::ClassBinder<SqVec4f>(vm, "vec4f")
      .ctor(vec4f_ctor)
      .method(&ScriptVec4::index, "_get")
      .method(&ScriptVec4::setIndex, "_set")
      .method(&ScriptVec4::add, "_add")
      .method(&ScriptVec4::sub, "_sub")
      .method(&ScriptVec4::mul, "_mul")
      .method(&ScriptVec4::div, "_div")
      .method(&ScriptVec4::unm, "_unm");
  sqbind::bindFunction(vm, make4f, "make4f");
  sqbind::bindFunction(vm, script_cross, "cross");
  sqbind::bindFunction(vm, script_norm3, "norm3");
  sqbind::bindFunction(vm, script_norm3a, "norm3a");
  sqbind::bindFunction(vm, script_dot3, "dot3");
  sqbind::bindFunction(vm, script_len3, "len3");
  sqbind::bindFunction(vm, script_len3Sq, "len3Sq");
  sqbind::bindFunction(vm, script_getx, "getx");
  sqbind::bindFunction(vm, script_gety, "gety");
  sqbind::bindFunction(vm, script_getz, "getz");
}

void bind_script_lib(HSQUIRRELVM vm)
{
  bind_vec4f(vm);
  sqbind::bindFunction(vm, hmrnd, "hmrnd");
  sqbind::bindFunction(vm, hmfrnd, "hmfrnd");
  sqbind::bindFunction(vm, hmsrnd, "hmsrnd");
  sqbind::bindFunction(vm, irnd, "irnd");
  sqbind::bindFunction(vm, frnd, "frnd");
  sqbind::bindFunction(vm, srnd, "srnd");
  sqbind::bindFunction(vm, rndf, "rndf");
  sqbind::bindFunction(vm, lerpcolor, "lerpcolor");
  sqbind::bindFunction(vm, script_lch2rgba, "lch2rgba");
  sqbind::bindFunction(vm, script_hsv2rgba, "hsv2rgba");
  sqbind::bindFunction(vm, script_wrap, "wrap");
  sqbind::bindFunction(vm, set_rnd_seed, "set_rnd_seed");
  sqbind::bindFunction(vm, randomize_rnd_seed, "randomize_rnd_seed");
  sqbind::bindFunction(vm, mix3colors, "mix3colors");
  sqbind::bindFunction(vm, mix4colors, "mix4colors");
  sqbind::bindFunction(vm, make_dir_2d, "make_dir_2d");
  sqbind::bindFunction(vm, make_dir_xz, "make_dir_xz");
}
