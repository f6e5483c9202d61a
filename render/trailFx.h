// trailFx.h -- trails: ribbons of up to 16 points that follow a moving thing, in a fixed table of
// 4000 records with a free list.
//
// Invariant: a trail is alive exactly when it has points (count > 0); the free list holds only
// trails without points, and every trail without points is on it. A stopped trail that loses
// its last point goes back on the list; points and colours for a trail that is not alive are
// ignored, so indices the library kept across a reset cannot revive a trail on the list.
#pragma once
#include "libs/inc/misc/math3d.h"

static const int MAX_TRAILS = 4000;
static const int TRAIL_POINTS = 16;

struct TrailPoint
{
  vec4f pos;
  vec4f prevPos; // at the start of the current update interval
  vec4f side;    // the ribbon's half-width offset here, world units
  vec4f vel;     // cells per second
  D3dColor color;
};

struct Trail
{
  TrailPoint points[TRAIL_POINTS]; // a ring; head is the newest
  int count;                       // live points, 0..16
  int head;
  int nextFree; // while on the free list; -1 ends it
  float width;  // half-size of the head sprite
  D3dColor color;
  bool stopped;

  bool isAlive() const { return count > 0; }
  void addPoint(vec4f pos, vec4f vel, vec4f side);
  void update(float dt);
  // The head sprite and the ribbon, f of the update period after the update, next to the
  // camera of cur_view_itm: count * 144 bytes, 2 * count triangles.
  void write(float f, char *dst) const;
};

extern Trail trails[MAX_TRAILS];
extern int trail_free_head;

void reset_trails();
// Updates every trail in index order; a stopped trail that loses its last point is freed.
void update_trails(float dt);
