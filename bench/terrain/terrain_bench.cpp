// terrain_bench.cpp -- the water step and the morph (every update and frame), fast noise and erosion.
//
// Each per-update benchmark reports x_bound: its time over the time of its bound measured in the
// same run, the streaming of the bytes the step must read and write at the least (water 16 bytes
// a cell in, tmpw and water 32 out, the land 4 in: 52 bytes a cell for the water step; hmap and
// target_hmap in, hmap out: 12 bytes a cell for the morph); and best_us, its fastest step. On a
// shared machine the mean follows the load; the fastest step, and the min over repetitions
// (--benchmark_repetitions), show what the code takes when it has its cores.
#include "terrain/hmData.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include "terrain/noise.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <math.h>
#include <string.h>
#include <algorithm>
#include <chrono>
#include <vector>

using namespace HeightmapData;

namespace
{
// A generated landscape with its low ground flooded, as the game runs it.
void landscape()
{
  init_ref_time();
  reset();
  game_rnd_seed = 42;
  reseed_noise();
  makeFastNoise(hmap, 6, 0.55f);
  recenterHt();
  for (int i = 0; i < HMAP_CELLS; i++)
    (&water[0][0])[i].depth = hmap[i] < 0 ? -hmap[i] : 0;
}

// The least a water step must move: water read, copied to tmpw and written back, the land read.
void streamWaterFootprint()
{
  const float *h = hmap;
  Water *w = &water[0][0], *t = &tmpw[0][0];
  for (int i = 0; i < HMAP_CELLS; i += 4)
  {
    __m128 land = _mm_load_ps(h + i);
    for (int k = 0; k < 4; k++)
    {
      __m128 v = _mm_load_ps(&w[i + k].depth);
      _mm_store_ps(&t[i + k].depth, v);
      _mm_store_ps(&w[i + k].depth, _mm_add_ps(v, _mm_and_ps(land, _mm_setzero_ps())));
    }
  }
  benchmark::ClobberMemory();
}

// The least the morph must move: hmap and its targets read, hmap written.
void streamMorphFootprint()
{
  for (int i = 0; i < HMAP_CELLS; i += 4)
  {
    __m128 h = _mm_load_ps(hmap + i), t = _mm_load_ps(target_hmap + i);
    _mm_store_ps(hmap + i, _mm_add_ps(h, _mm_and_ps(t, _mm_setzero_ps())));
  }
  benchmark::ClobberMemory();
}

// The fastest of many runs of f, in seconds: the bound of this run, on this machine as it is now.
template <class F> double fastest(F f)
{
  double best = 1e9;
  for (int i = 0; i < 200; i++)
  {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Runs step once per iteration, going back to the saved state every 64 steps (restore) so that
// the motion stays as it was set up; reports ns_cell, the time of one step per cell, and
// x_bound, the time of one step over the bound.
template <class Step, class Restore> void timeSteps(benchmark::State &state, double bound, Step step, Restore restore)
{
  double seconds = 0, best = 1e9;
  int n = 0;
  for (auto _ : state)
  {
    if (++n == 64)
    {
      state.PauseTiming();
      restore();
      n = 0;
      state.ResumeTiming();
    }
    auto t0 = std::chrono::steady_clock::now();
    step();
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    seconds += t;
    best = std::min(best, t);
  }
  double per_step = seconds / double(state.iterations());
  state.counters["ns_cell"] = per_step * 1e9 / HMAP_CELLS;
  state.counters["x_bound"] = per_step / bound;
  state.counters["best_us"] = best * 1e6;
}

// The water from its state now, stepped by 1/20 s.
void stepWater(benchmark::State &state)
{
  static Water start[HMAP_SIZE][HMAP_SIZE];
  memcpy(start, water, sizeof(water));
  double bound = fastest(streamWaterFootprint);
  memcpy(water, start, sizeof(water));
  timeSteps(state, bound, [] { simWater(0.05f); }, [] { memcpy(water, start, sizeof(water)); });
}

// Still lakes in a generated landscape: most of the map dry, the water at rest.
void BM_SimWaterLakes(benchmark::State &state)
{
  landscape();
  stepWater(state);
}
BENCHMARK(BM_SimWaterLakes)->Unit(benchmark::kMicrosecond);

// Water in motion everywhere: a deep sea with waves, every velocity sample traced back.
void BM_SimWaterSea(benchmark::State &state)
{
  reset();
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      waterAt(x, z).depth = 4 + sinf(x * 0.2f) * cosf(z * 0.15f);
  for (int i = 0; i < 20; i++)
    simWater(0.05f);
  stepWater(state);
}
BENCHMARK(BM_SimWaterSea)->Unit(benchmark::kMicrosecond);

// A dam break: a wall of water a quarter of the map wide, 6 deep, let go over dry hills.
void BM_SimWaterDamBreak(benchmark::State &state)
{
  landscape();
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      waterAt(x, z).depth = x < 64 ? fmaxf(0.0f, 6 - heightAt(x, z)) : 0;
  for (int i = 0; i < 10; i++)
    simWater(0.05f);
  stepWater(state);
}
BENCHMARK(BM_SimWaterDamBreak)->Unit(benchmark::kMicrosecond);

// Rain on hills: a thin layer everywhere running down into the valleys.
void BM_SimWaterRainOnHills(benchmark::State &state)
{
  landscape();
  for (float &h : hmap)
    h += 8; // all of it above the sea
  for (int i = 0; i < 40; i++)
  {
    addWater(0.01f);
    simWater(0.05f);
  }
  stepWater(state);
}
BENCHMARK(BM_SimWaterRainOnHills)->Unit(benchmark::kMicrosecond);

void BM_MorphHmap(benchmark::State &state)
{
  landscape();
  static float out[HMAP_CELLS];
  for (int i = 0; i < HMAP_CELLS; i++)
    target_hmap[i] = hmap[i] + float(i % 7);
  for (auto _ : state)
  {
    morphHmap(0.05f, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MorphHmap)->Unit(benchmark::kMicrosecond);

// Every cell moving: the targets stay far away, so no group of four is skipped.
void BM_UpdateHmap(benchmark::State &state)
{
  landscape();
  static float start[HMAP_CELLS];
  memcpy(start, hmap, sizeof(hmap));
  for (int i = 0; i < HMAP_CELLS; i++)
    target_hmap[i] = hmap[i] + 1000 + float(i % 7);
  double bound = fastest(streamMorphFootprint);
  memcpy(hmap, start, sizeof(hmap));
  timeSteps(state, bound, [] { updateHmap(0.05f); }, [] { memcpy(hmap, start, sizeof(hmap)); });
}
BENCHMARK(BM_UpdateHmap)->Unit(benchmark::kMicrosecond);

void BM_MakeFastNoise(benchmark::State &state)
{
  static float heights[HMAP_CELLS];
  for (auto _ : state)
  {
    makeFastNoise(heights, 1, 0.5f);
    benchmark::DoNotOptimize(heights);
  }
}
BENCHMARK(BM_MakeFastNoise)->Unit(benchmark::kMicrosecond);

// As the world script runs it: default parameters, then with a colour reaction at each deposit,
// the drops in their order from one seed.
void BM_DropletErosion92160(benchmark::State &state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    landscape();
    ErosionParams p;
    if (state.range(0))
    {
      ErosionParams::Reaction r = {_mm_setr_ps(-0.1f, 0.05f, 0, 0), {1, 0, 1, 0}};
      p.reactions.append(r);
    }
    state.ResumeTiming();
    genDropletErosion(92160, p);
  }
}
BENCHMARK(BM_DropletErosion92160)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)
  ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}
