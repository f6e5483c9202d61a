// inst_test.cpp -- the instance renderers over the fake device: declarations of every object mesh
// with its record layout, chunked draws at the writer's capacity, the free list, the limits of
// the packed draw argument and of a declaration, and what init and render refuse.
#include "render/renderInst.h"
#include "render/dynVBWriter.h"
#include "render/mesh.h"
#include "render/meshFormat.h"
#include "render/shadowTiles.h"
#include "render/worldShaders.h"
#include "render/d3d_shaders.h"
#include "host/appSettings.h"
#include "libs/inc/misc/fileStream.h"
#include "tests/render/fake_device.h"
#include "tools/meshgen/objectMeshes.h"
#include <gtest/gtest.h>
#include <map>
#include <set>

// The mesh cache of this test: meshes by name, made from descriptions.
static std::map<std::string, MeshDesc> test_meshes;
// release_mesh appends here, in release order. The fake device's call log does not include these
// entries, so SetUp and the tests clear this list separately from fake_reset.
static std::vector<std::string> released_meshes;

Mesh::~Mesh() {}

// Every call builds a new Mesh, even for a name already loaded, so each get_mesh needs its own
// release_mesh. A name not registered in test_meshes makes at() throw. Only sizes, layout and
// names are filled in; the vertex bytes are not copied into the buffer.
Mesh *get_mesh(const char *name, bool)
{
  const MeshDesc &d = test_meshes.at(name);
  Mesh *m = new Mesh;
  // The extra byte keeps the buffer size above zero for a description without vertices.
  m->vb = create_vb(int(d.vertices.size()) + 1, 1);
  m->stride = d.stride;
  m->numVerts = d.stride ? int(d.vertices.size()) / d.stride : 0;
  m->numTris = int(d.indices.size()) / 3;
  m->vsd.assign(d.layout.data(), int(d.layout.size()));
  // The + 1 copies the terminating zero too, so the array's data can be read as a C string.
  m->shader.assign(d.shader.c_str(), int(d.shader.size()) + 1);
  m->shaderHigh.assign(d.shaderHigh.c_str(), int(d.shaderHigh.size()) + 1);
  for (const std::string &t : d.textures)
  {
    MeshTextureName n;
    snprintf(n.name, sizeof n.name, "%s", t.c_str());
    m->textures.append(n);
  }
  // Four floats make one ball; an incomplete group at the end is dropped.
  for (size_t i = 0; i + 3 < d.balls.size(); i += 4)
    m->shadowBalls.append(MeshBall{d.balls[i], d.balls[i + 1], d.balls[i + 2], d.balls[i + 3]});
  m->path.assign(name, int(strlen(name)) + 1);
  return m;
}

void release_mesh(Mesh *m)
{
  if (!m)
    return;
  // The path has to be copied out before the delete below, because the mesh owns its characters.
  released_meshes.push_back(m->path.data);
  release_vb(m->vb);
  delete m;
}

void set_ib(IndexBuffer *) {}

