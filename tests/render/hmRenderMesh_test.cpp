// hmRenderMesh_test.cpp -- the land and water meshes of a frame on small worlds: the near
// window, the far radius rule, building cells, the water surface and the dry-cell rule, the
// world map's wet quads.
#include "render/hmMapRender.h"
#include "render/hmRenderMesh.h"
#include <gtest/gtest.h>
#include <string.h>
#include <vector>

using namespace HeightmapData;

namespace
{
std::vector<std::pair<int, int>> buildings;
void record_building(const Surface &, int x, int z) { buildings.push_back({x, z}); }

class LandMeshTest : public ::testing::Test
{
protected:
  std::vector<float> heights = std::vector<float>(HMAP_CELLS, 1.0f);
  std::vector<float> curw = std::vector<float>(HMAP_CELLS, 0.0f);
  std::vector<LandPatchInstance> patches = std::vector<LandPatchInstance>(LAND_NEAR_PATCHES);
  std::vector<uint16_t> indices = std::vector<uint16_t>(LAND_GRID_QUADS * 6);

  void SetUp() override
  {
    for (Surface &s : surface)
      s.set(0xFF808080, 0, GT_ROCK, ST_OPEN);
    memset(water, 0, sizeof water);
    memset(tmpw, 0, sizeof tmpw);
    buildings.clear();
  }
  // Whether the quad list holds the quad whose first vertex is grid (col, row).
  bool has_quad(int count, int col, int row) const
  {
    for (int q = 0; q < count; q++)
      if (indices[size_t(q) * 6] == row * LAND_GRID + col)
        return true;
    return false;
  }
  void wet(int x, int z, float depth) { waterAt(x, z).depth = depth; }
};
} // namespace

TEST(CameraCell, RoundsHalfUp)
{
  const struct
  {
    float p;
    int cell;
  } cases[] = {{10.5f, 11}, {10.49f, 10}, {0, 0}, {-0.5f, 0}, {-0.51f, -1}, {255.7f, 256}};
  for (auto c : cases)
    EXPECT_EQ(camera_cell(c.p), c.cell) << c.p;
}

TEST(LandPatch, FiveByFiveVerticesInClockwiseSquares)
{
  LandPatchVertex v[LAND_PATCH_VERTS];
  uint16_t i[LAND_PATCH_TRIS * 3];
  build_land_patch(v, i);
  EXPECT_EQ(v[7].u, 0.5f);
  EXPECT_EQ(v[7].v, 0.25f);
  const uint16_t last_square[6] = {18, 23, 19, 19, 23, 24};
  EXPECT_EQ(memcmp(i + 90, last_square, sizeof last_square), 0);
}

TEST_F(LandMeshTest, FlatDryWorldWithoutBuildings)
{
  EXPECT_EQ(build_near_patches(128, 128, heights.data(), nullptr, nullptr, patches.data(), record_building), LAND_NEAR_PATCHES);
  EXPECT_EQ(build_far_land_indices(128, 128, nullptr, nullptr, indices.data(), record_building), 48652);
  EXPECT_EQ(build_water_indices(128, 128, WATER_THRESHOLD_LOW, nullptr, indices.data()), 0);
  EXPECT_TRUE(buildings.empty());
}

TEST_F(LandMeshTest, NearPatchesCarryTheirCornerHeights)
{
  // The camera at cell (3, 250): the window runs from -30 to 33 and from 217 to 280, wrapping.
  heights[cellIndex(-30, 217)] = 5;
  heights[cellIndex(-29, 218)] = 7;
  build_near_patches(3, 250, heights.data(), nullptr, nullptr, patches.data(), record_building);
  const LandPatchInstance &first = patches[0];
  EXPECT_EQ(first.x, -30);
  EXPECT_EQ(first.z, 217);
  EXPECT_EQ(first.h00, 5);
  EXPECT_EQ(first.h11, 7);
  EXPECT_EQ(patches[LAND_NEAR_PATCHES - 1].x, 33);
  EXPECT_EQ(patches[LAND_NEAR_PATCHES - 1].z, 280);
}

