// ui_test.cpp -- UI images and rounded boxes byte for byte, and the debug shapes: their vertices,
// corner order, and the draws a change of primitive type costs; over the fake device.
#include "render/debugVis.h"
#include "render/dynVBWriter.h"
#include "render/uiPrimitives.h"
#include "tests/libs/fatal_match.h"
#include "tests/render/fake_device.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <math.h>
#include <vector>

namespace
{
// Six of these are read straight out of the batch and compared with memcmp, so the fields must
// follow the writer's layout with no padding: five 4-byte fields make the stride of 20.
struct ImageVertex
{
  float x, y;
  uint32_t color;
  float u, v;
};
// Six floats, four packed dwords and one more float make 44 bytes, the stride
// RoundedBoxesShareOneState expects; a box is six of them, 264 bytes.
struct BoxVertex
{
  float x, y, cx, cy, w, h;
  uint32_t edges, colorA, colorB, shape;
  float p5;
};
struct DebugVertex
{
  float x, y, z;
  uint32_t color;
};

// The vertex bytes lie directly behind the node's header, so stepping one Node past it reaches
// them. The pointer is into the batch's own memory and is good only while the batch lives. It
// takes the entry's last node, which with a single box is also the first.
const BoxVertex *box_vertices(const RenderBatch &b, int entry = 0)
{
  return (const BoxVertex *)(b.entries[entry].last + 1);
}

struct UiTest : ::testing::Test
{
  // Runs once before the first test of the suite, so what these calls set up is shared by the
  // tests; only the vertex buffer and the fake device's record are renewed in SetUp.
  static void SetUpTestSuite()
  {
    init_rounded_box_render();
    init_ui_image_render();
    init_debug_vis();
  }
  void SetUp() override
  {
    // The buffer comes first and the reset second, so a test's record starts after the setup and
    // its draws count from index 0.
    common_vb_writer.create(COMMON_VB_SIZE);
    fake_reset();
  }
  void TearDown() override { common_vb_writer.release(); }
};
} // namespace

TEST_F(UiTest, ImageVertices)
{
  StdRenderBatchState state;
  Texture *tex = create_managed_texture(8, 8);
  init_ui_image_state(state, tex, nullptr);
  EXPECT_STREQ(state.shader->file, "uiImage.sh");
  EXPECT_EQ(state.stride, 20);
  EXPECT_EQ(state.texture, tex);
  RenderBatch batch(4096);
  // Both rectangles are left, top, right, bottom. The two triangles go top left, top right, bottom
  // right, then top left, bottom right, bottom left, each corner taking the matching corner of the
  // texture rectangle.
  render_ui_image(batch, state, make4(10, 20, 30, 60), 0x80FF0000, make4(0.25f, 0, 0.75f, 1));
  ASSERT_EQ(batch.entries.size(), 1);
  EXPECT_EQ(batch.entries[0].first->bytes, 120);
  EXPECT_EQ(batch.entries[0].first->prims, 2);
  const ImageVertex *v = (const ImageVertex *)(batch.entries[0].first + 1);
  const ImageVertex expected[6] = {{10, 20, 0x80FF0000, 0.25f, 0}, {30, 20, 0x80FF0000, 0.75f, 0},
                                   {30, 60, 0x80FF0000, 0.75f, 1}, {10, 20, 0x80FF0000, 0.25f, 0},
                                   {30, 60, 0x80FF0000, 0.75f, 1}, {10, 60, 0x80FF0000, 0.25f, 1}};
  EXPECT_EQ(memcmp(v, expected, sizeof expected), 0);
  // With a null shader the state got uiImage.sh above; a shader passed in must take its place.
  Shader *own = create_shader("other.sh", "");
  init_ui_image_state(state, tex, own);
  EXPECT_EQ(state.shader, own);
  destroy_shader(own);
  release_texture(tex);
}