namespace
{
// A mesh of the object layout with verts vertices and tris triangles (no data).
MeshDesc sized_mesh(int verts, int tris, int elements = 3)
{
  MeshDesc d = object_meshes()[0].mesh;
  d.vertices.assign(size_t(verts) * size_t(d.stride), 0);
  d.indices.assign(size_t(tris) * 3, 0);
  // Growing repeats the last element: with elements = 28 a three-element layout gets 25 copies of
  // its last one. The stride stays as it was, so such a mesh serves for counting elements, not for
  // real vertex data.
  d.layout.resize(size_t(elements), d.layout.back());
  return d;
}

// A node of n records of stride bytes, each record's first byte its number; extra bytes after.
InstNode *node_of(int n, int stride, int extra = 0)
{
  InstNode *node = (InstNode *)dlmalloc(sizeof(InstNode));
  // The extra bytes count as used. node_of(10, 28, 13) gives 293 bytes, which is ten whole records
  // and a tail that render must not take for an eleventh.
  node->bytesUsed = n * stride + extra;
  node->data = (char *)dlmalloc(size_t(node->bytesUsed) + 1);
  memset(node->data, 0, size_t(node->bytesUsed) + 1);
  // Only the low eight bits of the number fit, so record 256 starts with 0 again.
  for (int i = 0; i < n; i++)
    node->data[i * stride] = char(i);
  node->user = 0;
  node->next = nullptr;
  return node;
}

// What init took, given back (the renderer itself never gives it back).
void drop(InstRender &r)
{
  // TearDown also comes here for renderers the running test never initialised, which is why
  // release_mesh has to accept null. Clearing the pointers afterwards keeps the next init from
  // releasing the same objects a second time, since init gives back what it finds.
  release_mesh(r.mesh);
  destroy_shader(r.shader);
  free_texture(r.texture);
  r.mesh = nullptr;
  r.shader = nullptr;
  r.texture = nullptr;
}

// These renderers are globals and outlive a test, so TearDown drops what they hold. A test that
// initialises another global renderer must add it here; local renderers are dropped by the test
// itself.
InstRender *const used_renderers[] = {&stone1_inst, &menhir1_inst, &tree1_inst, &bird_body_inst, &wyvern_body_inst,
                                      &castle_wall1_inst, &castle_wall2_inst, &tower_corner_inst};

class InstTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The writer is created by the first test that runs and then shared by the later ones.
    if (!common_vb_writer.vb)
      common_vb_writer.create(COMMON_VB_SIZE);
    test_meshes.clear();
    for (const ObjectMesh &m : object_meshes())
      test_meshes["meshes/" + m.name] = m.mesh;
    // The quality is a global that a test may leave at 1, so each test starts from 0 again.
    gfx_quality = 0;
    fake_reset();
    released_meshes.clear();
  }
  void TearDown() override
  {
    for (InstRender *r : used_renderers)
      drop(*r);
    // render moves drawn nodes to this global list, so it is released here after the renderers are
    // dropped.
    free_inst_nodes(inst_free_nodes);
  }
  // The instance counts of the draws, in order.
  static std::vector<std::string> draws() { return fake_calls("set_instancing"); }
};
} // namespace

