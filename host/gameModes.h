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

// The main menu over the "main_menu" world.
class MainMenuMode : public GameMode
{
public:
  void enter(GameMode *previous) override;
  void leave(GameMode *next) override;
  void update(float dt) override;
  void render(float t) override;
  void drawOverlay(float t) override;
};

class DevGameMode : public GameMode
{
};

class PlayGameMode : public GameMode
{
};

class GameMenuMode : public GameMode
{
public:
  GameMode *previous = nullptr; // the mode to return to
};

class WarpMode : public GameMode
{
public:
  float timeLeft = 0, effectTime = 0, lastFrameTime = 0;
  bool firstFrame = false;
};

extern GAME_API GameMode *cur_game_mode;
extern GAME_API MainMenuMode main_menu_mode;
extern GAME_API DevGameMode dev_mode;
extern GAME_API PlayGameMode play_mode;
extern GAME_API GameMenuMode game_menu_mode;
extern GAME_API WarpMode warp_mode;

// Nothing when mode is current already.
GAME_API void set_game_mode(GameMode *mode);
// A new "main_menu" world, then the main menu.
GAME_API void go_to_main_menu();
// The keys of every mode (nothing while the window is inactive).
void common_keys();
// The warp transition's shader, made once at start-up.
void create_warp_shader();
