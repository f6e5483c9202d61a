// instFrame_win32.cpp -- the cost of instanced objects: the main menu's world at high quality in a
// 1280x720 window, first without objects, then with COUNT trees drawn as instances in view, each
// for SECONDS, paced as the game paces its frames; for inst_frame_rate.sh.
// Usage: inst_frame.exe DATA_FOLDER COUNT SECONDS
// Prints "N instances: F frames in S s" for both.
#include "bench/frameLoop_win32.h"
#include "render/d3d_render.h"
#include "render/dynVBWriter.h"
#include "render/hmRender.h"
#include "render/postfx.h"
#include "render/renderHooks.h"
#include "render/renderInst.h"
#include "render/renderScene.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "host/appSettings.h"
#include "terrain/hmData.h"
#include "terrain/hmHooks.h"
#include "terrain/worldScript.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/refTime.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include <windows.h>

using namespace HeightmapData;

namespace
{
#pragma pack(push, 1)
struct SimpleRecord
{
  unsigned row[3];
  float pos[3];
  unsigned tint;
};
#pragma pack(pop)

std::vector<SimpleRecord> trees;
InstNode node;

// Above the middle of the map, looking north (+z) and 25 degrees down.
Matrix44 camera(float)
{
  float p = 25 * 0.0174532925f;
  Matrix44 m;
  m.row[0] = make4(1, 0, 0, 0);
  m.row[1] = make4(0, cosf(p), sinf(p), 0);
  m.row[2] = make4(0, -sinf(p), cosf(p), 0);
  m.row[3] = make4(128.5f, heightAt(128, 60) + 30, 60.5f, 1);
  return m;
}

// The trees: a field of rows in front of the camera, one record each, every frame.
void draw_trees(float)
{
  if (trees.empty())
    return;
  node.data = (char *)trees.data();
  node.bytesUsed = int(trees.size() * sizeof(SimpleRecord));
  node.next = nullptr;
  tree1_inst.instances = &node;
  tree1_inst.render();
  inst_free_nodes = nullptr; // the node is this program's, not the heap's
}

int frames_for(int seconds)
{
  int64_t end = get_ref_time() + int64_t(seconds) * get_ref_time_freq();
  return run_frames(0.025f, [end](int) { return get_ref_time() >= end; });
}
} // namespace

int main(int argc, char **argv)
{
  if (argc != 4)
  {
    fprintf(stderr, "usage: inst_frame.exe DATA_FOLDER COUNT SECONDS\n");
    return 2;
  }
  snprintf(app_path, sizeof app_path, "%s\\", argv[1]);
  int count = atoi(argv[2]), seconds = atoi(argv[3]);
  if (!open_bench_window("instanced objects"))
    return 1;
  common_vb_writer.create(COMMON_VB_SIZE);
  // The host's start-up at high quality.
  gfx_quality = 1;
  scene_image_tex = create_screen_rt();
  create_low_res_scene_textures();
  create_deferred_shaders();
  init_sky();
  init_land_render();
  init_postfx();
  init_shadows();
  terrain_hooks.set_sun_dir = [](__m128 d) { set_sky_sun_dir(d, false); };
  terrain_hooks.set_land_dirty = set_land_dirty;
  init_world_script();
  generate_world("main_menu");
  set_sky_sun_dir(make4(-0.3f, 0.9f, -0.3f, 0), false);
  tree1_inst.init("meshes/tree1.mesh");
  render_hooks.get_camera_tm = camera;
  render_hooks.render_entity = draw_trees;
  render_hooks.draw_game_frame = [](float t) {
    render_scene(t);
    apply_postfx();
  };

  // Rows of trees from 8 to about 90 cells ahead, as wide as the view there.
  int side = int(sqrtf(float(count)) + 0.999f);
  std::vector<SimpleRecord> field;
  for (int i = 0; i < count; i++)
  {
    float u = float(i % side) / float(side), v = float(i / side) / float(side);
    float z = 68 + 80 * v, x = 128.5f + (u - 0.5f) * (20 + 110 * v);
    field.push_back(SimpleRecord{{0x1FFF8080u, 0x80FF80u, 0x8080FFu}, {x, heightAt(int(x), int(z)), z}, 0xFF808080u});
  }
  for (int n : {0, count})
  {
    trees.assign(field.begin(), field.begin() + n);
    frames_for(2); // shaders compiled, the land's first frames
    int frames = frames_for(seconds);
    printf("%d instances: %d frames in %d s at %dx%d\n", n, frames, seconds, d3d_wd, d3d_ht);
    fflush(stdout);
  }
  close_world_script();
  close_d3d();
  return 0;
}
