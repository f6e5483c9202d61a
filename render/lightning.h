// lightning.h -- lightning bolts: a quadratic path with noise jitter that vanishes at both ends,
// built once when added, swept by a bright window from start to end while it lives.
#pragma once
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/math3d.h"

struct LightningPoint
{
  vec4f pos;
  D3dColor color;
  float u; // along the bolt, in the effect texture
};

struct LightningBolt
{
  DynArray<LightningPoint> points;
  float age, lifetime;
  float halfWidth;

  // Draws from game_rnd_seed (four values).
  void build(vec4f from, vec4f to, vec4f tangent, float halfWidth, float wavelength, float jitter, float lifetime,
             D3dColor color, int count);
  // Segments first..last-1 (segment i joins points i - 1 and i), t seconds after the update, next
  // to the camera of cur_view_itm: 144 bytes and two triangles each.
  void write(float t, int first, int end, char *dst) const;
};

extern DynArray<LightningBolt> bolt_list;

// Ages the bolts; an expired one is replaced by the last, which is looked at in its turn.
void update_bolts(float dt);
