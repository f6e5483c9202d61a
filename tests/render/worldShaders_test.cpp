// worldShaders_test.cpp -- the world's shaders against the shader table's budget: at high
// quality they leave the game-logic library's mesh shaders their room.
#include "render/worldShaders.h"
#include <gtest/gtest.h>
#include <set>
#include <string.h>
#include <string>

namespace
{
const int SHADER_TABLE = 64; // the 65th shader is fatal

// A role's file and define list as one key: equal keys share one table entry.
std::string key_of(ShaderName n)
{
  std::string k = n.file;
  for (const char *p = n.defines; p && *p; p += strlen(p) + 1)
    k += std::string("|") + p;
  return k;
}
} // namespace

TEST(WorldShaders, HighQualityLeavesRoomForTheMeshShaders)
{
  for (int quality : {0, 1})
  {
    // Every role its own entry: shared entries would make the count wrong.
    std::set<std::string> keys;
    for (int r = 0; r < WORLD_SHADER_ROLES; r++)
    {
      ShaderName n = world_shader(WorldShader(r), quality);
      if (n.file)
      {
        EXPECT_TRUE(keys.insert(key_of(n)).second) << key_of(n);
      }
    }
    EXPECT_EQ(int(keys.size()), world_shader_count(quality));
  }
  // Land 11, map 3, sky 1, deferred 3, post-effects 9, shadows 4.
  EXPECT_EQ(world_shader_count(1), 31);
  EXPECT_EQ(world_shader_count(0), 21); // land 8, map 3, sky 1, post-effects 9
  EXPECT_LE(world_shader_count(1) + RENDERER_OTHER_SHADERS + MESH_SHADER_ROOM, SHADER_TABLE);
}

TEST(WorldShaders, VariantsByDefine)
{
  const struct
  {
    WorldShader role;
    int quality;
    const char *key;
  } cases[] = {
      {WS_NEAR_LAND, 1, "dr_land.sh|INST| 1"},   {WS_NEAR_LAND, 0, "land.sh|INST| 1"},
      {WS_APERTURE_2, 1, "calc_aper.sh|QUALITY| 2"}, {WS_SHADOW_8, 1, "dr_shadow.sh|NUMVEC| 8"},
      {WS_MLAA_COLS_FINAL, 0, "mlaa_cols.sh|FINAL| 1"}, {WS_NORMALS, 0, "calc_norm_low.sh"},
      {WS_HORIZON, 0, "horizon.sh"},
  };
  for (auto c : cases)
    EXPECT_EQ(key_of(world_shader(c.role, c.quality)), c.key);
  EXPECT_EQ(world_shader(WS_APERTURE_0, 0).file, nullptr);
  EXPECT_EQ(world_shader(WS_DR_FINAL, 0).file, nullptr);
}
