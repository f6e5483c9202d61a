// mainLoop.cpp -- the main loop on the game's clock, window and device; the fixed update, the
// world's step, the once-a-second checks and the frame's content.
#include "host/mainLoop.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/gameModes.h"
#include "host/gpuLoad.h"
#include "host/sound.h"
#include "host/soundScript.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/hmRenderFlow.h"
#include "render/rendererStubs.h"
#include "render/sceneView.h"
#include "render/sky.h"
#include "terrain/hmData.h"
#include "terrain/worldScript.h"
#include "libs/inc/misc/folderWatch.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/refTime.h"
#include <windows.h>

LoopTiming loop_timing;
bool app_quit = false;

namespace
{
class GameLoopHost : public LoopHost
{
public:
  int64_t now() override { return get_ref_time(); }
  int64_t ticksPerSecond() override { return get_ref_time_freq(); }
  bool quitRequested() override { return app_quit; }
  void pumpMessages() override { pump_window_messages(); }
  void fixedUpdate(float dt) override { fixed_update(dt); }
  void clearInput() override { clear_input(); }
  void pollFolderWatch() override { poll_folder_watch(); }
  void presentFrame() override { present_frame(); }
  bool readGpuLoad(int &percent) override { return read_gpu_load(&percent); }
  void onceASecond() override
  {
    reload_shaders(false);
    check_hot_reloads();
  }
  bool checkDevice() override { return check_d3d_device(); }
  void sleepMsec(int msec) override { Sleep(DWORD(msec)); }
  bool renderFrame(float t) override { return render_frame(t); }
};
}

void set_update_rate(int rate, int max_catchup)
{
  loop_timing.update_period = update_period_ticks(get_ref_time_freq(), rate);
  loop_timing.max_catchup = max_catchup < 0 ? 0 : max_catchup;
}

int get_update_period_usec() { return get_time_usec(loop_timing.update_period); }

void reset_update_time() { loop_timing.update_start = get_ref_time(); }

void run_main_loop()
{
  GameLoopHost host;
  LoopScheduler(host, loop_timing).run();
}

void pump_window_messages()
{
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
  {
    if (msg.message == WM_QUIT)
    {
      app_quit = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  update_mouse_over();
}

void fixed_update(float dt)
{
  if (cur_game_mode)
    cur_game_mode->update(dt);
  Matrix44 camera = get_camera_tm(0);
  set_listener_pos(camera.row[3], listener_velocity(cam_pos, cam_prev_pos), camera.row[2], camera.row[1]);
  refresh_3d_sounds(cam_prev_pos);
  apply_3d_sound();
  if (force_entity_reload)
  {
    force_entity_reload = false;
    reload_entity(true);
    rebind_world_script();
  }
}

void update_world(float dt)
{
  update_water_flow_map(dt);
  HeightmapData::updateHmap(dt);
  HeightmapData::simWater(dt);
  update_common_fx(dt);
  if (update_entity)
    update_entity(dt);
}

void check_hot_reloads()
{
  if (reload_entity(false))
    rebind_world_script();
  reload_sky_script();
  reload_world_script();
  reload_sound_script();
}

void draw_game_frame(float t)
{
  if (cur_game_mode)
    cur_game_mode->render(t);
  set_back_buffer_rt();
  if (cur_game_mode)
    cur_game_mode->drawOverlay(t);
}

void draw_splash() {}
