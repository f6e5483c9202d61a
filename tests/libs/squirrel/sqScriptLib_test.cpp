// sqScriptLib_test.cpp -- the class "vec4f", the seeded random functions, colours, directions and the ramp classes.
#include "tests/libs/squirrel/scriptTest.h"
#include "libs/inc/misc/rnd.h"
#include <fstream>

using sqbind::SquirrelError;

TEST_F(ScriptTest, Vec4fConstructionLanesAndOperators)
{
  // The four numbers are the expected lanes. A script result that is a plain number is spread over
  // all lanes by evalVec, so dot3 gives 4 + 10 + 18 = 32 four times. With two or five arguments
  // vec4f uses only the first. The xyz functions ignore w when measuring, but norm3 divides w as
  // well: length 5 turns 10 into 2. A zero vector gives zeros in all lanes instead of a division
  // by zero. Angles are in turns, so 0.25 points along z.
  struct Case
  {
    const char *expr;
    float x, y, z, w;
  } cases[] = {
      {"vec4f(2)", 2, 2, 2, 2},
      {"vec4f(1, 2, 3, 4)", 1, 2, 3, 4},
      {"vec4f(1, 2)", 1, 1, 1, 1},
      {"vec4f(1, 2, 3, 4, 5)", 1, 1, 1, 1},
      {"make4f(1, 2, 3, 4)", 1, 2, 3, 4},
      {"make4f(7)", 7, 7, 7, 7},
      {"vec4f(1, 2, 3, 4) + 1", 2, 3, 4, 5},
      {"vec4f(1, 2, 3, 4) - vec4f(1)", 0, 1, 2, 3},
      {"vec4f(1, 2, 3, 4) * [1, 2, 3, 4]", 1, 4, 9, 16},
      {"vec4f(2, 4, 6, 8) / 2", 1, 2, 3, 4},
      {"-vec4f(1, -2, 0, 4)", -1, 2, 0, -4},
      {"(function() { local v = vec4f(0); v[2] = 5; v[3] = 1.5; return v; })()", 0, 0, 5, 1.5f},
      {"[vec4f(1, 2, 3, 4)[3], vec4f(1, 2, 3, 4)[0], 0, 0]", 4, 1, 0, 0},
      {"cross(vec4f(1, 0, 0, 9), vec4f(0, 1, 0, 9))", 0, 0, 1, 0},
      {"norm3(vec4f(3, 0, 4, 10))", 0.6f, 0, 0.8f, 2},
      {"norm3(vec4f(0, 0, 0, 5))", 0, 0, 0, 0},
      {"dot3(vec4f(1, 2, 3, 100), vec4f(4, 5, 6, 100))", 32, 32, 32, 32},
      {"len3(vec4f(3, 4, 0, 100))", 5, 5, 5, 5},
      {"len3Sq(vec4f(3, 4, 0, 100))", 25, 25, 25, 25},
      {"[getx(vec4f(1, 2, 3, 4)), gety(vec4f(1, 2, 3, 4)), getz(vec4f(1, 2, 3, 4)), 0]", 1, 2, 3, 0},
      {"make_dir_xz(0.25)", 0, 0, 1, 0},
      {"make_dir_2d(vec4f(1, 2, 3, 4), vec4f(5, 6, 7, 8), 0)", 1, 2, 3, 4},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.expr);
    EXPECT_VEC4(evalVec(c.expr), c.x, c.y, c.z, c.w, 1e-6f);
  }
  // The same input as for norm3, but accepted within 2e-3 instead of 1e-6. Callers of norm3a must
  // not count on an exact unit length.
  vec4f a = evalVec("norm3a(vec4f(3, 0, 4, 10))");
  EXPECT_VEC4(a, 0.6f, 0, 0.8f, 2, 2e-3f);
}

