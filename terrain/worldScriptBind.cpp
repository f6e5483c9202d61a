// worldScriptBind.cpp -- the world script's vocabulary: HmapMask, the terrain functions and the constants.
//
// Most functions are the terrain operations bound one to one; an operation that refuses its
// arguments returns why, and that text becomes the script error. The functions that take
// script functions or arrays are written against the machine here.
#include "terrain/worldScript.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include "terrain/hmHooks.h"
#include "terrain/hmMarks.h"
#include "terrain/hmMask.h"
#include "terrain/noise.h"
#include "libs/inc/squirrel/sqScriptLib.h"
#include <dlmalloc.h>
#include <memory>

using namespace HeightmapData;
using sqbind::SqFunc;
using sqbind::SqObject;
using sqbind::SquirrelError;

namespace
{
// Turns the result of a terrain operation into a script error: null means it was accepted, any
// other pointer is the reason for refusal.
void check(const char *refusal)
{
  if (refusal)
    throw SquirrelError(refusal);
}

// Masks go back through dlfree and not delete, so no destructor runs; a member that owned memory
// would leak.
struct MaskFree
{
  void operator()(HmapMask *m) const { dlfree(m); }
};
using MaskPtr = std::unique_ptr<HmapMask, MaskFree>;

// The mask belongs to the MaskPtr until release(), so a throw in between, from check() or a script
// function, frees it.
MaskPtr new_mask()
{
  MaskPtr m(HmapMask::create());
  if (!m)
    throw SquirrelError("out of memory in HmapMask");
  return m;
}

// Script functions and bound native ones both count. A class or an instance does not, even if it
// could be called.
bool is_function(const SqObject &o)
{
  return o.type() == OT_CLOSURE || o.type() == OT_NATIVECLOSURE;
}

// HmapMask: the methods that need the machine live on this view of the mask.
struct ScriptMask : HmapMask
{
  // Returns the script array [lowest, highest].
  SqObject minMax(HSQUIRRELVM vm) const
  {
    float lo, hi;
    calcMinMax(lo, hi);
    SqObject a = sqbind::newArray(vm, 2);
    sqbind::setArrayItem(vm, a, 0, lo);
    sqbind::setArrayItem(vm, a, 1, hi);
    return a;
  }
};

// Filled before it is attached: a failing script function leaves nothing behind.
void mask_ctor(SqObject init, HSQUIRRELVM vm)
{
  MaskPtr m = new_mask();
  if (init.isNumber())
    m->fill(init.toFloat());
  else if (is_function(init))
  {
    // Called with integer cell coordinates, x running fastest, so a function that draws random
    // numbers or keeps state depends on this order.
    SqFunc<float> f(vm, init);
    for (int z = 0; z < HMAP_SIZE; z++)
      for (int x = 0; x < HMAP_SIZE; x++)
        m->v[cellIndex(x, z)] = f(x, z);
  }
  else
    throw SquirrelError("HmapMask() takes a number or a function (x, z)");
  // From here the script instance owns the mask.
  sqbind::initInst(m.release(), vm);
}

// This and the other mask_ factories are bound as static functions of the class. After release()
// nothing here owns the mask; it belongs to whoever takes the returned pointer.
HmapMask *mask_fast_noise(float amplitude, float gain)
{
  MaskPtr m = new_mask();
  m->fastNoise(amplitude, gain);
  return m.release();
}
HmapMask *mask_from_height()
{
  MaskPtr m = new_mask();
  m->fromHeight();
  return m.release();
}
HmapMask *mask_from_slope()
{
  MaskPtr m = new_mask();
  m->fromSlope();
  return m.release();
}
HmapMask *mask_from_water()
{
  MaskPtr m = new_mask();
  m->fromWater();
  return m.release();
}
HmapMask *mask_from_simplex(float amplitude, float tile, int octaves, const FloatRamp *ramp, float gain)
{
  MaskPtr m = new_mask();
  // A refusal throws while the MaskPtr still owns the half-made mask, which is then freed.
  check(m->fromSimplexNoise(amplitude, tile, octaves, ramp, gain));
  return m.release();
}
HmapMask *mask_from_voronoi_hills(int tile, float min_height, float max_height, float radius)
{
  MaskPtr m = new_mask();
  check(m->fromVoronoiHills(tile, min_height, max_height, radius));
  return m.release();
}
HmapMask *mask_from_voronoi_faults(int tile, float min_height, float max_height, float warp, int scale, int octaves,
  float sharpness)
{
  MaskPtr m = new_mask();
  check(m->fromVoronoiFaults(tile, min_height, max_height, warp, scale, octaves, sharpness));
  return m.release();
}

// The apply functions visit the cells in index order; cell(i) is the value they change.
template <class Cell> void apply_mask(const HmapMask *mask, const SqObject &func, HSQUIRRELVM vm, const char *nothing, Cell cell)
{
  // Three forms are left after this test: a mask alone is added to the cells, a function alone
  // gives f(value), and both together give f(value, mask value).
  if (!mask && func.isNull())
    throw SquirrelError(nothing);
  if (func.isNull())
  {
    // Plain addition needs no call into the machine: a value of 10 under a mask value of 2.5
    // becomes 12.5.
    for (int i = 0; i < HMAP_CELLS; i++)
      cell(i) += mask->v[i];
    return;
  }
  // The cells are changed in place, one call each. A function that fails at cell 300 leaves cells
  // 0 to 299 with their new values and the others as they were.
  SqFunc<float> f(vm, func);
  for (int i = 0; i < HMAP_CELLS; i++)
    cell(i) = mask ? f(cell(i), mask->v[i]) : f(cell(i));
}

void apply_height_mask(const HmapMask *mask, SqObject func, HSQUIRRELVM vm)
{
  // The lambda must return a reference, as apply_mask assigns through it; a plain float return
  // would be a copy.
  apply_mask(mask, func, vm, "no mask and no func in apply_height_mask()", [](int i) -> float & { return hmap[i]; });
}

void apply_water_mask(const HmapMask *mask, SqObject func, HSQUIRRELVM vm)
{
  // Water is stored in rows, so the running index is split: with 256 cells a row, i = 517 is row
  // 2, column 5. Only the depth changes, not the other fields of the water cell.
  apply_mask(mask, func, vm, "no mask and no func in apply_water_mask()",
    [](int i) -> float & { return water[i >> HMAP_SIZE_SHIFT][i & (HMAP_SIZE - 1)].depth; });
}

// f(x, z, colour, top colour) gives [colour, ground] or [colour, ground, top colour, surface type].
// Item i of the array on top of the stack, pushed.
void push_top_item(HSQUIRRELVM vm, int i)
{
  // With the index pushed the array sits at -2. sq_get replaces the index with the item.
  sq_pushinteger(vm, i);
  if (SQ_FAILED(sq_get(vm, -2)))
    throw SquirrelError(vm);
}

// A colour item of the array on top of the stack, as script_color_packed reads a colour: an
// integer is a packed colour, anything else converts to a vec4f.
D3dColor top_color_item(HSQUIRRELVM vm, int i)
{
  // The guard drops the pushed item on every way out, so the array is on top again when the next
  // item is read.
  sqbind::StackGuard guard(vm);
  push_top_item(vm, i);
  // The cast through uint32_t keeps the bits of a colour whose top bit is set: the script integer
  // -1 becomes 0xFFFFFFFF.
  if (sq_gettype(vm, -1) == OT_INTEGER)
    return D3dColor(uint32_t(sqbind::Arg<int>::read(vm, -1)));
  return fromFloat4(sqbind::stack_to_vec4f(vm, -1));
}

// An integer item of the array on top of the stack.
int top_int_item(HSQUIRRELVM vm, int i)
{
  // As in top_color_item, the array must be on top again afterwards.
  sqbind::StackGuard guard(vm);
  push_top_item(vm, i);
  return sqbind::Arg<int>::read(vm, -1);
}

// 65536 calls of f: the call and its result stay on the stack (no handles), and the vec4f class
// is looked up once.
void repaint_land(SqObject func, HSQUIRRELVM vm)
{
  // Only null is caught here; another value that cannot be called fails at the first sq_call.
  if (func.isNull())
    throw SquirrelError("null function in repaint_land()");
  const SqObject vec4f_class = sqbind::registered_class<sqbind::Vec4fBox>(vm);
  sqbind::StackGuard guard(vm);
  // The height to return to after each cell. sq_call removes its arguments but leaves the function
  // under the result, so without the reset the stack would grow by two slots a cell.
  const SQInteger top = sq_gettop(vm);
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      Surface &cell = surfaceAt(x, z);
      func.push(vm);
      // The root table is the function's "this". It counts as an argument, which makes five with
      // x, z and the two colours.
      sq_pushroottable(vm);
      sq_pushinteger(vm, x);
      sq_pushinteger(vm, z);
      sqbind::pushInst(vm, vec4f_class, toFloat4(D3dColor(cell.color)));
      sqbind::pushInst(vm, vec4f_class, toFloat4(D3dColor(cell.topColor)));
      if (SQ_FAILED(sq_call(vm, 5, SQTrue, SQTrue)))
        throw SquirrelError("SqFunc<> call failed");
      // A result that is no array gets the length 0, so a wrong type and a wrong length end in the
      // same error.
      int n = sq_gettype(vm, -1) == OT_ARRAY ? int(sq_getsize(vm, -1)) : 0;
      if (n != 2 && n != 4)
        throw SquirrelError("repaint_land() function must return an array [colour, ground] or "
                            "[colour, ground, top colour, surface type]");
      // The items are read before cell.set, so a bad item leaves this cell untouched. Cells
      // visited earlier keep their new colours.
      D3dColor color = top_color_item(vm, 0);
      int ground = top_int_item(vm, 1);
      // The short form also clears the top layer: its colour becomes 0 and its surface type
      // ST_NONE.
      if (n == 2)
        cell.set(color, 0, ground, ST_NONE);
      else
      {
        D3dColor top_color = top_color_item(vm, 2);
        // The surface type is read while the arguments are evaluated, so a failure there still
        // comes before the cell changes.
        cell.set(color, top_color, ground, top_int_item(vm, 3));
      }
      sq_settop(vm, top);
    }
}

