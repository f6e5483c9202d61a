// soundScript.h -- the sound script machine: "sound/sound.nut" loads the sounds and answers a
// channel for each sound event through the functions of its table "events".
#pragma once
#include "host/sound.h"
#include "libs/inc/squirrel/sqbind.h"

// One handle per sound event, bound by bind_sound_events; empty until then.
extern sqbind::SqFunc<int> sound_event_funcs[SOUND_EVENTS];

void init_sound_script(const char *file);
void reload_sound_script(); // only when one of the script's files changed
void close_sound_script();
void bind_sound_events();
void add_sound_load_failure(const char *path);

// Shows message in the error bar as an error of the sound script.
void show_sound_script_error(const char *message);

// What the script has loaded, and the failure text ("" when every load succeeded).
int loaded_sound_sample_count();
int loaded_sound_stream_count();
const char *sound_load_failures();
