// entityApi.h -- the game-logic library interface: the one header game.exe and entity.dll both compile.
//
// The library (entity.dll) holds the gameplay classes; game.exe holds their base, the lists of
// live objects, the objects' memory (the second heap) and every other state that must survive a
// reload of the library. game.exe finds the library's functions by name and its classes through a
// positional table of virtual-table pointers: entry i is the same class in every build, so after
// a reload every live object's table pointer is replaced by the new build's entry of its class.
// Layouts and the order of virtual functions below are therefore an interface: change them only
// together with every build of the library. (A virtual destructor takes two table slots under our
// compiler; only the order matters, never an index.)
#pragma once
#include <stdint.h>
#include "host/guiRuntime.h"
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/squirrel/gameClasses.h"
#include "libs/inc/squirrel/sqbind.h"
#include "terrain/hmData.h"

// The library's functions, in the order game.exe looks them up: X(name, result, parameters).
// Those game.exe only looks up (it requires them to exist) have no parameters here.
#define ENTITY_FUNCTIONS(X) \
  X(toggle_mana_cheat, void, ()) \
  X(add_source_water, void, ()) \
  X(add_water_source, void, ()) \
  X(simulate_water, void, ()) \
  X(pick_lightning_target, void, ()) \
  X(cast_lightning, void, ()) \
  X(apply_fireball, void, ()) \
  X(add_water_globe, void, ()) \
  X(create_hill, void, ()) \
  X(add_spell_to_grid, void, ()) \
  X(pick_up_spell, void, ()) \
  X(find_spell_in_grid, void, ()) \
  X(add_initial_spells, void, ()) \
  X(add_all_spells, void, ()) \
  X(init_spell_grid, void, ()) \
  X(spawn_monster, void, ()) \
  X(remove_all_monsters, void, ()) \
  X(toggle_monster_spawn, void, ()) \
  X(spawn_monsters, void, ()) \
  X(init_inst_render, void, ()) \
  X(do_inst_render, void, ()) \
  X(render_entity_shadow, void, (float t)) \
  X(calc_land_norm, void, ()) \
  X(generate_objects, void, ()) \
  X(render_building, void, (const HeightmapData::Surface &cell, int x, int z)) \
  X(spawn_fireball_fx, void, ()) \
  X(fireball_explode_fx, void, ()) \
  X(spawn_waterball_missile_fx, void, ()) \
  X(spawn_magic_missile_fx, void, ()) \
  X(spawn_water_source_fx, void, ()) \
  X(spawn_water_sink_fx, void, ()) \
  X(spawn_meteor_fx, void, ()) \
  X(meteor_explode_fx, void, ()) \
  X(wyvern_death_fx, void, ()) \
  X(spawn_spellobj_fx, void, ()) \
  X(lightning_hit_fx, void, ()) \
  X(init_fx_data, void, ()) \
  X(hide_tooltip, void, ()) \
  X(show_tooltip, void, (const char *text)) \
  X(update_tooltip, void, ()) \
  X(render_tooltip, void, ()) \
  X(init_tooltip, void, ()) \
  X(set_radio, void, ()) \
  X(get_radio, void, ()) \
  X(init_new_gui, void, ()) \
  X(init_map_ui, void, ()) \
  X(init_spells_ui, void, ()) \
  X(close_spells_ui, void, ()) \
  X(spells_ui_after_resize, void, ()) \
  X(start_spell_pick_up_anim, void, ()) \
  X(draw_spells_ui, void, (float t)) \
  X(update_spells_ui, void, (float dt)) \
  X(update_spells_ui_mouse, bool, (float t)) \
  X(reset_game_ui_screen, void, ()) \
  X(set_game_ui_screen, void, ()) \
  X(open_game_menu, void, ()) \
  X(open_main_menu, void, ()) \
  X(open_cheat_menu, void, ()) \
  X(close_game_menu, void, ()) \
  X(update_game_menu, void, (float dt)) \
  X(draw_game_menu, void, (float t)) \
  X(get_local_player, void, ()) \
  X(get_land_height, float, (float x, float z)) \
  X(are_any_monsters_alive, void, ()) \
  X(update_entity, void, (float dt)) \
  X(render_entity, void, (float t)) \
  X(render_debug_vis_entity, void, (float t)) \
  X(remove_all_entity, void, ()) \
  X(init_entity, void, ()) \
  X(close_entity, void, ()) \
  X(delete_entity, void, ()) \
  X(new_entity_by_id, void, ()) \
  X(bind_entity, void, (HSQUIRRELVM vm))

// name_fn: the type of each function above.
#define ENTITY_DECLARE_FUNCTION_TYPE(name, result, params) typedef result name##_fn params;
ENTITY_FUNCTIONS(ENTITY_DECLARE_FUNCTION_TYPE)
#undef ENTITY_DECLARE_FUNCTION_TYPE

enum
{
  ENTITY_FUNCTION_COUNT = 73,
  ENTITY_CLASS_COUNT = 71, // entries of the class table; entry 0 names no class
};

// The library's two exports (undecorated names), and link_gui, found through the first and
// called after every binding.
extern "C" {
typedef void *get_entity_func_by_name_fn(const char *name); // null for an unknown name
typedef void **get_entity_vtables_fn(int *count);           // ENTITY_CLASS_COUNT table pointers
}
typedef void link_gui_fn();

// Weak references

// One weak reference: three words owned by whoever holds it. All three read null once the
// object is gone; next links the ring of every reference to one object.
struct WeakRefNode
{
  void *target;
  WeakRefNode *prev;
  WeakRefNode *next;
};

