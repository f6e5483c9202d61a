// inst_world_test.cpp -- the world's instanced objects on Wine's Direct3D 9 at both qualities, in
// the world test's seeded world and view: a menhir (simple records) and a corner tower (a house
// tile's records) drawn by the object shaders stand where they were placed, against the same view
// without them; the seeded world's house cells show their tiles where the land leaves holes; and
// after an object pass instancing is off, so that the water is drawn once (also counted by an
// occlusion query).
#include "tests/render/world_fixture.h"
#include "render/renderInst.h"
#include "render/postfx.h"
#include "render/renderHooks.h"
#include "render/renderScene.h"
#include "render/sky.h"
#include "render/d3d_device.h"
#include "terrain/hmData.h"
#include "libs/inc/misc/paths.h"
#include <gtest/gtest.h>
#include <windows.h>

using namespace HeightmapData;

namespace
{
#pragma pack(push, 1)
struct SimpleRecord
{
  unsigned row[3];
  float pos[3];
  unsigned tint;
};
struct BuildingRecord
{
  short x, z;
  float cosA, sinA, ground, top;
  unsigned tint;
};
#pragma pack(pop)

// What the frame's object pass draws.
std::vector<SimpleRecord> menhirs;
std::vector<BuildingRecord> house_tiles[19];

template <class R>
void add(InstRender &r, const std::vector<R> &records)
{
  if (records.empty())
    return;
  InstNode *n = (InstNode *)dlmalloc(sizeof(InstNode));
  n->bytesUsed = int(records.size() * sizeof(R));
  n->data = (char *)dlmalloc(size_t(n->bytesUsed));
  memcpy(n->data, records.data(), size_t(n->bytesUsed));
  n->next = r.instances;
  r.instances = n;
}

void draw_objects(float)
{
  add(menhir1_inst, menhirs);
  menhir1_inst.render();
  for (int i = 0; i < HeightmapRenderer::num_house_tiles; i++)
  {
    add(*HeightmapRenderer::house_tile_info[i].inst, house_tiles[i]);
    house_tiles[i].clear();
    HeightmapRenderer::house_tile_info[i].inst->render();
  }
}

float cell_top(int x, int z)
{
  return maxf(maxf(heightAt(x, z), heightAt(x + 1, z)), maxf(heightAt(x, z + 1), heightAt(x + 1, z + 1)));
}
float cell_ground(int x, int z)
{
  return minf(minf(heightAt(x, z), heightAt(x + 1, z)), minf(heightAt(x, z + 1), heightAt(x + 1, z + 1)));
}

// What a library does for a building cell: a record of its tile, from its ground to its top.
void house_cell(const Surface &cell, int x, int z)
{
  int tile = int(cell.flags >> SURF_TILE_SHIFT) & 31;
  if (tile < HeightmapRenderer::num_house_tiles)
    house_tiles[tile].push_back(BuildingRecord{short(x), short(z), 1, 0, cell_ground(x, z), cell_top(x, z), 0xFF808080u});
}

// An upright object at (x, z) on the ground, scale s.
SimpleRecord upright(float x, float z, float s)
{
  unsigned a = unsigned(s / 8 * 255 + 0.5f) << 24;
  return SimpleRecord{{a | 0xFF8080u, 0x80FF80u, 0x8080FFu}, {x, ground_at(x, z), z}, 0xFF808080u};
}

bool greyish(uint32_t c)
{
  return abs(red(c) - green(c)) < 45 && abs(green(c) - blue(c)) < 45 && brightness(c) > 90;
}

class InstWorldTest : public ::testing::TestWithParam<int>
{
protected:
  void SetUp() override
  {
    static bool copied;
    if (!copied)
    {
      CreateDirectoryA(make_full_path("meshes"), nullptr);
      for (const char *f : {"inst.h", "inst.sh", "dr_inst.sh", "inst_house.sh", "dr_inst_house.sh",
                            "meshes/menhir1.mesh", "meshes/objects.dds"})
        copy_data_file(f);
      for (const char *tile : house_meshes)
        copy_data_file((std::string("meshes/") + tile + ".mesh").c_str());
      copied = true;
    }
    use_world_quality(GetParam());
    set_sky_sun_dir(make4(-0.3f, 0.9f, -0.3f, 0), false);
    // Again at each quality: the second init gives back the first one's shader.
    menhir1_inst.init("meshes/menhir1.mesh");
    for (int i = 0; i < HeightmapRenderer::num_house_tiles; i++)
      HeightmapRenderer::house_tile_info[i].inst->init((std::string("meshes/") + house_meshes[i] + ".mesh").c_str());
    render_hooks.render_entity = draw_objects;
    menhirs.clear();
  }
  void TearDown() override
  {
    RenderHooks none = render_default_hooks();
    render_hooks.render_entity = none.render_entity;
    render_hooks.render_building = none.render_building;
    menhirs.clear();
  }
  static constexpr const char *house_meshes[19] = {
    "roof_corner", "tower_corner", "tower_wall1", "tower_wall2", "castle_walk", "merlon_top", "merlon_corner",
    "merlon_wall1", "merlon_wall2", "castle_wall1", "castle_wall2", "castle_wall3", "castle_wall4", "castle_slant1",
    "castle_slant2", "castle_slant3", "castle_slant4", "castle_corner1", "castle_corner2"};
  const char *quality() const { return GetParam() ? "high" : "low"; }
};

IDirect3DQuery9 *water_query;
DWORD drawn_pixels;
UINT freq_after_objects[2];

// The frame with the pixels drawn after the object pass counted (the water, the sky and what
// follows), and the streams' frequencies the water finds.
void counted_scene(float t)
{
  render_hooks.render_entity = [](float t) {
    draw_objects(t);
    for (UINT s = 0; s < 2; s++)
      d3d->GetStreamSourceFreq(s, &freq_after_objects[s]);
    water_query->Issue(D3DISSUE_BEGIN);
  };
  render_scene(t);
  water_query->Issue(D3DISSUE_END);
  apply_postfx();
  while (water_query->GetData(&drawn_pixels, sizeof drawn_pixels, D3DGETDATA_FLUSH) == S_FALSE)
    Sleep(1);
  render_hooks.render_entity = draw_objects;
}
} // namespace