TEST_F(UiTest, RoundedBoxPacking)
{
  // Each case draws the same box, (100, 50) to (200, 80), so only the packing and the size of the
  // quad vary.
  const struct
  {
    const char *what;
    float edges[4], radius, offX, offY, p4, p5;
    // Expected bounds of the two triangles. In the third case the box grown by its radius 2 is 98,
    // 48, 202, 82; the box moved by (10, -20) and grown by 3 + 2 is 105, 25, 215, 65; the quad is
    // the union, 98, 25, 215, 82.
    float quad[4];
    // The edges pack as w, x, y, z from the top byte down, rounded and clamped to 0..255: 300, -5,
    // 255.4, 0.5 give FF, 00, FF and a top byte of 01. In shape the top byte is the rounded
    // radius, then offX, offY and p4, each with 127.5 added before rounding: 50 becomes 177.5, so
    // 178 or B2.
    uint32_t packedEdges, shape;
  } cases[] = {
      {"radius 0 is half a pixel; p5 below 0 ignores the offsets and p4",
       {1, 2, 3, 4}, 0, 50, 60, 9, -1, {99.5f, 49.5f, 200.5f, 80.5f}, 0x04010203, 0x01B2BC89},
      {"offsets of -127.5 and +127.5 pack to 0 and 255, larger ones clamp",
       {0, 0, 0, 0}, 4, -127.5f, 127.5f, -300, 0, {96, 46, 204, 84}, 0, 0x0400FF00},
      {"with p5 the quad takes in the moved, grown box",
       {300, -5, 255.4f, 0.5f}, 2, 10, -20, 3, 2, {98, 25, 215, 82}, 0x01FF00FF, 0x028A6C83},
      {"NaN packs to 0 and a NaN radius is half a pixel",
       {NAN, NAN, NAN, NAN}, NAN, NAN, 0, NAN, -1, {99.5f, 49.5f, 200.5f, 80.5f}, 0, 0x01008000},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    RenderBatch batch(4096);
    render_rounded_box(batch, make4(100, 50, 200, 80), loadu4(c.edges), 0xFF010203, c.radius, c.offX, c.offY, c.p4,
                       0x88040506, c.p5);
    ASSERT_EQ(batch.entries.size(), 1);
    const RenderBatch::Node *n = batch.entries[0].first;
    EXPECT_EQ(n->bytes, 264);
    EXPECT_EQ(n->prims, 2);
    // The node's bounds are checked against the table with a float tolerance; the vertices below
    // must then equal those bounds exactly.
    float q[4];
    store4(q, n->bbox);
    for (int k = 0; k < 4; k++)
      EXPECT_FLOAT_EQ(q[k], c.quad[k]) << k;
    const BoxVertex *v = box_vertices(batch);
    const float corners[6][2] = {{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[1]}, {q[2], q[3]}, {q[0], q[3]}};
    for (int i = 0; i < 6; i++)
    {
      EXPECT_EQ(v[i].x, corners[i][0]);
      EXPECT_EQ(v[i].y, corners[i][1]);
      // Centre and size describe the box as passed in, not the enlarged quad: (100 + 200) / 2 is
      // 150 and (50 + 80) / 2 is 65 in each case.
      EXPECT_EQ(v[i].cx, 150.0f);
      EXPECT_EQ(v[i].cy, 65.0f);
      EXPECT_EQ(v[i].w, 100.0f);
      EXPECT_EQ(v[i].h, 30.0f);
      EXPECT_EQ(v[i].edges, c.packedEdges) << std::hex << v[i].edges;
      EXPECT_EQ(v[i].colorA, 0xFF010203u);
      EXPECT_EQ(v[i].colorB, 0x88040506u);
      EXPECT_EQ(v[i].shape, c.shape) << std::hex << v[i].shape;
      EXPECT_TRUE(v[i].p5 == c.p5 || (isnan(v[i].p5) && isnan(c.p5)));
    }
  }
}

