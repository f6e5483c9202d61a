// shadows_bench.cpp -- the CPU half of the shadow-ball pass per frame: a crowd of balls binned to
// the screen tiles, then every instance of the four variants walked as the pass writes them.
#include "render/shadowTiles.h"
#include "render/sceneView.h"
#include "render/sky.h"
#include <benchmark/benchmark.h>
#include <string.h>

namespace
{
// state.range(0) balls of radius 0.5 to 2 on a 40 by 40 cell ground ahead of the camera, under a
// sun from the side, each ball copied into its instances as the pass's writer does.
void BM_ShadowBalls(benchmark::State &state)
{
  Matrix44 camera{{make4(1, 0, 0, 0), make4(0, 0.8f, 0.6f, 0), make4(0, -0.6f, 0.8f, 0), make4(0, 20, 0, 1)}};
  set_scene_view(camera, scene_projection(1, 1280, 720));
  sun_dir = make4(-0.3f, 0.9f, -0.3f, 0);
  int balls = int(state.range(0));
  static char out[132 * 8];
  for (auto _ : state)
  {
    start_render_shadows();
    for (int i = 0; i < balls; i++)
    {
      float x = float(i * 37 % 40) - 20, z = float(i * 11 % 40) + 10, r = 0.5f + float(i % 4) * 0.5f;
      render_shadow_ball(make4(x, r, z, 1), r);
    }
    int instances = 0;
    for (int numvec : {8, 4, 2, 1})
      for_shadow_instances(numvec, [&](int col, int row, const ShadowBall *b) {
        memcpy(out + (instances & 7) * 132 + 4, b, sizeof(ShadowBall) * size_t(numvec));
        out[(instances & 7) * 132] = char(col + row);
        instances++;
      });
    close_shadow_pass();
    benchmark::DoNotOptimize(out);
    state.counters["instances"] = instances;
  }
  state.SetItemsProcessed(state.iterations() * balls);
}
} // namespace

BENCHMARK(BM_ShadowBalls)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
