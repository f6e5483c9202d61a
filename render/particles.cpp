// particles.cpp -- spawning, stepping and writing the instances of the blend and glow pools.
#include "render/particles.h"
#include "render/fxVertex.h"
#include "render/sceneView.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/rnd.h"

ParticlePool blend_pool("blend"), glow_pool("glow");

void ParticlePool::reset()
{
  records.clear();
  records.reserve(PARTICLE_RESERVE);
  freeHead = -1;
  capLogged = false;
}

void ParticlePool::spawn(vec4f pos, vec4f vel, vec4f accel, float life, float delay, float size, D3dColor color,
                         float mapU, float mapV, float mapSize, float startRoll, float rollScale,
                         const ColorRamp *colorAnim, const FloatRamp *sizeAnim, const FloatRamp *rollAnim)
{
  // Such a record would be neither live nor free, or (a NaN age) would never expire: it would
  // never return to the free list.
  if (!(life > 0) || delay != delay)
    return;
  if (freeHead < 0)
  {
    if (records.size() >= PARTICLE_CAP)
    {
      if (!capLogged)
        debug("%s particles: all %d in use, spawns refused", name, PARTICLE_CAP);
      capLogged = true;
      return;
    }
    Particle &fresh = records.appendNew();
    fresh.life = -1;
    fresh.nextFree = -1;
    freeHead = records.size() - 1;
  }
  Particle &p = records[freeHead];
  freeHead = p.nextFree;

  p.pos = p.prevPos = pos;
  p.vel = vel;
  p.accel = accel;
  p.life = life;
  p.age = -delay;
  p.size = size;
  p.color = color;
  p.u = (mapU + mapSize * 0.5f) / ATLAS_W;
  p.v = (mapV + mapSize * 0.5f) / ATLAS_H;
  p.half = mapSize * 0.5f;
  p.startRoll = startRoll;
  p.rollScale = rollScale;
  p.colorAnim = colorAnim;
  p.sizeAnim = sizeAnim;
  p.rollAnim = rollAnim;
  // The position is the one at the end of the current interval.
  if (p.age >= 0)
    p.step(FX_UPDATE_STEP);
  else if (p.age + FX_UPDATE_STEP > 0)
    p.step(p.age + FX_UPDATE_STEP);
}

void ParticlePool::update(float dt)
{
  Particle *r = records.dataPtr();
  for (int i = 0, n = records.size(); i < n; i++)
  {
    Particle &p = r[i];
    if (p.life <= 0)
      continue;
    p.age += dt;
    if (p.age >= p.life)
    {
      p.life = -1;
      p.nextFree = freeHead;
      freeHead = i;
    }
    else if (p.age < 0)
    {
      if (p.age + dt > 0) // the delay ends within the next interval
        p.step(p.age + dt);
    }
    else
      p.step(dt);
  }
}

float particle_lerp_factor(float age, float t, float f)
{
  float k = f;
  if (age < 0)
  {
    // From where the delay ended to the end of the interval (t / f is the update period). A
    // particle whose delay ends later has not moved yet: any factor draws it where it is.
    float rest = (f > 0 ? t / f : 0) + age;
    k = rest > 0 ? (age + t) / rest : 0;
  }
  return k > 0 ? (k < 1 ? k : 1) : 0; // NaN gives 0
}

int ParticlePool::write(int &index, float t, float f, char *dst, int room) const
{
  const vec4f cam = cur_view_itm.row[3];
  const Particle *r = records.dataPtr();
  const int n = records.size();
  int written = 0;
  for (; index < n && written < room; index++)
  {
    const Particle &p = r[index];
    if (p.life <= 0)
      continue;
    float k = (p.age + t) / p.life;
    if (!(k >= 0 && k <= 1))
      continue;
    vec4f at = wrap_near(lerp4(p.prevPos, p.pos, particle_lerp_factor(p.age, t, f)), cam);
    ParticleInstance q;
    q.x = getX(at);
    q.y = getY(at);
    q.z = getZ(at);
    q.size = p.sizeAnim ? p.size * p.sizeAnim->get(k) : p.size;
    q.roll = p.rollAnim ? p.startRoll + p.rollScale * p.rollAnim->get(k) : p.startRoll;
    q.color = p.colorAnim ? fromFloat4(p.colorAnim->get(k) * toFloat4(p.color)) : p.color;
    q.u = p.u;
    q.v = p.v;
    q.du = p.half / ATLAS_W;
    q.dv = -(p.half / ATLAS_H);
    stream_copy(dst + written * sizeof q, &q, sizeof q);
    written++;
  }
  return written;
}

int ParticlePool::liveCount() const
{
  int live = 0;
  for (int i = 0; i < records.size(); i++)
    live += records[i].life > 0;
  return live;
}
