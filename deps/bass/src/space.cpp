// space.cpp -- the 3D model of a left-handed world (x right, y up, z front), as DirectSound has it.
#include "space.h"
#include <bass.h>
#include <math.h>

namespace
{
const float SPEED_OF_SOUND = 343.3f; // metres per second

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 a) { return sqrtf(dot(a, a)); }

// The listener's right, top and front as unit vectors; a degenerate pair gives the default axes.
void listener_axes(const Listener &l, Vec3 *right, Vec3 *top, Vec3 *front)
{
  float fl = length(l.front);
  Vec3 f = fl > 1e-12f ? scale(l.front, 1 / fl) : Vec3{0, 0, 1};
  Vec3 t = sub(l.top, scale(f, dot(l.top, f)));
  float tl = length(t);
  if (tl <= 1e-12f)
  {
    f = {0, 0, 1};
    t = {0, 1, 0};
  }
  else
    t = scale(t, 1 / tl);
  *right = cross(t, f);
  *top = t;
  *front = f;
}
}

Heard hear_3d(const Listener &l, const Factors &f, int mode, Vec3 pos, Vec3 vel, float mindist, float maxdist)
{
  Heard h = {1, 0, 1};
  if (mode != BASS_3DMODE_NORMAL && mode != BASS_3DMODE_RELATIVE)
    return h;
  Vec3 right, top, front;
  listener_axes(l, &right, &top, &front);
  // Offset of the source from the listener and the velocities, all in the listener's frame.
  Vec3 d, vs, vl = {0, 0, 0};
  if (mode == BASS_3DMODE_RELATIVE)
  {
    d = pos;
    vs = vel;
  }
  else
  {
    Vec3 w = sub(pos, l.pos);
    d = {dot(w, right), dot(w, top), dot(w, front)};
    vs = {dot(vel, right), dot(vel, top), dot(vel, front)};
    vl = {dot(l.vel, right), dot(l.vel, top), dot(l.vel, front)};
  }
  float dist = length(d);
  if (!(dist < INFINITY)) // a position with an infinity or a NaN is heard as nothing
    return {0, 0, 1};
  float clamped = fminf(fmaxf(dist, mindist), maxdist);
  if (clamped > mindist && mindist > 0)
    h.gain = mindist / (mindist + f.rollf * (clamped - mindist));
  else if (clamped > mindist)
    h.gain = 0;
  if (dist > 1e-6f)
  {
    Vec3 u = scale(d, 1 / dist); // from the listener toward the source
    h.pan = fminf(fmaxf(u.x, -1), 1);
    if (f.doppf > 0)
    {
      // Speeds along the line, positive when the source and the listener close in.
      float source_in = -dot(vs, u) * f.distf * f.doppf;
      float listener_in = dot(vl, u) * f.distf * f.doppf;
      float ratio = (SPEED_OF_SOUND + listener_in) / fmaxf(SPEED_OF_SOUND - source_in, 1e-3f);
      h.pitch = fminf(fmaxf(ratio, 0.5f), 2.0f);
    }
  }
  return h;
}

void pan_gains(float pan, float *left, float *right)
{
  *left = pan > 0 ? 1 - pan : 1;
  *right = pan < 0 ? 1 + pan : 1;
}
