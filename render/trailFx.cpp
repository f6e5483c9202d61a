// trailFx.cpp -- the trail table: starting, extending, stopping and killing trails, their update
// and their camera-facing ribbons.
#include "render/trailFx.h"
#include "render/commonFx.h"
#include "render/fxVertex.h"
#include "render/sceneView.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/rnd.h"

// Keeps a fixed table of trails, each a ring of points with the newest at head and older ones at
// rising indices, wrapping at the end. add_trail_fx takes a slot from the free list threaded
// through nextFree, add_trail_point extends the trail, update_trails moves its points and
// Trail::write turns them into quads. A count of 0 marks a free slot. reset_trails has to run
// before the first trail, as it builds the free list.
Trail trails[MAX_TRAILS];
int trail_free_head = -1; // nothing to take before the first reset

static const float RIBBON_DU = 1.0f / TRAIL_POINTS;

// Back on the free list, without points.
static void free_trail(int index)
{
  Trail &tr = trails[index];
  tr.count = 0;
  tr.head = 0;
  tr.stopped = false;
  tr.nextFree = trail_free_head;
  trail_free_head = index;
}

void reset_trails()
{
  for (int i = 0; i < MAX_TRAILS; i++)
  {
    Trail &tr = trails[i];
    tr.count = 0;
    tr.head = 0;
    tr.stopped = false;
    tr.nextFree = i + 1 < MAX_TRAILS ? i + 1 : -1;
  }
  trail_free_head = 0;
}

void Trail::addPoint(vec4f p, vec4f v, vec4f s)
{
  int old = head;
  head = head > 0 ? head - 1 : TRAIL_POINTS - 1; // over the oldest when the ring is full
  TrailPoint &pt = points[head];
  if (count > 0)
  {
    count = minInt(count + 1, TRAIL_POINTS);
    // Until the next update both points share prevPos, so at f = 0 the new segment has no length
    // and it grows out of the old head as f rises.
    pt.prevPos = points[old].prevPos;
    pt.pos = wrap_near(p, pt.prevPos);
  }
  else
  {
    count = 1;
    pt.pos = pt.prevPos = p;
  }
  pt.side = s;
  pt.vel = v;
  pt.color = color;
}

void Trail::update(float dt)
{
  // Re-anchored as a whole: the head into [0, 256) on x and z, the rest by the same amount.
  vec4f h = points[head].pos;
  // A head at x 300 gives floor(1.17) = 1 and a shift of -256, landing at 44; at x -10 the shift
  // is +256.
  vec4f shift = make4(-256 * floorf(getX(h) * 0.00390625f), 0, -256 * floorf(getZ(h) * 0.00390625f), 0);
  for (int i = 0, at = head; i < count; i++, at = (at + 1) % TRAIL_POINTS)
  {
    TrailPoint &pt = points[at];
    // prevPos takes the same shift as pos, or the blend in write would sweep across 256 units.
    pt.prevPos = pt.pos + shift;
    pt.pos = pt.pos + pt.vel * dt + shift;
  }
}

void update_trails(float dt)
{
  for (int i = 0; i < MAX_TRAILS; i++)
  {
    Trail &tr = trails[i];
    if (tr.count == 0)
      continue;
    // Lowering count drops the oldest point, so a stopped trail shortens by one each update from
    // its tail.
    if (tr.stopped && --tr.count == 0)
    {
      free_trail(i);
      continue;
    }
    tr.update(dt);
  }
}

void Trail::write(float f, char *dst) const
{
  const Matrix44 &view = cur_view_itm;
  const TrailPoint &hp = points[head];
  vec4f p = lerp4(hp.prevPos, hp.pos, f);
  // The head's offset serves all the points, so the ribbon stays in one piece across the world's
  // edge.
  vec4f o = wrap_offset(p, view.row[3]);
  vec4f t = p + o;
  vec4f r = view.row[0] * width, u = view.row[1] * width;
  // The head's square is 2 * width across. With it the trail writes count quads in all, for which
  // dst needs room.
  stream_quad(dst, ribbon_vertex(t - r + u, hp.color, 0, 0.25f), ribbon_vertex(t - r - u, hp.color, 0, 0.5f),
              ribbon_vertex(t + r + u, hp.color, 0.125f, 0.25f), ribbon_vertex(t + r - u, hp.color, 0.125f, 0.5f));
  dst += FX_QUAD_BYTES;

  vec4f c = t, side = hp.side;
  D3dColor col = hp.color;
  // At f = 1 the head has moved one step along the texture, the place it keeps as second point
  // once another is added and f restarts at 0.
  float tu = f * RIBBON_DU;
  for (int i = 1, at = (head + 1) % TRAIL_POINTS; i < count; i++, at = (at + 1) % TRAIL_POINTS)
  {
    const TrailPoint &pt = points[at];
    vec4f q = lerp4(pt.prevPos, pt.pos, f) + o;
    stream_quad(dst, ribbon_vertex(c + side, col, tu, 0), ribbon_vertex(c - side, col, tu, 0.25f),
                ribbon_vertex(q + pt.side, pt.color, tu + RIBBON_DU, 0),
                ribbon_vertex(q - pt.side, pt.color, tu + RIBBON_DU, 0.25f));
    dst += FX_QUAD_BYTES;
    c = q;
    side = pt.side;
    col = pt.color;
    tu += RIBBON_DU;
  }
}

int add_trail_fx(vec4f pos, vec4f vel, vec4f side, float width, D3dColor color)
{
  int index = trail_free_head;
  if (index < 0)
    return -1;
  Trail &tr = trails[index];
  G_ASSERT(!tr.isAlive());
  trail_free_head = tr.nextFree;
  tr.width = width;
  tr.color = color;
  tr.stopped = false;
  tr.addPoint(pos, vel, side);
  return index;
}

// The trail of a valid index that is alive, else null.
static Trail *live_trail(int index)
{
  // The unsigned comparison also rejects negatives, so the -1 of a full table can be passed in.
  if (unsigned(index) >= unsigned(MAX_TRAILS) || !trails[index].isAlive())
    return nullptr;
  return &trails[index];
}

void add_trail_point(int index, vec4f pos, vec4f vel, vec4f side)
{
  if (Trail *tr = live_trail(index))
    tr->addPoint(pos, vel, side);
}

void set_trail_color(int index, D3dColor color)
{
  if (Trail *tr = live_trail(index))
    tr->color = color;
}

void stop_trail_fx(int index)
{
  if (Trail *tr = live_trail(index))
    tr->stopped = true;
}

void kill_trail_fx(int index)
{
  // Freeing a slot that is already free would link it into the list twice.
  if (live_trail(index))
    free_trail(index);
}
