// gameModes.h -- the game modes: exactly one is current; every update runs its update, every
// frame its render and its overlay. Every switch goes through set_game_mode, so the mode left
// always hears of it before the next one enters.
#pragma once
#include "libs/inc/misc/gameApi.h"

// The order of the virtual functions is an interface: the game-logic library calls them.
class GAME_API GameMode
{
public:
  virtual void enter(GameMode *previous);
  virtual void leave(GameMode *next);
  virtual void update(float dt);
  virtual void render(float t);
  virtual void drawOverlay(float t);
  virtual void reserved(); // called by nothing
};

// The main menu over the "main_menu" world, the camera flying by itself.
class MainMenuMode : public GameMode
{
public:
  void enter(GameMode *previous) override;
  void leave(GameMode *next) override;
  void update(float dt) override;
  void render(float t) override;
  void drawOverlay(float t) override;
};

// A free-flying camera and the developer keys without Ctrl.
class DevGameMode : public GameMode
{
public:
  void enter(GameMode *previous) override;
  void update(float dt) override;
  void render(float t) override;
};

// The camera follows the player object.
class PlayGameMode : public GameMode
{
public:
  void enter(GameMode *previous) override;
  void update(float dt) override;
  void render(float t) override;
  void drawOverlay(float t) override;
};

// The in-game menu: the world stands still and shows its last update.
class GameMenuMode : public GameMode
{
public:
  GameMode *previous = nullptr; // the mode to return to
  void enter(GameMode *previous) override;
  void leave(GameMode *next) override;
  void update(float dt) override;
  void render(float t) override;
  void drawOverlay(float t) override;
};

// One second between two worlds: the last picture of the old one swirled by the warp shader,
// each frame drawn over the one before.
class WarpMode : public GameMode
{
public:
  float timeLeft = 0, effectTime = 0, lastFrameTime = 0;
  bool firstFrame = false;
  void enter(GameMode *previous) override;
  void update(float dt) override;
  void render(float t) override;
};

extern GAME_API GameMode *cur_game_mode;
extern GAME_API MainMenuMode main_menu_mode;
extern GAME_API DevGameMode dev_mode;
extern GAME_API PlayGameMode play_mode;
extern GAME_API GameMenuMode game_menu_mode;
extern GAME_API WarpMode warp_mode;

// The main menu's own camera: it steers by these and hands them to the camera every update.
struct MenuFlight
{
  float yaw, pitch, prevYaw, prevPitch;
  float yawRate, pitchRate; // radians per update
  float time;               // seconds since the menu was entered
};
extern MenuFlight menu_flight;

// Nothing when mode is current already.
GAME_API void set_game_mode(GameMode *mode);
// A new "main_menu" world, then the main menu.
GAME_API void go_to_main_menu();
// The keys of every mode but the warp, then dev_keys (nothing while the window is inactive).
void common_keys();
// The developer keys: in developer mode, or in any mode while Ctrl is held.
void dev_keys();
// The droplet erosion of the developer key R; the land then morphs to the eroded heights.
void erode_land();

// The warp transition's shader, made once at start-up.
void create_warp_shader();
// One warp frame on the back buffer from the scene image: the effect moved on by step seconds,
// effect_time seconds into it.
void draw_warp_frame(float step, float effect_time);
