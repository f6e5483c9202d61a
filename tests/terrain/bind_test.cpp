// bind_test.cpp -- the world script's bindings seen from scripts: argument orders, results, refusals.
#include "tests/terrain/worldgenTest.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include "terrain/hmMask.h"
#include "terrain/noise.h"

using namespace HeightmapData;
using namespace worldgen_test;

namespace
{
using BindTest = WorldScriptTest;

// Scripts hand their results back through root table slots: a test runs "::a <- ..." in generate()
// and then reads slot a from the world script's machine with these two.
float globalFloat(const char *name) { return sqbind::getGlobal<float>(get_world_script_vm(), name); }
int globalInt(const char *name) { return sqbind::getGlobal<int>(get_world_script_vm(), name); }
}

TEST_F(BindTest, Constants)
{
  // Entry i of this list is compared with expect[i], so both must keep the same order.
  // MARK_PLACEMENT is 7: the marks OBJ 1, PLACE 2 and HOUSE 4 together, without WATER 8.
  ASSERT_EQ(generate("::c <- [HMAP_SIZE, HMAP_SIZE_SHIFT, GT_NONE, GT_HOUSE, GT_ROCK, GT_SAND, GT_SOIL, ST_OPEN,"
                     " ST_NONE, ST_GRASS, ST_ASH, ST_SNOW, ST_ROAD, MARK_OBJ, MARK_PLACE, MARK_HOUSE, MARK_WATER,"
                     " MARK_PLACEMENT, DEMO]"),
    "");
  int expect[] = {256, 8, -1, 0, 1, 2, 3, 0, 0, 1, 2, 3, 4, 1, 2, 4, 8, 7, 1};
  sqbind::SqObject c = sqbind::getGlobal<sqbind::SqObject>(get_world_script_vm(), "c");
  // An ASSERT, so that a wrong length ends the test before the loop reads past the array.
  ASSERT_EQ(c.size(get_world_script_vm()), 19);
  for (int i = 0; i < 19; i++)
    EXPECT_EQ(sqbind::getArrayItem<int>(get_world_script_vm(), c, i), expect[i]) << i;
}

TEST_F(BindTest, NoiseArgumentOrders)
{
  // Scripts give the position first, the engine the octave count: fractal_noise1(0.37, 3, null,
  // 0.6) must reach sum_noise1_octaves(3, nullptr, 0.37f, 0.6f). In the tiled call 4 is the period
  // and 3 the octaves; different numbers show up a swap.
  ASSERT_EQ(generate("::a <- fractal_noise1(0.37, 3, null, 0.6)\n"
                     "::b <- tiled_fractal_noise2(1.3, 2.7, 4, 3, null, 0.5)\n"
                     "::r <- FloatRamp.linear(1, 0)\n"
                     "::c <- fractal_noise1(1.61, 2, r, 0.3)\n"
                     "::d <- tiled_noise2(0.3, 0.9, 8.0)\n"
                     "::e <- get_noise_hash2(300, 7)\n"
                     "::f <- get_noise_hash1(-1)\n"),
    "");
  FloatRamp reverse(1, 0);
  EXPECT_EQ(globalFloat("a"), sum_noise1_octaves(3, nullptr, 0.37f, 0.6f));
  EXPECT_EQ(globalFloat("b"), sum_tiled_noise2_octaves(3, nullptr, 1.3f, 2.7f, 4.0f, 0.5f));
  EXPECT_EQ(globalFloat("c"), sum_noise1_octaves(2, &reverse, 1.61f, 0.3f));
  EXPECT_EQ(globalFloat("d"), tiled_noise2(0.3f, 0.9f, 8));
  // Arguments wrap to 0..255 before the lookup: 300 becomes 44, and the entry for 7 is added to it
  // without a second wrap. In the same way -1 becomes 255 below.
  EXPECT_EQ(globalInt("e"), noise_perm[44 + noise_perm[7]]);
  EXPECT_EQ(globalInt("f"), noise_perm[255]);
  EXPECT_NE(globalFloat("a"), globalFloat("c"));
}

