// fxScript.cpp -- the effects script machine, its two spawn bindings and its calls by name.
//
// A particle keeps raw pointers to its ramps. Ramps a script hands to a spawn are script
// instances that the script may drop at once (a ramp built inside the description table), so the
// machine holds every such instance until no live particle refers to its ramp: held_ramps is
// swept whenever it has doubled since the last sweep.
#include "render/fxScript.h"
#include "render/commonFx.h"
#include "render/errorBar.h"
#include "render/particles.h"
#include "libs/inc/squirrel/sqScriptLib.h"
#include "libs/inc/squirrel/sqbind.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include <algorithm>
#include <stdio.h>

using sqbind::SqObject;
using sqbind::SquirrelError;

SqReloadableVM fx_vm;

namespace
{
sqbind::SqFunc<void> update_fx;

struct HeldRamp
{
  SqObject instance;
  const void *ramp;
};
DynArray<HeldRamp> held_ramps;
const int MIN_SWEEP = 256;
int sweep_at = MIN_SWEEP;

void show_fx_error(const char *text)
{
  char message[1024];
  snprintf(message, sizeof message, "Error in fx script:\n%s", text);
  set_error_message(message);
}

void collect_ramps(const ParticlePool &pool, DynArray<const void *> &out)
{
  for (int i = 0; i < pool.records.size(); i++)
  {
    const Particle &p = pool.records[i];
    if (p.life <= 0)
      continue;
    for (const void *r : {(const void *)p.colorAnim, (const void *)p.sizeAnim, (const void *)p.rollAnim})
      if (r)
        out.append(r);
  }
}

// Keeps one hold per ramp that a live particle still uses.
void sweep_held_ramps()
{
  DynArray<const void *> used;
  collect_ramps(blend_pool, used);
  collect_ramps(glow_pool, used);
  std::sort(used.dataPtr(), used.dataPtr() + used.size());
  std::sort(held_ramps.dataPtr(), held_ramps.dataPtr() + held_ramps.size(),
            [](const HeldRamp &a, const HeldRamp &b) { return a.ramp < b.ramp; });
  int kept = 0;
  for (int i = 0; i < held_ramps.size(); i++)
  {
    const void *r = held_ramps[i].ramp;
    if ((kept == 0 || held_ramps[kept - 1].ramp != r) &&
        std::binary_search(used.dataPtr(), used.dataPtr() + used.size(), r))
      held_ramps[kept++] = held_ramps[i];
  }
  held_ramps.resize(kept);
  sweep_at = std::max(MIN_SWEEP, 2 * kept);
}

// The ramp of a description key (null allowed), held for the particle that gets it.
template <class R>
const R *ramp_slot(HSQUIRRELVM vm, const SqObject &desc, const char *key)
{
  sqbind::StackGuard guard(vm);
  sqbind::push_slot(vm, desc, key, "getSlot '%s' failed");
  const R *ramp = sqbind::getInstNullable<R>(vm, -1);
  if (!ramp)
    return nullptr;
  // A script usually hands the same few ramps to every spawn.
  for (int i = held_ramps.size() - 1; i >= 0 && i >= held_ramps.size() - 4; i--)
    if (held_ramps[i].ramp == ramp)
      return ramp;
  if (held_ramps.size() >= sweep_at)
    sweep_held_ramps();
  held_ramps.append(HeldRamp{SqObject(vm, -1), ramp});
  return ramp;
}

// Every key is required, read in the table's documented order.
void spawn_described(ParticlePool &pool, vec4f pos, vec4f vel, const SqObject &desc, HSQUIRRELVM vm)
{
  using sqbind::getSlot;
  vec4f accel = getSlot<vec4f>(vm, desc, "accel");
  float life = getSlot<float>(vm, desc, "life");
  float delay = getSlot<float>(vm, desc, "delay");
  float size = getSlot<float>(vm, desc, "size");
  float mapU = getSlot<float>(vm, desc, "mapU");
  float mapV = getSlot<float>(vm, desc, "mapV");
  float mapSize = getSlot<float>(vm, desc, "mapSize");
  float startRoll = getSlot<float>(vm, desc, "startRoll");
  float rollScale = getSlot<float>(vm, desc, "rollScale");
  const ColorRamp *colorAnim = ramp_slot<ColorRamp>(vm, desc, "colorAnim");
  const FloatRamp *sizeAnim = ramp_slot<FloatRamp>(vm, desc, "sizeAnim");
  const FloatRamp *rollAnim = ramp_slot<FloatRamp>(vm, desc, "rollAnim");
  D3dColor color = script_color_packed(vm, getSlot<SqObject>(vm, desc, "color"));
  pool.spawn(pos, vel, accel, life, delay, size, color, mapU, mapV, mapSize, startRoll, rollScale, colorAnim,
             sizeAnim, rollAnim);
}

void script_add_blend_particle(vec4f pos, vec4f vel, SqObject desc, HSQUIRRELVM vm)
{
  spawn_described(blend_pool, pos, vel, desc, vm);
}

void script_add_glow_particle(vec4f pos, vec4f vel, SqObject desc, HSQUIRRELVM vm)
{
  spawn_described(glow_pool, pos, vel, desc, vm);
}

// Runs the script (all its files again, on reload) and binds update_fx; errors to the bar.
void run_fx_script(bool reload)
{
  try
  {
    if (!(reload ? fx_vm.reload(true) : fx_vm.runFile(FX_SCRIPT_FILE)))
    {
      if (!get_file_time(make_full_path(FX_SCRIPT_FILE)))
      {
        debug("no fx script '%s'", FX_SCRIPT_FILE); // optional: it runs once it is there
        return;
      }
      throw SquirrelError(fx_vm.vm);
    }
    update_fx.bind(fx_vm.vm, "update_fx");
  }
  catch (const SquirrelError &e)
  {
    show_fx_error(e.message);
  }
}
} // namespace

void init_fx_script()
{
  if (!fx_vm.init(1024))
    fatal("error creating fx script VM");
  HSQUIRRELVM vm = fx_vm.vm;
  bind_color_ramp(vm);
  bind_float_ramp(vm);
  bind_script_lib(vm);
  sqbind::bindFunction(vm, script_add_blend_particle, "add_blend_particle");
  sqbind::bindFunction(vm, script_add_glow_particle, "add_glow_particle");
  run_fx_script(false);
}

void update_fx_script(float dt)
{
  if (update_fx.isNull())
    return;
  try
  {
    update_fx(dt);
  }
  catch (const SquirrelError &e)
  {
    show_fx_error(e.message);
  }
}

void reload_fx_script()
{
  if (!fx_vm.vm || !fx_vm.filesChanged())
    return;
  set_error_message(nullptr);
  reset_common_fx();
  run_fx_script(true); // a failed run keeps the update_fx bound before
}

void close_fx_script()
{
  update_fx.reset();
  held_ramps.clear();
  sweep_at = MIN_SWEEP;
  fx_vm.close();
}

void call_fx_script(const char *name, vec4f a, vec4f b, vec4f c, float f)
{
  static bool no_machine_logged;
  if (!fx_vm.vm)
  {
    if (!no_machine_logged)
      debug("call_fx_script('%s'): the fx script is not running", name ? name : "");
    no_machine_logged = true;
    return;
  }
  char text[320];
  try
  {
    sqbind::SqFunc<void> function(fx_vm.vm, name ? name : "");
    if (function.isNull())
    {
      snprintf(text, sizeof text, "No '%s' function in script", name ? name : "");
      throw SquirrelError(text);
    }
    function(a, b, c, f);
  }
  catch (const SquirrelError &e)
  {
    show_fx_error(e.message);
  }
}
