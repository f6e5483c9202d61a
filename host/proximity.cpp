// proximity.cpp -- the proximity grid: a bin per object by the size and place of its box, and box queries.
//
// An object's box lies in the fine cell that holds all of it, else in the coarse cell (offset by
// half a fine cell) that holds all of it, else in the overflow bin. So the objects a box touches
// are in the fine and coarse cells the box overlaps, or in the overflow bin.
#include "host/entityApi.h"

ProximityBin proximity[PROXIMITY_BINS];

namespace
{
// Cell coordinates are v / size - 0.4999999 rounded to nearest: floor but for values a hair
// below a boundary. NaN and values beyond the integers give INT_MIN, a cell like any other.
const float CELL_ROUND_BIAS = 0.4999999f;
const int FINE_CELLS = 32, COARSE_CELLS = 16;

// The cells of the box's corners, lanes (x0, z0, x1, z1).
inline vec4i fine_cells(vec4f box)
{
  return _mm_cvtps_epi32(_mm_sub_ps(_mm_mul_ps(box, _mm_set1_ps(1.0f / 8)), _mm_set1_ps(CELL_ROUND_BIAS)));
}
inline vec4i coarse_cells(vec4f box)
{
  vec4f shifted = _mm_add_ps(box, _mm_set1_ps(4));
  return _mm_cvtps_epi32(_mm_sub_ps(_mm_mul_ps(shifted, _mm_set1_ps(1.0f / 16)), _mm_set1_ps(CELL_ROUND_BIAS)));
}
// True when both corners are in one cell.
inline bool one_cell(vec4i c)
{
  vec4i other = _mm_shuffle_epi32(c, _MM_SHUFFLE(1, 0, 3, 2));
  return (_mm_movemask_epi8(_mm_cmpeq_epi32(c, other)) & 0xFF) == 0xFF;
}
inline int lane(vec4i c, int i)
{
  alignas(16) int v[4];
  _mm_store_si128((vec4i *)v, c);
  return v[i];
}

// Bin of a fine or coarse cell; the cell wraps by its low bits, negative ones too.
inline int fine_bin(unsigned row, unsigned column) { return int((row & 31) * FINE_CELLS + (column & 31)); }
inline int coarse_bin(unsigned row, unsigned column)
{
  return PROXIMITY_FINE_BINS + int((row & 15) * COARSE_CELLS + (column & 15));
}

int proximity_bin(vec4f box)
{
  vec4i f = fine_cells(box);
  if (one_cell(f))
    return fine_bin(lane(f, 1), lane(f, 0));
  vec4i c = coarse_cells(box);
  if (one_cell(c))
    return coarse_bin(lane(c, 1), lane(c, 0));
  return PROXIMITY_OVERFLOW_BIN;
}

inline bool in_a_bin(const Entity *e) { return e->proximityIndex >= 0 && e->proximityIndex < PROXIMITY_BINS; }

// Cells lo to hi, both included, at most limit: more would only visit cells again.
inline int span(int lo, int hi, int limit)
{
  int64_t n = int64_t(hi) - lo + 1;
  return n <= 0 ? 0 : n > limit ? limit : int(n);
}

// Appends the non-empty bins of the cells from corner (x0, z0) to corner (x1, z1), row by row.
template <class BinOf>
void collect_cells(DynArray<int> &bins, vec4i cells, int limit, BinOf bin_of)
{
  int x0 = lane(cells, 0), z0 = lane(cells, 1);
  int nx = span(x0, lane(cells, 2), limit), nz = span(z0, lane(cells, 3), limit);
  for (int r = 0; r < nz; r++)
    for (int c = 0; c < nx; c++)
    {
      int bin = bin_of(unsigned(z0) + r, unsigned(x0) + c);
      if (!proximity[bin].isEmpty())
        bins.append(bin);
    }
}
}

void update_proximity(Entity *e, vec4f box)
{
  int bin = proximity_bin(box);
  if (bin == e->proximityIndex)
    return;
  if (in_a_bin(e))
    proximity[e->proximityIndex].removeValueFast(e);
  proximity[bin].append(e);
  e->proximityIndex = bin;
}

void remove_proximity_object(Entity *e)
{
  if (!e || !in_a_bin(e))
    return;
  proximity[e->proximityIndex].removeValueFast(e);
  e->proximityIndex = -1;
}

void ProximityQuery::proximityQuery(vec4f box, bool noOverflow)
{
  bins.clear();
  collect_cells(bins, fine_cells(box), FINE_CELLS, fine_bin);
  collect_cells(bins, coarse_cells(box), COARSE_CELLS, coarse_bin);
  if (!noOverflow && !proximity[PROXIMITY_OVERFLOW_BIN].isEmpty())
    bins.append(PROXIMITY_OVERFLOW_BIN);
  curBin = 0;
  curElem = -1;
}