TEST_F(BindTest, RepaintLand)
{
  // The marks above the low byte of the flags stay.
  ASSERT_EQ(generate("mark_rect(0, 0, 255, 255, MARK_WATER, MARK_WATER)\n"
                     "repaint_land(function(x, z, c, top) { return [0xff0000ff, 2] })"),
    "");
  for (const Surface &s : surface)
  {
    ASSERT_EQ(s.color, 0xff0000ffu);
    ASSERT_EQ(s.topColor, 0u);
    // MARK_WATER 8 stands in the top byte as 0x08000000 and ground 2 in the low four bits; with a
    // two-value result the surface type in bits 4 to 7 is 0.
    ASSERT_EQ(s.flags, 0x08000002u);
  }

  // Four values: top colour and surface type; the arguments are the cell's colours as vectors.
  ASSERT_EQ(generate("surface_probe <- null\n"
                     "repaint_land(function(x, z, c, top) {\n"
                     "  if (x == 3 && z == 1) ::surface_probe <- [c[0], c[3], top[0]]\n"
                     "  return [x == 0 ? [1, 0.5, 0, 1] : 0x80112233, GT_ROCK, make4f(1, 0, 0, 1), ST_SNOW] })"),
    "");
  // A vector result is packed as ARGB: 0.5 * 255 = 127.5 rounds up to 0x80, so [1, 0.5, 0, 1]
  // gives 0xffff8000. An integer colour is stored as it is.
  EXPECT_EQ(surfaceAt(0, 7).color, 0xffff8000u);
  EXPECT_EQ(surfaceAt(1, 7).color, 0x80112233u);
  EXPECT_EQ(surfaceAt(1, 7).topColor, 0xffff0000u);
  // ST_SNOW 3 in the high four bits and GT_ROCK 1 in the low four give 0x31. The first script's
  // water mark is gone, since the second generate() began with a reset world.
  EXPECT_EQ(surfaceAt(1, 7).flags, 0x31u);
  sqbind::SqObject probe = sqbind::getGlobal<sqbind::SqObject>(get_world_script_vm(), "surface_probe");
  // 128 / 255 is the grey of a reset cell, again not what the first script painted.
  EXPECT_FLOAT_EQ(sqbind::getArrayItem<float>(get_world_script_vm(), probe, 0), 128 / 255.0f);
  EXPECT_FLOAT_EQ(sqbind::getArrayItem<float>(get_world_script_vm(), probe, 1), 1);
  EXPECT_FLOAT_EQ(sqbind::getArrayItem<float>(get_world_script_vm(), probe, 2), 0);
}

TEST_F(BindTest, RepaintLandRefusesOtherResults)
{
  // Wrong lengths on each side of the two allowed ones, then values that are no array. The string
  // "ab" has length 2, so a check of the length alone would let it pass.
  const char *results[] = {"[0xff0000ff]", "[0xff0000ff, 2, 0]", "[1, 2, 3, 4, 5]", "0xff0000ff", "null", "\"ab\""};
  for (const char *r : results)
  {
    std::string err = generate(std::string("repaint_land(function(x, z, c, top) { return ") + r + " })");
    EXPECT_EQ(err, "Error in world gen script:\nrepaint_land() function must return an array [colour, ground] or "
                   "[colour, ground, top colour, surface type]")
      << r;
    // Still the grey of a reset: the result is refused before the first cell is written.
    EXPECT_EQ(surface[0].color, 0xff808080u) << r;
  }
  EXPECT_EQ(generate("repaint_land(null)"), "Error in world gen script:\nnull function in repaint_land()");
  // The array has an allowed length, so the shape check passes and it is the conversion of "red"
  // to a colour that fails, with its own message.
  EXPECT_EQ(generate("repaint_land(function(x, z, c, top) { return [\"red\", 2] })"),
    "Error in world gen script:\ngetInst: invalid argument type");
}

