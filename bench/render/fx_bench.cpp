// fx_bench.cpp -- the common effects' CPU work per particle: one fixed update of 10,000 blend and
// 10,000 glow particles (with the 4000 trail records looked at), and writing their instances
// into a 64 KB buffer the size of the shared vertex buffer, restarted whenever it is full.
#include "render/commonFx.h"
#include "render/particles.h"
#include "render/sceneView.h"
#include "libs/inc/misc/rnd.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
const int PER_POOL = 10000;

// Fire and smoke as the effects script spawns them: moving, with drag, half with colour and
// size ramps, long-lived so that the count stays.
void fill_pools()
{
  reset_common_fx();
  uint64_t seed = 1;
  for (int i = 0; i < PER_POOL; i++)
    for (ParticlePool *pool : {&blend_pool, &glow_pool})
    {
      vec4f pos = make4(lcg_range(seed, 100, 140), lcg_range(seed, 5, 20), lcg_range(seed, 100, 140), 1);
      vec4f vel = make4(lcg_srnd(seed), lcg_frnd(seed) * 2, lcg_srnd(seed), 0.3f);
      bool ramps = i & 1;
      pool->spawn(pos, vel, make4(0, 0.5f, 0, 0), 1e6f, 0, 0.5f, 0xFFFFA040, 64, 64, 64, 0, 1,
                  ramps ? &glow_std_fade_anim : nullptr, ramps ? &size_05_2_anim : nullptr, nullptr);
    }
  cur_view_itm = identity44();
  cur_view_itm.row[3] = make4(120, 30, 60, 1);
}

void BM_UpdateCommonFx(benchmark::State &state)
{
  fill_pools();
  for (auto _ : state)
    update_common_fx(FX_UPDATE_STEP);
  state.SetItemsProcessed(state.iterations() * 2 * PER_POOL);
}

void BM_WriteParticleInstances(benchmark::State &state)
{
  fill_pools();
  const int room = 65536 / int(sizeof(ParticleInstance));
  std::vector<ParticleInstance> buffer(static_cast<size_t>(room));
  for (auto _ : state)
    for (const ParticlePool *pool : {&blend_pool, &glow_pool})
      for (int index = 0; index < pool->records.size();)
        benchmark::DoNotOptimize(pool->write(index, 0.02f, 0.4f, (char *)buffer.data(), room));
  state.SetItemsProcessed(state.iterations() * 2 * PER_POOL);
}
}

BENCHMARK(BM_UpdateCommonFx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteParticleInstances)->Unit(benchmark::kMicrosecond);
