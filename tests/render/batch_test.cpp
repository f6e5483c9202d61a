// batch_test.cpp -- the render batch's merge walk as a table of cases with recording states,
// and the shared writer's flush protocol over the fake device, oversized nodes included.
#include "render/dynVBWriter.h"
#include "render/renderBatch.h"
#include "tests/libs/fatal_match.h"
#include "tests/render/fake_device.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> events;

// Records begin and end, and binds the shared buffer and opens the writer as every batch state does.
class RecordingState : public BaseRenderBatchState
{
public:
  const char *name;
  explicit RecordingState(const char *n) : BaseRenderBatchState(nullptr, nullptr, 4, nullptr), name(n) {}
  void begin(BaseRenderBatchState *prev) override
  {
    events.push_back(std::string("begin ") + name + " after " + (prev ? ((RecordingState *)prev)->name : "none"));
    set_vb(0, common_vb_writer.vb, 0, stride);
    common_vb_writer.begin(draw_prim_callback, 4);
  }
  void end() override
  {
    events.push_back(std::string("end ") + name);
    BaseRenderBatchState::end();
  }
};

RecordingState A("A"), B("B");

vec4f box(float x0, float y0, float x1, float y1) { return make4(x0, y0, x1, y1); }

struct Add
{
  RecordingState *state;
  vec4f bbox;
};

struct MergeCase
{
  const char *what;
  std::vector<Add> adds;
  const char *entries; // each entry: its state and the adds it holds, by position
};

// "A01 B2": entry A with adds 0 and 1, then entry B with add 2.
std::string describe(const RenderBatch &b)
{
  std::string r;
  for (int i = 0; i < b.entries.size(); i++)
  {
    const RenderBatch::Entry &e = b.entries[i];
    r += (r.empty() ? "" : " ") + std::string(((RecordingState *)e.state)->name);
    for (RenderBatch::Node *n = e.first; n; n = n->next)
      r += char('0' + *(const int *)(n + 1));
  }
  return r;
}

void fill(RenderBatch &b, const std::vector<Add> &adds)
{
  for (size_t i = 0; i < adds.size(); i++)
    *(int *)b.add(adds[i].state, adds[i].bbox, 12, 1) = int(i); // one triangle of 4-byte vertices
}

struct WriterFixture : ::testing::Test
{
  void SetUp() override
  {
    common_vb_writer.create(COMMON_VB_SIZE);
    fake_reset();
    events.clear();
  }
  void TearDown() override { common_vb_writer.release(); }
};
using RenderBatchTest = WriterFixture;
using DynVBWriterTest = WriterFixture;
} // namespace

TEST_F(RenderBatchTest, MergeWalk)
{
  const MergeCase cases[] = {
      {"nothing added", {}, ""},
      {"same state joins over a disjoint other", {{&A, box(0, 0, 1, 1)}, {&B, box(5, 5, 6, 6)}, {&A, box(2, 2, 3, 3)}}, "A02 B1"},
      {"overlap with the other state keeps the order",
       {{&A, box(0, 0, 2, 2)}, {&B, box(1, 1, 3, 3)}, {&A, box(2.5f, 2.5f, 4, 4)}}, "A0 B1 A2"},
      {"the walk passes an entry that the new box misses",
       {{&A, box(0, 0, 2, 2)}, {&B, box(1, 1, 3, 3)}, {&A, box(5, 5, 6, 6)}}, "A02 B1"},
      {"an entry's union box overlapping without any of its nodes is passed",
       {{&A, box(5, 5, 6, 6)}, {&B, box(0, 0, 1, 1)}, {&B, box(10, 10, 11, 11)}, {&A, box(4, 4, 7, 7)}}, "A03 B12"},
      {"touching the entry's maximum side overlaps",
       {{&A, box(0, 0, 10, 10)}, {&B, box(10, 0, 20, 10)}, {&A, box(20, 0, 30, 10)}}, "A0 B1 A2"},
      {"touching the entry's minimum side does not",
       {{&A, box(20, 0, 30, 10)}, {&B, box(10, 0, 20, 10)}, {&A, box(0, 0, 10, 10)}}, "A02 B1"},
      {"touching on y the same way",
       {{&A, box(0, 20, 10, 30)}, {&B, box(0, 10, 10, 20)}, {&A, box(0, 0, 10, 10)}}, "A02 B1"},
      {"the state test comes first: the newest entry of the same state wins",
       {{&A, box(0, 0, 4, 4)}, {&B, box(0, 0, 4, 4)}, {&A, box(0, 0, 4, 4)}, {&A, box(0, 0, 4, 4)}}, "A0 B1 A23"},
  };
  for (const MergeCase &c : cases)
  {
    SCOPED_TRACE(c.what);
    RenderBatch b(1024);
    fill(b, c.adds);
    EXPECT_EQ(describe(b), c.entries);
    // Drawn in entry order, each entry one run through its state, the nodes in order.
    events.clear();
    fake_reset();
    b.render();
    std::string drawn;
    for (const FakeDraw &d : fake.draws)
      for (size_t k = 0; k < d.vertices.size(); k += 12)
        drawn += char('0' + *(const int *)&d.vertices[k]);
    std::string expected;
    for (char ch : std::string(c.entries))
      if (ch >= '0' && ch <= '9')
        expected += ch;
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(events.size(), 2 * size_t(b.entries.size()));
    if (b.entries.size() > 1)
    {
      EXPECT_EQ(events[0], std::string("begin ") + ((RecordingState *)b.entries[0].state)->name + " after none");
      EXPECT_EQ(events[2], std::string("begin ") + ((RecordingState *)b.entries[1].state)->name + " after " +
                               ((RecordingState *)b.entries[0].state)->name);
    }
  }
}