TEST_F(BindTest, Recolour)
{
  // By height: the ramp's start at the lowest cell, its end at the highest.
  ASSERT_EQ(generate("apply_height_mask(HmapMask(function(x, z) { return x }), null)\n"
                     "recolor_by_height(ColorRamp.linear(0xff000000, 0xffffffff), null)"),
    "");
  // The heights equal x and so run from 0 to 255: t is 0 at x = 0 and 1 at x = 255.
  EXPECT_EQ(surfaceAt(0, 9).color, 0xff000000u);
  EXPECT_EQ(surfaceAt(255, 9).color, 0xffffffffu);
  // Recolouring sets the ground too: a reset leaves GT_ROCK 1, and here it is GT_SOIL 3 with no
  // surface type.
  EXPECT_EQ(surfaceAt(255, 9).flags, 3u);
  // By a mask, and on a constant field (t = 0 instead of 0/0).
  ASSERT_EQ(generate("recolor_by_height(ColorRamp.linear(0xff000000, 0xffffffff), HmapMask(function(x, z) { return -z }))"), "");
  // The ramp is stretched over the mask's own range: -z is highest, 0, at z = 0 and lowest, -255,
  // at z = 255, so the colours run backwards along z.
  EXPECT_EQ(surfaceAt(9, 0).color, 0xffffffffu);
  EXPECT_EQ(surfaceAt(9, 255).color, 0xff000000u);
  ASSERT_EQ(generate("recolor_by_height(ColorRamp.linear(0xff204060, 0xffffffff), null)"), "");
  for (const Surface &s : surface)
    ASSERT_EQ(s.color, 0xff204060u);
  EXPECT_EQ(generate("recolor_by_height(null, null)"), "Error in world gen script:\nnull ramp in recolor_by_height()");
  EXPECT_EQ(generate("recolor_by_height(5, null)"), "Error in world gen script:\ngetInst: invalid argument type");

  // Four equal colours give that colour whatever the cell held, but a cell of no weight keeps its own.
  ASSERT_EQ(generate("repaint_land(function(x, z, c, top) { return [x == 0 ? 0 : 0xff123456, 2] })\n"
                     "recolor_land4(0xff336699, [0.2, 0.4, 0.6, 1], 0xff336699, make4f(0.2, 0.4, 0.6, 1))"),
    "");
  // The script gives one colour as integer, array and vector: 0.2, 0.4 and 0.6 times 255 are 51,
  // 102 and 153, or 0x33, 0x66 and 0x99.
  EXPECT_EQ(surfaceAt(1, 0).color, 0xff336699u);
  EXPECT_EQ(surfaceAt(0, 0).color, 0u);
  // Only the colour is kept; the ground painted as 2 still becomes 3.
  EXPECT_EQ(surfaceAt(0, 0).flags, 3u);
}

