// terrain_bench.cpp -- the water step and the morph (every update and frame), fast noise and erosion.
#include "terrain/hmData.h"
#include "terrain/hmErosion.h"
#include "terrain/hmGen.h"
#include "terrain/noise.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <benchmark/benchmark.h>
#include <math.h>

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

void BM_SimWater(benchmark::State &state)
{
  landscape();
  for (auto _ : state)
    simWater(0.05f);
}
BENCHMARK(BM_SimWater)->Unit(benchmark::kMicrosecond);

// Water in motion everywhere: a deep sea with waves, every velocity sample traced back.
void BM_SimWaterSea(benchmark::State &state)
{
  reset();
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      waterAt(x, z).depth = 4 + sinf(x * 0.2f) * cosf(z * 0.15f);
  for (int i = 0; i < 20; i++)
    simWater(0.05f);
  for (auto _ : state)
    simWater(0.05f);
}
BENCHMARK(BM_SimWaterSea)->Unit(benchmark::kMicrosecond);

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

void BM_UpdateHmap(benchmark::State &state)
{
  landscape();
  for (auto _ : state)
  {
    state.PauseTiming();
    for (int i = 0; i < HMAP_CELLS; i++)
      target_hmap[i] = hmap[i] + float(i % 7);
    state.ResumeTiming();
    updateHmap(0.05f);
  }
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

// As the world script runs it: default parameters, then with a colour reaction at each deposit.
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
BENCHMARK(BM_DropletErosion92160)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
}
