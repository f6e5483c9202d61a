// soundScript.cpp -- the sound script's machine, its bindings and its reload.
//
// Everything the script loads is listed here and freed before each reload and at shutdown, so a
// reloaded script starts from no sounds at all. Failed loads are collected into one text raised
// after the events are bound, unless the sound layer is down (no device): then every load
// fails, and listing every file in the error bar would say nothing new.
#include "host/soundScript.h"
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/rnd.h"
#include "libs/inc/squirrel/sqVMReload.h"
#include "render/errorBar.h"
#include <string.h>

using sqbind::SqObject;
using sqbind::SquirrelError;

namespace
{
SqReloadableVM sound_vm;
DynArray<unsigned> loaded_samples, loaded_streams;
DynArray<char> failures; // "Can't load sound files:\n" and a line per path, or empty; 0-terminated
uint64_t rnd_state;

int load_sample(const char *path, int max, int flags)
{
  unsigned sample = load_sound_sample(make_full_path(path).text, max, flags, 1, 0, 0);
  if (!sample)
  {
    add_sound_load_failure(path);
    return 0;
  }
  loaded_samples.append(sample);
  return int(sample);
}

int load_music(const char *path, float loopSec)
{
  unsigned stream = load_sound_stream(make_full_path(path).text, loopSec, 0, 0, 0);
  if (!stream)
  {
    add_sound_load_failure(path);
    return 0;
  }
  loaded_streams.append(stream);
  return int(stream);
}

int get_channel(int sample) { return int(get_sound_sample_channel(unsigned(sample), false)); }
bool set_channel_volume(int channel, float v) { return set_sound_volume(unsigned(channel), v); }
bool set_channel_3d_params(int channel, float min, float max) { return set_sound_3d_params(unsigned(channel), min, max); }
bool play_channel(int channel, bool restart) { return play_sound(unsigned(channel), restart); }
bool stop_channel(int channel) { return stop_sound(unsigned(channel)); }
bool fade_out_and_stop(int channel, int ms) { return fade_out_and_stop_sound(unsigned(channel), ms); }
bool set_sample_volume(int sample, float v) { return set_sound_sample_volume(unsigned(sample), v); }
bool set_sample_dist(int sample, float min, float max) { return set_sound_sample_dist(unsigned(sample), min, max); }
int game_rnd() { return int(lcg_next(rnd_state) & 0x7FFFFFFF); }

void bind_script_functions(HSQUIRRELVM vm)
{
  sqbind::bindFunction(vm, load_sample, "load_sample");
  sqbind::bindFunction(vm, get_channel, "get_channel");
  sqbind::bindFunction(vm, set_channel_volume, "set_channel_volume");
  sqbind::bindFunction(vm, set_channel_3d_params, "set_channel_3d_params");
  sqbind::bindFunction(vm, play_channel, "play_channel");
  sqbind::bindFunction(vm, stop_channel, "stop_channel");
  sqbind::bindFunction(vm, fade_out_and_stop, "fade_out_and_stop");
  sqbind::bindFunction(vm, set_sample_volume, "set_sample_volume");
  sqbind::bindFunction(vm, set_sample_dist, "set_sample_dist");
  sqbind::bindFunction(vm, game_rnd, "game_rnd");
  sqbind::bindFunction(vm, load_music, "load_music");
  sqbind::bindConst(vm, "SNDF_3D", SNDF_3D);
  sqbind::bindConst(vm, "SNDF_LOOP", SNDF_LOOP);
}

void release_events()
{
  for (sqbind::SqFunc<int> &f : sound_event_funcs)
    f.reset();
}

void free_loaded_sounds()
{
  for (int i = 0; i < loaded_samples.size(); i++)
    free_sound_sample(loaded_samples[i]);
  for (int i = 0; i < loaded_streams.size(); i++)
    free_sound_stream(loaded_streams[i]);
  loaded_samples.clear();
  loaded_streams.clear();
}

void clear_failures() { failures.clear(); }

// Runs the script's files (run answers whether they ran), binds the events, then raises the
// failed loads when the sound layer is up to load at all; any error goes to the error bar.
template <class Run> void run_script(Run run)
{
  try
  {
    if (!run())
      throw SquirrelError(sound_vm.vm);
    bind_sound_events();
    if (!failures.isEmpty() && is_sound_up())
      throw SquirrelError(failures.data);
  }
  catch (const SquirrelError &e)
  {
    show_sound_script_error(e.message);
  }
}
}

void show_sound_script_error(const char *message)
{
  TempString<1024> text;
  text.format("Error in sound script:\n%s", message);
  set_error_message(text.text);
}

void add_sound_load_failure(const char *path)
{
  static const char head[] = "Can't load sound files:\n";
  if (!failures.isEmpty())
    failures.removeLast(); // the terminating zero
  else
    failures.appendMany(int(sizeof head - 1), head);
  failures.appendMany(int(strlen(path)), path);
  failures.append('\n');
  failures.append('\0');
}

void bind_sound_events()
{
  release_events();
  HSQUIRRELVM vm = sound_vm.vm;
  SqObject events = sqbind::getGlobal<SqObject>(vm, "events");
  for (int id = 0; id < SOUND_EVENTS; id++)
    sound_event_funcs[id].bind(vm, events, sound_event_name[id]);
  for (int id = 0; id < SOUND_EVENTS; id++)
    if (sound_event_funcs[id].isNull())
      debug("warning: no sound for event '%s'", sound_event_name[id]);
}

void init_sound_script(const char *file)
{
  rnd_state = game_rnd_seed;
  if (!sound_vm.init(1024))
    fatal("error creating sound script VM");
  bind_script_functions(sound_vm.vm);
  clear_failures();
  run_script([file] { return sound_vm.runFile(file); });
}

void reload_sound_script()
{
  if (!sound_vm.vm || !sound_vm.filesChanged())
    return;
  set_error_message(nullptr);
  free_loaded_sounds();
  clear_failures();
  run_script([] { return sound_vm.reload(true); });
  sq_collectgarbage(sound_vm.vm); // the old run's closures and tables, cycles included
}

void close_sound_script()
{
  release_events();
  free_loaded_sounds();
  sound_vm.close();
  sound_vm.files.clear(); // a later start runs its files afresh
}

int loaded_sound_sample_count() { return loaded_samples.size(); }
int loaded_sound_stream_count() { return loaded_streams.size(); }
const char *sound_load_failures() { return failures.isEmpty() ? "" : failures.data; }