void recolor_by_height(const ColorRamp *ramp, const HmapMask *mask)
{
  if (!ramp)
    throw SquirrelError("null ramp in recolor_by_height()");
  // Without a mask the ramp is applied by the current heights.
  recolorByHeight(*ramp, mask ? mask->v : hmap);
}

void recolor_land4(SqObject c1, SqObject c2, SqObject c3, SqObject c4, HSQUIRRELVM vm)
{
  // All four colours are converted before the call, so a bad one raises its error with the land
  // unchanged.
  recolorLand4(script_color(vm, c1), script_color(vm, c2), script_color(vm, c3), script_color(vm, c4));
}

// Root functions of the terrain.

void place_house(int x, int z, int type) { placeHouse(x, z, type, hmap, false); }

void add_fast_noise(float min_ht, float max_ht, const ColorRamp *ramp, int ground, int alpha, float gain)
{
  check(addFastNoise(min_ht, max_ht, ramp, ground, alpha, gain));
}

void add_simplex_noise(float min_ht, float max_ht, int tile, int octaves, float gain)
{
  check(addSimplexNoise(min_ht, max_ht, tile, octaves, gain));
}

void gen_fault(float cx, float cz, float dx, float dz, float step, float fraction, float noise, const ColorRamp *ramp,
  int ground)
{
  // The script passes loose floats, which are paired into points here. The 255 and the target hmap
  // are fixed and cannot be chosen from a script.
  check(genFault(Point2(cx, cz), Point2(dx, dz), step, fraction, noise, ramp, ground, 255, hmap));
}

