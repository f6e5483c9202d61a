// soundGame_win32.cpp -- the game's sound start under Wine, for sound_game.sh to record: the sound
// layer over bass.dll with the game's own script and sounds, as the game program starts it.
// Usage: sound_game.exe DATA_FOLDER MODE, MODE "enter" (the world is entered: "enter_world" and
// the music) or "land" (a hill rises near the listener for 1.5 s, then stops).
#include "host/sound.h"
#include "host/soundScript.h"
#include "host/soundWiring.h"
#include "terrain/hmData.h"
#include "libs/inc/misc/paths.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
  if (argc != 3)
    return 2;
  snprintf(app_path, sizeof app_path, "%s/", argv[1]);
  wire_sound_into_terrain();
  bool up = init_sound(true);
  set_listener_3d_factors(1, 1, 1);
  init_sound_script("sound/sound.nut");
  printf("sound %s; failed loads: %s\n", up ? "up" : "down", *sound_load_failures() ? "some" : "none");
  set_listener_pos(make4(0, 0, 0, 1), zero4(), make4(0, 0, 1, 0), make4(0, 1, 0, 0));
  apply_3d_sound();
  if (strcmp(argv[2], "enter") == 0)
  {
    printf("enter_world channel %s\n", play_sound_event(1) ? "played" : "none");
    Sleep(3000);
  }
  else if (strcmp(argv[2], "land") == 0)
  {
    using namespace HeightmapData;
    HeightmapData::reset();
    for (int x = 0; x < 8; x++)
      target_hmap[cellIndex(6 + x, 4)] = 30;
    for (int update = 0; update < 40; update++) // 20 updates a second; the land stops after 30
    {
      if (update == 30)
        memcpy(target_hmap, hmap, sizeof hmap);
      updateHmap(0.05f);
      refresh_3d_sounds(make4(0, 0, 0, 1));
      apply_3d_sound();
      Sleep(50);
    }
    Sleep(200);
  }
  close_sound_script();
  close_sound();
  return 0;
}
