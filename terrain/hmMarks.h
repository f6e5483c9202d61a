// hmMarks.h -- placement bookkeeping: the mark byte of each cell, rectangle, circle and water
// cell sets, and the walk over the world as a grid of square cells.
//
// Marking a cell: byte = bits | (byte & ~mask). Testing a cell: (byte & mask) == value.
// The marking calls take (bits, mask), the tests (mask, value).
#pragma once

// Rectangle: x0..x1 by z0..z1, both ends included, indices wrapping; empty when x1 < x0 or z1 < z0.
void mark_rect(int x0, int z0, int x1, int z1, unsigned bits, unsigned mask);
// Circle: radius <= 1 the one cell at the rounded centre, else every grid point closer than
// radius. Returns null, or why nothing was done (a coordinate or radius that is not finite, a
// radius above 1024).
const char *mark_circle(float x, float z, float radius, unsigned bits, unsigned mask);
// Every cell whose water is deeper than min_depth.
void mark_water(float min_depth, unsigned bits, unsigned mask);
bool test_rect_mark(int x0, int z0, int x1, int z1, unsigned mask, unsigned value);
// False also when mark_circle would refuse the circle.
bool test_circle_mark(float x, float z, float radius, unsigned mask, unsigned value);

struct IWalkMapGrid
{
  virtual void on_map_grid_walk(float x, float z, float cell_size) = 0;
};

// What GenMapCellPoints hands its points to.
struct IMapPointReceiver
{
  virtual void on_map_point(float x, float z) = 0;
};

// Scatters count random points into each visited cell: two draws per point.
struct GenMapCellPoints : IWalkMapGrid
{
  IMapPointReceiver *receiver;
  int count;
  void on_map_grid_walk(float x, float z, float cell_size) override;
};

// Cells of size 2^level: level >= 8 the whole world once; below 0, 2^-level cells per unit,
// down to WALK_MIN_LEVEL (finer grids are refused: 2^-level squared calls per cell).
enum { WALK_MIN_LEVEL = -4 };
const char *walk_map_grid(int level, IWalkMapGrid &visitor);