void gen_crater(float cx, float cz, float radius, float depth)
{
  check(genCrater(Point2(cx, cz), radius, depth, hmap));
}

// Keys are read in a fixed order, each only when the table has it.
void gen_droplet_erosion(int drops, SqObject table, HSQUIRRELVM vm)
{
  // The count is cast to unsigned below, where -1 would turn into 4294967295 drops.
  if (drops < 0)
    throw SquirrelError("negative drop count in gen_droplet_erosion()");
  // A null table, or one without some key, leaves the values that ErosionParams starts with.
  ErosionParams p;
  if (!table.isNull())
  {
    if (table.type() != OT_TABLE)
      throw SquirrelError("gen_droplet_erosion() takes a table of parameters or null");
    // Pairs each script key with a member pointer, so a further float parameter takes one more
    // row. Keys not listed are ignored without an error: a misspelt one just leaves the starting
    // value.
    struct Key
    {
      const char *name;
      float ErosionParams::*field;
    } keys[] = {
      {"Kq", &ErosionParams::Kq}, {"Kr", &ErosionParams::Kr}, {"Kd", &ErosionParams::Kd},
      {"Kw", &ErosionParams::Kw}, {"Ki", &ErosionParams::Ki}, {"minSlope", &ErosionParams::minSlope},
      {"g", &ErosionParams::g}, {"depositBlend", &ErosionParams::depositBlend},
      {"reactionTime", &ErosionParams::reactionTime},
    };
    for (const Key &k : keys)
      if (sqbind::hasSlot(vm, table, k.name))
        p.*k.field = sqbind::getSlot<float>(vm, table, k.name);
    // Kept apart from the loop above because its value is a list and not a float.
    if (sqbind::hasSlot(vm, table, "reactions"))
    {
      SqObject list = sqbind::getSlot<SqObject>(vm, table, "reactions");
      if (!list.isArray())
        throw SquirrelError("reactions must be an array of [from, to, rate]");
      for (int i = 0, n = list.size(vm); i < n; i++)
      {
        SqObject r = sqbind::getArrayItem<SqObject>(vm, list, i);
        // Each entry is checked for shape and converted before anything is appended for it.
        if (!r.isArray() || r.size(vm) != 3)
          throw SquirrelError("reactions must be an array of [from, to, rate]");
        vec4f from = sqbind::obj_to_vec4f(vm, sqbind::getArrayItem<SqObject>(vm, r, 0));
        vec4f to = sqbind::obj_to_vec4f(vm, sqbind::getArrayItem<SqObject>(vm, r, 1));
        float rate = sqbind::getArrayItem<float>(vm, r, 2);
        // The reference is used only within this pass, because a later append may move the array.
        ErosionParams::Reaction &reaction = p.reactions.appendNew();
        // The change of all four components for one reaction: from (1, 0, 0, 0) to (0, 1, 0, 0) at
        // rate 0.5 gives (-0.5, 0.5, 0, 0).
        reaction.delta = (to - from) * rate;
        // The exponents are the "from" amounts rounded to integers, by default to nearest with
        // ties to even, so 1.5 and 2.5 both give 2. The delta above uses the unrounded amounts.
        // The unaligned store asks no alignment of the field.
        _mm_storeu_si128((__m128i *)reaction.exponents, _mm_cvtps_epi32(from));
      }
    }
  }
  // The land is first touched here, with the whole table read, so an error in the table changes
  // nothing.
  check(genDropletErosion(unsigned(drops), p));
}

