// stats.cpp -- the statistics overlay laid out as rectangles and texts, without the device.
#include "host/stats.h"
#include <stdint.h>

namespace
{
// The top byte is alpha: SHADE is black at about a quarter opacity, BUDGET_BAND a green at about
// an eighth.
const D3dColor WHITE = 0xFFFFFFFF, SHADE = 0x40000000, BUDGET_BAND = 0x20008000;

void add_rect(DynArray<OverlayItem> &out, int x0, int y0, int x1, int y1, D3dColor color)
{
  OverlayItem &r = out.appendNew();
  r.x0 = x0;
  r.y0 = y0;
  r.x1 = x1;
  r.y1 = y1;
  r.color = color;
  r.alignX = r.alignY = 0;
  r.text = nullptr;
  r.formatted = "";
}

// A constant text, or (text null) the one made in formatted.
OverlayItem &add_text(DynArray<OverlayItem> &out, int x, int y, int alignX, int alignY, const char *text)
{
  // The returned reference is for filling formatted at once, since a later append may move the
  // array's storage.
  OverlayItem &t = out.appendNew();
  t.x0 = t.x1 = x;
  t.y0 = t.y1 = y;
  t.color = WHITE;
  t.alignX = alignX;
  t.alignY = alignY;
  t.text = text;
  t.formatted = "";
  return t;
}

// value * g / (2 * limit) in 64 bits: a stall of minutes in microseconds overflows 32.
int64_t graph_height(int value, int g, int limit) { return int64_t(value) * g / (2 * int64_t(limit)); }
}

// Reads exactly TIME_RING_SIZE entries; their order does not matter here, so no write position is
// needed.
RingStats ring_stats(const int *ring)
{
  RingStats s = {ring[0], ring[0], 0};
  int64_t sum = 0;
  for (int i = 0; i < TIME_RING_SIZE; i++)
  {
    s.max = ring[i] > s.max ? ring[i] : s.max;
    s.min = ring[i] < s.min ? ring[i] : s.min;
    sum += ring[i];
  }
  // Adding half the divisor rounds to nearest for non-negative samples: a sum of 300 over 200
  // entries gives 2, not 1.
  s.avg = int((sum + TIME_RING_SIZE / 2) / TIME_RING_SIZE);
  return s;
}

void layout_time_graph(DynArray<OverlayItem> &out, const int *ring, int writeIndex, int limit, int budget,
                       bool rightSide, int width, int height)
{
  if (limit < 1)
    limit = 1;
  int b = width / 400 < 2 ? 2 : width / 400;
  int g = height / 4;
  int x0 = rightSide ? width - TIME_RING_SIZE * b : 0;
  int x1 = x0 + TIME_RING_SIZE * b;
  add_rect(out, x0, 0, x1, g, SHADE);
  // A budget of 2 * limit fills the graph exactly; a larger one would rise above it, so the band
  // is left out.
  if (int64_t(budget) <= 2 * int64_t(limit))
    add_rect(out, x0, 0, x1, int(graph_height(budget, g, limit)), BUDGET_BAND);

  int peak = 0;
  for (int i = 0; i < TIME_RING_SIZE; i++)
    peak = ring[i] > peak ? ring[i] : peak;
  // The label goes on the first bar in ring order that reaches the peak, which is why the peak is
  // found in a separate pass beforehand.
  int labelAt = -1, labelHeight = 0;
  for (int i = 0; i < TIME_RING_SIZE; i++)
  {
    // The slot at writeIndex gets age 0 and the one before it nearly 1. % keeps the sign of a
    // negative operand, hence the second wrap: i = 4 with writeIndex = 5 gives -1, then 199, so
    // 0.995.
    float age = float(((i - writeIndex) % TIME_RING_SIZE + TIME_RING_SIZE) % TIME_RING_SIZE) / TIME_RING_SIZE;
    int64_t h = graph_height(ring[i], g, limit);
    // Clamped to the graph's height while still 64 bits wide; narrowing first could wrap a huge
    // value.
    int barHeight = int(h < g ? h : g);
    float level = 0.5f * age;
    vec4f rgb = ring[i] < budget ? make4(0, level, 0, 1) : make4(level, 0, 0, 1);
    // Bars stay at their ring index, so the brightness moves across the graph, not the bars. Each
    // is b - 1 wide, leaving a one-pixel gap.
    int bx = x0 + b / 2 + 1 + i * b;
    add_rect(out, bx, 0, bx + b - 1, barHeight, fromFloat4(rgb));
    if (labelAt < 0 && ring[i] >= peak)
    {
      labelAt = bx;
      labelHeight = barHeight;
    }
  }
  // Toward the middle of the screen, so the label stays on it.
  add_text(out, labelAt + (b - 2) / 2, labelHeight > g / 2 ? labelHeight : g / 2, rightSide ? 1 : -1, 1, nullptr)
      .formatted.format("%d", peak);
}

