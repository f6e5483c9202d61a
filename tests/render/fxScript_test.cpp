// fxScript_test.cpp -- the effects script through the real script machine: description tables
// and their colours, null ramps, ramps the script drops at once, missing keys and functions, the
// per-update function, reloads, a broken or missing script, and calls with no machine.
#include "render/commonFx.h"
#include "render/errorBar.h"
#include "render/fxScript.h"
#include "render/particles.h"
#include "libs/inc/squirrel/sqbind.h"
#include "libs/inc/misc/paths.h"
#include "tests/libs/squirrel/tempFiles.h"
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

// Runs small Squirrel sources, and the shipped one, through init, call, update and reload, then
// checks what reaches the two particle pools and the error text. The fixture writes each source to
// "test/fx.nut" in a temporary folder and points app_path there, so a test must call start() or
// init_fx_script() before its script functions can run. Script code spawns particles either
// directly through run() or by name through call(). The machine, the pools, app_path and the error
// text are globals shared by the tests, so each test begins and ends by resetting them.
extern std::string error_bar_text;

namespace
{
// The base source for most tests. desc() builds a complete description, and the other functions
// change or delete one key of it, so a failure can be traced to that key. last_dt is a root table
// slot, which lets C++ read back what update_fx received.
const char script[] =
    "function desc(color) {\n"
    "  return { accel = vec4f(0, -1, 0, 0), life = 2.0, delay = 0.0, size = 0.5, mapU = 0, mapV = 64,\n"
    "           mapSize = 64, startRoll = 0, rollScale = 1, colorAnim = null, sizeAnim = null,\n"
    "           rollAnim = null, color = color }\n"
    "}\n"
    "function spawn_with(color) { add_blend_particle(vec4f(1, 2, 3, 1), vec4f(0, 0, 0, 0), desc(color)) }\n"
    "function fading(a, b, c, f) {\n"
    "  local d = desc(0xFFFFFFFF)\n"
    "  d.colorAnim = ColorRamp.fadeInOut(0, 0xFFFFFFFF, 0, 0.5, 0.5) // dropped when this returns\n"
    "  d.size = f\n"
    "  add_glow_particle(a, b, d)\n"
    "}\n"
    "function without_life(a, b, c, f) { local d = desc(0); delete d.life; add_blend_particle(a, b, d) }\n"
    "function wrong_life(a, b, c, f) { local d = desc(0); d.life = \"long\"; add_blend_particle(a, b, d) }\n"
    "last_dt <- 0.0\n"
    "function update_fx(dt) { last_dt = dt }\n";

class FxScriptTest : public ::testing::Test
{
protected:
  TempFolder dir;
  // Must be at least as large as app_path, because SetUp copies sizeof app_path bytes into it.
  char saved_app_path[260];

  void SetUp() override
  {
    memcpy(saved_app_path, app_path, sizeof app_path);
    snprintf(app_path, sizeof app_path, "%s", dir.path("").c_str());
    mkdir(dir.path("test").c_str(), 0755);
    reset_common_fx();
    error_bar_text.clear();
  }
  void TearDown() override
  {
    // The machine is closed before its file list is cleared; tests that start a second script
    // repeat the same two steps first.
    close_fx_script();
    fx_vm.files.clear();
    reset_common_fx();
    for (const char *f : {"test/fx.nut"})
      remove(dir.path(f).c_str());
    // rmdir only removes an empty folder, so the script file has to go first.
    rmdir(dir.path("test").c_str());
    memcpy(app_path, saved_app_path, sizeof app_path);
  }
  // Writes the source with the given file time and starts the machine on it. Tests that rewrite
  // the file later pass a higher time with the new text.
  void start(const std::string &text, long long time = 1000000)
  {
    dir.write("test/fx.nut", text, time);
    init_fx_script();
  }
  // Runs a line of script in the machine.
  static void run(const std::string &code)
  {
    // sq_call pops its one argument, the root table serving as "this", but leaves the compiled
    // closure on the stack for the guard to drop. A failed ASSERT here returns from run() only;
    // the calling test carries on.
    sqbind::StackGuard guard(fx_vm.vm);
    ASSERT_TRUE(sqbind::compile_buffer(fx_vm.vm, code.c_str(), int(code.size()), "line"));
    sq_pushroottable(fx_vm.vm);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(fx_vm.vm, 1, SQFalse, SQTrue))) << code;
  }
  // Position (4, 5, 6) and direction (0, 1, 0) are fixed so tests can recognise them in the
  // particle; only f varies.
  static void call(const char *name, float f = 1)
  {
    call_fx_script(name, make4(4, 5, 6, 1), make4(0, 1, 0, 0), zero4(), f);
  }
};
} // namespace

