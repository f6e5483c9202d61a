// entityLib.cpp -- loading the game-logic library and binding it: its functions by name, its class
// table, and every live object moved onto the new build's virtual tables.
#include "host/entityLib.h"
#include "render/errorBar.h"
#include <stdio.h>

HMODULE entity_module;
bool force_entity_reload;

namespace
{
struct EntityFunction
{
  const char *name;
  void **pointer;
};
#define ENTITY_FUNCTION_ROW(name, result, params) {#name, (void **)&name},
const EntityFunction entity_functions[] = {ENTITY_FUNCTIONS(ENTITY_FUNCTION_ROW)};
#undef ENTITY_FUNCTION_ROW
static_assert(sizeof(entity_functions) / sizeof(entity_functions[0]) == ENTITY_FUNCTION_COUNT,
              "one row per function");

get_entity_func_by_name_fn *entity_func_by_name;

// Unbinds and frees the library when one is loaded.
void release_entity_module()
{
  if (!entity_module)
    return;
  HMODULE m = entity_module;
  unbind_entity_dll();
  free_dll(m);
}

void load_entity_dll()
{
  HMODULE m = load_dll(make_full_path("entity.dll"));
  if (!m)
    fatal("can't load entity.dll");
  bind_entity_dll(m);
}

// A library that loads and has both exports; else false, with the reason on the error bar.
bool is_usable_entity_dll(const char *path)
{
  HMODULE m = load_dll(path);
  if (!m)
  {
    append_error_message("Can't load entity_new.dll: the running library stays", -1);
    return false;
  }
  bool ok = get_dll_func(m, "get_entity_func_by_name") && get_dll_func(m, "get_entity_vtables");
  free_dll(m);
  if (!ok)
    append_error_message("entity_new.dll is not a game-logic library: the running library stays", -1);
  return ok;
}
}

void *get_entity_func(const char *name)
{
  void *f = entity_func_by_name ? entity_func_by_name(name) : nullptr;
  if (!f)
    fatal("no \"%s\" function in entity.dll", name);
  return f;
}

void bind_entity_dll(HMODULE module)
{
  auto by_name = (get_entity_func_by_name_fn *)get_dll_func(module, "get_entity_func_by_name");
  auto vtables = (get_entity_vtables_fn *)get_dll_func(module, "get_entity_vtables");
  if (!by_name || !vtables)
    fatal("invalid entity.dll");
  entity_func_by_name = by_name;
  // Looked up first and stored last: until the binding is complete no pointer is set, so a
  // fatal error on the way never runs a half-bound library's code while the program closes.
  void *found[ENTITY_FUNCTION_COUNT];
  for (int i = 0; i < ENTITY_FUNCTION_COUNT; i++)
    found[i] = get_entity_func(entity_functions[i].name);

  int count = 0;
  void **table = vtables(&count);
  if (count != ENTITY_CLASS_COUNT)
    fatal("entity classes changed, need restart");

  move_objects_to_class_table(table);

  for (int i = 0; i < ENTITY_FUNCTION_COUNT; i++)
    *entity_functions[i].pointer = found[i];
  entity_module = module;
  ((link_gui_fn *)get_entity_func("link_gui"))();
}

void unbind_entity_dll()
{
  for (const EntityFunction &f : entity_functions)
    *f.pointer = nullptr;
  entity_func_by_name = nullptr;
  entity_module = nullptr;
  // A screen lets go of the pointer before it unlinks: nothing of it points at the library's
  // elements any more.
#define ENTITY_UNLINK_SCREEN(name) \
  if (name##_screen) \
  { \
    name##_screen->resetState(); \
    name##_screen->unlink(); \
  } \
  name##_screen_Class::createScreen = nullptr;
  ENTITY_SCREENS(ENTITY_UNLINK_SCREEN)
#undef ENTITY_UNLINK_SCREEN
  // The sheets' selectors and transitions are the library's objects.
  tooltip_style.clear();
  spells_style.clear();
  common_style.clear();
}

void load_entity_library(const char *src_dir, const char *main_name)
{
  release_entity_module();
  entity_sources.release();
  clear_rejected_entity_dll();
  char main_source[2 * 260];
  snprintf(main_source, sizeof(main_source), "%s%s", src_dir ? src_dir : "", src_dir ? main_name : "");
  entity_src_dir = src_dir ? src_dir : "";
  entity_main_source = main_source;
  load_entity_dll();
  if (entity_main_source[0])
    scan_entity_sources(entity_main_source);
}

void close_entity_library()
{
  release_entity_module();
  entity_sources.release();
}

void unload_entity_library() { release_entity_module(); }

bool load_and_bind_entity(const char *file)
{
  HMODULE m = load_dll(make_full_path(file));
  if (!m)
    return false;
  bind_entity_dll(m);
  return true;
}

bool reload_entity(bool force)
{
  if (rebuild_entity_step())
    return false;
  TempString<260> new_dll = make_full_path("entity_new.dll");
  if (!force)
  {
    if (get_file_time(new_dll) == 0 || is_rejected_entity_dll(new_dll))
      return false;
    if (!is_usable_entity_dll(new_dll))
    {
      reject_entity_dll(new_dll);
      return false;
    }
  }
  release_entity_module();
  bool ok = force || replace_entity_dll(new_dll);
  if (!ok)
    reject_entity_dll(new_dll);
  load_entity_dll();
  debug("entity reload %s", ok ? "ok" : "failed");
  return true;
}