TEST_P(InstWorldTest, ObjectsStandWherePlaced)
{
  Picture without = frame();
  float x = float(field_x) + 0.5f, z = float(field_z) + 0.5f;
  menhirs.push_back(upright(x - 1.5f, z, 4));
  // A corner tower as on a house's platform, 6 above the ground.
  float ground = ground_at(x + 1, z);
  house_tiles[1].push_back(BuildingRecord{short(field_x + 1), short(field_z), 1, 0, ground, ground + 6, 0xFF808080u});
  Picture with = frame();
  save_side_by_side((std::string("inst_objects_") + quality() + ".png").c_str(), without, with);
  // The menhir's middle and the tower's wall: stone grey where the field was red or the land was.
  const struct
  {
    const char *what;
    vec4f at;
  } points[] = {
    {"menhir", make4(x - 1.5f, ground_at(x - 1.5f, z) + 4, z, 1)},
    {"tower", make4(x + 0.9f, ground + 3, z - 0.1f, 1)},
  };
  for (const auto &p : points)
  {
    int px, py;
    ASSERT_TRUE(project(p.at, px, py)) << p.what;
    EXPECT_NE(with.at(px, py), without.at(px, py)) << p.what << " at " << px << "," << py;
    EXPECT_TRUE(greyish(with.at(px, py))) << p.what << ": " << std::hex << with.at(px, py);
  }
  // The tower's pointed roof: red-brown tiles.
  int px, py;
  ASSERT_TRUE(project(make4(x + 0.9f, ground + 7.6f, z - 0.1f, 1), px, py));
  uint32_t roof = with.at(px, py);
  EXPECT_GT(red(roof), blue(roof) + 25) << std::hex << roof;
}

TEST_P(InstWorldTest, WaterIsDrawnOnceAfterAnObjectPass)
{
  ASSERT_EQ(d3d->CreateQuery(D3DQUERYTYPE_OCCLUSION, &water_query), D3D_OK);
  frame_of(counted_scene);
  DWORD alone = drawn_pixels;
  // Five menhirs on the red field, away from the water: the object pass's last draw has five
  // instances.
  float x = float(field_x) + 0.5f, z = float(field_z) + 0.5f;
  for (int i = 0; i < 5; i++)
    menhirs.push_back(upright(x - 2 + float(i), z + 2, 0.6f));
  frame_of(counted_scene);
  DWORD after = drawn_pixels;
  water_query->Release();
  // Instancing off again: with stream 0 at five the next indexed draw, the water, would be drawn
  // five times over (Wine's device draws it once anyway, where no stream of its declaration is
  // instanced; the count below shows the same).
  EXPECT_EQ(freq_after_objects[0], 1u);
  EXPECT_EQ(freq_after_objects[1], 1u);
  EXPECT_GT(alone, DWORD(WORLD_W * WORLD_H / 10));
  EXPECT_LT(labs(long(after) - long(alone)), long(WORLD_W * WORLD_H / 20)) << alone << " then " << after;
}

TEST_P(InstWorldTest, HouseCellsShowTheirTiles)
{
  // A house of the seeded world in view: without a library its cells are holes in the land.
  int cx, cz, px, py;
  ASSERT_TRUE(find_cell([](int x, int z) { return surfaceAt(x, z).isHouse() && (surfaceAt(x, z).flags >> SURF_TILE_SHIFT & 31) < 19; },
                        cx, cz, px, py, 72, 200, 60, 200));
  ASSERT_TRUE(project(make4(float(cx) + 0.5f, cell_top(cx, cz), float(cz) + 0.5f, 1), px, py));
  Picture without = frame();
  render_hooks.render_building = house_cell;
  Picture with = frame();
  save_side_by_side((std::string("inst_house_") + quality() + ".png").c_str(), without, with);
  EXPECT_NE(with.at(px, py), without.at(px, py)) << "cell " << cx << "," << cz << " at " << px << "," << py;
  uint32_t c = with.at(px, py);
  EXPECT_FALSE(blue(c) > red(c) + 30 && blue(c) > 150) << "sky through the house: " << std::hex << c;
}

INSTANTIATE_TEST_SUITE_P(BothQualities, InstWorldTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(i.param ? "High" : "Low"); });