TEST_F(ScriptTest, Vec4fErrorsReachTheEngineCaller)
{
  // In the first two cases the script catches the error itself, and the engine caller still
  // receives it: a script cannot hide a failure raised in bound C++ code. The operators take a
  // number, an array or a vec4f, while cross refuses an array. A missing argument gives the same
  // message as one of the wrong type.
  struct Case
  {
    const char *text;
    const char *error;
  } cases[] = {
      {"local v = vec4f(1); try { v[4]; } catch (e) {}", "vec4f index out of range"},
      {"local v = vec4f(1); try { v[-1]; } catch (e) {}", "vec4f index out of range"},
      {"local v = vec4f(1); v[4] = 1;", "vec4f index out of range"},
      {"vec4f(\"x\");", "sq_get*() failed (type error)"},
      {"vec4f();", "sq_get*() failed (type error)"},
      {"vec4f(1) - \"x\";", "getInst: invalid argument type"},
      {"cross(vec4f(1), [1, 2, 3, 4]);", "getInst: invalid argument type"},
      {"vec4f(1, 2, 3, \"w\");", "sq_get*() failed (type error)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(c.text), c.error) << c.text;
}

TEST_F(ScriptTest, SeededRandomFunctions)
{
  // The first number after seed 0 is 335903614, as the frnd check further down shows, and its low
  // byte is 126.
  EXPECT_EQ(eval<int>("(function() { set_rnd_seed(0); return hmrnd(); })()"), 126);
  // A local copy of the generator follows the script's. The first step stands for the hmrnd call
  // above and the second for irnd, which drops the top bit so that the result is never negative.
  uint64_t s = 0;
  lcg_next(s);
  uint32_t next = lcg_next(s);
  EXPECT_EQ(eval<int>("irnd()"), (int)(next & 0x7FFFFFFF));
  EXPECT_EQ(game_rnd_seed, s);
  ASSERT_EQ(run("set_rnd_seed(-1);"), "ok");
  // The script's -1 is widened with its sign, so all 64 bits of the seed are set and not just the
  // lower 32.
  EXPECT_EQ(game_rnd_seed, ~0ull);
  // Both bounds are accepted. As a float, 2147483647 rounds up to 2147483648, and so do the
  // largest results of irnd when they are read as float.
  struct Case
  {
    const char *fn;
    float lo, hi;
  } ranges[] = {{"hmfrnd()", 0, 256}, {"hmsrnd()", -128, 128}, {"frnd()", 0, 1}, {"srnd()", -1, 1},
                {"rndf(5, 6)", 5, 6}, {"hmrnd()", 0, 255}, {"irnd()", 0, 2147483647.0f}};
  for (const Case &c : ranges)
  {
    // The seed is copied before the call and stepped once by hand afterwards. A function that drew
    // two numbers, or none, would shift all later results for a given seed.
    uint64_t before = game_rnd_seed;
    float v = eval<float>(c.fn);
    EXPECT_GE(v, c.lo) << c.fn;
    EXPECT_LE(v, c.hi) << c.fn;
    lcg_next(before);
    EXPECT_EQ(game_rnd_seed, before) << c.fn << " advances by one step";
  }
  ASSERT_EQ(run("set_rnd_seed(0);"), "ok");
  EXPECT_EQ(eval<float>("frnd()"), (float)(335903614.0 / 4294967296.0));
  ASSERT_EQ(run("randomize_rnd_seed();"), "ok");
  // The range of wrap is open below and closed above: 130 - 256 = -126, while -128 itself becomes
  // 128.
  EXPECT_EQ(eval<float>("wrap(130)"), -126.0f);
  EXPECT_EQ(eval<float>("wrap(-128)"), 128.0f);
}

TEST_F(ScriptTest, ColourConversions)
{
  // A colour argument may be a packed integer, an array or a vec4f, mixed freely in one call.
  // Packed integers hold alpha in the top byte, then red, green and blue, so 0xFF0000FF is opaque
  // blue. Hue is in degrees and wraps: -120 and 240 are both blue. Mixing adds colour times weight
  // without clamping, so three whites at 0.5 give 1.5.
  struct Case
  {
    const char *expr;
    float r, g, b, a, eps;
  } cases[] = {
      {"hsv2rgba(0, 1, 1, 1)", 1, 0, 0, 1, 1e-6f},
      {"hsv2rgba(120, 1, 1, 0.5)", 0, 1, 0, 0.5f, 1e-5f},
      {"hsv2rgba(77, 0, 0.3, 1)", 0.3f, 0.3f, 0.3f, 1, 1e-6f},
      {"hsv2rgba(-120, 1, 1, 1)", 0, 0, 1, 1, 1e-5f},
      {"hsv2rgba(240, 1, 1, 1)", 0, 0, 1, 1, 1e-5f},
      {"lch2rgba(100, 0, 0, 1)", 1, 1, 1, 1, 2e-3f},
      {"lch2rgba(0, 0, 0, 1)", 0, 0, 0, 1, 1e-6f},
      {"mix3colors(0xFFFFFFFF, 0.5, [1, 1, 1, 1], 0.5, vec4f(1), 0.5)", 1.5f, 1.5f, 1.5f, 1.5f, 1e-6f},
      {"mix4colors(0xFF0000FF, 1, 0, 1, 0, 1, [0, 0.5, 0, 0], 2)", 0, 1, 1, 1, 1e-6f},
      {"lerpcolor(0xFF000000, 0x00FFFFFF, 0.5)", 0.5f, 0.5f, 0.5f, 0.5f, 1e-6f},
      {"lerpcolor(vec4f(0), [2, 4, 6, 8], 0.25)", 0.5f, 1, 1.5f, 2, 1e-6f},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.expr);
    EXPECT_VEC4(evalVec(c.expr), c.r, c.g, c.b, c.a, c.eps);
  }
  sqbind::SqObject i = eval<sqbind::SqObject>("0x80FF8000");
  // An integer is taken as already packed and comes back unchanged. The cast keeps the comparison
  // unsigned, since the alpha bit would make a signed value negative.
  EXPECT_EQ((uint32_t)script_color_packed(vm, i), 0x80FF8000u);
  sqbind::SqObject v = eval<sqbind::SqObject>("[1, 0.5, 2, -1]");
  // Packing clamps each lane to 0..1 first: alpha -1 becomes 00 and blue 2 becomes FF. Green 0.5
  // is 127.5 of 255 and rounds up to 80.
  EXPECT_EQ((uint32_t)script_color_packed(vm, v), 0x00FF80FFu);
}

TEST_F(ScriptTest, RampClasses)
{
  // A ramp function may return any form of colour, so returning t fills all four lanes. In
  // fadeInOut the two fractions are the lengths of the fade at the start and at the end: 0.5 lies
  // on the middle value and 1 on the last. The final case packs four float ramps into one array,
  // for example 2 + (6 - 2) * 0.25 = 3 in the first lane.
  struct Case
  {
    const char *expr;
    float x, y, z, w;
  } cases[] = {
      {"ColorRamp(function(t) { return 0xFF0000FF; }).get(0.3)", 0, 0, 1, 1},
      {"ColorRamp(function(t) { return t; }).get(0.5)", 0.5f, 0.5f, 0.5f, 0.5f},
      {"ColorRamp(function(t) { return [t, 0, 1, 1]; }).get(1)", 1, 0, 1, 1},
      {"ColorRamp.constRamp(0xFFFF0000).get(0.7)", 1, 0, 0, 1},
      {"ColorRamp.linear(0, [1, 2, 3, 4]).get(0.25)", 0.25f, 0.5f, 0.75f, 1},
      {"ColorRamp.fadeInOut(0, [1, 1, 1, 1], vec4f(2), 0.25, 0.25).get(0.5)", 1, 1, 1, 1},
      {"ColorRamp.fadeInOut(0, [1, 1, 1, 1], vec4f(2), 0.25, 0.25).get(1)", 2, 2, 2, 2},
      {"[FloatRamp.linear(2, 6).get(0.25), FloatRamp.constRamp(3).get(0.9), "
       "FloatRamp(function(t) { return t * 4; }).get(0.5), FloatRamp.fadeInOut(0, 1, 2, 0.25, 0.25).get(0)]",
       3, 3, 2, 0},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.expr);
    EXPECT_VEC4(evalVec(c.expr), c.x, c.y, c.z, c.w, 1e-6f);
  }
  // The two classes fail differently. A colour that is neither number nor array is looked up as a
  // vec4f instance, while FloatRamp reads plain numbers.
  EXPECT_EQ(run("ColorRamp.constRamp(\"red\");"), "getInst: invalid argument type");
  EXPECT_EQ(run("FloatRamp.linear(1, null);"), "sq_get*() failed (type error)");
  EXPECT_EQ(run("FloatRamp.constRamp(1).get(\"t\");"), "sq_get*() failed (type error)");
  std::string out = runCaptured("FloatRamp.constRamp(1).dump(\"name\");");
  // The compared start is exactly 25 characters long. The dumped values after the brace are not
  // checked.
  EXPECT_EQ(out.substr(0, 25), "\nstatic FloatRamp name=\n{") << out;
}

