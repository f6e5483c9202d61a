// stats.h -- the statistics overlay that F1 shows: graphs of the frame and update times, the frame
// rate, free texture memory and GPU load.
//
// Coordinates are the debug font's: pixels from the bottom-left corner, y upward. The box of
// numbers sits at the top right, 14 lines tall, its rows counted down from the top edge; the two
// graphs stand on the bottom edge, frame times on the right and update times on the left, a
// quarter of the screen high, their bars growing upward with the newest brightest.
#pragma once
#include "host/loopScheduler.h"
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/math3d.h"
#include "libs/inc/misc/utils.h"

// One thing an overlay draws: a solid rectangle, or a text at (x0, y0) aligned as the debug font
// aligns (-1 right of or above the point, 0 centred, 1 left of or below it). A text is a
// constant one, or one made for the item (a number).
struct OverlayItem
{
  int x0, y0, x1, y1;
  D3dColor color;
  int alignX, alignY;
  const char *text;         // null for a rectangle or a made text
  TempString<32> formatted; // the made text; empty otherwise

  const char *str() const { return text ? text : formatted.text; }
  bool isRect() const { return !text && !formatted.text[0]; }
};

struct RingStats
{
  int max, min, avg; // avg = (sum + 100) / 200
};
RingStats ring_stats(const int *ring);

// The bars of one ring: limit is the value drawn at half the graph's height, budget the value from
// which a bar turns red.
void layout_time_graph(DynArray<OverlayItem> &out, const int *ring, int writeIndex, int limit, int budget,
                       bool rightSide, int width, int height);

// Everything draw_stats draws for a back buffer of width by height and a font of glyph height
// cellHeight, at the scale it returns (height / (40 cellHeight), at least 1).
int layout_stats(DynArray<OverlayItem> &out, const LoopTiming &timing, int periodUsec, unsigned freeTexMem,
                 int width, int height, int cellHeight);

// Drawing, inside an open text block (Windows tree): the items in their order, and the overlay at
// its own scale (the text state is restored afterwards).
void draw_overlay_items(const DynArray<OverlayItem> &items);
void draw_stats();