TEST_F(LandMeshTest, FarRadiusRuleAndNearHole)
{
  int n = build_far_land_indices(128, 128, nullptr, nullptr, indices.data(), record_building);
  EXPECT_TRUE(has_quad(n, 0, 127));   // (2*127-255)^2 + 255^2 = 65026
  EXPECT_FALSE(has_quad(n, 0, 100));  // 45^2... + 255^2 = 68050
  EXPECT_FALSE(has_quad(n, 95, 95));  // the near window's corners
  EXPECT_FALSE(has_quad(n, 158, 158));
  EXPECT_TRUE(has_quad(n, 94, 95));
  EXPECT_TRUE(has_quad(n, 159, 158));
  const uint16_t first[6] = {indices[0], indices[1], indices[2], indices[3], indices[4], indices[5]};
  int v = first[0];
  const uint16_t expect[6] = {uint16_t(v), uint16_t(v + 256), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 256),
                              uint16_t(v + 257)};
  EXPECT_EQ(memcmp(first, expect, sizeof expect), 0);
}

TEST_F(LandMeshTest, FarVerticesAreUnwrappedAroundTheCamera)
{
  std::vector<LandVertex> v(LAND_GRID * LAND_GRID);
  heights[cellIndex(250, 3)] = 9;
  build_far_land_vertices(0, 0, heights.data(), v.data());
  // Grid (col, row) = (122, 131) is cell (-6, 3), stored at (250, 3).
  const LandVertex &p = v[131 * LAND_GRID + 122];
  EXPECT_EQ(p.x, -6);
  EXPECT_EQ(p.z, 3);
  EXPECT_EQ(p.h, 9);
}

TEST_F(LandMeshTest, BuildingCellsGoToTheLibraryInsteadOfTheLand)
{
  surfaceAt(128, 128).setGroundType(GT_HOUSE); // near window, centre
  surfaceAt(10, 128).setGroundType(GT_HOUSE);  // far grid column 10, inside the radius
  surfaceAt(0, 0).setGroundType(GT_HOUSE);     // grid corner: outside the radius
  EXPECT_EQ(build_near_patches(128, 128, heights.data(), nullptr, nullptr, patches.data(), record_building), LAND_NEAR_PATCHES - 1);
  EXPECT_EQ(build_far_land_indices(128, 128, nullptr, nullptr, indices.data(), record_building), 48652 - 1);
  ASSERT_EQ(buildings.size(), 2u);
  EXPECT_EQ(buildings[0], std::make_pair(128, 128));
  EXPECT_EQ(buildings[1], std::make_pair(10, 128));
}

TEST_F(LandMeshTest, NearWindowFullOfBuildingsHasNoPatches)
{
  for (Surface &s : surface)
    s.setGroundType(GT_HOUSE);
  EXPECT_EQ(build_near_patches(128, 128, heights.data(), nullptr, nullptr, patches.data(), record_building), 0);
  EXPECT_EQ(buildings.size(), size_t(LAND_NEAR_PATCHES));
}

TEST_F(LandMeshTest, WaterSurfaceMeetsTheShoreLoweredAtLowQuality)
{
  // A pond of one cell at (128, 128), depth 2 on ground 1; a dry cell beside it on ground 5,
  // one on ground 0.5 (lower than the water), and a dry cell far from any water; a film of 0.05
  // at (60, 60), water at high quality only.
  curw[cellIndex(128, 128)] = 2;
  curw[cellIndex(60, 60)] = 0.05f;
  heights[cellIndex(129, 128)] = 5;
  heights[cellIndex(127, 127)] = 0.5f;
  const struct
  {
    float threshold, lowered;
  } qualities[] = {{WATER_THRESHOLD_LOW, WATER_THRESHOLD_LOW}, {WATER_THRESHOLD_HIGH, 0}};
  for (auto q : qualities)
  {
    std::vector<float> s(HMAP_CELLS);
    water_surfaces(heights.data(), curw.data(), q.threshold, q.lowered, s.data());
    bool high = q.lowered == 0;
    const struct
    {
      int x, z;
      float surface;
    } cases[] = {
        {128, 128, 1 + 2},                 // wet: ground + water
        {129, 128, 3},                     // dry beside wet: the wet neighbour's surface, below its own ground
        {127, 127, 0.5f},                  // dry and lower than the water beside it: its own ground
        {140, 140, 1},                     // dry, no wet neighbour
        {60, 60, high ? 1.05f : 1},        // a film: wet only above the high threshold
        {61, 60, 1},                       // beside the film: its mean 1.05 is above the ground
    };
    for (auto c : cases)
      EXPECT_FLOAT_EQ(s[cellIndex(c.x, c.z)], c.surface - q.lowered) << c.x << "," << c.z << " high " << high;
  }
}