// A script function that fails while a ramp is sampled ends the construction with the call's
// error; nothing is left allocated, however often it happens.
TEST_F(ScriptTest, FailedSamplingLeavesNothingBehind)
{
  std::string result;
  std::string out = runCaptured("ColorRamp(function(t) { if (t > 0.5) throw \"late\"; return t; });", &result);
  // The caller gets only the general text of the failed call. The script's own "late" is found in
  // the printed report, so both places are checked.
  EXPECT_EQ(result, "SqFunc<> call failed");
  EXPECT_NE(out.find("ERROR: late"), std::string::npos) << out;
  // Here the call itself succeeds and reading its result as a number fails, which gives the other
  // message.
  EXPECT_EQ(run("FloatRamp(function(t) { return \"no\"; });"), "sq_get*() failed (type error)");
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) // the sanitizer holds freed blocks back
  // The second field of statm is the resident size in pages, counted here as 4096 bytes each.
  auto resident = []() {
    long pages = 0, rss = 0;
    std::ifstream("/proc/self/statm") >> pages >> rss;
    return rss * 4096;
  };
  // Compiled once before the first measurement, so that the loop adds no compiled code to the
  // memory being measured.
  sqbind::SqObject fn = compile("FloatRamp(function(t) { return \"no\"; }); ColorRamp(function(t) { return null; });");
  long before = resident();
  for (int i = 0; i < 4000; i++)
  {
    sqbind::SqFunc<void> f(vm, fn);
    EXPECT_THROW(f(), SquirrelError);
  }
  EXPECT_LT(resident() - before, 4l << 20); // 4000 leaked ramps would be 20 MB
