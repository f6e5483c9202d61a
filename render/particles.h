// particles.h -- the two particle pools: records stepped at the fixed rate, reused through a free
// list kept in the records themselves, and written as 40-byte instances for the instanced draw.
//
// Invariant: a record is live (life > 0), or free with life <= 0; every free record that a spawn
// may take is on the free list (freeHead, then each record's nextFree, -1 ending it), and no live
// record is. Spawns that would break this (life not above 0) are refused.
#pragma once
#include "render/commonFx.h"
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/ramp.h"

// Room reserved by every reset; play up to this count does not reallocate.
static const int PARTICLE_RESERVE = 10000;
// A pool grows no further: the next spawn is refused with a log line.
static const int PARTICLE_CAP = 100000;
static const float ATLAS_W = 512, ATLAS_H = 256;

struct Particle
{
  vec4f pos;     // at the end of the current update interval
  vec4f vel;     // cells per second; w: drag per second
  vec4f accel;   // cells per second squared; w is added to the drag
  vec4f prevPos; // at the start of the interval
  float life;    // seconds; <= 0 marks a free record (-1 when freed)
  union
  {
    float age;    // seconds since it became active, negative while its delay runs
    int nextFree; // in a free record
  };
  float size;
  D3dColor color;
  float u, v;  // atlas cell centre in texture units
  float half;  // half cell size in texels
  float startRoll, rollScale;
  const ColorRamp *colorAnim; // not owned; each may be null
  const FloatRamp *sizeAnim;
  const FloatRamp *rollAnim;

  // Moves over s seconds: drag from the velocity's w before the step.
  void step(float s)
  {
    prevPos = pos;
    vec4f v3 = and4(vel, xyzMask());
    float drag = getW(vel);
    vel = vel + accel * s - v3 * (drag * s);
    pos = pos + and4(vel, xyzMask()) * s;
  }
};

// One instance of the particle draw, stream 1.
struct ParticleInstance
{
  float x, y, z;
  float size, roll;
  D3dColor color;
  float u, v, du, dv; // cell centre, half cell in texture units (v upward, so negative)
};
static_assert(sizeof(ParticleInstance) == 40, "the particle declaration's stride");

struct ParticlePool
{
  DynArray<Particle> records;
  int freeHead = -1;
  bool capLogged = false;
  const char *name;

  explicit ParticlePool(const char *poolName) : name(poolName) {}
  void reset();
  void spawn(vec4f pos, vec4f vel, vec4f accel, float life, float delay, float size, D3dColor color,
             float mapU, float mapV, float mapSize, float startRoll, float rollScale, const ColorRamp *colorAnim,
             const FloatRamp *sizeAnim, const FloatRamp *rollAnim);
  void update(float dt);
  // Instances of the records from index on that are visible t seconds after the update (f of
  // the period), next to the camera (cur_view_itm's position): at most room of them are written
  // to dst, index moves past the records looked at. Returns the count written.
  int write(int &index, float t, float f, char *dst, int room) const;
  int liveCount() const;
};

extern ParticlePool blend_pool, glow_pool;

// The share of the update interval at which a particle is drawn, in [0, 1]: f, or for a
// particle whose delay ends within the interval, the share after the delay ended.
float particle_lerp_factor(float age, float t, float f);