TEST_F(LandMeshTest, WaterBelowTheThresholdCountsAsDry)
{
  curw[cellIndex(128, 128)] = 0.1f;
  std::vector<float> s(HMAP_CELLS);
  water_surfaces(heights.data(), curw.data(), WATER_THRESHOLD_LOW, WATER_THRESHOLD_LOW, s.data());
  EXPECT_FLOAT_EQ(s[cellIndex(128, 128)], 0.9f);
}

TEST_F(LandMeshTest, WaterQuadsOfEitherStoredState)
{
  wet(128, 128, 1); // now wet: the four quads around the cell
  tmpw[140][140].depth = 1; // wet only at the update before: still drawn
  int n = build_water_indices(128, 128, WATER_THRESHOLD_LOW, nullptr, indices.data());
  EXPECT_EQ(n, 8);
  EXPECT_TRUE(has_quad(n, 127, 127));
  EXPECT_TRUE(has_quad(n, 128, 128));
  EXPECT_TRUE(has_quad(n, 139, 139));
  wet(128, 128, 0.1f); // not above the threshold
  tmpw[140][140].depth = 0;
  EXPECT_EQ(build_water_indices(128, 128, WATER_THRESHOLD_LOW, nullptr, indices.data()), 0);
}

TEST_F(LandMeshTest, WaterDepthAndFoamBlendByTheUpdateFraction)
{
  wet(5, 6, 3);
  tmpw[6][5].depth = 1;
  water[6][5].foam = 1;
  blend_water_depth(0.25f, curw.data());
  EXPECT_FLOAT_EQ(curw[cellIndex(5, 6)], 1.5f);
  std::vector<WaterVertexLow> v(LAND_GRID * LAND_GRID);
  std::vector<float> s(HMAP_CELLS, 2.0f);
  build_water_vertices_low(5, 6, 0.25f, s.data(), v.data());
  EXPECT_FLOAT_EQ(v[128 * LAND_GRID + 128].foam, 0.25f);
  EXPECT_EQ(v[128 * LAND_GRID + 128].x, 5);
  EXPECT_EQ(v[128 * LAND_GRID + 128].surface, 2);
  // High quality: the flow coordinates blend from the update before to the last one.
  reset_water_flow_map();
  water_flow_uv[water_flow_cur][6][5] = FlowUV{13, 14, 15, 16};
  std::vector<WaterVertex> hv(LAND_GRID * LAND_GRID);
  build_water_vertices_high(5, 6, 0.25f, s.data(), water_flow_uv[water_flow_cur ^ 1], water_flow_uv[water_flow_cur],
                            hv.data());
  const WaterVertex &c = hv[128 * LAND_GRID + 128];
  EXPECT_EQ(c.x, 5);
  EXPECT_FLOAT_EQ(c.foam, 0.25f);
  EXPECT_FLOAT_EQ(c.flow.u1, 5 + (13 - 5) * 0.25f); // from (x, z, z, x)
  EXPECT_FLOAT_EQ(c.flow.v1, 6 + (14 - 6) * 0.25f);
  EXPECT_FLOAT_EQ(c.flow.u2, 6 + (15 - 6) * 0.25f);
  EXPECT_FLOAT_EQ(c.flow.v2, 5 + (16 - 5) * 0.25f);
}

TEST(Horizon, RingAroundTheFarLandInSectors)
{
  std::vector<uint16_t> ib(HORIZON_QUADS * 6);
  int first[HORIZON_SECTORS + 1];
  int n = build_horizon_indices(ib.data(), first);
  EXPECT_EQ(n, 33457);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[HORIZON_SECTORS], n);
  // Every sector holds the quads whose centres lie in its wedge of the circle.
  for (int s = 0; s < HORIZON_SECTORS; s++)
  {
    EXPECT_GT(first[s + 1], first[s] + 500) << s;
    for (int q = first[s]; q < first[s + 1]; q++)
    {
      int v = ib[size_t(q) * 6], r = v / HORIZON_GRID, c = v % HORIZON_GRID;
      float turn = (atan2f(float(2 * r - 191), float(2 * c - 191)) + 3.14159265f) / 6.28318531f * HORIZON_SECTORS;
      ASSERT_GE(turn, float(s) - 0.001f) << q;
      ASSERT_LE(turn, float(s + 1) + 0.001f) << q;
    }
  }
  // Corner quad kept; the centre's quad (95, 95) left out; quad (64, 95) at 31 steps kept.
  auto has = [&](int c, int r) {
    for (int q = 0; q < n; q++)
      if (ib[size_t(q) * 6] == r * HORIZON_GRID + c)
        return ib[size_t(q) * 6 + 1] == (r + 1) * HORIZON_GRID + c && ib[size_t(q) * 6 + 2] == r * HORIZON_GRID + c + 1;
    return false;
  };
  EXPECT_TRUE(has(0, 0));
  EXPECT_FALSE(has(95, 95));
  EXPECT_TRUE(has(64, 95));
  EXPECT_FALSE(has(65, 95));
}