void add_voronoi_hills(int tile, float min_height, float max_height, float radius)
{
  check(addVoronoiHills(tile, min_height, max_height, radius));
}

void gen_voronoi_faults(int tile, float min_height, float max_height, float warp, int scale, int octaves,
  float sharpness)
{
  check(genVoronoiFaults(tile, min_height, max_height, warp, scale, octaves, sharpness));
}

float recenter_hmap() { return recenterHt(); }

void set_sun_dir(vec4f dir) { terrain_hooks.set_sun_dir(dir); }

void script_flatten_circle(float x, float z, float radius, float target, float strength, float exponent)
{
  check(flatten_circle(x, z, radius, target, strength, exponent));
}

// The script_ prefix keeps these wrappers apart from the operations they call; scripts see the
// names without it.
void script_mark_rect(int x0, int z0, int x1, int z1, int bits, int mask) { mark_rect(x0, z0, x1, z1, bits, mask); }
void script_mark_circle(float x, float z, float radius, int bits, int mask)
{
  check(mark_circle(x, z, radius, bits, mask));
}
void script_mark_water(float min_depth, int bits, int mask) { mark_water(min_depth, bits, mask); }
bool script_test_rect_mark(int x0, int z0, int x1, int z1, int mask, int value)
{
  return test_rect_mark(x0, z0, x1, z1, mask, value);
}
bool script_test_circle_mark(float x, float z, float radius, int mask, int value)
{
  // The test itself returns only a bool and has no way to refuse, so the circle is checked first.
  // The name passed is the one scripts use, for the message.
  check(circleRefusal("test_circle_mark", x, z, radius));
  return test_circle_mark(x, z, radius, mask, value);
}
float script_average_circle_height(float x, float z, float radius)
{
  // The name here is the bound one, not that of this wrapper, so the message matches what the
  // script called.
  check(circleRefusal("get_average_circle_height", x, z, radius));
  return get_average_circle_height(x, z, radius);
}

