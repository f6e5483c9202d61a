// bench_sqbind.cpp -- costs of crossing between engine and scripts: per native call from a script,
// per SqFunc call into a script, per vec4f operation (one heap block and instance per result).
#include <benchmark/benchmark.h>
#include "libs/inc/squirrel/sqScriptLib.h"
#include "libs/inc/squirrel/sqbind.h"

namespace
{
float scale(float a, float b) { return a * b; }

struct Machine
{
  HSQUIRRELVM vm;
  Machine()
  {
    vm = sqbind::open_vm(1024);
    bind_script_lib(vm);
    sqbind::bindFunction(vm, scale, "scale");
    const char *text = "function calls(n) { local s = 0.0; for (local i = 0; i < n; i++) s += scale(i, 0.5); return s; }"
                       "function vectors(n) { local v = vec4f(1), a = vec4f(0.5, 1, 2, 3);"
                       "  for (local i = 0; i < n; i++) v = v * 0.5 + a; return v; }"
                       "function loop(n) { local s = 0.0; for (local i = 0; i < n; i++) s += i * 0.5; return s; }"
                       "function one(t) { return t * 2; }";
    sqbind::compile_buffer(vm, text, (int)strlen(text), "bench");
    sq_pushroottable(vm);
    sq_call(vm, 1, SQFalse, SQTrue);
    sq_pop(vm, 1);
  }
  ~Machine() { sqbind::close_vm(vm); }
};

// A script loop of n iterations calling fn; the plain loop is the baseline to subtract.
void run_loop(benchmark::State &state, const char *fn)
{
  Machine m;
  sqbind::SqFunc<sqbind::SqObject> f(m.vm, fn);
  const int n = 1000;
  for (auto _ : state)
    benchmark::DoNotOptimize(f(n));
  state.SetItemsProcessed(state.iterations() * n);
  f.reset();
}

void BM_ScriptLoopBaseline(benchmark::State &state) { run_loop(state, "loop"); }
void BM_ScriptCallsNative(benchmark::State &state) { run_loop(state, "calls"); }
void BM_ScriptVec4fMulAdd(benchmark::State &state) { run_loop(state, "vectors"); }

void BM_EngineCallsScript(benchmark::State &state)
{
  Machine m;
  sqbind::SqFunc<float> f(m.vm, "one");
  float t = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(t = f(t * 0.5f));
  state.SetItemsProcessed(state.iterations());
  f.reset();
}
}

BENCHMARK(BM_ScriptLoopBaseline);
BENCHMARK(BM_ScriptCallsNative);
BENCHMARK(BM_ScriptVec4fMulAdd);
BENCHMARK(BM_EngineCallsScript);
