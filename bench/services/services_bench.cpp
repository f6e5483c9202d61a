// services_bench.cpp -- one update's worth of input through the queue, and make_full_path.
#include <benchmark/benchmark.h>
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/paths.h"
#include <string.h>

// A burst of mouse moves and key strokes pushed, read back and cleared, as each update does.
static void BM_InputUpdate(benchmark::State &state)
{
  const int events = int(state.range(0));
  init_input(nullptr);
  for (auto _ : state)
  {
    for (int i = 0; i < events; i++)
      push_input_event(i % 4 ? 5 : 1, i % 4 ? 0 : 'W', 0x11, 0, i, i);
    InputEvent e;
    int n = 0;
    while (getEvent(e))
      n += e.type;
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(keyDown('W'));
    clear_input();
  }
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_InputUpdate)->Arg(4)->Arg(64);

static void BM_MakeFullPath(benchmark::State &state)
{
  strcpy(app_path, "/data/velmora/game/");
  for (auto _ : state)
  {
    TempString<260> full = make_full_path("shaders/land/terrain_deferred.sh");
    benchmark::DoNotOptimize(full.text[0]);
  }
}
BENCHMARK(BM_MakeFullPath);
