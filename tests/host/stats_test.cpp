// stats_test.cpp -- the statistics overlay's layout: ring statistics, the graphs' bars and their
// colours, the box and its rows, the GPU rows only with a reading; screenshot file names.
#include "host/screenshot.h"
#include "host/stats.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{
std::vector<OverlayItem> items(const DynArray<OverlayItem> &a) { return std::vector<OverlayItem>(a.data, a.data + a.size()); }

const OverlayItem *find_text(const std::vector<OverlayItem> &v, const char *text, size_t from = 0)
{
  for (size_t i = from; i < v.size(); i++)
    if (std::string(v[i].str()) == text)
      return &v[i];
  return nullptr;
}

std::vector<OverlayItem> graph(const int *ring, int writeIndex, int limit, int budget, bool right, int w, int h)
{
  DynArray<OverlayItem> out;
  layout_time_graph(out, ring, writeIndex, limit, budget, right, w, h);
  return items(out);
}
}

TEST(Stats, RingStatistics)
{
  int ring[TIME_RING_SIZE] = {};
  for (int i = 0; i < TIME_RING_SIZE; i++)
    ring[i] = i; // sum 19900: (19900 + 100) / 200 = 100
  RingStats s = ring_stats(ring);
  EXPECT_EQ(s.max, 199);
  EXPECT_EQ(s.min, 0);
  EXPECT_EQ(s.avg, 100);
  ring[5] = 99; // sum 19994: rounds down to 100 still; 19899 + 100 rounds to 99
  EXPECT_EQ(ring_stats(ring).avg, 100);
  for (int &v : ring)
    v = -1; // GPU ring without readings
  s = ring_stats(ring);
  EXPECT_EQ(s.max, -1);
  EXPECT_EQ(s.avg, 0) << "(-200 + 100) / 200 truncates toward zero";
}

// Bars are max(2, W / 400) wide: 640 gives 2; 200 of them start half a bar plus one pixel in.
TEST(Stats, BarGeometry)
{
  int ring[TIME_RING_SIZE] = {};
  ring[0] = 50000;
  struct Case
  {
    int w, h, barWidth;
  } cases[] = {{640, 480, 2}, {800, 600, 2}, {1280, 720, 3}, {1920, 1080, 4}};
  for (const Case &c : cases)
  {
    std::vector<OverlayItem> v = graph(ring, 1, 50000, 50000, true, c.w, c.h);
    int x0 = c.w - 200 * c.barWidth, g = c.h / 4;
    ASSERT_GE(v.size(), 202u);
    EXPECT_EQ(v[0].x0, x0) << c.w;
    EXPECT_EQ(v[0].x1, c.w);
    EXPECT_EQ(v[0].y1, g);
    EXPECT_EQ(v[1].y1, g / 2) << "the budget band at half the height when budget == limit";
    const OverlayItem &bar0 = v[2], &bar1 = v[3];
    EXPECT_EQ(bar0.x0, x0 + c.barWidth / 2 + 1) << c.w;
    EXPECT_EQ(bar0.x1 - bar0.x0, c.barWidth - 1);
    EXPECT_EQ(bar1.x0 - bar0.x0, c.barWidth);
    EXPECT_EQ(bar0.y0, 0);
    EXPECT_EQ(bar0.y1, g / 2) << "the limit reaches half the graph";
    std::vector<OverlayItem> left = graph(ring, 1, 50000, 50000, false, c.w, c.h);
    EXPECT_EQ(left[0].x0, 0);
    EXPECT_EQ(left[2].x0, c.barWidth / 2 + 1);
  }
}

// Heights are value * g / (2 limit) in 64 bits, capped at g: a stall of half an hour does not
// wrap around into a short or negative bar.
TEST(Stats, LongStallsCapAtTheTop)
{
  int ring[TIME_RING_SIZE] = {};
  ring[10] = 1800 * 1000000; // 30 minutes in microseconds
  ring[11] = 75000;
  std::vector<OverlayItem> v = graph(ring, 0, 50000, 50000, true, 1280, 720);
  EXPECT_EQ(v[2 + 10].y1, 180);
  EXPECT_EQ(v[2 + 11].y1, 135);
  // A budget far above twice the limit draws no band.
  v = graph(ring, 0, 1000, 2147483647, false, 1280, 720);
  EXPECT_EQ(v[1].y1, 0) << "the first bar follows the background at once";
  EXPECT_EQ(v.size(), 1u + 200 + 1);
}

// Colour by budget, scaled by age: 0 for the oldest (at the write index), nearly 1 for the newest.
TEST(Stats, BarColours)
{
  int ring[TIME_RING_SIZE] = {};
  for (int i = 0; i < TIME_RING_SIZE; i++)
    ring[i] = i % 2 ? 60000 : 1000;
  std::vector<OverlayItem> v = graph(ring, 100, 50000, 50000, true, 1280, 720);
  const OverlayItem *bars = &v[2];
  EXPECT_EQ(uint32_t(bars[100].color), 0xFF000000u) << "the oldest is black";
  EXPECT_EQ(uint32_t(bars[98].color), 0xFF007E00u) << "newest under budget: green 0.5 * 198/200";
  EXPECT_EQ(uint32_t(bars[99].color), 0xFF7F0000u) << "newest over budget: red";
  EXPECT_EQ(uint32_t(bars[150].color), 0xFF000000u | (uint32_t(32) << 8)) << "a quarter of the way";
}