TEST_F(FxScriptTest, DescriptionColours)
{
  start(script);
  const struct
  {
    const char *value;
    D3dColor packed;
  } cases[] = {
      {"0xFF00FF00", 0xFF00FF00}, // an integer is the packed colour, sign bit and all
      {"-1", 0xFFFFFFFF},
      {"vec4f(2, 0.5, 0, 1)", 0xFFFF8000}, // clamped, and 127.5 rounds to 128
      {"vec4f(-1, 0, 0, 1)", 0xFF000000},
      {"0.5", 0x80808080}, // a number in every channel
      {"[0, 0, 1, 0.25]", 0x400000FF},
  };
  for (auto &c : cases)
  {
    // Empties the pool so that records[0] is this case's particle. Components go in as red, green,
    // blue, alpha and are packed with alpha on top: in [0, 0, 1, 0.25] alpha is 63.75, rounded to
    // 64 = 0x40, and blue is 0xFF, giving 0x400000FF.
    reset_common_fx();
    run(std::string("spawn_with(") + c.value + ")");
    ASSERT_EQ(blend_pool.records.size(), 1) << c.value;
    EXPECT_EQ(blend_pool.records[0].color, c.packed) << c.value;
  }
  EXPECT_EQ(error_bar_text, "");
}

TEST_F(FxScriptTest, DescriptionFillsTheParticle)
{
  start(script);
  run("spawn_with(0xFFFFFFFF)");
  const Particle &p = blend_pool.records[0];
  EXPECT_FLOAT_EQ(p.life, 2);
  EXPECT_FLOAT_EQ(p.size, 0.5f);
  // The particle stores the centre of its map square as a fraction of a 512 by 256 texture: u = (0
  // + 64 / 2) / 512 and v = (64 + 64 / 2) / 256.
  EXPECT_FLOAT_EQ(p.u, 32.0f / 512);
  EXPECT_FLOAT_EQ(p.v, 96.0f / 256);
  EXPECT_FLOAT_EQ(getY(p.accel), -1);
  EXPECT_FLOAT_EQ(getX(p.prevPos), 1);
  EXPECT_EQ(p.colorAnim, nullptr); // null ramps
  EXPECT_EQ(p.sizeAnim, nullptr);
  EXPECT_EQ(p.rollAnim, nullptr);
}

TEST_F(FxScriptTest, RampDroppedByTheScriptLivesAsLongAsItsParticle)
{
  start(script);
  call("fading", 2);
  ASSERT_EQ(glow_pool.records.size(), 1);
  EXPECT_FLOAT_EQ(glow_pool.records[0].size, 2);
  EXPECT_FLOAT_EQ(getX(glow_pool.records[0].pos), 4);
  // Forces a collection while no script variable refers to the ramp any more. Reading alpha 1 at
  // 0.5 and 0 at the start then shows that its contents survived, not just the pointer.
  sq_collectgarbage(fx_vm.vm);
  const ColorRamp *ramp = glow_pool.records[0].colorAnim;
  ASSERT_NE(ramp, nullptr);
  EXPECT_FLOAT_EQ(getW(ramp->get(0.5f)), 1);
  EXPECT_FLOAT_EQ(getW(ramp->get(0)), 0);
  // Many more, each with a ramp of its own, while the old particles die: the machine keeps
  // holding the live ones only.
  for (int i = 0; i < 600; i++)
  {
    call("fading");
    if (i % 50 == 0)
      for (int u = 0; u < 40; u++)
        update_common_fx(FX_UPDATE_STEP);
  }
  // Dead records can remain in the pool. The life test comes first so that their ramp pointer is
  // not followed.
  for (int i = 0; i < glow_pool.records.size(); i++)
    EXPECT_TRUE(glow_pool.records[i].life <= 0 || getW(glow_pool.records[i].colorAnim->get(0.5f)) == 1) << i;
  EXPECT_EQ(error_bar_text, "");
}

TEST_F(FxScriptTest, MissingOrMistypedKeyShowsTheError)
{
  start(script);
  testing::internal::CaptureStdout();
  call("without_life");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("getSlot 'life' failed"), std::string::npos) << log;
  EXPECT_EQ(error_bar_text, "Error in fx script:\nthe index 'life' does not exist");
  call("wrong_life");
  // The key exists but holds a string, so the type check reports it, and this message replaces the
  // previous one.
  EXPECT_EQ(error_bar_text, "Error in fx script:\nsq_get*() failed (type error)");
  // Neither bad description left a half-filled record behind.
  EXPECT_EQ(blend_pool.records.size(), 0);
}

TEST_F(FxScriptTest, MissingFunctionNamesIt)
{
  start(script);
  call("thunder");
  EXPECT_EQ(error_bar_text, "Error in fx script:\nNo 'thunder' function in script");
}

TEST_F(FxScriptTest, UpdateFunctionGetsTheStep)
{
  start(script);
  update_fx_script(0.05f);
  EXPECT_FLOAT_EQ(sqbind::getGlobal<float>(fx_vm.vm, "last_dt"), 0.05f);
  close_fx_script();
  fx_vm.files.clear();
  start("function spark(a, b, c, f) {}\n"); // no update_fx: nothing to call
  update_fx_script(0.05f);
  EXPECT_EQ(error_bar_text, "");
}