TEST_F(RenderBatchTest, EntryBoxIsTheUnionAndClearKeepsTheBlocks)
{
  RenderBatch b(1024);
  fill(b, {{&A, box(0, 5, 2, 6)}, {&A, box(-1, 7, 1, 9)}});
  ASSERT_EQ(b.entries.size(), 1);
  float f[4];
  store4(f, b.entries[0].bbox);
  EXPECT_EQ(f[0], -1.0f);
  EXPECT_EQ(f[1], 5.0f);
  EXPECT_EQ(f[2], 2.0f);
  EXPECT_EQ(f[3], 9.0f);
  // Vertex space is 16-byte aligned behind its 32-byte header.
  void *p = b.add(&B, box(0, 0, 1, 1), 20, 1);
  EXPECT_EQ(uintptr_t(p) % 16, 0u);
  size_t total = b.alloc.totalSize();
  b.clear();
  EXPECT_EQ(b.entries.size(), 0);
  EXPECT_EQ(b.alloc.totalSize(), total);
  b.render();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(fake.draws.empty());
}

// A node larger than the whole buffer draws in whole triangles, one flush between the pieces:
// a text of 1,000 distance-field glyphs (168 bytes each, 28-byte vertices).
TEST_F(RenderBatchTest, OversizedNodeDrawsInWholeTriangles)
{
  RecordingState big("big");
  big.stride = 28;
  RenderBatch b;
  const int glyphs = 1000, bytes = glyphs * 168;
  uint8_t *v = (uint8_t *)b.add(&big, box(0, 0, 100, 10), bytes, glyphs * 2);
  for (int i = 0; i < bytes; i++)
    v[i] = uint8_t(i * 7 + i / 251);
  b.render();
  int perChunk = COMMON_VB_SIZE / 84;
  ASSERT_EQ(fake.draws.size(), size_t((glyphs * 2 + perChunk - 1) / perChunk));
  std::vector<uint8_t> drawn;
  for (const FakeDraw &d : fake.draws)
  {
    EXPECT_LE(d.prims, perChunk);
    drawn.insert(drawn.end(), d.vertices.begin(), d.vertices.begin() + d.prims * 84);
  }
  ASSERT_EQ(drawn.size(), size_t(bytes));
  EXPECT_EQ(memcmp(drawn.data(), v, size_t(bytes)), 0);
}

TEST_F(RenderBatchTest, NodeOfNoWholeTrianglesBeyondTheBufferIsFatal)
{
  RenderBatch b;
  b.add(&A, box(0, 0, 1, 1), COMMON_VB_SIZE + 1, 1000);
  EXPECT_EXIT(b.render(), ::testing::ExitedWithCode(100), "batch vertex buffer is not large enough");
}

