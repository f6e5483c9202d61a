// bench_sqstdlib.cpp -- the string library's hot paths: regular expressions and format.
#include <squirrel.h>
#include <sqstdstring.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_RexCompile(benchmark::State &state) {
  for (auto _ : state) {
    SQRex *rex = sqstd_rex_compile("(\\d+)-(\\d+)-(\\d+)|[a-zA-Z_]\\w*|\"[^\"]*\"", nullptr);
    benchmark::DoNotOptimize(rex);
    sqstd_rex_free(rex);
  }
}
BENCHMARK(BM_RexCompile);

// A search whose match sits at the end of a long text: every start position is tried.
void BM_RexSearchLate(benchmark::State &state) {
  std::string text(state.range(0), 'a');
  text += "2024-03-15";
  SQRex *rex = sqstd_rex_compile("(\\d+)-(\\d+)-(\\d+)", nullptr);
  for (auto _ : state) {
    const SQChar *b, *e;
    benchmark::DoNotOptimize(sqstd_rex_searchrange(rex, text.data(), text.data() + text.size(), &b, &e));
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
  sqstd_rex_free(rex);
}
BENCHMARK(BM_RexSearchLate)->Arg(64)->Arg(4096);

// Words one after another, as a script's tokenizer loop does.
void BM_RexWords(benchmark::State &state) {
  std::string text;
  for (int i = 0; i < 200; i++) text += "word" + std::to_string(i) + ", ";
  SQRex *rex = sqstd_rex_compile("\\w+", nullptr);
  for (auto _ : state) {
    const SQChar *p = text.data(), *end = p + text.size(), *b, *e;
    int n = 0;
    while (sqstd_rex_searchrange(rex, p, end, &b, &e)) {
      n++;
      p = e;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
  sqstd_rex_free(rex);
}
BENCHMARK(BM_RexWords);

// Alternatives and a group repeat: the general backtracking path.
void BM_RexAlternatives(benchmark::State &state) {
  std::string text;
  for (int i = 0; i < 100; i++) text += "abcabdabe";
  text += "abf";
  SQRex *rex = sqstd_rex_compile("^(?:ab(?:c|d|e))*abf$", nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(sqstd_rex_match(rex, text.c_str()));
  state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
  sqstd_rex_free(rex);
}
BENCHMARK(BM_RexAlternatives);

// format with the conversions a HUD line uses, through the machine's stack as scripts call it.
void BM_Format(benchmark::State &state) {
  HSQUIRRELVM v = sq_open(1024);
  for (auto _ : state) {
    SQInteger top = sq_gettop(v);
    sq_pushstring(v, "%s: %5d hp %.1f%% [%08X]", -1);
    sq_pushstring(v, "Wyvern", -1);
    sq_pushinteger(v, 1234);
    sq_pushfloat(v, 56.25f);
    sq_pushinteger(v, 0xBEEF);
    SQChar *out;
    SQInteger len;
    sqstd_format(v, top + 1, &len, &out);
    benchmark::DoNotOptimize(out);
    sq_settop(v, top);
  }
  sq_close(v);
}
BENCHMARK(BM_Format);

}  // namespace