#endif
}

// Directions and colours go through the runtime's cos, sin and pow; the world script builds the
// world with them, so both trees must give the same bits (recorded from the native tree).
TEST_F(ScriptTest, DirectionsAndColoursSameBitsInBothTrees)
{
  // The lanes are compared as raw float bits, so a difference in the last bit fails, and so does a
  // negative zero where 0 is listed. In the first case 0x3f4f1bbd is about 0.809, the cosine of a
  // tenth of a turn. The red lane of the second lch2rgba case is negative, so colours outside the
  // displayable range are not clamped.
  struct Case
  {
    const char *expr;
    uint32_t bits[4];
  } cases[] = {
      {"make_dir_xz(0.1)", {0x3f4f1bbd, 0, 0x3f167918, 0}},
      {"make_dir_xz(0.37)", {0xbf2f3e7b, 0, 0x3f3a9db0, 0}},
      {"make_dir_2d(vec4f(1, 0, 0, 0), vec4f(0, 1, 0, 0), 0.77)", {0x3e00575f, 0xbf7dfb3b, 0, 0}},
      {"lch2rgba(50, 40, 30, 1)", {0x3f35a427, 0x3ebbc230, 0x3eae5056, 0x3f800000}},
      {"lch2rgba(80, 90, 250, 1)", {0xc0e2af9a, 0x3f5fd652, 0x3fb308bb, 0x3f800000}},
      {"lch2rgba(33, 12, 123, 1)", {0x3e937341, 0x3ea0f2a3, 0x3e7750af, 0x3f800000}},
      {"hsv2rgba(33, 0.7, 0.9, 1)", {0x3f666666, 0x3f1dd2f1, 0x3e8a3d71, 0x3f800000}},
  };
  for (const Case &c : cases)
  {
    vec4f v = evalVec(c.expr);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(laneBits(v, i), c.bits[i]) << c.expr << " lane " << i;
  }
}
