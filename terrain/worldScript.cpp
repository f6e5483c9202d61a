// worldScript.cpp -- the world script machine's life, world generation around the script, world events.
#include "terrain/worldScript.h"
#include "terrain/hmData.h"
#include "terrain/hmHooks.h"
#include "libs/inc/squirrel/sqScriptLib.h"
#include "libs/inc/squirrel/sqVMReload.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/refTime.h"
#include "libs/inc/misc/rnd.h"
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

using sqbind::SqFunc;
using sqbind::SqObject;
using sqbind::SquirrelError;

namespace
{
// The handles on the next line refer into this machine, so they are bound after a file has run and
// dropped before the machine closes.
SqReloadableVM world_vm;
// A null handle means no such function is bound, so each use tests isNull first.
SqFunc<void> script_generate_world, script_process_event, script_update_script;

const char *const GEN_ERROR = "Error in world gen script:\n%s";
const char *const EVENT_ERROR = "Error in world script:\n%s";

// The format must hold exactly one %s. A message too long for the 2048 bytes is cut by snprintf
// and still ends in a zero.
void show_error(const char *format, const char *message)
{
  char text[2048];
  snprintf(text, sizeof(text), format, message);
  terrain_hooks.set_error_message(text);
}

// Called again after each successful run, because a run defines new function objects and the old
// handles would go on calling the previous ones.
void bind_script_functions()
{
  HSQUIRRELVM vm = world_vm.vm;
  script_generate_world.bind(vm, "generate_world");
  script_process_event.bind(vm, "process_event");
  script_update_script.bind(vm, "update_script");
}

void reset_script_functions()
{
  script_generate_world.reset();
  script_process_event.reset();
  script_update_script.reset();
}

template <class T> void send_event(const T &event)
{
  try
  {
    // Thrown inside the try, so a missing handler reaches the error bar the same way as a failing
    // one.
    if (script_process_event.isNull())
      throw SquirrelError("No 'process_event' function in script");
    script_process_event(event);
  }
  catch (const SquirrelError &e)
  {
    show_error(EVENT_ERROR, e.message);
  }
}
}

HSQUIRRELVM get_world_script_vm() { return world_vm.vm; }

void init_world_script()
{
  close_world_script(); // handles into an earlier machine must go before it does
  if (!world_vm.init(1024))
    fatal("error creating world gen script VM");
  HSQUIRRELVM vm = world_vm.vm;
  bind_color_ramp(vm);
  bind_float_ramp(vm);
  bind_hmap_mask(vm);
  rebind_world_script(); // the library's classes; a failure there leaves the rest bound
  bind_script_lib(vm);
  bind_world_functions(vm);
  // The run comes last, since top-level code of the script may already use what was bound above.
  if (world_vm.runFile("gen/main.nut"))
    bind_script_functions();
  else
    show_error(GEN_ERROR, SquirrelError(vm).message);
}

void generate_world(const char *name)
{
  terrain_hooks.grab_scene_image();
  terrain_hooks.show_splash("Generating new world...", -1);
  int64_t start = get_ref_time();

  terrain_hooks.remove_all_entity();
  if (terrain_hooks.get_local_player())
    terrain_hooks.local_player_gen_start();
  terrain_hooks.stop_all_3d_sounds();
  HeightmapData::reset();
  debug("game_rnd_seed=%" PRIu64 ";", game_rnd_seed);

  try
  {
    // Without the function the steps after the catch still run, so the reset land becomes the new
    // world.
    if (script_generate_world.isNull())
      throw SquirrelError("No 'generate_world' function in script");
    script_generate_world(name);
    // Squirrel counts references, so this pass is for the cycles that generation left behind; an
    // error skips it.
    sq_collectgarbage(world_vm.vm);
  }
  catch (const SquirrelError &e)
  {
    show_error(GEN_ERROR, e.message);
  }

  // Whatever the script got done is the new world: the morph starts at rest.
  memcpy(HeightmapData::target_hmap, HeightmapData::hmap, sizeof(HeightmapData::hmap));
  memcpy(HeightmapData::tmpw, HeightmapData::water, sizeof(HeightmapData::water));
  terrain_hooks.reset_common_fx();
  terrain_hooks.set_land_dirty();
  terrain_hooks.reset_update_time();
  if (terrain_hooks.get_local_player())
    terrain_hooks.local_player_gen_end();

  terrain_hooks.play_sound_event(1);
  debug("generated world in %d ms", get_time_msec(get_ref_time() - start));
}

void reload_world_script()
{
  if (!world_vm.vm || !world_vm.filesChanged())
    return;
  // Cleared first, so a message shown afterwards comes from this reload or from the generation
  // that follows it.
  terrain_hooks.set_error_message(nullptr);
  if (world_vm.reload(true))
    bind_script_functions();
  else
    show_error(GEN_ERROR, SquirrelError(world_vm.vm).message);
  generate_world("game");
}

void rebind_world_script()
{
  // A call before the machine exists is ignored; init_world_script does the binding once there is
  // one.
  if (!world_vm.vm)
    return;
  try
  {
    terrain_hooks.bind_entity(world_vm.vm);
  }
  catch (const SquirrelError &e)
  {
    show_error(GEN_ERROR, e.message);
  }
}

void close_world_script()
{
  reset_script_functions();
  world_vm.close();
  world_vm.files.clear(); // a machine made later runs its files anew
}

void update_world_script(float dt)
{
  try
  {
    // update_script is optional: without it nothing is shown, whereas send_event reports a missing
    // process_event.
    if (!script_update_script.isNull())
      script_update_script(dt);
  }
  catch (const SquirrelError &e)
  {
    show_error(EVENT_ERROR, e.message);
  }
}

void world_script_event(const SqObject &event) { send_event(event); }

void world_script_str_event(const char *event) { send_event(event); }

bool call_bool_func(SqFunc<bool> &f, bool default_value)
{
  try
  {
    // A null handle quietly gives the default; a failing call gives it too, but with a message.
    return f.isNull() ? default_value : f();
  }
  catch (const SquirrelError &e)
  {
    show_error(EVENT_ERROR, e.message);
    return default_value;
  }
}

int get_world_script_bool(const char *name, int default_value)
{
  try
  {
    // No machine counts as an error here and is shown. The default comes back unchanged, so a
    // caller passing -1 can tell failure from the 0 or 1 of a real answer.
    if (!world_vm.vm)
      throw SquirrelError("no world script");
    return sqbind::getGlobal<bool>(world_vm.vm, name) ? 1 : 0;
  }
  catch (const SquirrelError &e)
  {
    show_error(EVENT_ERROR, e.message);
    return default_value;
  }
}
