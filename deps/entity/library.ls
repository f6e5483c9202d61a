// library.ls -- the library's two exports: its functions by name and its table of classes.
#include "deps/entity/entity.h"
#include <string.h>

namespace
{
struct NamedFunction
{
  const char *name;
  void *function;
};
#define ENTITY_NAMED_FUNCTION(name, result, params) {#name, (void *)&name},
const NamedFunction named_functions[] = {ENTITY_FUNCTIONS(ENTITY_NAMED_FUNCTION){"link_gui", (void *)&link_gui}};
#undef ENTITY_NAMED_FUNCTION

void *class_table[ENTITY_CLASS_COUNT];
}

ENTITY_EXPORT void *get_entity_func_by_name(const char *name)
{
  for (const NamedFunction &f : named_functions)
    if (strcmp(f.name, name) == 0)
      return f.function;
  return nullptr;
}

ENTITY_EXPORT void **get_entity_vtables(int *count)
{
  if (!class_table[ENTITY_CLASS_PLAYER])
    class_table[ENTITY_CLASS_PLAYER] = vtable_of<Player>();
  *count = ENTITY_CLASS_COUNT;
  return class_table;
}

// Functions the game looks up but this library has nothing to do in.
#define ENTITY_NOTHING_TO_DO(name) \
  void name() {}
ENTITY_NOTHING_TO_DO(add_source_water)
ENTITY_NOTHING_TO_DO(add_water_source)
ENTITY_NOTHING_TO_DO(simulate_water)
ENTITY_NOTHING_TO_DO(pick_lightning_target)
ENTITY_NOTHING_TO_DO(cast_lightning)
ENTITY_NOTHING_TO_DO(apply_fireball)
ENTITY_NOTHING_TO_DO(add_water_globe)
ENTITY_NOTHING_TO_DO(create_hill)
ENTITY_NOTHING_TO_DO(add_spell_to_grid)
ENTITY_NOTHING_TO_DO(pick_up_spell)
ENTITY_NOTHING_TO_DO(find_spell_in_grid)
ENTITY_NOTHING_TO_DO(add_initial_spells)
ENTITY_NOTHING_TO_DO(add_all_spells)
ENTITY_NOTHING_TO_DO(init_spell_grid)
ENTITY_NOTHING_TO_DO(spawn_monster)
ENTITY_NOTHING_TO_DO(remove_all_monsters)
ENTITY_NOTHING_TO_DO(spawn_monsters)
ENTITY_NOTHING_TO_DO(calc_land_norm)
ENTITY_NOTHING_TO_DO(spawn_fireball_fx)
ENTITY_NOTHING_TO_DO(fireball_explode_fx)
ENTITY_NOTHING_TO_DO(spawn_waterball_missile_fx)
ENTITY_NOTHING_TO_DO(spawn_magic_missile_fx)
ENTITY_NOTHING_TO_DO(spawn_water_source_fx)
ENTITY_NOTHING_TO_DO(spawn_water_sink_fx)
ENTITY_NOTHING_TO_DO(spawn_meteor_fx)
ENTITY_NOTHING_TO_DO(meteor_explode_fx)
ENTITY_NOTHING_TO_DO(wyvern_death_fx)
ENTITY_NOTHING_TO_DO(spawn_spellobj_fx)
ENTITY_NOTHING_TO_DO(lightning_hit_fx)
ENTITY_NOTHING_TO_DO(init_fx_data)
ENTITY_NOTHING_TO_DO(update_tooltip)
ENTITY_NOTHING_TO_DO(render_tooltip)
ENTITY_NOTHING_TO_DO(init_tooltip)
ENTITY_NOTHING_TO_DO(set_radio)
ENTITY_NOTHING_TO_DO(get_radio)
ENTITY_NOTHING_TO_DO(init_map_ui)
ENTITY_NOTHING_TO_DO(start_spell_pick_up_anim)
ENTITY_NOTHING_TO_DO(reset_game_ui_screen)
ENTITY_NOTHING_TO_DO(set_game_ui_screen)
ENTITY_NOTHING_TO_DO(get_local_player)
ENTITY_NOTHING_TO_DO(are_any_monsters_alive)
ENTITY_NOTHING_TO_DO(delete_entity)
ENTITY_NOTHING_TO_DO(new_entity_by_id)

// Called by the game; this library has no spells, monsters or script classes of its own yet.
ENTITY_NOTHING_TO_DO(toggle_mana_cheat)
ENTITY_NOTHING_TO_DO(toggle_monster_spawn)
ENTITY_NOTHING_TO_DO(init_spells_ui)
ENTITY_NOTHING_TO_DO(close_spells_ui)
ENTITY_NOTHING_TO_DO(spells_ui_after_resize)
ENTITY_NOTHING_TO_DO(open_cheat_menu)
void draw_spells_ui(float) {}
void update_spells_ui(float) {}
bool update_spells_ui_mouse(float) { return false; }
void render_debug_vis_entity(float) {}
void bind_entity(HSQUIRRELVM) {}