// The object end of the weak references: the head of their ring, null when there is none.
struct WeakRefTarget
{
  WeakRefNode *weakRefHead = nullptr;
};

// Objects of the library

// The base of every library object, and its first base: an object's address is its BaseObject's.
// Lives on the second heap. Flags: 0 alive, 1 destroyed
// (queued in deleted_entitys for the library to delete); the bit OBJECT_BINDER_MARK is set only
// while a binding replaces table pointers.
class GAME_API BaseObject : public WeakRefTarget, public SecondHeapObject
{
public:
  enum
  {
    OBJECT_DESTROYED = 1,
    OBJECT_BINDER_MARK = 2,
  };

  sqbind::SqObject scriptObject; // the object's script-side value; may be empty
  uint32_t flags;

  BaseObject();
  BaseObject(const BaseObject &) = delete;
  BaseObject &operator=(const BaseObject &) = delete;
  // Releases the script object and clears every weak reference to the object.
  virtual ~BaseObject();
  // Queues the object in deleted_entitys and runs onDestroy, once: later calls do nothing.
  virtual void destroy();
  virtual void onDestroy();
  // A question of the library's classes; 0 here.
  virtual int query(int what);
  virtual const char *getClassName();
};

// The base of the game objects. proximityIndex is the object's bin of the proximity grid, -1 in none.
class Entity : public BaseObject
{
public:
  int proximityIndex = -1;
};

// The local player, the one object whose operations game.exe calls (camera, world generation).
class Player : public Entity
{
public:
  vec4f pos;             // the feet; x and z inside the world
  float heightAboveLand; // kept through a world generation

  Player();
  const char *getClassName() override;
  // Before a world generation and after it.
  virtual void onWorldGenStart();
  // One update of movement: dir is this update's step (speed already applied); dash is -1, 0, 1.
  virtual void move(float dt, float speed, vec4f dir, const Matrix44 &cam, int dash);
  virtual vec4f getEyePos();
  virtual void reset();
  virtual void onWorldGenEnd();
};

// The object lists: one per library class, filled and emptied by the library; an object may be
// in several. Their order is the order in which a binding visits them.
#define ENTITY_DECLARE_LIST(C) extern GAME_API DynArray<C *> C##_list;
GAME_CLASSES(ENTITY_DECLARE_LIST)
#undef ENTITY_DECLARE_LIST
enum
{
  ENTITY_LIST_COUNT = 48
};

// Destroyed objects waiting for the library to delete them.
extern GAME_API DynArray<BaseObject *> deleted_entitys;

// Proximity grid

// 1024 fine bins of 8 x 8 units (32 x 32 over the world), 256 coarse bins of 16 x 16 units
// offset by 4 (16 x 16), and one overflow bin for everything larger than a coarse cell. Cells
// wrap with the world. A bin holds its objects unordered.
enum
{
  PROXIMITY_FINE_BINS = 1024,
  PROXIMITY_COARSE_BINS = 256,
  PROXIMITY_OVERFLOW_BIN = PROXIMITY_FINE_BINS + PROXIMITY_COARSE_BINS,
  PROXIMITY_BINS = PROXIMITY_OVERFLOW_BIN + 1,
};
typedef DynArray<Entity *> ProximityBin;
extern GAME_API ProximityBin proximity[PROXIMITY_BINS];

// A box is (x0, z0, x1, z1) in world units. Moves the object to the box's bin unless it is there.
GAME_API void update_proximity(Entity *e, vec4f box);
// Takes the object out of its bin; null or an object in no bin is ignored.
GAME_API void remove_proximity_object(Entity *e);

// The bins that may hold objects near a box, and a walk over their objects.
class GAME_API ProximityQuery
{
public:
  DynArray<int> bins;
  int curBin = 0;   // position in bins
  int curElem = -1; // element of that bin

  // Collects the non-empty bins that objects touching the box can be in: fine, then coarse, then
  // (unless noOverflow) the overflow bin.
  void proximityQuery(vec4f box, bool noOverflow);
  // The next object of the collected bins, null after the last.
  Entity *next()
  {
    for (; curBin < bins.size(); curBin++, curElem = -1)
    {
      ProximityBin &b = proximity[bins[curBin]];
      if (++curElem < b.size())
        return b[curElem];
    }
    return nullptr;
  }
};

// The library's screens: the screen (null while none exists) and its factory, which the library
// fills, in the order the unbinding visits them.
#define ENTITY_SCREENS(X) X(tooltip) X(spells_gui) X(cheat_menu) X(main_menu) X(game_menu) X(game_options)
#define ENTITY_DECLARE_SCREEN(name) \
  extern GAME_API BaseGuiScreen *name##_screen; \
  struct GAME_API name##_screen_Class \
  { \
    static BaseGuiScreen *(*createScreen)(); \
  };
ENTITY_SCREENS(ENTITY_DECLARE_SCREEN)
#undef ENTITY_DECLARE_SCREEN

// State the library writes and game.exe reads.
extern GAME_API Player *local_player;
extern GAME_API bool should_close_game_menu; // the open menu is done; the library clears it
extern GAME_API BaseGuiScreen *cur_game_screen;
extern GAME_API bool spells_ui_active;
extern GAME_API bool need_game_restart;
extern GAME_API int crosshair_type;
extern GAME_API bool force_entity_reload; // reload the library at the end of the next update

// One step of the library's hot reload; true when the library was loaded anew.
GAME_API bool reload_entity(bool force);