TEST_F(FxScriptTest, ReloadEmptiesTheEffectsAndBindsAnew)
{
  start(script);
  run("spawn_with(0)");
  set_error_message("an older error");
  reload_fx_script(); // nothing changed
  EXPECT_EQ(blend_pool.records.size(), 1);
  EXPECT_EQ(error_bar_text, "an older error");

  // The appended update_fx replaces the earlier one in the root table, so a last_dt of 0.1 for a
  // step of 0.05 proves that the new function is bound.
  dir.write("test/fx.nut", std::string(script) + "function update_fx(dt) { last_dt = dt * 2 }\n", 2000000);
  reload_fx_script();
  EXPECT_EQ(error_bar_text, "");
  EXPECT_EQ(blend_pool.records.size(), 0);
  update_fx_script(0.05f);
  EXPECT_FLOAT_EQ(sqbind::getGlobal<float>(fx_vm.vm, "last_dt"), 0.1f);

  dir.write("test/fx.nut", "function update_fx(dt) { last_dt = ", 3000000);
  reload_fx_script();
  // rfind from position 0 is a "starts with" test; the rest of the message is the compiler's own
  // text.
  EXPECT_EQ(error_bar_text.rfind("Error in fx script:\n", 0), 0u) << error_bar_text;
}

TEST_F(FxScriptTest, BrokenScriptShowsItsErrorAndTheGameGoesOn)
{
  start("function update_fx(dt) { throw \"boom\" }\n");
  update_fx_script(0.05f);
  // A runtime throw gives this general message without the thrown "boom".
  EXPECT_EQ(error_bar_text, "Error in fx script:\nSqFunc<> call failed");
  close_fx_script();
  fx_vm.files.clear();
  start("function update_fx(dt) {");
  EXPECT_EQ(error_bar_text.rfind("Error in fx script:\n", 0), 0u) << error_bar_text;
  update_fx_script(0.05f); // not bound
}

TEST_F(FxScriptTest, MissingScriptRunsOnceItIsThere)
{
  testing::internal::CaptureStdout();
  init_fx_script();
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("no fx script 'test/fx.nut'"), std::string::npos) << log;
  // A missing file is only logged and does not raise the error bar.
  EXPECT_EQ(error_bar_text, "");
  dir.write("test/fx.nut", script, 1000000);
  reload_fx_script();
  update_fx_script(0.05f);
  EXPECT_FLOAT_EQ(sqbind::getGlobal<float>(fx_vm.vm, "last_dt"), 0.05f);
}

TEST_F(FxScriptTest, CallWithoutAMachineLogsOnce)
{
  testing::internal::CaptureStdout();
  call("fading");
  call("fading");
  std::string log = testing::internal::GetCapturedStdout();
  // The exact comparison also proves that the second call printed nothing.
  EXPECT_EQ(log, "call_fx_script('fading'): the fx script is not running\n");
  EXPECT_EQ(glow_pool.records.size(), 0);
  EXPECT_EQ(error_bar_text, "");
}

TEST_F(FxScriptTest, ShippedScriptRunsEveryEffectItNames)
{
  FILE *f = fopen(FX_DATA_DIR "test/fx.nut", "rb");
  ASSERT_TRUE(f);
  std::string text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
    text.append(buf, n);
  fclose(f);
  // The shipped source is copied into the temporary folder, so it runs from the same path as the
  // test scripts.
  start(text);
  ASSERT_EQ(error_bar_text, "");
  struct
  {
    const char *name;
    vec4f c;
    float f;
  } effects[] = {{"fire", zero4(), 1},   {"smoke", zero4(), 1},  {"splash", zero4(), 0},
                 {"sparks", zero4(), 10}, {"magic", make4(0.2f, 1, 0.4f, 0), 0}, {"magic", zero4(), 5}};
  for (auto &e : effects)
  {
    reset_common_fx();
    call_fx_script(e.name, make4(100, 10, 100, 1), make4(0, 1, 0, 0), e.c, e.f);
    // Both updates run in each step: one ages the particles, the other lets the script's emitters
    // spawn more.
    for (int u = 0; u < 10; u++)
    {
      update_common_fx(FX_UPDATE_STEP);
      update_fx_script(FX_UPDATE_STEP);
    }
    EXPECT_EQ(error_bar_text, "") << e.name;
    // Counts both pools, since an effect may use either kind of particle.
    int spawned = blend_pool.liveCount() + glow_pool.liveCount();
    EXPECT_GT(spawned, 0) << e.name;
    // Emitters (fire, smoke) end: after their time nothing new comes, and every particle dies.
    for (int u = 0; u < 200; u++)
    {
      update_common_fx(FX_UPDATE_STEP);
      update_fx_script(FX_UPDATE_STEP);
    }
    // The machine is not restarted between effects, so an emitter still running here would also
    // spawn into the next effect's count.
    EXPECT_EQ(blend_pool.liveCount() + glow_pool.liveCount(), 0) << e.name;
  }
}
