// entity_bench.cpp -- a library reload's work per live object, and the proximity grid over 10,000 entities.
#include "host/entityLib.h"
#include "libs/inc/misc/rnd.h"
#include <benchmark/benchmark.h>
#include <string.h>
#include <vector>

namespace
{
const int OBJECTS = 10000, CLASSES = 10;

// Ten classes in each of two builds, for objects to move between.
template <int Build, int Class>
struct Kind : Entity
{
  int query(int) override { return Build * 100 + Class; }
};
template <int Build, int Class>
void *vtable_of()
{
  Kind<Build, Class> k;
  void *v;
  memcpy(&v, (void *)&k, sizeof(v));
  return v;
}
template <int Build, int... C>
void fill_table(void **table, std::integer_sequence<int, C...>)
{
  ((table[1 + C] = vtable_of<Build, C>()), ...);
}
template <int Build, int... C>
Entity *make(int c, std::integer_sequence<int, C...>)
{
  Entity *e = nullptr;
  ((c == C ? (void)(e = new Kind<Build, C>) : (void)0), ...);
  return e;
}

// 10,000 objects of build 0 in Entity_list, every other one in a second list too.
void BM_BindPerObject(benchmark::State &state)
{
  static void *tables[2][ENTITY_CLASS_COUNT];
  fill_table<0>(tables[0], std::make_integer_sequence<int, CLASSES>());
  fill_table<1>(tables[1], std::make_integer_sequence<int, CLASSES>());
  memcpy(entity_vtables, tables[0], sizeof(entity_vtables));
  for (int i = 0; i < OBJECTS; i++)
  {
    Entity *e = make<0>(i % CLASSES, std::make_integer_sequence<int, CLASSES>());
    Entity_list.append(e);
    if (i % 2)
      Spell_list.append(reinterpret_cast<Spell *>(e));
  }
  int build = 0;
  for (auto _ : state)
  {
    build ^= 1;
    move_objects_to_class_table(tables[build]);
  }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
  for (Entity *e : std::vector<Entity *>(Entity_list.data, Entity_list.data + Entity_list.size()))
    delete e;
  Entity_list.release();
  Spell_list.release();
}
BENCHMARK(BM_BindPerObject)->Unit(benchmark::kMicrosecond);

// 10,000 entities of boxes 1 to 4 units wide spread over the world, each moving a little per update.
struct Crowd
{
  struct Mover
  {
    Entity *e;
    float x, z, dx, dz, half;
    vec4f box() const { return make4(x - half, z - half, x + half, z + half); }
  };
  std::vector<Mover> movers;
  Crowd()
  {
    uint64_t seed = 7;
    for (int i = 0; i < OBJECTS; i++)
    {
      Mover m = {new Entity, lcg_range(seed, 0, 256), lcg_range(seed, 0, 256), lcg_srnd(seed) * 0.2f,
                 lcg_srnd(seed) * 0.2f, lcg_range(seed, 0.5f, 2)};
      update_proximity(m.e, m.box());
      movers.push_back(m);
    }
  }
  ~Crowd()
  {
    for (Mover &m : movers)
    {
      remove_proximity_object(m.e);
      delete m.e;
    }
  }
};

void BM_ProximityUpdate(benchmark::State &state)
{
  Crowd crowd;
  for (auto _ : state)
    for (Crowd::Mover &m : crowd.movers)
    {
      m.x += m.dx;
      m.z += m.dz;
      update_proximity(m.e, m.box());
    }
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_ProximityUpdate)->Unit(benchmark::kMicrosecond);

// A 64-unit box around a point, and the walk over every object the query hands back.
void BM_ProximityQuery64(benchmark::State &state)
{
  Crowd crowd;
  ProximityQuery q;
  uint64_t seed = 11;
  int found = 0;
  for (auto _ : state)
  {
    float x = lcg_range(seed, 0, 256), z = lcg_range(seed, 0, 256);
    q.proximityQuery(make4(x - 32, z - 32, x + 32, z + 32), false);
    while (Entity *e = q.next())
    {
      benchmark::DoNotOptimize(e);
      found++;
    }
  }
  state.counters["objects"] = benchmark::Counter(double(found) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProximityQuery64)->Unit(benchmark::kMicrosecond);
}