TEST_F(BindTest, MasksFromScripts)
{
  // The height calls cover the three forms: a mask alone replaces the height, a function alone
  // gets the old height h, and with both the function gets h and the mask's value v.
  ASSERT_EQ(generate("::mm <- HmapMask(3).calcMinMax()\n"
                     "local m = HmapMask(function(x, z) { return x + z * 1000 })\n"
                     "::wrapped <- m.getraw(-1, 0)\n"
                     "::between <- m.get(255.5, 0)\n"
                     "apply_height_mask(m, null)\n"
                     "apply_height_mask(null, function(h) { return 2 * h })\n"
                     "apply_height_mask(HmapMask(1), function(h, v) { return h - v })\n"
                     "apply_water_mask(HmapMask(0.5), function(d, v) { return d + v * 3 })\n"
                     "::flat <- HmapMask.fromWater().calcMinMax()\n"),
    "");
  {
    sqbind::SqObject mm = sqbind::getGlobal<sqbind::SqObject>(get_world_script_vm(), "mm");
    EXPECT_EQ(sqbind::getArrayItem<float>(get_world_script_vm(), mm, 0), 3);
    EXPECT_EQ(sqbind::getArrayItem<float>(get_world_script_vm(), mm, 1), 3);
  } // handles go before their machine does
  EXPECT_EQ(globalFloat("wrapped"), 255);
  // Halfway between x = 255, where the mask is 255, and x = 256, which wraps to 0, where it is 0.
  EXPECT_EQ(globalFloat("between"), 127.5f);
  // The three calls run in order: 5 + 2 * 1000 = 2005, doubled to 4010, less 1 gives 4009.
  EXPECT_EQ(heightAt(5, 2), 2 * (5 + 2000) - 1);
  EXPECT_EQ(waterAt(9, 9).depth, 1.5f);

  game_rnd_seed = 21;
  EXPECT_EQ(generate("HmapMask.fromVoronoiFaults(6, 0, 1, 0, 1, 1, 1)"),
    "Error in world gen script:\ntile must be power of 2 in fromVoronoiFaults()");
  // The tile is checked before the first random draw, so a refused call leaves the seed alone.
  EXPECT_EQ(game_rnd_seed, 21u);
  EXPECT_EQ(generate("HmapMask(\"x\")"), "Error in world gen script:\nHmapMask() takes a number or a function (x, z)");
  // Building the mask already calls the function, so the throw surfaces here; the script's own
  // "no" is not part of the returned error.
  EXPECT_EQ(generate("HmapMask(function(x, z) { throw \"no\" })"), "Error in world gen script:\nSqFunc<> call failed");
}