// Two separate calls must extend one batch entry instead of opening a second, which needs both
// boxes to use the same state.
TEST_F(UiTest, RoundedBoxesShareOneState)
{
  RenderBatch batch(4096);
  render_rounded_box(batch, make4(0, 0, 10, 10), zero4(), 0, 1, 0, 0, 0, 0, -1);
  render_rounded_box(batch, make4(50, 0, 60, 10), zero4(), 0, 1, 0, 0, 0, 0, -1);
  ASSERT_EQ(batch.entries.size(), 1);
  EXPECT_STREQ(batch.entries[0].state->shader->file, "roundedBox.sh");
  EXPECT_EQ(batch.entries[0].state->stride, 44);
  EXPECT_EQ(batch.entries[0].state->texture, nullptr);
}

// Returns a copy, so the vertices stay usable after fake_reset; SolidBoxCornersInAnyOrder keeps
// three sets that way.
std::vector<DebugVertex> debug_vertices(const FakeDraw &d)
{
  std::vector<DebugVertex> r(d.vertices.size() / 16);
  memcpy(r.data(), d.vertices.data(), r.size() * 16);
  return r;
}

// A triangle, a line and a triangle: three draws, triangle list, line list, triangle list.
TEST_F(UiTest, DebugShapesDrawPerPrimitiveType)
{
  start_draw_debug_vis();
  // The 9 in each w must not reach the buffer: a vertex holds x, y, z and the colour only.
  draw_debug_vis_tri(make4(0, 0, 0, 9), make4(1, 0, 0, 9), make4(0, 1, 0, 9), 0xFF0000FF, 0xFF00FF00, 0xFFFF0000);
  draw_debug_vis_line(make4(0, 0, 1, 0), make4(0, 0, 2, 0), 0xFF111111, 0xFF222222);
  draw_debug_vis_line(make4(0, 0, 3, 0), make4(0, 0, 4, 0), 0xFF333333, 0xFF444444);
  draw_debug_vis_tri(make4(5, 5, 5, 0), make4(6, 5, 5, 0), make4(5, 6, 5, 0), 0xFF555555, 0xFF555555, 0xFF555555);
  end_draw_debug_vis();
  ASSERT_EQ(fake.draws.size(), 3u);
  // Direct3D 9 numbers the primitive types: 4 is a triangle list, 2 a line list. The two lines in
  // a row share the middle draw, hence its 2 primitives.
  EXPECT_EQ(fake.draws[0].type, 4);
  EXPECT_EQ(fake.draws[0].prims, 1);
  EXPECT_EQ(fake.draws[1].type, 2);
  EXPECT_EQ(fake.draws[1].prims, 2);
  EXPECT_EQ(fake.draws[2].type, 4);
  EXPECT_STREQ(fake.draws[0].shader->file, "debug_vis.sh");
  std::vector<DebugVertex> t = debug_vertices(fake.draws[0]);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].x, 1.0f);
  EXPECT_EQ(t[2].y, 1.0f);
  EXPECT_EQ(t[2].color, 0xFFFF0000u);
  std::vector<DebugVertex> l = debug_vertices(fake.draws[1]);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3].z, 4.0f);
  EXPECT_EQ(l[3].color, 0xFF444444u);
  // Culling changes once when the bracket opens and once when it closes, not with each of the
  // three draws.
  EXPECT_EQ(fake_calls("set_cull_mode"), (std::vector<std::string>{"set_cull_mode 0", "set_cull_mode 1"}));
}