TEST_F(DynVBWriterTest, FlushProtocol)
{
  DynVBWriter &w = common_vb_writer;
  // Closed: a final flush does nothing.
  w.flush(true);
  EXPECT_TRUE(fake.calls.empty());
  // Open with nothing written: flush(false) keeps the lock and draws nothing.
  w.begin(draw_prim_callback, 4);
  w.flush(false);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"lock_vb 0 65536"}));
  // flush(true) then unlocks and closes without drawing.
  w.flush(true);
  EXPECT_EQ(fake.calls.back(), "unlock_vb");
  EXPECT_TRUE(fake.draws.empty());
  EXPECT_EQ(w.startPtr, nullptr);
  EXPECT_EQ(w.renderFunc, nullptr);
  // Exactly size bytes fit without a flush; the next group flushes and starts a fresh lock.
  set_vb(0, w.vb, 0, 16);
  fake_reset();
  w.begin(draw_prim_callback, 4);
  for (int i = 0; i < COMMON_VB_SIZE / 48; i++)
    memset(w.group(48, 1), i & 0xFF, 48);
  memset(w.group(COMMON_VB_SIZE % 48, 0), 0xEE, COMMON_VB_SIZE % 48);
  EXPECT_FALSE(w.hasRoom(1));
  EXPECT_TRUE(fake.draws.empty());
  memset(w.group(48, 1), 0x42, 48);
  w.flush(true);
  ASSERT_EQ(fake.draws.size(), 2u);
  EXPECT_EQ(fake.draws[0].prims, COMMON_VB_SIZE / 48);
  ASSERT_EQ(fake.draws[1].prims, 1);
  ASSERT_EQ(fake.draws[1].vertices.size(), 48u);
  EXPECT_EQ(fake.draws[1].vertices[0], 0x42);
  EXPECT_EQ(fake_calls("lock_vb").size(), 2u);
  EXPECT_EQ(fake_calls("unlock_vb").size(), 2u);
}

TEST_F(DynVBWriterTest, CallbacksDrawWhatTheyAreGiven)
{
  draw_prim_callback(7, 2);
  draw_instanced_callback(5, 0x40002);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"draw_prim 2 0 7", "set_instancing 5", "draw_indexed 4 0 0 4 0 2"}));
}

TEST_F(DynVBWriterTest, MisuseIsAnAssertion)
{
  DynVBWriter &w = common_vb_writer;
  EXPECT_FATAL(w.group(12, 1), "startPtr");
  w.begin(draw_prim_callback, 4);
  EXPECT_FATAL(w.begin(draw_prim_callback, 4), "!startPtr");
  EXPECT_FATAL(w.create(1024), "!startPtr");
  w.flush(true);
  DynVBWriter none{};
  EXPECT_FATAL(none.begin(draw_prim_callback, 4), "vb");
}

// The base binds shader, declaration and texture only where the previous state differs; the
// standard state then binds the shared buffer with its stride and opens the writer for triangles.
TEST_F(RenderBatchTest, StatesBindOnlyWhatChanges)
{
  Shader *sh = create_shader("a.sh", "");
  Texture *t1 = create_managed_texture(4, 4), *t2 = create_managed_texture(4, 4);
  VsdElement layout[] = {{0, 0, 2, 0, 0}, VSD_END};
  StdRenderBatchState s1(sh, get_vdecl(layout), 12, t1), s2(sh, get_vdecl(layout), 20, t2);
  fake_reset();
  s1.begin(nullptr);
  s1.end();
  s2.begin(&s1);
  s2.end();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"set_shader a.sh", "set_vdecl decl", "set_texture 0 tex",
                                                  "set_vb 0 0 12", "lock_vb 0 65536", "unlock_vb",
                                                  "set_texture 0 tex", "set_vb 0 0 20", "lock_vb 0 65536",
                                                  "unlock_vb"}));
  EXPECT_EQ(common_vb_writer.renderFunc, nullptr);
  s1.reset();
  EXPECT_EQ(s1.shader, nullptr);
  EXPECT_EQ(s1.vdecl, nullptr);
  EXPECT_EQ(s1.texture, nullptr);
  EXPECT_EQ(s1.stride, 12);
  destroy_shader(sh);
  release_texture(t1);
  release_texture(t2);
}