TEST(Horizon, SectorsOutOfViewAreLeftOut)
{
  std::vector<uint16_t> ib(HORIZON_QUADS * 6);
  int first[HORIZON_SECTORS + 1];
  build_horizon_indices(ib.data(), first);
  // From the grid's centre (cell 384 of a camera at 384) looking along +z, level.
  std::vector<float> curh(HMAP_CELLS, 0.0f), curw(HMAP_CELLS, 0.0f);
  Matrix44 camera{{make4(1, 0, 0, 0), make4(0, 1, 0, 0), make4(0, 0, 1, 0), make4(382, 10, 382, 1)}};
  Matrix44 glob = mul44(inverse44(camera), perspective(1.2f, 1.5f, 0.1f, 512));
  std::vector<LandVertex> v(HORIZON_GRID * HORIZON_GRID);
  std::vector<uint8_t> codes(HORIZON_GRID * HORIZON_GRID);
  build_horizon_vertices(384, 384, 382, 382, curh.data(), curw.data(), v.data(), &glob, codes.data());
  bool visible[HORIZON_SECTORS];
  horizon_sectors_in_view(codes.data(), ib.data(), first, visible);
  // Sector s spans the angles (s / 32 - 1/2) turns of atan2(z, x): +z ahead is sector 24, -z
  // behind sector 8. Sideways sectors whose quads reach both behind the camera and beside the
  // view may count as seen.
  for (int s : {22, 23, 24, 25, 26})
    EXPECT_TRUE(visible[s]) << s;
  for (int s : {3, 4, 8, 12, 13})
    EXPECT_FALSE(visible[s]) << s;
  int seen = 0;
  for (bool b : visible)
    seen += b;
  EXPECT_LT(seen, HORIZON_SECTORS / 2);
}

TEST(Horizon, DropsBeyondTheFarLand)
{
  std::vector<float> curh(HMAP_CELLS, 10.0f), curw(HMAP_CELLS, 0.0f);
  curw[cellIndex(384, 0)] = 2;
  std::vector<LandVertex> v(HORIZON_GRID * HORIZON_GRID);
  // Camera at (384, 384) in cell 384: the grid starts at a multiple of 4 at or below 1.
  build_horizon_vertices(384, 384, 384, 384, curh.data(), curw.data(), v.data());
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[0].z, 0);
  const struct
  {
    int c, r;
    float h;
  } cases[] = {
      {96, 96, 10},        // at the camera
      {128, 96, 10},       // 128 cells out: no drop
      {160, 96, 10 - 32},  // 256 cells out: 128 (1/2)^2
      {96, 0, 10 + 2 - 128}, // 384 cells out, over the wet cell (384, 0): its water counts
  };
  for (auto c : cases)
  {
    const LandVertex &p = v[size_t(c.r) * HORIZON_GRID + c.c];
    EXPECT_EQ(p.x, 4 * c.c) << c.c;
    EXPECT_EQ(p.z, 4 * c.r) << c.r;
    EXPECT_FLOAT_EQ(p.h, c.h) << c.c << "," << c.r;
  }
  build_horizon_vertices(-5, 2, -5, 2, curh.data(), curw.data(), v.data());
  EXPECT_EQ(v[0].x, -388); // (-388) & ~3
  EXPECT_EQ(v[0].z, -384);
}