float script_noise1(float x) { return noise1(x); }
float fractal_noise1(float x, int octaves, const FloatRamp *ramp, float gain)
{
  // The script's argument order differs from the library's: x comes first here and third there.
  return sum_noise1_octaves(octaves, ramp, x, gain);
}
// A period of 0 or less would divide by zero into NaN.
float script_tiled_noise2(float x, float z, float period)
{
  // Written as a negation so that NaN is refused too; period <= 0 would be false for it and let it
  // through.
  if (!(period > 0))
    throw SquirrelError("period must be above 0 in tiled_noise2()");
  return tiled_noise2(x, z, period);
}
float tiled_fractal_noise2(float x, float z, int period, int octaves, const FloatRamp *ramp, float gain)
{
  // An integer cannot be NaN, so the plain comparison is enough here.
  if (period <= 0)
    throw SquirrelError("period must be above 0 in tiled_fractal_noise2()");
  return sum_tiled_noise2_octaves(octaves, ramp, x, z, float(period), gain);
}
int script_noise_hash1(int a) { return get_noise_hash1(a); }
int script_noise_hash2(int a, int b) { return get_noise_hash2(a, b); }
void script_show_splash(const char *text, float progress) { terrain_hooks.show_splash(text, progress); }
void debug_object(SqObject o) { sq_debug_object(&o.raw()); }
}

void bind_hmap_mask(HSQUIRRELVM vm)
{
  // The static functions become members of the class, called as HmapMask.fromHeight(). calcMinMax
  // is taken from ScriptMask, which adds no data to HmapMask and so can serve as a view of the
  // same object.
  sqbind::ClassBinder<HmapMask>(vm, "HmapMask")
    .ctor(mask_ctor)
    .method(&HmapMask::getraw, "getraw")
    .method(&HmapMask::get, "get")
    .method(&ScriptMask::minMax, "calcMinMax")
    .staticFunc(mask_fast_noise, "fastNoise")
    .staticFunc(mask_from_height, "fromHeight")
    .staticFunc(mask_from_slope, "fromSlope")
    .staticFunc(mask_from_water, "fromWater")
    .staticFunc(mask_from_simplex, "fromSimplexNoise")
    .staticFunc(mask_from_voronoi_hills, "fromVoronoiHills")
    .staticFunc(mask_from_voronoi_faults, "fromVoronoiFaults");
  sqbind::bindFunction(vm, apply_height_mask, "apply_height_mask");
  sqbind::bindFunction(vm, apply_water_mask, "apply_water_mask");
  sqbind::bindFunction(vm, repaint_land, "repaint_land");
  sqbind::bindFunction(vm, recolor_by_height, "recolor_by_height");
  sqbind::bindFunction(vm, recolor_land4, "recolor_land4");
}

