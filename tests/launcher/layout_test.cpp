// layout_test.cpp -- the box layout: lengths, distribution of free space, measuring, scaling,
// and the launcher's own 640 by 480 screen.
#include "tests/launcher/fakes.h"
#include "launcher/settingsScreen.h"
#include <gtest/gtest.h>

namespace
{

// Node trees are built by hand, measured or placed, and their outer, box and content rectangles
// compared with pixel values worked out in advance. The outer rectangle holds margins and borders,
// the box holds the insets, and the content lies inside those. With a GuiScreen, the renderer's
// size picks a whole scale and so the unit; with a null screen the unit is 8 pixels. The last
// fixture lays out the real launcher screen through the global gui_screen, so its positions depend
// on the same rules the small trees check.
GuiLen u(float v) { return GuiLen::units(v); }
GuiLen px(float v) { return GuiLen::pixels(v); }
// A default-constructed length is the auto one. It has no size of its own: eval returns the
// caller's fallback, and placing gives it a share of the free space.
const GuiLen AUTO;

void expect_rect(const GuiRect &r, float left, float top, float right, float bottom, const char *what)
{
  EXPECT_FLOAT_EQ(r.left, left) << what;
  EXPECT_FLOAT_EQ(r.top, top) << what;
  EXPECT_FLOAT_EQ(r.right, right) << what;
  EXPECT_FLOAT_EQ(r.bottom, bottom) << what;
}

// eval takes the unit size, the parent's width and height, and the value for auto. With unit 16
// and a parent of 400 by 300, 1.5 units are 24, 50 percent of the width is 200 and 25 percent of
// the height is 75. An unknown mode ends the process, so it runs in a death test.
TEST(GuiLenEval, Modes)
{
  struct Case
  {
    GuiLen len;
    float want;
  } cases[] = {{AUTO, -7}, {px(3), 3}, {u(1.5f), 24}, {GuiLen(50, GUILEN_PERCENT_W), 200}, {GuiLen(25, GUILEN_PERCENT_H), 75}};
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(c.len.eval(16, 400, 300, -7), c.want) << c.len.mode;
  EXPECT_EXIT(GuiLen(1, 9).eval(16, 0, 0, 0), ::testing::ExitedWithCode(100), "failed ASSERT\\(!\"unknown GuiLen mode\"\\)");
}

// Two values mean top and bottom, then both sides; three mean top, sides, bottom; four run top,
// left, right, bottom, which is not the clockwise order of CSS.
TEST(GuiLenQuadForms, Order)
{
  GuiLenQuad two(px(1), px(2)), three(px(1), px(2), px(3)), four(px(1), px(2), px(3), px(4));
  float t[3][4] = {{1, 2, 2, 1}, {1, 2, 2, 3}, {1, 2, 3, 4}};
  const GuiLenQuad *q[3] = {&two, &three, &four};
  for (int i = 0; i < 3; i++)
  {
    EXPECT_EQ(q[i]->top.value, t[i][0]);
    EXPECT_EQ(q[i]->left.value, t[i][1]);
    EXPECT_EQ(q[i]->right.value, t[i][2]);
    EXPECT_EQ(q[i]->bottom.value, t[i][3]);
  }
}

// The scale is the smaller of 700 / 320 and 500 / 240, rounded down to 2, so the root takes 640 by
// 480. The 60 and 20 pixels left over are halved by the auto margins into 30 and 10, and the outer
// rectangle, margins included, fills the whole area.
TEST(Layout, RootCentredInLargerArea)
{
  RecordingRenderer r;
  r.w = 700, r.h = 500;
  GuiNode *root = new GuiNode;
  root->width = u(40), root->height = u(30), root->margin = AUTO;
  GuiScreen s(&r, root, 40, 30);
  EXPECT_EQ(s.scale, 2);
  EXPECT_FLOAT_EQ(s.unitSize(), 16);
  expect_rect(root->boxRect, 30, 10, 670, 490, "root box");
  expect_rect(root->outerRect, 0, 0, 700, 500, "root outer");
}

TEST(Layout, ScaleIsWholeMultipleOfTheFont)
{
  struct Case
  {
    // The tighter axis decides: 1280 by 720 allows 4 across but only 3 down. 639 falls one pixel
    // short of 2 * 320 and drops to 1. Areas too small for one whole step, even 0 by 0, still get
    // 1.
    int w, h, scale;
  } cases[] = {{640, 480, 2}, {700, 500, 2}, {639, 480, 1}, {1280, 720, 3}, {1920, 1080, 4}, {100, 100, 1}, {0, 0, 1}};
  for (const Case &c : cases)
  {
    RecordingRenderer r;
    r.w = c.w, r.h = c.h;
    GuiScreen s(&r, new GuiNode, 40, 30);
    EXPECT_EQ(s.scale, c.scale) << c.w << "x" << c.h;
  }
}

// A parent 15 units wide at the origin, placed without a screen (unit 8).
struct ParentFixture : ::testing::Test
{
  GuiNode parent;
  // Allocated with new and handed to the parent in SetUp; the fixture does not delete it.
  GuiNode *child = new GuiNode;
  void SetUp() override
  {
    parent.width = u(15), parent.height = u(3);
    parent.margin = px(0);
    parent.addChild(child, -1);
  }
  void place() { parent.place(nullptr); }
};

TEST_F(ParentFixture, NegativeMarginMovesPastTheRightEdge)
{
  child->width = u(2), child->height = u(2);
  // The auto left margin takes what remains: 15 - 2 + 2.5 = 15.5 units, so the child starts beyond
  // the parent's 15. Vertically, one free unit is split between two auto margins.
  child->margin = GuiLenQuad(AUTO, AUTO, u(-2.5f), AUTO);
  place();
  EXPECT_FLOAT_EQ(child->boxRect.left, 15.5f * 8);
  EXPECT_FLOAT_EQ(child->boxRect.right, 17.5f * 8);
  EXPECT_FLOAT_EQ(child->boxRect.top, 0.5f * 8); // centred vertically
}

TEST_F(ParentFixture, NoFreeSpaceKeepsTotalAndOverflowsRight)
{
  child->width = u(20), child->height = u(1);
  // The child is 5 units wider than its parent. The auto margins become 0 rather than negative, so
  // the child starts at the left edge and is not centred at -20 pixels.
  child->margin = GuiLenQuad(px(0), AUTO, AUTO, px(0));
  place();
  EXPECT_FLOAT_EQ(child->outerRect.left, 0);
  EXPECT_FLOAT_EQ(child->outerRect.right, 160);
  EXPECT_FLOAT_EQ(child->boxRect.left, 0);
}

TEST_F(ParentFixture, BordersInsetsAndOffsets)
{
  child->width = px(10), child->height = px(6);
  child->margin = px(2);
  child->border = GuiLenQuad(px(1), px(2), px(3), px(4));
  child->inset = px(1);
  child->offsetX = px(5), child->offsetY = u(1);
  place();
  // Offsets move the finished rectangles without changing their size. Left to right the sum is
  // margin, border, inset, content, inset, border, margin, starting at 5; the top starts at one
  // unit, 8.
  expect_rect(child->outerRect, 5, 8, 5 + 2 + 2 + 1 + 10 + 1 + 3 + 2, 8 + 2 + 1 + 1 + 6 + 1 + 4 + 2, "outer");
  // The box leaves out margin and border but keeps the insets: left is 5 + 2 + 2 = 9, and the
  // width 1 + 10 + 1 = 12.
  expect_rect(child->boxRect, 9, 11, 9 + 12, 11 + 8, "box");
  expect_rect(child->contentRect, 10, 12, 20, 18, "content");
  EXPECT_FLOAT_EQ(child->borderWidths[2], 3);
}

TEST_F(ParentFixture, AutoInsetsShareFreeSpaceWithAutoMargins)
{
  // The 12 free units go to two auto lengths, the left margin and the left inset, 6 each. The box
  // starts after the margin and the content after the inset, so only the content touches the right
  // edge.
  child->width = u(3), child->height = u(3);
  child->margin = GuiLenQuad(px(0), AUTO, px(0), px(0));
  child->inset = GuiLenQuad(px(0), AUTO, px(0), px(0));
  place();
  EXPECT_FLOAT_EQ(child->boxRect.left, 6 * 8);        // (15 - 3) / 2 units each
  EXPECT_FLOAT_EQ(child->contentRect.left, 12 * 8);
  EXPECT_FLOAT_EQ(child->contentRect.right, 15 * 8);
}

TEST(Layout, PercentOfParent)
{
  GuiNode parent;
  parent.width = px(400), parent.height = px(100), parent.margin = px(0);
  GuiNode *c = new GuiNode;
  // The percentage names its own axis: the height is half of the parent's width, 200, although the
  // parent is only 100 high.
  c->width = GuiLen(50, GUILEN_PERCENT_W), c->height = GuiLen(50, GUILEN_PERCENT_W); // height of the width
  c->margin = px(0);
  parent.addChild(c, -1);
  parent.place(nullptr);
  EXPECT_FLOAT_EQ(c->boxRect.width(), 200);
  EXPECT_FLOAT_EQ(c->boxRect.height(), 200);
}

TEST(Layout, MeasureWithPercentMargins)
{
  struct Case
  {
    // Measuring has no parent size yet, so it solves for the total in which the margins take their
    // percentage: 100 / (1 - 0.5) = 200. At 60 + 40 nothing would be left for the content, so the
    // percentages are ignored and 100 stays.
    float left, right, want;
  } cases[] = {{50, 0, 200}, {60, 40, 100}, {0, 0, 100}, {25, 25, 200}};
  for (const Case &c : cases)
  {
    GuiNode n;
    n.width = px(100), n.height = px(10);
    n.margin = GuiLenQuad(px(0), GuiLen(c.left, GUILEN_PERCENT_W), GuiLen(c.right, GUILEN_PERCENT_W), px(0));
    float w, h;
    n.measure(nullptr, w, h);
    EXPECT_FLOAT_EQ(w, c.want) << c.left << "+" << c.right;
    EXPECT_FLOAT_EQ(h, 10);
  }
  GuiNode n;
  n.width = px(10), n.height = px(10);
  // Only the top margin counts, giving 10 / (1 - 0.5) = 20 in height. The left one refers to the
  // height, so it adds nothing to the measured width.
  n.margin = GuiLenQuad(GuiLen(50, GUILEN_PERCENT_H), GuiLen(50, GUILEN_PERCENT_H), px(0), px(0)); // left: the other axis's
  float w, h;
  n.measure(nullptr, w, h);
  EXPECT_FLOAT_EQ(w, 10);
  EXPECT_FLOAT_EQ(h, 20);
  n.margin.left = GuiLen(1, 7);
  EXPECT_EXIT(n.measure(nullptr, w, h), ::testing::ExitedWithCode(100), "failed ASSERT\\(!\"unknown GuiLen mode\"\\)");
}

TEST(Layout, AutoSizeFromTextAndChildren)
{
  RecordingRenderer r;
  GuiNode *root = new GuiNode;
  GuiScreen s(&r, root, 40, 30); // scale 2, unit 16
  GuiNode *label = new GuiNode;
  label->text = "Start";
  label->textScale = 3;
  float w, h;
  root->addChild(label, -1);
  label->measure(&s, w, h);
  EXPECT_FLOAT_EQ(w, 5 * 6 * 6); // five characters at text scale 3 x screen scale 2
  EXPECT_FLOAT_EQ(h, 8 * 6);
  // A fixed width replaces the text's 180 with 11 * 16 = 176; the height is still auto and keeps
  // coming from the text.
  label->width = u(11);
  label->measure(&s, w, h);
  EXPECT_FLOAT_EQ(w, 176);
  EXPECT_FLOAT_EQ(h, 48);
  // Children overlap: the parent's content is the largest of them and its own text.
  GuiNode *box = new GuiNode;
  root->addChild(box, -1);
  GuiNode *a = new GuiNode, *b = new GuiNode;
  a->width = u(2), a->height = u(5);
  // The margin belongs to the child's measured size: 4 * 16 + 3 = 67 wide. Width comes from b and
  // height from a, 5 * 16 = 80. Pixel lengths are not multiplied by the screen scale.
  b->width = u(4), b->height = u(1), b->margin = GuiLenQuad(px(0), px(3), px(0), px(0));
  box->addChild(a, -1);
  box->addChild(b, -1);
  box->measure(&s, w, h);
  EXPECT_FLOAT_EQ(w, 67);
  EXPECT_FLOAT_EQ(h, 80);
}

// The launcher's screen at its default client size: one unit is 16 pixels.
struct LauncherLayout : ::testing::Test
{
  RecordingRenderer r;
  void SetUp() override
  {
    register_std_behaviours();
    // A global that starting the launcher with a font changes, so it is set before the screen
    // computes its scale; 8 gives scale 2 at 640 by 480.
    gui_unit_pixels = 8;
    gui_screen = new GuiScreen(&r, build_launcher_screen(), 40, 30);
  }
  void TearDown() override
  {
    delete gui_screen;
    gui_screen = nullptr;
  }
  GuiNode *node(int id) { return gui_screen->root->findById(id); }
};

TEST_F(LauncherLayout, ScreenInSixteenPixelUnits)
{
  EXPECT_EQ(gui_screen->scale, 2);
  expect_rect(gui_screen->root->boxRect, 0, 0, 640, 480, "root");
  expect_rect(node(CMD_START)->boxRect, 444, 364, 624, 448, "Start");
  expect_rect(node(CMD_QUIT)->boxRect, 16, 364, 196, 448, "Quit");
  expect_rect(node(CMD_VISIT_SITE)->boxRect, 214, 364, 426, 448, "Visit site");
  expect_rect(node(CMD_START)->findByName(".normal")->boxRect, 446, 366, 622, 446, "Start face");
  // Same size as the normal face but 2 pixels further right and down, one font pixel at scale 2,
  // so the button seems to sink.
  expect_rect(node(CMD_START)->findByName(".pressed")->boxRect, 448, 368, 624, 448, "Start pressed face");
  struct Box
  {
    int id;
    // Rows are 48 high but start 40 apart, so neighbours overlap by 8 pixels. A 36 pixel box is
    // centred in its row: (48 - 36) / 2 = 6.
    float rowTop, left;
  } boxes[] = {{CMD_FULLSCREEN, 104, 404}, {CMD_VSYNC, 144, 404},          {CMD_QUALITY_LOW, 184, 404},
               {CMD_QUALITY_HIGH, 184, 444}, {CMD_ANTIALIASING, 224, 404},  {CMD_LAND_SHADOWS_0, 264, 404},
               {CMD_LAND_SHADOWS_1, 264, 444}, {CMD_LAND_SHADOWS_2, 264, 484}, {CMD_OBJECT_SHADOWS, 304, 404}};
  for (const Box &b : boxes)
  {
    GuiNode *n = node(b.id);
    expect_rect(n->boxRect, b.left, b.rowTop + 6, b.left + 36, b.rowTop + 42, "option box");
    expect_rect(n->findByName(".over")->boxRect, b.left + 2, b.rowTop + 8, b.left + 34, b.rowTop + 40, "face");
    // The row ends at 440, yet the second and third boxes of a row start at 444 and 484: children
    // may lie outside their parent's box.
    expect_rect(n->parent->boxRect, 200, b.rowTop, 440, b.rowTop + 48, "row");
  }
  EXPECT_FLOAT_EQ(node(CMD_FULLSCREEN)->findByName(".normal")->borderWidths[0], 2);
}

TEST_F(LauncherLayout, LabelsAndResize)
{
  GuiNode *title = nullptr, *version = nullptr, *fullscreen = nullptr;
  GuiNode *root = gui_screen->root;
  // These labels are looked up by their text, so a changed caption fails at the ASSERT_TRUE below
  // instead of through a null pointer.
  for (int i = 0; i < root->children.size(); i++)
  {
    if (!strcmp(root->children[i]->text, "Velmora"))
      title = root->children[i];
    if (!strcmp(root->children[i]->text, "Version 0.16 DEMO"))
      version = root->children[i];
  }
  GuiNode *row = node(CMD_FULLSCREEN)->parent;
  for (int i = 0; i < row->children.size(); i++)
    if (row->children[i]->text[0])
      fullscreen = row->children[i];
  ASSERT_TRUE(title && version && fullscreen);
  float titleW = 7 * 6 * 8; // "Velmora" at text scale 4 x 2
  expect_rect(title->boxRect, (640 - titleW) / 2, 16, (640 + titleW) / 2, 80, "title");
  EXPECT_FLOAT_EQ(version->boxRect.top, 80);
  EXPECT_FLOAT_EQ(version->boxRect.bottom, 96);
  EXPECT_STREQ(fullscreen->text, "Fullscreen");
  expect_rect(fullscreen->boxRect, 200, 104 + 16, 200 + 10 * 12, 104 + 32, "row label");

  // A larger window: the root stays centred and the unit grows by whole font heights.
  r.w = 1280, r.h = 1024;
  // Changing the renderer's size has no effect until relayout. The scale becomes 4, from 1280 /
  // 320 and 1024 / 240 rounded down, and every 640 by 480 measure doubles: Start is 360 by 168,
  // below a 32 pixel band above the root.
  gui_screen->relayout();
  EXPECT_EQ(gui_screen->scale, 4);
  expect_rect(root->boxRect, 0, (1024 - 960) / 2, 1280, (1024 + 960) / 2, "root at 1280x1024");
  expect_rect(node(CMD_START)->boxRect, 1280 - 32 - 360, 32 + 960 - 64 - 168, 1280 - 32, 32 + 960 - 64, "Start");
}

} // namespace