TEST_F(LandMeshTest, MapWaterOfOneCellAtTheCorner)
{
  std::vector<uint16_t> ib(393216);
  int main_quads, last_quads;
  build_map_water_indices(ib.data(), main_quads, last_quads);
  EXPECT_EQ(main_quads + last_quads, 0);

  wet(0, 0, 1);
  build_map_water_indices(ib.data(), main_quads, last_quads);
  EXPECT_EQ(main_quads, 2); // row 0: quads (0, 0) and (255, 0)
  EXPECT_EQ(last_quads, 2); // row 255: through vertex row 256, which repeats row 0
  const uint16_t first[6] = {0, 1, 257, 1, 258, 257};
  EXPECT_EQ(memcmp(ib.data(), first, sizeof first), 0);
  // Quad (0, 255) relative to row 254: v = 257.
  const uint16_t last[6] = {257, 258, 514, 258, 515, 514};
  EXPECT_EQ(memcmp(ib.data() + 12, last, sizeof last), 0);

  std::vector<MapWaterVertex> v(MAP_WATER_VERTS);
  build_map_water_vertices(v.data());
  EXPECT_EQ(v[256 * MAP_WATER_SIDE + 256].depth, 1);
  EXPECT_EQ(v[256 * MAP_WATER_SIDE + 256].x, 256);
  EXPECT_EQ(v[1].depth, 0);
}

TEST_F(LandMeshTest, QuadsAndPatchesOutOfViewAreLeftOut)
{
  // From (128, 10, 128) looking along +x: everything at x < 128 is behind the camera.
  Matrix44 camera{{make4(0, 0, -1, 0), make4(0, 1, 0, 0), make4(1, 0, 0, 0), make4(128, 10, 128, 1)}};
  Matrix44 proj = perspective(1.2f, 1.5f, 0.1f, 512);
  Matrix44 glob = mul44(inverse44(camera), proj);
  std::vector<uint8_t> codes(LAND_GRID * LAND_GRID);
  view_outcodes(128, 128, heights.data(), glob, codes.data());
  EXPECT_EQ(codes[128 * LAND_GRID + 200], 0);  // ahead, on the ground below the horizon
  EXPECT_EQ(codes[128 * LAND_GRID + 20], 16);  // behind
  EXPECT_EQ(codes[250 * LAND_GRID + 140] & 3, 1); // far to the left of a close point ahead
  int all = build_far_land_indices(128, 128, nullptr, nullptr, indices.data(), record_building);
  int seen = build_far_land_indices(128, 128, codes.data(), nullptr, indices.data(), record_building);
  EXPECT_LT(seen, all / 2);
  EXPECT_TRUE(has_quad(seen, 200, 127));
  EXPECT_FALSE(has_quad(seen, 20, 127));
  int patches_seen = build_near_patches(128, 128, heights.data(), codes.data(), nullptr, patches.data(), record_building);
  EXPECT_LT(patches_seen, LAND_NEAR_PATCHES / 2);
  // The patch under the camera reaches in front of it: kept.
  bool under = false;
  for (int i = 0; i < patches_seen; i++)
    under |= patches[size_t(i)].x == 128 && patches[size_t(i)].z == 127;
  EXPECT_TRUE(under);
  // Buildings go to the library in view or not.
  surfaceAt(20, 128).setGroundType(GT_HOUSE);
  buildings.clear();
  build_far_land_indices(128, 128, codes.data(), nullptr, indices.data(), record_building);
  EXPECT_EQ(buildings.size(), 1u);
}

TEST_F(LandMeshTest, LandUnderOpaqueWaterIsNotDrawn)
{
  // A lake 0.5 deep over cells 10..20 (far grid) and 125..135 (near window) on flat ground, one
  // corner of the near lake raised by 1.7, so the four patches around it bend up into the water.
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
      if ((x >= 10 && x <= 20 && z >= 120 && z <= 130) || (x >= 125 && x <= 135 && z >= 125 && z <= 135))
        curw[cellIndex(x, z)] = 0.5f;
  heights[cellIndex(129, 129)] = 2.7f;
  SunkenLand sunken{curw.data(), WATER_THRESHOLD_LOW};
  int n = build_far_land_indices(128, 128, nullptr, &sunken, indices.data(), record_building);
  EXPECT_EQ(n, 48652 - 100); // the quads with all four corners in the lake: 10 by 10
  EXPECT_FALSE(has_quad(n, 15, 125));
  EXPECT_TRUE(has_quad(n, 20, 125)); // its corners at x = 21 are dry
  int p = build_near_patches(128, 128, heights.data(), nullptr, &sunken, patches.data(), record_building);
  // 10 by 10 sunken patches, less the four around the raised corner, whose twist of 1.7 / 4 is
  // more than the water's 0.4 above the threshold.
  EXPECT_EQ(p, LAND_NEAR_PATCHES - 100 + 4);
}