// Each case initialises a renderer and compares the declaration it made with the mesh's own
// elements followed by the expected record elements. The offsets show the sizes: type 3 takes 12
// bytes, type 4 takes 16, types 5 and 6 take 4. For castle_wall1 that is 4 + 16 + 4 = 24, the
// stride.
TEST_F(InstTest, DeclarationIsTheMeshLayoutThenTheRecordsOnStreamOne)
{
  struct Element
  {
    int offset, type, usage, index;
  };
  const struct
  {
    InstRender *inst;
    const char *mesh;
    int stride;
    std::vector<Element> elements;
  } cases[] = {
    {&stone1_inst, "meshes/stone1.mesh", 28, {{0, 5, 0, 11}, {4, 5, 0, 12}, {8, 5, 0, 13}, {12, 3, 0, 10}, {24, 5, 2, 10}}},
    {&bird_body_inst, "meshes/bird_body.mesh", 32,
     {{0, 5, 0, 11}, {4, 5, 0, 12}, {8, 5, 0, 13}, {12, 3, 0, 10}, {24, 5, 2, 10}, {28, 5, 0, 15}}},
    {&wyvern_body_inst, "meshes/wyvern_body.mesh", 64,
     {{0, 3, 0, 10}, {12, 3, 0, 11}, {24, 3, 0, 12}, {36, 3, 0, 13}, {48, 5, 1, 10}, {52, 5, 1, 11}, {56, 5, 2, 10}, {60, 5, 2, 11}}},
    {&castle_wall1_inst, "meshes/castle_wall1.mesh", 24, {{0, 6, 0, 10}, {4, 4, 0, 11}, {20, 5, 0, 12}}},
  };
  for (const auto &c : cases)
  {
    c.inst->init(c.mesh);
    EXPECT_EQ(c.inst->getInstanceStride(), c.stride) << c.mesh;
    // The fake device's declaration handle points to a vector of elements, which is what makes
    // this cast work.
    const std::vector<VsdElement> &decl = *(const std::vector<VsdElement> *)c.inst->vdecl;
    const MeshDesc &mesh = test_meshes[c.mesh];
    // This must be an ASSERT: the code below indexes the declaration up to this length and would
    // read past the end of a shorter one.
    ASSERT_EQ(decl.size(), mesh.layout.size() + c.elements.size()) << c.mesh;
    EXPECT_EQ(memcmp(decl.data(), mesh.layout.data(), mesh.layout.size() * sizeof(VsdElement)), 0) << c.mesh;
    for (size_t i = 0; i < c.elements.size(); i++)
    {
      const VsdElement &e = decl[mesh.layout.size() + i];
      EXPECT_EQ(e.stream, 1);
      EXPECT_EQ(e.offset, c.elements[i].offset) << c.mesh << " element " << i;
      EXPECT_EQ(e.type, c.elements[i].type) << c.mesh << " element " << i;
      EXPECT_EQ(e.usage, c.elements[i].usage) << c.mesh << " element " << i;
      EXPECT_EQ(e.usageIndex, c.elements[i].index) << c.mesh << " element " << i;
    }
  }
  // The fifth layout, which no exported renderer uses.
  PointInstRender point;
  int n;
  const VsdElement *e = point.getInstanceVsd(n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(point.getInstanceStride(), 16);
  EXPECT_EQ(e->type, 4);
  EXPECT_EQ(e->usageIndex, 10);
}

TEST_F(InstTest, ShaderOfTheQualityAndTheMeshTexture)
{
  for (int quality : {0, 1})
  {
    gfx_quality = quality;
    // The log is emptied on each pass so that the single get_texture expected below belongs to
    // this init alone.
    fake_reset();
    tower_corner_inst.init("meshes/tower_corner.mesh");
    EXPECT_STREQ(tower_corner_inst.shader->file, quality ? "dr_inst_house.sh" : "inst_house.sh");
    EXPECT_EQ(fake_calls("get_texture"), std::vector<std::string>{"get_texture meshes/objects.dds"});
  }
}

TEST_F(InstTest, SecondInitReleasesTheFirstMeshShaderAndTexture)
{
  stone1_inst.init("meshes/stone1.mesh");
  // Both logs are cleared between the two inits, so what they hold afterwards was released by the
  // second one.
  fake_reset();
  released_meshes.clear();
  stone1_inst.init("meshes/menhir1.mesh");
  EXPECT_EQ(released_meshes, std::vector<std::string>{"meshes/stone1.mesh"});
  EXPECT_EQ(fake_calls("destroy_shader"), std::vector<std::string>{"destroy_shader inst.sh"});
  EXPECT_EQ(fake_calls("free_texture").size(), 1u);
  EXPECT_STREQ(stone1_inst.mesh->path.data, "meshes/menhir1.mesh");
}

TEST_F(InstTest, DeclarationMustLeaveRoomForTheEndMarker)
{
  // 28 + 3 = 31 elements fit with the marker; 29 + 3 do not.
  test_meshes["28.mesh"] = sized_mesh(3, 1, 28);
  test_meshes["29.mesh"] = sized_mesh(3, 1, 29);
  BuildingInstRender fits;
  fits.init("28.mesh");
  EXPECT_EQ(((const std::vector<VsdElement> *)fits.vdecl)->size(), 31u);
  drop(fits);
  // EXPECT_EXIT runs the block in a child process, so the exit with code 100 does not end the test
  // run. Together the two cases fix the limit: 31 < MAX_VDECL_LEN holds and 32 < MAX_VDECL_LEN
  // does not, so it is 32.
  EXPECT_EXIT(
      {
        BuildingInstRender b;
        b.init("29.mesh");
      },
      testing::ExitedWithCode(100), "failed ASSERT\\(mesh->vsd.size\\(\\)\\+inum<MAX_VDECL_LEN\\)");
}

TEST_F(InstTest, PackedDrawArgumentHoldsUpTo65535VerticesAndTriangles)
{
  test_meshes["max.mesh"] = sized_mesh(65535, 65535);
  SimpleInstRender r;
  r.init("max.mesh");
  r.instances = node_of(1, 28);
  r.render();
  // Both counts are at their maximum at once, so bits of one spilling into the other, or lost in
  // packing, would change a number in this call.
  EXPECT_EQ(fake_calls("draw_indexed"), std::vector<std::string>{"draw_indexed 4 0 0 65535 0 65535"});
  drop(r);
  // Each pair exceeds one limit and stays far below the other, so the vertex check and the
  // triangle check are each tested alone.
  for (auto [verts, tris] : {std::pair{65536, 3}, std::pair{3, 65536}})
  {
    test_meshes["big.mesh"] = sized_mesh(verts, tris);
    EXPECT_EXIT(
        {
          SimpleInstRender big;
          big.init("big.mesh");
        },
        testing::ExitedWithCode(100), "Mesh 'big.mesh' has .* an instanced mesh may have at most 65535 of each");
  }
}

TEST_F(InstTest, RenderWithoutInitIsAnAssertion)
{
  EXPECT_EXIT(
      {
        SimpleInstRender r;
        r.instances = node_of(1, 28);
        r.render();
      },
      testing::ExitedWithCode(100), "failed ASSERT\\(mesh && \"InstRender::init before render\"\\)");
}

TEST_F(InstTest, EmptyListBindsAndDrawsNothing)
{
  stone1_inst.init("meshes/stone1.mesh");
  fake_reset();
  stone1_inst.render();
  EXPECT_TRUE(fake.calls.empty());
}

// Records of successive nodes fill up the same draw. For 3000 and 2000, the first draw takes 2340,
// the second the remaining 660 and 1680 of the next node, the third the last 320. A node's tail
// bytes are skipped, not joined to the next node: 10 and 20 records with 13 extra bytes each still
// make 30.
TEST_F(InstTest, DrawsInChunksOfTheWriterCapacity)
{
  const struct
  {
    InstRender *inst;
    const char *mesh;
    std::vector<int> nodes; // records per node
    int extra;              // bytes past the last whole record of each node
    std::vector<int> draws;
  } cases[] = {
    // 65536 / 28 = 2340 a draw; 65536 / 64 = 1024.
    {&stone1_inst, "meshes/stone1.mesh", {2340}, 0, {2340}},
    {&stone1_inst, "meshes/stone1.mesh", {3000, 2000}, 0, {2340, 2340, 320}},
    {&stone1_inst, "meshes/stone1.mesh", {10, 20}, 13, {30}},
    {&wyvern_body_inst, "meshes/wyvern_body.mesh", {1000, 1000, 100}, 0, {1024, 1024, 52}},
    {&castle_wall2_inst, "meshes/castle_wall2.mesh", {2730, 1}, 23, {2730, 1}},
  };
  for (const auto &c : cases)
  {
    c.inst->init(c.mesh);
    int stride = c.inst->getInstanceStride();
    // The tail pointer appends, so the nodes keep the order of the case. Cases that reuse a
    // renderer rely on the previous render having emptied its list.
    InstNode **tail = &c.inst->instances;
    for (int n : c.nodes)
    {
      *tail = node_of(n, stride, c.extra);
      tail = &(*tail)->next;
    }
    fake_reset();
    c.inst->render();
    std::vector<std::string> expected;
    for (int d : c.draws)
      expected.push_back("set_instancing " + std::to_string(d));
    expected.push_back("set_instancing 0"); // the next indexed draw is not instanced
    EXPECT_EQ(draws(), expected) << c.mesh;
    // Stream 1 is bound once per render, however many draws follow.
    std::vector<std::string> streams = fake_calls("set_vb 1");
    EXPECT_EQ(streams, std::vector<std::string>{"set_vb 1 0 " + std::to_string(stride)}) << c.mesh;
    EXPECT_EQ(fake.calls.back(), "set_instancing 0");
  }
}

TEST_F(InstTest, NodesGoToTheFrontOfTheFreeListEmptied)
{
  tree1_inst.init("meshes/tree1.mesh");
  InstNode *old = node_of(1, 28);
  inst_free_nodes = old;
  InstNode *a = node_of(3, 28), *b = node_of(4, 28);
  a->next = b;
  tree1_inst.instances = a;
  // Matches the 3 + 4 records queued; render has to reset it along with the list.
  tree1_inst.count = 7;
  tree1_inst.render();
  EXPECT_EQ(tree1_inst.instances, nullptr);
  EXPECT_EQ(tree1_inst.count, 0);
  // Pushed in list order, each onto the front.
  ASSERT_EQ(inst_free_nodes, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, old);
  EXPECT_EQ(a->bytesUsed, 0);
  EXPECT_EQ(b->bytesUsed, 0);
  // A node already on the free list keeps its byte count: render empties only the nodes it drew.
  EXPECT_EQ(old->bytesUsed, 28);
  // Records added after render wait for the next one.
  fake_reset();
  tree1_inst.instances = node_of(2, 28);
  tree1_inst.render();
  EXPECT_EQ(draws(), (std::vector<std::string>{"set_instancing 2", "set_instancing 0"}));
}

TEST_F(InstTest, ShadowBallsOfTheMeshThroughTheMatrixAndScale)
{
  menhir1_inst.init("meshes/menhir1.mesh");
  const MeshDesc &d = test_meshes["meshes/menhir1.mesh"];
  ASSERT_GE(d.balls.size(), 8u);
  start_render_shadows();
  // Vectors are rows here, with the translation in the last one. A ball at (1, 2, 3) lands at (100
  // - 6, 5 + 4, 50 + 2) = (94, 9, 52). The matrix already scales the centre by 2; the separate
  // scale argument is for the radius.
  Matrix44 tm{{make4(0, 0, 2, 0), make4(0, 2, 0, 0), make4(-2, 0, 0, 0), make4(100, 5, 50, 1)}};
  menhir1_inst.renderShadowBalls(tm, 2);
  close_shadow_pass();
  ASSERT_EQ(shadow_ball_list.size(), int(d.balls.size() / 4));
  for (int i = 0; i < shadow_ball_list.size(); i++)
  {
    const float *b = &d.balls[size_t(i) * 4];
    const ShadowBall &s = shadow_ball_list[i];
    EXPECT_FLOAT_EQ(s.x, 100 - 2 * b[2]);
    EXPECT_FLOAT_EQ(s.y, 5 + 2 * b[1]);
    EXPECT_FLOAT_EQ(s.z, 50 + 2 * b[0]);
    EXPECT_FLOAT_EQ(s.radius, 2 * b[3]);
  }
}

TEST_F(InstTest, HouseTilesInLetterOrder)
{
  ASSERT_EQ(HeightmapRenderer::num_house_tiles, 19);
  BuildingInstRender *order[] = {&roof_corner_inst, &tower_corner_inst, &tower_wall1_inst, &tower_wall2_inst,
                                 &castle_walk_inst, &merlon_top_inst, &merlon_corner_inst, &merlon_wall1_inst,
                                 &merlon_wall2_inst, &castle_wall1_inst, &castle_wall2_inst, &castle_wall3_inst,
                                 &castle_wall4_inst, &castle_slant1_inst, &castle_slant2_inst, &castle_slant3_inst,
                                 &castle_slant4_inst, &castle_corner1_inst, &castle_corner2_inst};
  // The index is the tile number that the table is looked up by, so swapping two entries would
  // draw the wrong tile. A failure prints the tile's letter, 'a' to 's'.
  for (int i = 0; i < 19; i++)
    EXPECT_EQ(HeightmapRenderer::house_tile_info[i].inst, order[i]) << char('a' + i);
}

TEST(ObjectMeshes, ReadBackByTheMeshReader)
{
  std::set<std::string> names;
  for (const ObjectMesh &m : object_meshes())
  {
    names.insert(m.name);
    std::vector<uint8_t> bytes = build_mesh_file(m.mesh);
    DynArray<uint8_t> block;
    // parse_mesh_block expects the block alone, so the bytes ahead of it in the built file are cut
    // off.
    block.assign(bytes.data() + MESH_BLOCK_OFFSET, int(bytes.size()) - MESH_BLOCK_OFFSET);
    MeshFileData d;
    parse_mesh_block(block, d);
    EXPECT_STREQ(d.textures.size() ? d.textures[0] : "", OBJECT_TEXTURE_NAME) << m.name;
    EXPECT_EQ(d.numVerts, int(m.mesh.vertices.size()) / 32) << m.name;
    EXPECT_GT(d.numTris, 10) << m.name;
    EXPECT_LT(d.numVerts, 65536) << m.name;
    EXPECT_GE(d.numBalls, m.name == "gatherer_eye.mesh" || m.name == "castle_walk.mesh" ? 0 : 1) << m.name;
    EXPECT_EQ(d.numElements, 3) << m.name;
    EXPECT_EQ(std::string(d.shaderHigh), "dr_" + std::string(d.shader)) << m.name;
  }
  // The set merges equal names, so a duplicate would lower this count.
  EXPECT_EQ(names.size(), 31u);
}

TEST(ObjectMeshes, HighQualityShadersFitTheTableWithTheWorld)
{
  std::set<std::string> high;
  for (const ObjectMesh &m : object_meshes())
    high.insert(m.mesh.shaderHigh);
  // Shaders shared by several meshes count once. They must fit the room kept for meshes and also
  // the whole table, next to the world's high quality shaders and the renderer's others.
  EXPECT_LE(int(high.size()), MESH_SHADER_ROOM);
  EXPECT_LE(world_shader_count(1) + RENDERER_OTHER_SHADERS + int(high.size()), MAX_SHADERS);
}

TEST(ObjectMeshes, FacesTurnOutward)
{
  // Every face's front (cross(b - a, c - a), what culling keeps) on the side its vertex normals
  // give, also after the parts that were built upright and turned.
  for (const ObjectMesh &m : object_meshes())
  {
    const MeshDesc &d = m.mesh;
    auto pos = [&](int i) {
      // A vertex is 32 bytes, or eight floats: the position in 0 to 2 and the normal in 3 to 5.
      const float *f = (const float *)&d.vertices[size_t(d.indices[size_t(i)]) * 32];
      return f;
    };
    int wrong = 0;
    for (size_t t = 0; t + 2 < d.indices.size(); t += 3)
    {
      const float *a = pos(int(t)), *b = pos(int(t) + 1), *c = pos(int(t) + 2);
      float n[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                    (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                    (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
      // Only the sign of the product with this sum matters, so it is not normalised. For a =
      // (0,0,0), b = (1,0,0), c = (0,1,0) the face normal is (0,0,1); with vertex normals of
      // (0,0,1) the sum is (0,0,3) and the product 3, so the face is right.
      float sn[3] = {a[3] + b[3] + c[3], a[4] + b[4] + c[4], a[5] + b[5] + c[5]};
      float along = n[0] * sn[0] + n[1] * sn[1] + n[2] * sn[2];
      // A triangle without area gives zero and is not counted as wrong.
      wrong += along < 0;
    }
    EXPECT_EQ(wrong, 0) << m.name;
  }
}
