// entityProbe.cpp -- a game-logic library for the tests: it answers every name (but one it may be
// told to hide), has a class table of any length, counts its link_gui calls, and runs through the
// whole interface game.exe exports to it.
#include "host/entityApi.h"
#include <string.h>

#define PROBE_EXPORT extern "C" __declspec(dllexport)

namespace
{
const char *hidden_name;
int class_count = ENTITY_CLASS_COUNT;
void *class_table[ENTITY_CLASS_COUNT + 1];
int link_gui_calls;

void nothing() {}
void count_link_gui() { link_gui_calls++; }

struct ProbeEntity : Entity
{
  int destroyed = 0;
  void onDestroy() override { destroyed++; }
  const char *getClassName() override { return "ProbeEntity"; }
};

struct ProbeScreen : BaseGuiScreen
{
  void unlink() override {}
};
ProbeScreen probe_screen;
BaseGuiScreen *make_probe_screen() { return &probe_screen; }
}

PROBE_EXPORT void probe_hide(const char *name) { hidden_name = name; }
PROBE_EXPORT void probe_set_class_count(int count) { class_count = count; }
PROBE_EXPORT int probe_link_gui_calls() { return link_gui_calls; }

PROBE_EXPORT void *get_entity_func_by_name(const char *name)
{
  if (hidden_name && strcmp(name, hidden_name) == 0)
    return nullptr;
  return strcmp(name, "link_gui") == 0 ? (void *)&count_link_gui : (void *)&nothing;
}

PROBE_EXPORT void **get_entity_vtables(int *count)
{
  *count = class_count;
  return class_table;
}

// Writes and calls everything the interface names; answers the number of steps that found what
// they expected (the test knows how many there are).
PROBE_EXPORT int probe_interface()
{
  int ok = 0;
#define PROBE_TOUCH_LIST(C) \
  C##_list.append(nullptr); \
  ok += C##_list.size() == 1; \
  C##_list.removeLast();
  GAME_CLASSES(PROBE_TOUCH_LIST)
#undef PROBE_TOUCH_LIST

  ProbeEntity *e = new ProbeEntity; // second heap, through game.exe's allocator
  ok += (uintptr_t(e) & 15) == 0;
  update_proximity(e, make4(1, 1, 2, 2));
  ok += e->proximityIndex == 0 && proximity[0].size() == 1;
  ProximityQuery q;
  q.proximityQuery(make4(0, 0, 7, 7), false);
  ok += q.next() == e && q.next() == nullptr;
  remove_proximity_object(e);
  ok += e->proximityIndex == -1 && proximity[0].isEmpty();
  e->destroy();
  e->destroy();
  ok += e->destroyed == 1 && deleted_entitys.size() == 1 && deleted_entitys[0] == e;
  ok += e->query(3) == 0 && strcmp(e->BaseObject::getClassName(), "BaseObject") == 0;
  deleted_entitys.clear();
  delete e;

  local_player = nullptr;
  should_close_game_menu = true;
  cur_game_screen = &probe_screen;
  spells_ui_active = true;
  need_game_restart = true;
  crosshair_type = 7;
  force_entity_reload = true;
#define PROBE_SET_SCREEN(name) \
  name##_screen = &probe_screen; \
  name##_screen_Class::createScreen = make_probe_screen;
  ENTITY_SCREENS(PROBE_SET_SCREEN)
#undef PROBE_SET_SCREEN
  ok += !reload_entity(false); // nothing changed, nothing to swap in
  return ok;
}