// The box's 12 triangles in the corner order, whichever way round its corners come.
TEST_F(UiTest, SolidBoxCornersInAnyOrder)
{
  std::vector<std::vector<DebugVertex>> boxes;
  // The same box given as low and high corner, as high and low, and with only y swapped, so the
  // corners must be sorted on each axis separately.
  const float corners[3][2][4] = {{{1, 2, 3, 0}, {4, 6, 8, 0}}, {{4, 6, 8, 0}, {1, 2, 3, 0}}, {{1, 6, 3, 0}, {4, 2, 8, 0}}};
  for (const auto &ab : corners)
  {
    fake_reset();
    start_draw_debug_vis();
    draw_debug_vis_solid_box(loadu4(ab[0]), loadu4(ab[1]), 0xFF808080, 0.5f);
    end_draw_debug_vis();
    ASSERT_EQ(fake.draws.size(), 1u);
    EXPECT_EQ(fake.draws[0].prims, 12);
    boxes.push_back(debug_vertices(fake.draws[0]));
  }
  // 12 triangles of 3 vertices; the byte comparison and the indices up to 35 below rely on this
  // size.
  ASSERT_EQ(boxes[0].size(), 36u);
  for (size_t k = 1; k < boxes.size(); k++)
    EXPECT_EQ(memcmp(boxes[0].data(), boxes[k].data(), 36 * 16), 0);
  // Triangle 0 is corners 000, 100, 010; triangle 11 is 111, 011, 110 (grown by 0.5).
  const DebugVertex *v = boxes[0].data();
  // The digits of a corner are x, y, z, 0 for the low side: 000 is (1 - 0.5, 2 - 0.5, 3 - 0.5).
  // Triangle 11 starts at vertex 33, where x is 4 + 0.5 and z is 8 + 0.5.
  EXPECT_EQ(v[0].x, 0.5f);
  EXPECT_EQ(v[0].y, 1.5f);
  EXPECT_EQ(v[0].z, 2.5f);
  EXPECT_EQ(v[1].x, 4.5f);
  EXPECT_EQ(v[2].y, 6.5f);
  EXPECT_EQ(v[33].x, 4.5f);
  EXPECT_EQ(v[33].z, 8.5f);
  EXPECT_EQ(v[34].x, 0.5f);
  EXPECT_EQ(v[35].z, 2.5f);
  // A cube of size 0: degenerate triangles at the centre.
  fake_reset();
  start_draw_debug_vis();
  draw_debug_vis_cube(make4(7, 8, 9, 0), 0, 0xFFFFFFFF);
  end_draw_debug_vis();
  for (const DebugVertex &d : debug_vertices(fake.draws[0]))
    EXPECT_TRUE(d.x == 7 && d.y == 8 && d.z == 9);
}

TEST_F(UiTest, WireBoxAndCross)
{
  start_draw_debug_vis();
  draw_debug_vis_wire_box(make4(0, 0, 0, 0), make4(1, 2, 3, 0), 0xFF00FF00);
  draw_debug_vis_cross_point(make4(10, 20, 30, 0), 2, 0xFFFF00FF);
  end_draw_debug_vis();
  ASSERT_EQ(fake.draws.size(), 1u) << "lines after lines share a draw, the switch from the start's triangles is free";
  EXPECT_EQ(fake.draws[0].type, 2);
  std::vector<DebugVertex> v = debug_vertices(fake.draws[0]);
  // 12 box edges and 3 cross arms, two vertices each: 24 + 6.
  ASSERT_EQ(v.size(), 30u);
  // Edge 1 is 100-110, edge 8 is 000-001.
  EXPECT_TRUE(v[2].x == 1 && v[2].y == 0 && v[3].x == 1 && v[3].y == 2);
  // Edge n starts at vertex 2n, so edge 8 is vertices 16 and 17, running up z from 0 to 3.
  EXPECT_TRUE(v[16].z == 0 && v[17].z == 3 && v[17].x == 0);
  // The cross: along x, then y, then z.
  EXPECT_TRUE(v[24].x == 8 && v[25].x == 12 && v[25].y == 20);
  // The size of 2 is the reach to either side of the centre: 20 - 2 and 20 + 2.
  EXPECT_TRUE(v[26].y == 18 && v[27].y == 22);
  EXPECT_TRUE(v[28].z == 28 && v[29].z == 32 && v[29].color == 0xFFFF00FF);
}

TEST_F(UiTest, DebugShapesOutsideTheirBracketAreAnAssertion)
{
  // No start_draw_debug_vis comes before this call, so it must stop on the assertion that names
  // drawing_debug_vis.
  EXPECT_FATAL(draw_debug_vis_line(zero4(), zero4(), 0, 0), "drawing_debug_vis");
}