TEST_F(BindTest, ErosionTable)
{
  // The script's table gives the same world as the engine's parameters.
  game_rnd_seed = 8;
  // The key "extra" is none of the engine's parameters and must be ignored, not refused.
  ASSERT_EQ(generate("add_fast_noise(0, 6, null, GT_NONE, 255, 0.5)\n"
                     "gen_droplet_erosion(3000, {Kq = 5, Kr = 0.5, g = 12, reactionTime = 50, extra = 1,\n"
                     "  reactions = [[[1, 0, 0, 0], [0, 0, 0, 0], 1], [1.6, [0, 1, 0, 1], 0.5]]})"),
    "");
  // One hash over surface and heights, taken now because the engine's run below overwrites both
  // arrays.
  uint64_t scripted = terrain_test::fnv(hmap, sizeof(hmap), terrain_test::fnv(surface, sizeof(surface)));

  // Both runs need the same empty world and the same seed, or the noise and the drops would
  // differ.
  reset();
  game_rnd_seed = 8;
  addFastNoise(0, 6, nullptr, GT_NONE, 255, 0.5f);
  ErosionParams p;
  p.Kq = 5;
  p.Kr = 0.5f;
  p.g = 12;
  p.reactionTime = 50;
  p.reactions.append({make4(-1, 0, 0, 0), {1, 0, 0, 0}});
  // A [from, to, rate] entry becomes the change (to - from) * rate and whole-number exponents. The
  // plain 1.6 fills all four channels: the change keeps it exact, (0 - 1.6) * 0.5 = -0.8 and (1 -
  // 1.6) * 0.5 = -0.3, while the exponents become 2.
  p.reactions.append({(make4(0, 1, 0, 1) - splat(1.6f)) * splat(0.5f), {2, 2, 2, 2}});
  ASSERT_EQ(genDropletErosion(3000, p), nullptr);
  EXPECT_EQ(terrain_test::fnv(hmap, sizeof(hmap), terrain_test::fnv(surface, sizeof(surface))), scripted);

  struct Case
  {
    const char *call, *error;
  } cases[] = {
    {"gen_droplet_erosion(-1, null)", "negative drop count in gen_droplet_erosion()"},
    {"gen_droplet_erosion(10, 5)", "gen_droplet_erosion() takes a table of parameters or null"},
    {"gen_droplet_erosion(10, {reactions = 5})", "reactions must be an array of [from, to, rate]"},
    {"gen_droplet_erosion(10, {reactions = [[1, 0]]})", "reactions must be an array of [from, to, rate]"},
    {"gen_droplet_erosion(10, {Kq = \"a\"})", "sq_get*() failed (type error)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(generate(c.call), std::string("Error in world gen script:\n") + c.error) << c.call;
  game_rnd_seed = 3;
  EXPECT_EQ(generate("gen_droplet_erosion(0, null)"), "");
  // Zero drops with default parameters are allowed and draw no random number.
  EXPECT_EQ(game_rnd_seed, 3u);
}

TEST_F(BindTest, TypesAndPeriods)
{
  struct Case
  {
    const char *call, *error;
  } cases[] = {
    {"add_simplex_noise(\"a\", 1, 4, 1, 0.5)", "sq_get*() failed (type error)"},
    {"gen_fault(0, 0, 1, 0, 2, 0.5, 1, 7, GT_ROCK)", "getInst: invalid argument type"},
    {"tiled_noise2(1, 1, 0)", "period must be above 0 in tiled_noise2()"},
    {"tiled_fractal_noise2(1, 1, -4, 2, null, 0.5)", "period must be above 0 in tiled_fractal_noise2()"},
    {"gen_voronoi_faults(4, 0, 1, 0.3, 0, 2, 1)", "genVoronoiFaults: the warp scale must be above 0"},
    {"flatten_circle(10, 10, 5, 0, 1, 0)", "flatten_circle: the exponent must be above 0"},
    {"gen_crater(10, 10, 1025, 1)", "genCrater: the radius must be at most 1024"},
    {"mark_circle(10, 10, 2000, 1, 0)", "mark_circle: the radius must be at most 1024"},
    {"test_circle_mark(10, 10, 2000, 1, 0)", "test_circle_mark: the radius must be at most 1024"},
    {"get_average_circle_height(10, 10, 1e6)", "get_average_circle_height: the radius must be at most 1024"},
  };
  // Wrong types fail in the argument conversion with its general messages; the range errors name
  // the function. Zero is refused for a period, a warp scale and an exponent, and 1025 is just
  // past the largest radius.
  for (const Case &c : cases)
    EXPECT_EQ(generate(c.call), std::string("Error in world gen script:\n") + c.error) << c.call;
}

TEST_F(BindTest, TerrainFunctionsAndSun)
{
  ASSERT_EQ(generate("place_house(100, 100, 0)\n"
                     "::blocked <- test_rect_mark(99, 99, 101, 101, MARK_HOUSE, 0)\n"
                     "mark_circle(20, 20, 3, MARK_OBJ, MARK_OBJ)\n"
                     "::marked <- test_circle_mark(20, 20, 2, MARK_OBJ, MARK_OBJ)\n"
                     "gen_crater(50, 50, 5, 0.5)\n"
                     "::avg <- get_average_circle_height(0, 0, 2)\n"
                     "::half <- recenter_hmap()\n"
                     "set_sun_dir(make4f(0, 1, 0, 0))"),
    "");
  // The last two arguments are mask and value: this asks whether the house mark is clear in the
  // rectangle, and the house just placed makes the answer false.
  EXPECT_FALSE(sqbind::getGlobal<bool>(get_world_script_vm(), "blocked"));
  // Radius 2 lies inside the marked radius 3, so the mark is found on the whole circle.
  EXPECT_TRUE(sqbind::getGlobal<bool>(get_world_script_vm(), "marked"));
  EXPECT_TRUE(surfaceAt(100, 100).isHouse());
  EXPECT_LT(heightAt(50, 50), heightAt(0, 0));
  EXPECT_GT(globalFloat("half"), 0);
  // The fixture's list of calls holds the sun direction as text, which shows that the vector got
  // through the binding with its components in order.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "set_sun_dir 0 1 0 0"), calls.end());
}

TEST_F(BindTest, DebugObjectLogsTheValue)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(generate("debug_object(\"a marker 4711\")"), "");
  std::string log = testing::internal::GetCapturedStdout();
  // A search, not a comparison, since the run may print other lines as well.
  EXPECT_NE(log.find("a marker 4711"), std::string::npos) << log;
}
