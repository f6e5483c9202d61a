// entityLib.h -- game.exe's side of the game-logic library: loading and binding, source tracking,
// the rebuild from the sources and the hot reload.
//
// Start-up: load_entity_library("../compiler/", "main.ls"). Once a second: reload_entity(false),
// and rebind the world script when it answers true; at the end of an update that found
// force_entity_reload set: clear it, reload_entity(true), rebind the world script. Shutdown:
// close_entity_library(). Between an unbinding and the next binding the function pointers are
// null: call them only while entity_module is set.
#pragma once
#include "host/entityApi.h"
#include "libs/inc/misc/paths.h"
#include "libs/inc/misc/utils.h"

// The library's functions, null while no library is bound.
#define ENTITY_DECLARE_POINTER(name, result, params) extern name##_fn *name;
ENTITY_FUNCTIONS(ENTITY_DECLARE_POINTER)
#undef ENTITY_DECLARE_POINTER

extern HMODULE entity_module;
extern void *entity_vtables[ENTITY_CLASS_COUNT]; // the class table of the last binding

void load_entity_library(const char *src_dir, const char *main_name);
void bind_entity_dll(HMODULE module);
void unbind_entity_dll();
void close_entity_library();
void unload_entity_library();
bool load_and_bind_entity(const char *file);
// Index 1 to ENTITY_CLASS_COUNT - 1 of a table pointer in entity_vtables; fatal when absent.
int find_entity_class_index(void *vtable);
// Every object of the lists and of the deletion queue, each once, gets the table pointer of its
// class in table (entry i of the new build for entry i of entity_vtables); then table becomes
// entity_vtables.
void move_objects_to_class_table(void *const *table);
void *get_entity_func(const char *name);

// Source tracking

struct EntitySource
{
  char path[260];
  int64_t time; // modification time when it was scanned
};
extern TempString<260> entity_src_dir;     // "../compiler/"
extern TempString<260> entity_main_source; // "../compiler/main.ls"
extern DynArray<EntitySource> entity_sources;

// Records a source and, recursively, every source it imports; each file once.
void scan_entity_sources(const char *name);
// True when a recorded source's time differs from the one recorded (a lost file has time 0).
bool entity_sources_changed();
// The source a line imports ("import a.b" is entity_src_dir + "a/b.ls"); false when the line
// is no import, or the path would not fit (then with a log line).
bool import_source_path(const char *line, TempString<260> &path);
// A build output line with the word "error" or "errors" in it; "0 errors" and "0 error(s)",
// which report a build without errors, are not.
bool is_error_line(const char *text);

// Build output, cut into lines without waiting for a line's end: bytes go in as they come, each
// completed line (up to 1023 characters, a longer one is cut in parts) comes out.
class OutputLines
{
public:
  // Adds bytes; calls line(text) for every line they complete.
  template <class F>
  void add(const char *bytes, int n, F line)
  {
    for (int i = 0; i < n; i++)
    {
      char c = bytes[i];
      if (c != '\n' && len < MAX_LINE)
      {
        text[len++] = c;
        continue;
      }
      emit(line);
      if (c != '\n')
        text[len++] = c;
    }
  }
  // The last line, when the output ended without a line end.
  template <class F>
  void finish(F line)
  {
    if (len > 0)
      emit(line);
  }

private:
  enum
  {
    MAX_LINE = 1023
  };
  char text[MAX_LINE + 1];
  int len = 0;

  template <class F>
  void emit(F line)
  {
    if (len > 0 && text[len - 1] == '\r')
      len--;
    text[len] = 0;
    len = 0;
    line((const char *)text);
  }
};

// Rebuild and swap (Windows)

// One step of a rebuild: starts one when a source changed, else reads the running one's output
// as far as it has come. True while a rebuild runs (or when one could not start).
bool rebuild_entity_step();
// Replaces "entity.dll" with new_dll, keeping the old one as "entity_old.dll"; on failure
// everything stays as it was and the error bar says why.
bool replace_entity_dll(const char *new_dll);
// The file as it is now (its time and size) is not to be swapped in: its build failed, it is no
// usable library, or it could not be moved into place. So it is not tried again every second;
// a changed file, or a build that succeeds, is tried again.
void reject_entity_dll(const char *path);
bool is_rejected_entity_dll(const char *path);
void clear_rejected_entity_dll();
