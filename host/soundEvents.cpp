// soundEvents.cpp -- the sound events: the script's channel for each, 3D plays tracked on the
// copy of the torus-shaped world nearest the listener, and their refresh each update.
#include "host/sound.h"
#include "host/soundHooks.h"
#include "host/soundScript.h"
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/rnd.h"
#include "libs/inc/misc/utils.h"

const char *const sound_event_name[SOUND_EVENTS] = {
    "use_portal",       "enter_world",      "portal_appears",     "player_hit",      "spell_appears",
    "spell_loop",       "spell_discharge",  "pick_up_spell",      "generic_cast",    "generic_missile",
    "fireball_cast",    "fireball_missile", "fireball_hit",       "fireball_hit_water", "meteor_cast",
    "meteor_missile",   "meteor_hit",       "lightning_cast",     "thstorm_cast",    "thstorm_missile",
    "thstorm_lightning", "burn_loop",       "tree_regrows",       "land_moving",     "mana_idle",
    "wyvern_spawn",     "wyvern_idle",      "wyvern_attack",      "wyvern_hit",      "bird_idle",
    "bird_hit"};

sqbind::SqFunc<int> sound_event_funcs[SOUND_EVENTS];
bool sound_event_logging = false;

namespace
{
// Channels of 3D events, each once, in no order.
DynArray<unsigned> tracked_3d_sounds;

// The copy of p nearest the camera of the previous update.
vec4f near_camera(vec4f p) { return wrap_near(p, sound_hooks.camera_prev_pos()); }

bool same(vec4f a, vec4f b) { return _mm_movemask_ps(_mm_cmpneq_ps(a, b)) == 0; }
}

unsigned get_sound_event_channel(int id)
{
  if (id < 0 || id >= SOUND_EVENTS)
    return 0;
  if (sound_event_logging)
  {
    TempString<128> line;
    line.format("sound event '%s'", sound_event_name[id]);
    debug("%s", line.text);
    sound_hooks.visual_log(line.text);
  }
  const sqbind::SqFunc<int> &f = sound_event_funcs[id];
  if (f.isNull())
    return 0;
  try
  {
    return unsigned(f());
  }
  catch (const sqbind::SquirrelError &e)
  {
    show_sound_script_error(e.message);
    return 0;
  }
}

unsigned play_sound_event(int id)
{
  unsigned channel = get_sound_event_channel(id);
  if (channel)
    play_sound(channel, true);
  return channel;
}

unsigned play_sound_event(int id, vec4f pos, vec4f vel)
{
  unsigned channel = get_sound_event_channel(id);
  if (!channel)
    return 0;
  // A stream channel played again is still one sound: it is tracked once.
  if (tracked_3d_sounds.find(channel) < 0)
    tracked_3d_sounds.append(channel);
  set_sound_3d_pos(channel, near_camera(pos), vel);
  play_sound(channel, true);
  return channel;
}

void update_3d_sound(unsigned channel, vec4f pos, vec4f vel)
{
  if (channel)
    set_sound_3d_pos(channel, near_camera(pos), vel);
}

void refresh_3d_sounds(vec4f listener)
{
  for (int i = 0; i < tracked_3d_sounds.size();)
  {
    unsigned channel = tracked_3d_sounds[i];
    vec4f pos;
    if (!get_sound_3d_pos(channel, pos))
    {
      tracked_3d_sounds.removeFast(i, 1); // the last entry moves here and is looked at next
      continue;
    }
    vec4f wrapped = wrap_near(pos, listener);
    if (!same(wrapped, pos))
      set_sound_3d_pos(channel, wrapped);
    i++;
  }
}

void stop_all_3d_sounds()
{
  for (int i = 0; i < tracked_3d_sounds.size(); i++)
    fade_out_and_stop_sound(tracked_3d_sounds[i], 10);
  tracked_3d_sounds.clear();
}

int tracked_3d_sound_count() { return tracked_3d_sounds.size(); }
