// dynArray_bench.cpp -- appends and unordered removal: DynArray against std::vector.
#include "libs/inc/cont/dynArray.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Appending n values to a fresh container, growth included.
void BM_DynArrayAppend(benchmark::State &state)
{
  int n = (int)state.range(0);
  for (auto _ : state)
  {
    DynArray<int> a;
    for (int i = 0; i < n; i++)
      a.append(i);
    benchmark::DoNotOptimize(a.data);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_VectorAppend(benchmark::State &state)
{
  int n = (int)state.range(0);
  for (auto _ : state)
  {
    std::vector<int> a;
    for (int i = 0; i < n; i++)
      a.push_back(i);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// A list of n pointers in steady state: remove one anywhere without keeping the order, add one.
void BM_DynArrayRemoveFast(benchmark::State &state)
{
  int n = (int)state.range(0);
  DynArray<void *> a;
  for (int i = 0; i < n; i++)
    a.append(&a);
  uint32_t r = 1;
  for (auto _ : state)
  {
    r = r * 1664525u + 1013904223u;
    a.removeFast((int)((r >> 8) % (uint32_t)n), 1);
    a.append(&r);
  }
  benchmark::DoNotOptimize(a.data);
  state.SetItemsProcessed(state.iterations());
}
void BM_VectorRemoveFast(benchmark::State &state)
{
  int n = (int)state.range(0);
  std::vector<void *> a(n, &a);
  uint32_t r = 1;
  for (auto _ : state)
  {
    r = r * 1664525u + 1013904223u;
    size_t i = (r >> 8) % (uint32_t)n;
    a[i] = a.back();
    a.pop_back();
    a.push_back(&r);
  }
  benchmark::DoNotOptimize(a.data());
  state.SetItemsProcessed(state.iterations());
}
}

BENCHMARK(BM_DynArrayAppend)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_VectorAppend)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_DynArrayRemoveFast)->Arg(64)->Arg(4096);
BENCHMARK(BM_VectorRemoveFast)->Arg(64)->Arg(4096);