// The first of the tallest entries gets its value as a label, at least at mid-height, toward the
// middle of the screen.
TEST(Stats, PeakLabel)
{
  int ring[TIME_RING_SIZE] = {};
  ring[7] = 30000;
  ring[9] = 30000;
  std::vector<OverlayItem> v = graph(ring, 0, 50000, 50000, true, 1280, 720);
  const OverlayItem *label = find_text(v, "30000");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->x0, v[2 + 7].x0 + (3 - 2) / 2);
  EXPECT_EQ(label->y0, 90) << "max(bar height 54, g / 2)";
  EXPECT_EQ(label->alignX, 1);
  EXPECT_EQ(label->alignY, 1);
  v = graph(ring, 0, 50000, 50000, false, 1280, 720);
  EXPECT_EQ(find_text(v, "30000")->alignX, -1);
  int zeros[TIME_RING_SIZE] = {};
  EXPECT_TRUE(find_text(graph(zeros, 0, 50000, 50000, false, 1280, 720), "0")) << "an empty ring labels its first bar";
}

// The box at the top right and its rows counted down from the top edge; the update graph's scale
// is the average update time, at least 1 ms, at most the period.
TEST(Stats, Overlay)
{
  LoopTiming t;
  t.frames_per_second = 60;
  for (int i = 0; i < TIME_RING_SIZE; i++)
  {
    t.frame_time_ring[i] = 16000 + i;
    t.update_time_ring[i] = 300;
    t.gpu_load_ring[i] = -1;
  }
  DynArray<OverlayItem> out;
  int s = layout_stats(out, t, 50000, 300u << 20, 1280, 720, 12);
  std::vector<OverlayItem> v = items(out);
  EXPECT_EQ(s, 1) << "720 / (40 * 12)";
  const int L = 12;
  // The frame graph: background, band, 200 bars, label. Then the update graph, whose budget of
  // 50000 over a limit of 1000 draws no band: its first bar follows the background.
  const OverlayItem &updateBg = v[203];
  EXPECT_EQ(updateBg.x0, 0);
  EXPECT_EQ(v[204].x0, 3 / 2 + 1);
  EXPECT_EQ(v[204].y1, 180 * 300 / 2000) << "300 us over a limit of 1 ms";
  const size_t boxAt = 405;
  ASSERT_GT(v.size(), boxAt);
  const OverlayItem *box = &v[boxAt];
  EXPECT_EQ(box->x0, 1280 - 12 * L);
  EXPECT_EQ(box->y0, 720 - 14 * L);
  EXPECT_EQ(box->y1, 720);
  EXPECT_EQ(uint32_t(box->color), 0x40000000u);
  const OverlayItem *fps = find_text(v, "60"), *label = find_text(v, "FPS");
  ASSERT_TRUE(fps && label);
  EXPECT_EQ(fps->x0, 1280);
  EXPECT_EQ(fps->y0, 720);
  EXPECT_EQ(label->x0, 1280 - 11 * L);
  EXPECT_EQ(find_text(v, "16199", boxAt)->y0, 720 - 18) << "frame maximum at 1.5 lines";
  EXPECT_EQ(find_text(v, "16000")->y0, 720 - 42) << "frame minimum at 3.5 lines";
  EXPECT_EQ(find_text(v, "update\ntime")->y0, 720 - 78);
  EXPECT_EQ(find_text(v, "300 MB")->y0, 720 - 102);
  EXPECT_FALSE(find_text(v, "GPU\nload")) << "no GPU rows without a reading";
  for (size_t i = boxAt + 1; i < v.size(); i++)
  {
    EXPECT_LE(v[i].y0, 720) << v[i].str();
    EXPECT_GE(v[i].y0, 720 - 14 * L) << v[i].str();
  }

  t.gpu_load_ring[3] = 40;
  out.clear();
  layout_stats(out, t, 50000, 0, 1280, 960, 12);
  v = items(out);
  const int L2 = 24; // 960 / 480 = scale 2
  ASSERT_TRUE(find_text(v, "GPU\nload"));
  EXPECT_EQ(find_text(v, "GPU\nload")->y0, 960 - (11 * 12 + 6) * 2);
  EXPECT_EQ(find_text(v, " 40%")->y0, 960 - 10 * L2);
  EXPECT_EQ(find_text(v, " -1%")->y0, 960 - 12 * L2);
}

TEST(Screenshot, Names)
{
  struct tm t = {};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 9;
  t.tm_hour = 8;
  t.tm_min = 5;
  t.tm_sec = 3;
  static std::set<std::string> taken;
  auto exists = [](const char *name) { return taken.count(name) > 0; };
  char name[64];
  screenshot_name(&t, exists, name, sizeof name);
  EXPECT_STREQ(name, "shots/shot2024_01_09_08_05_03.png");
  taken.insert(name);
  screenshot_name(&t, exists, name, sizeof name);
  EXPECT_STREQ(name, "shots/shot2024_01_09_08_05_03_2.png") << "a second shot in the same second";
  taken.insert(name);
  screenshot_name(&t, exists, name, sizeof name);
  EXPECT_STREQ(name, "shots/shot2024_01_09_08_05_03_3.png");
  screenshot_name(nullptr, exists, name, sizeof name);
  EXPECT_STREQ(name, "shots/shot.png");
}