int layout_stats(DynArray<OverlayItem> &out, const LoopTiming &timing, int periodUsec, unsigned freeTexMem,
                 int width, int height, int cellHeight)
{
  const int G = cellHeight > 0 ? cellHeight : 1;
  // With height 1080 and G = 8 the scale is 1080 / 320 = 3, so a line L is 24 pixels and the box
  // is 288 by 336.
  const int s = height / (40 * G) < 1 ? 1 : height / (40 * G);
  const int L = G * s, W = width, H = height;
  const int half = G / 2;

  RingStats frame = ring_stats(timing.frame_time_ring);
  RingStats update = ring_stats(timing.update_time_ring);
  RingStats gpu = ring_stats(timing.gpu_load_ring);

  layout_time_graph(out, timing.frame_time_ring, timing.frame_ring_pos, periodUsec, periodUsec, true, W, H);
  // The average is drawn at half height, but the limit is kept from 1000 up to periodUsec, the
  // latter winning: an average of 300 uses 1000, and 20000 with a period of 16666 uses 16666.
  int updateLimit = update.avg > 1000 ? update.avg : 1000;
  layout_time_graph(out, timing.update_time_ring, timing.update_ring_pos, updateLimit < periodUsec ? updateLimit : periodUsec,
                    periodUsec, false, W, H);
  add_rect(out, W - 12 * L, H - 14 * L, W, H, SHADE);

  // Rows are counted down from the top edge; a number's row hangs below its line, a label is
  // centred on its line.
  const int labelX = W - 11 * L;
  auto label = [&](int down, const char *text) { add_text(out, labelX, H - down, -1, 0, text); };
  auto number = [&](int down, const char *fmt, int value) { add_text(out, W, H - down, 1, 1, nullptr).formatted.format(fmt, value); };
  number(0, "%d", timing.frames_per_second);
  add_text(out, labelX, H, -1, 1, "FPS");
  label(3 * L, "frame\ntime");
  label((6 * G + half) * s, "update\ntime");
  label(9 * L, "tex\nmem");
  number((G + half) * s, "%02d", frame.max);
  number((2 * G + half) * s, "%02d", frame.avg);
  number((3 * G + half) * s, "%02d", frame.min);
  number(5 * L, "%02d", update.max);
  number(6 * L, "%02d", update.avg);
  number(7 * L, "%02d", update.min);
  number((8 * G + half) * s, "%3d MB", int(freeTexMem >> 20));
  // The maximum is negative only when every sample is, and then the GPU rows are omitted; a single
  // reading of 0 brings them back.
  if (gpu.max >= 0)
  {
    label((11 * G + half) * s, "GPU\nload");
    number(10 * L, "%3d%%", gpu.max);
    number(11 * L, "%3d%%", gpu.avg);
    number(12 * L, "%3d%%", gpu.min);
  }
  return s;
}
