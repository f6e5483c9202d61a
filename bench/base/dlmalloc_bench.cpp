// dlmalloc_bench.cpp -- blocks of 16 to 256 bytes: the second heap against the runtime's malloc.
#include <dlmalloc.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <vector>

namespace
{
struct Heap
{
  void *(*alloc)(size_t);
  void (*release)(void *);
};
const Heap second_heap = {dlmalloc, dlfree};
const Heap system_heap = {malloc, free};

// Sizes 16..256 and a shuffled order of release, fixed for every run.
struct Pattern
{
  std::vector<size_t> sizes;
  std::vector<int> order;
  explicit Pattern(int n)
  {
    uint32_t r = 7;
    for (int i = 0; i < n; i++)
    {
      r = r * 1664525u + 1013904223u;
      sizes.push_back(16 + (r >> 8) % 241);
      order.push_back(i);
    }
    for (int i = n - 1; i > 0; i--)
    {
      r = r * 1664525u + 1013904223u;
      std::swap(order[i], order[(r >> 8) % (uint32_t)(i + 1)]);
    }
  }
};

// n blocks of mixed sizes, written to, then freed in shuffled order.
void batch(benchmark::State &state, const Heap &heap)
{
  int n = (int)state.range(0);
  Pattern p(n);
  std::vector<void *> blocks(n);
  for (auto _ : state)
  {
    for (int i = 0; i < n; i++)
    {
      blocks[i] = heap.alloc(p.sizes[i]);
      *(int *)blocks[i] = i;
    }
    for (int i : p.order)
      heap.release(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// One block taken and given back at once: the cost of the fast path.
void pair(benchmark::State &state, const Heap &heap)
{
  size_t size = (size_t)state.range(0);
  for (auto _ : state)
  {
    void *b = heap.alloc(size);
    benchmark::DoNotOptimize(b);
    heap.release(b);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SecondHeapBatch(benchmark::State &s) { batch(s, second_heap); }
void BM_SystemHeapBatch(benchmark::State &s) { batch(s, system_heap); }
void BM_SecondHeapPair(benchmark::State &s) { pair(s, second_heap); }
void BM_SystemHeapPair(benchmark::State &s) { pair(s, system_heap); }
}

BENCHMARK(BM_SecondHeapBatch)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SystemHeapBatch)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SecondHeapPair)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_SystemHeapPair)->Arg(16)->Arg(64)->Arg(256);