void bind_world_functions(HSQUIRRELVM vm)
{
  using sqbind::bindFunction;
  bindFunction(vm, place_house, "place_house");
  bindFunction(vm, add_fast_noise, "add_fast_noise");
  bindFunction(vm, add_simplex_noise, "add_simplex_noise");
  bindFunction(vm, gen_fault, "gen_fault");
  bindFunction(vm, gen_crater, "gen_crater");
  bindFunction(vm, gen_droplet_erosion, "gen_droplet_erosion");
  bindFunction(vm, add_voronoi_hills, "add_voronoi_hills");
  bindFunction(vm, gen_voronoi_faults, "gen_voronoi_faults");
  bindFunction(vm, recenter_hmap, "recenter_hmap");
  bindFunction(vm, set_sun_dir, "set_sun_dir");
  // Wrappers are bound under the plain name of the operation, and that name is what world scripts
  // depend on.
  bindFunction(vm, script_flatten_circle, "flatten_circle");
  bindFunction(vm, script_average_circle_height, "get_average_circle_height");
  bindFunction(vm, script_mark_rect, "mark_rect");
  bindFunction(vm, script_mark_circle, "mark_circle");
  bindFunction(vm, script_mark_water, "mark_water");
  bindFunction(vm, script_test_rect_mark, "test_rect_mark");
  bindFunction(vm, script_test_circle_mark, "test_circle_mark");
  // Needs no wrapper: it takes nothing and returns nothing, so there is no refusal to turn into an
  // error.
  bindFunction(vm, reseed_noise, "reseed_noise");
  bindFunction(vm, script_noise1, "noise1");
  bindFunction(vm, fractal_noise1, "fractal_noise1");
  bindFunction(vm, script_tiled_noise2, "tiled_noise2");
  bindFunction(vm, tiled_fractal_noise2, "tiled_fractal_noise2");
  bindFunction(vm, script_noise_hash1, "get_noise_hash1");
  bindFunction(vm, script_noise_hash2, "get_noise_hash2");
  bindFunction(vm, script_show_splash, "show_splash");
  bindFunction(vm, debug_object, "debug_object");

  // Constants copied by value at binding time. DEMO is not tied to a build setting: scripts see 1
  // for it.
  static const struct
  {
    const char *name;
    int value;
  } constants[] = {
    {"HMAP_SIZE", HMAP_SIZE}, {"HMAP_SIZE_SHIFT", HMAP_SIZE_SHIFT}, {"GT_NONE", GT_NONE}, {"GT_HOUSE", GT_HOUSE},
    {"GT_ROCK", GT_ROCK}, {"GT_SAND", GT_SAND}, {"GT_SOIL", GT_SOIL}, {"ST_OPEN", ST_OPEN}, {"ST_NONE", ST_NONE},
    {"ST_GRASS", ST_GRASS}, {"ST_ASH", ST_ASH}, {"ST_SNOW", ST_SNOW}, {"ST_ROAD", ST_ROAD}, {"MARK_OBJ", MARK_OBJ},
    {"MARK_PLACE", MARK_PLACE}, {"MARK_HOUSE", MARK_HOUSE}, {"MARK_WATER", MARK_WATER},
    {"MARK_PLACEMENT", MARK_PLACEMENT}, {"DEMO", 1},
  };
  for (const auto &c : constants)
    sqbind::bindConst(vm, c.name, c.value);
}
