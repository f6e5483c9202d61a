// hmMarks.cpp -- the mark byte of the surface cells and the map-grid walk.
#include "terrain/hmMarks.h"
#include "terrain/hmData.h"
#include "terrain/hmGen.h"
#include "terrain/hmUtil.h"
#include "libs/inc/misc/rnd.h"

using namespace HeightmapData;

namespace
{
// Rewrites and tests the top byte of the cells' flags over sets of cells, and walks the world as a
// grid. Marking and testing share the walkers forRect and forCircle: a marking callback returns
// true to keep going, while a test returns its result, so the walk stops at the first cell that
// fails. The grid walk is separate and only hands squares to its visitor.
inline void markCell(Surface &cell, unsigned bits, unsigned mask)
{
  // Mask 0 only adds bits. Byte 0x35 with bits 0x02 and mask 0x0f becomes 0x32.
  unsigned byte = (bits | (cell.marks() & ~mask)) & 255;
  cell.flags = (cell.flags & 0x00ffffffu) | (byte << SURF_MARK_SHIFT);
}

inline bool testCell(const Surface &cell, unsigned mask, unsigned value) { return (cell.marks() & mask) == value; }

// f(cell) for the rectangle's cells, rows in order, until f returns false.
template <class F> bool forRect(int x0, int z0, int x1, int z1, F f)
{
  int nx = spanCount(x0, x1), nz = spanCount(z0, z1);
  for (int j = 0; j < nz; j++)
    for (int i = 0; i < nx; i++)
      if (!f(surface[cellIndex(x0 + i, z0 + j)]))
        return false;
  // An empty rectangle also ends here, so test_rect_mark() passes on it.
  return true;
}

template <class F> bool forCircle(float x, float z, float radius, F f)
{
  // A small circle between grid points could hold none of them: radius 0.5 around (0.5, 0.5)
  // misses all four corners.
  if (radius <= 1)
    return f(surfaceAt(roundInt(x), roundInt(z)));
  // A wide circle can wrap onto a cell twice; repeating a mark gives the same byte.
  return forCirclePoints(x, z, radius, [&](int cx, int cz, float) { return f(surfaceAt(cx, cz)); });
}
}

void mark_rect(int x0, int z0, int x1, int z1, unsigned bits, unsigned mask)
{
  forRect(x0, z0, x1, z1, [=](Surface &c) {
    markCell(c, bits, mask);
    return true;
  });
}

const char *mark_circle(float x, float z, float radius, unsigned bits, unsigned mask)
{
  if (const char *refusal = circleRefusal("mark_circle", x, z, radius))
    return refusal;
  forCircle(x, z, radius, [=](Surface &c) {
    markCell(c, bits, mask);
    return true;
  });
  return nullptr;
}

void mark_water(float min_depth, unsigned bits, unsigned mask)
{
  const Water *w = &water[0][0];
  for (int i = 0; i < HMAP_CELLS; i++)
    if (w[i].depth > min_depth)
      markCell(surface[i], bits, mask);
}

bool test_rect_mark(int x0, int z0, int x1, int z1, unsigned mask, unsigned value)
{
  return forRect(x0, z0, x1, z1, [=](Surface &c) { return testCell(c, mask, value); });
}

bool test_circle_mark(float x, float z, float radius, unsigned mask, unsigned value)
{
  if (circleRefusal("test_circle_mark", x, z, radius))
    return false;
  return forCircle(x, z, radius, [=](Surface &c) { return testCell(c, mask, value); });
}

const char *walk_map_grid(int level, IWalkMapGrid &visitor)
{
  // Taken first, so that a large level never reaches the shift below.
  if (level >= HMAP_SIZE_SHIFT)
    visitor.on_map_grid_walk(0, 0, HMAP_SIZE);
  else if (level >= 0)
  {
    int s = 1 << level;
    for (int z = 0; z < HMAP_SIZE; z += s)
      for (int x = 0; x < HMAP_SIZE; x += s)
        visitor.on_map_grid_walk(float(x), float(z), float(s));
  }
  else if (level >= WALK_MIN_LEVEL)
  {
    // Level -2 gives s = 4 and n = 1024: cells of size 0.25, about a million calls.
    int s = 1 << -level, n = HMAP_SIZE * s;
    float fs = float(s);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++)
        visitor.on_map_grid_walk(float(j) / fs, float(i) / fs, 1 / fs);
  }
  else
    return "walk_map_grid: levels below -4 make more than 2^24 cells";
  return nullptr;
}

void GenMapCellPoints::on_map_grid_walk(float x, float z, float cell_size)
{
  for (int i = 0; i < count; i++)
  {
    // Two statements fix the draw order, x before z; as call arguments their order would be
    // unspecified.
    float r1 = lcg_frnd(game_rnd_seed);
    float r2 = lcg_frnd(game_rnd_seed);
    receiver->on_map_point(x + cell_size * r1, z + cell_size * r2);
  }
}
