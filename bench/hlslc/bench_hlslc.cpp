// bench_hlslc.cpp -- compile time per representative shader and for the whole set (both stages each)
#include "tests/deps/d3dcompiler/corpus.h"

#include <benchmark/benchmark.h>

namespace {

// Times one shader in one stage. The first argument is an index into corpus(), the second is 0 for
// vertex and 1 for pixel, as one_args registers them.
void compile_one(benchmark::State& state)
{
    hlsltest::CorpusShader s = hlsltest::corpus()[state.range(0)];
    bool pixel = state.range(1) != 0;
    // Only the first define goes into the label, so variants that differ in later defines show the
    // same name.
    state.SetLabel(s.file + (s.defines.empty() ? "" : "@" + std::string(s.defines[0].name)) + (pixel ? " psh" : " vsh"));
    for (auto _ : state) {
        hlsltest::Compiled c = hlsltest::compile_corpus(HLSLC_SHADER_DIR, s, pixel);
        if (!c.ok)
            state.SkipWithError(c.messages.c_str());
        benchmark::DoNotOptimize(c.code.data());
    }
}

// One iteration compiles every shader in both stages; the list itself is built before timing
// starts.
void compile_all(benchmark::State& state)
{
    std::vector<hlsltest::CorpusShader> all = hlsltest::corpus();
    for (auto _ : state)
        for (const hlsltest::CorpusShader& s : all)
            for (int pixel = 0; pixel < 2; pixel++)
                benchmark::DoNotOptimize(hlsltest::compile_corpus(HLSLC_SHADER_DIR, s, pixel).code.data());
    state.SetLabel(std::to_string(all.size() * 2) + " compiles");
}

// Runs while the benchmarks are being registered, before main, so corpus() has to work that early.
// Its order must stay the same until the run, because only indices are stored.
void one_args(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < (int)hlsltest::corpus().size(); k++)
        for (int p = 0; p < 2; p++)
            b->Args({k, p});
}

}  // namespace

BENCHMARK(compile_one)->Apply(one_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(compile_all)->Unit(benchmark::kMillisecond);
