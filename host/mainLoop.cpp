// mainLoop.cpp -- the main loop on the game's clock, window and device; the fixed update, the
// world's step, the once-a-second checks and the frame's content.
#include "host/mainLoop.h"
#include "host/camera.h"
#include "host/entityLib.h"
#include "host/frameText.h"
#include "host/gameModes.h"
#include "host/gpuLoad.h"
#include "host/sound.h"
#include "host/soundScript.h"
#include "render/commonFx.h"
#include "render/fxScript.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/distFont.h"
#include "render/errorBar.h"
#include "render/font.h"
#include "render/hmRenderFlow.h"
#include "render/renderScene.h"
#include "render/sceneView.h"
#include "render/sky.h"
#include "render/uiPrimitives.h"
#include "terrain/hmData.h"
#include "terrain/worldScript.h"
#include "libs/inc/misc/folderWatch.h"
#include "libs/inc/misc/input.h"
#include "libs/inc/misc/refTime.h"
#include <math.h>
#include <windows.h>

// Ties the loop scheduler to the real clock, window and device. run_main_loop passes a
// GameLoopHost and the shared loop_timing to LoopScheduler, which calls back through the host into
// the free functions below. The message pump sets app_quit and quitRequested reports it.
// fixed_update steps the current mode before the sound; it does not call update_world itself,
// which is left to the modes.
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
  // PeekMessageA returns at once on an empty queue, so the loop never waits for input.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
  {
    if (msg.message == WM_QUIT)
    {
      app_quit = true;
      // Draining goes on after the quit message; the flag takes effect when the scheduler next
      // asks quitRequested.
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  update_mouse_over();
}

void fixed_update(float dt)
{
  // The mode goes first, so the listener below gets the camera as this update left it.
  if (cur_game_mode)
    cur_game_mode->update(dt);
  Matrix44 camera = get_camera_tm(0);
  // Row 3 of the camera matrix is the position, row 2 the front and row 1 the top.
  set_listener_pos(camera.row[3], listener_velocity(cam_pos, cam_prev_pos), camera.row[2], camera.row[1]);
  refresh_3d_sounds(cam_prev_pos);
  // BASS holds 3D changes back until this call, so it follows both the listener and the tracked
  // sounds.
  apply_3d_sound();
  if (force_entity_reload)
  {
    // Cleared before the reload, so a request raised during it stays for the next update.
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
  update_fx_script(dt);
  if (update_entity)
    update_entity(dt);
}

void check_hot_reloads()
{
  // Rebinds only when something was reloaded; the forced reload in fixed_update rebinds
  // regardless.
  if (reload_entity(false))
    rebind_world_script();
  reload_sky_script();
  reload_world_script();
  reload_sound_script();
  reload_fx_script();
}

void draw_game_frame(float t)
{
  if (cur_game_mode)
    cur_game_mode->render(t);
  // Bound again so that the overlay and texts land on the back buffer whatever target the mode's
  // render left.
  set_back_buffer_rt();
  if (cur_game_mode)
    cur_game_mode->drawOverlay(t);
  start_draw_text();
  draw_error_message();
  draw_visual_log();
  draw_frame_texts();
  end_draw_text();
}

// The loading screen: the plain one until the game-logic library has loaded the GUI font.
void draw_splash()
{
  if (!default_font.texture)
  {
    draw_basic_splash();
    return;
  }
  set_back_buffer_rt();
  start_dist_font_render();
  gui_batch.clear();
  float w = float(d3d_wd), h = float(d3d_ht);
  if (scene_image_state.texture)
    render_ui_image(gui_batch, scene_image_state, make4(-0.25f, -0.25f, w - 0.25f, h - 0.25f), 0xFFFFFFFF,
                    make4(0, 0, 1, 1));
  else
    clear_view_color(0x00001133);
  default_font.renderText(gui_batch, make4(0, 0.9f * h, w, h), 4, 0xFFCCCCCC, 0.03f * h, splash_text, -1, 0, 2, 2, 4,
                          0x88000000, nullptr);
  if (splash_progress >= 0)
  {
    // At 1280x720 the bar is b = 22 high and q = 320 wide, with its corner at x0 = 480, y0 = 681;
    // the rounding keeps its edges on whole pixels.
    float b = floorf(0.03f * h + 0.5f), q = float(d3d_wd / 4), x0 = float((d3d_wd - d3d_wd / 4) / 2);
    float y0 = floorf(1.5f * b + 0.9f * h + 0.5f);
    vec4f edges = splat(0.015f * h);
    render_rounded_box(gui_batch, make4(x0, y0, x0 + q, y0 + b), edges, 0x88000000, 0, 0, 0, 0, 0x88000000, 0.003f * h);
    // The fill lies over the track from the same left edge: progress 0.5 covers 160 of 320 pixels.
    render_rounded_box(gui_batch, make4(x0, y0, x0 + q * splash_progress, y0 + b), edges, 0xFFCCCCCC, 0, 0, 0, 0, 0, 0);
  }
  gui_batch.render();
  end_dist_font_render();
}
