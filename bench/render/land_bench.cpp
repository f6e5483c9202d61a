// land_bench.cpp -- the CPU half of update_land_render on the main menu's generated world: the
// morph and every mesh of a frame, culled to a camera's view and not.
#include "render/hmRenderMesh.h"
#include "render/sceneView.h"
#include "terrain/worldScript.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <vector>

namespace
{
void no_building(const HeightmapData::Surface &, int, int) {}

void land_frame(benchmark::State &state, bool culled, int quality)
{
  static bool generated = false;
  if (!generated)
  {
    generated = true;
    init_ref_time();
    snprintf(app_path, sizeof(app_path), "%s", WORLDGEN_DATA_DIR);
    init_world_script();
    generate_world("main_menu");
  }
  alignas(16) static float curh[HeightmapData::HMAP_CELLS], curw[HeightmapData::HMAP_CELLS];
  std::vector<LandPatchInstance> patches(LAND_NEAR_PATCHES);
  std::vector<LandVertex> land(LAND_GRID * LAND_GRID);
  std::vector<WaterVertexLow> water(LAND_GRID * LAND_GRID);
  std::vector<WaterVertex> water_high(LAND_GRID * LAND_GRID);
  std::vector<LandVertex> horizon(HORIZON_GRID * HORIZON_GRID);
  std::vector<uint16_t> land_indices(LAND_GRID_QUADS * 6), water_indices(LAND_GRID_QUADS * 6);
  LandFrame frame{};
  frame.patches = patches.data();
  frame.land = land.data();
  frame.land_indices = land_indices.data();
  frame.quality = quality;
  frame.camera_x = 128.5f;
  frame.camera_z = 70.5f;
  frame.water = water.data();
  frame.water_high = water_high.data();
  frame.horizon = horizon.data();
  frame.water_indices = water_indices.data();
  // 30 above the ground looking north and down, as the world test's camera.
  Matrix44 camera{{make4(1, 0, 0, 0), make4(0, 0.883f, 0.469f, 0), make4(0, -0.469f, 0.883f, 0), make4(128.5f, 40, 70.5f, 1)}};
  set_scene_view(camera, scene_projection(1, 1280, 720));
  for (auto _ : state)
    build_land_frame(0.025f, 129, 71, culled ? &cur_glob_tm : nullptr, curh, curw, frame, no_building);
  state.counters["land_quads"] = frame.land_quads;
  state.counters["water_quads"] = frame.water_quads;
  state.counters["patches"] = frame.patch_count;
}

void BM_LandFrameCulled(benchmark::State &state) { land_frame(state, true, 0); }
void BM_LandFrameWhole(benchmark::State &state) { land_frame(state, false, 0); }
// High quality: flowing water, the horizon, and land under deep water only left out.
void BM_LandFrameHigh(benchmark::State &state) { land_frame(state, true, 1); }
}

BENCHMARK(BM_LandFrameCulled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandFrameWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandFrameHigh)->Unit(benchmark::kMillisecond);
