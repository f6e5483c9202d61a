// world.ls -- the library's objects over the game's life: the player, the land's height, deletion.
#include "deps/entity/entity.h"
#include "terrain/hmUtil.h"

void init_entity()
{
  Player *p = new Player; // on the second heap (BaseObject)
  Entity_list.append(p);
  Player_list.append(p);
  local_player = p;
  p->reset();
}

void delete_destroyed_entities()
{
  // Deleting may destroy further objects: they join the queue and are deleted too.
  while (!deleted_entitys.isEmpty())
  {
    Entity *e = static_cast<Entity *>(deleted_entitys.last());
    deleted_entitys.removeLast();
    Entity_list.removeValueFast(e);
    Player_list.removeValueFast(static_cast<Player *>(e));
    remove_proximity_object(e);
    if (e == local_player)
      local_player = nullptr;
    delete e;
  }
}

// Before every world generation: every object but the player goes.
void remove_all_entity()
{
  for (int i = Entity_list.size() - 1; i >= 0; i--)
    if (Entity_list[i] != local_player)
      Entity_list[i]->destroy();
  delete_destroyed_entities();
}

void update_entity(float) { delete_destroyed_entities(); }

void close_entity()
{
  if (local_player)
    local_player->destroy();
  remove_all_entity();
}

// Between the heights of the four cells around (x, z), wrapping with the world.
float get_land_height(float x, float z)
{
  int ix = floorInt(x), iz = floorInt(z);
  float fx = x - float(ix), fz = z - float(iz);
  using namespace HeightmapData;
  return bilinear(heightAt(ix, iz), heightAt(ix + 1, iz), heightAt(ix, iz + 1), heightAt(ix + 1, iz + 1), fx, fz);
}
