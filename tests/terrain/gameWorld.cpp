// gameWorld.cpp -- figures and pictures of worlds made by the game's own gen/main.nut.
#include "tests/terrain/gameWorld.h"
#include "terrain/hmData.h"
#include "libs/inc/misc/refTime.h"
#include <stdio.h>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace HeightmapData;

namespace worldgen_test
{
namespace
{
// Points straight up until the hook set in SetUp stores another direction. It is shared by every
// test in the process, so a test whose script sets no sun sees the previous one.
vec4f sun = make4(0, 1, 0, 0);
}

vec4f worldSun() { return sun; }

uint64_t worldHash()
{
  // Each hash seeds the next, so the order heights, surface, water is part of the result.
  uint64_t h = terrain_test::fnv(hmap, sizeof(hmap));
  h = terrain_test::fnv(surface, sizeof(surface), h);
  return terrain_test::fnv(water, sizeof(water), h);
}

bool isCoolColour(unsigned color)
{
  int r = (color >> 16) & 255, g = (color >> 8) & 255, b = color & 255;
  return g > r + 10 && b > r + 10;
}

WorldFacts worldFacts()
{
  WorldFacts f{hmap[0], hmap[0], 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < HMAP_CELLS; i++)
  {
    f.lowest = fminf(f.lowest, hmap[i]);
    f.highest = fmaxf(f.highest, hmap[i]);
    // The flat index splits into row and column: cell 515 is water[2][3].
    f.wet += water[i >> 8][i & 255].depth > 0;
    f.houses += surface[i].isHouse();
    f.grass += surface[i].surfaceType() == ST_GRASS;
    f.snow += surface[i].surfaceType() == ST_SNOW;
    f.rock += surface[i].groundType() == GT_ROCK;
    f.cool += isCoolColour(surface[i].color);
  }
  return f;
}

void writeWorldPicture(const char *name)
{
  const int W = 1024, H = 512;
  std::vector<unsigned char> px(W * H * 3);
  float lo = hmap[0], hi = hmap[0];
  for (float h : hmap)
  {
    lo = fminf(lo, h);
    hi = fmaxf(hi, h);
  }
  float sx = getX(sun), sy = getY(sun), sz = getZ(sun);
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      const Surface &s = surfaceAt(x, z);
      vec4f c = toFloat4(D3dColor(s.color));
      if (s.isHouse())
        c = make4(0.62f, 0.32f, 0.22f, 1);
      else if (s.topColor)
      {
        vec4f t = toFloat4(D3dColor(s.topColor));
        // The top colour's alpha is the blend weight: 0 keeps the ground colour, 1 replaces it.
        c = c + (t - c) * splatW(t);
      }
      // Height differences span two cells, hence ny = 2. Ground rising 1 per cell along x gives
      // (-2, 2, 0), a 45 degree normal.
      float nx = heightAt(x - 1, z) - heightAt(x + 1, z), nz = heightAt(x, z - 1) - heightAt(x, z + 1), ny = 2;
      float len = sqrtf(nx * nx + ny * ny + nz * nz);
      float light = 0.35f + 0.65f * fmaxf(0, (nx * sx + ny * sy + nz * sz) / len);
      c = c * splat(light);
      float depth = waterAt(x, z).depth;
      if (depth > 0)
      {
        // Even the thinnest water is tinted by 0.45, so shallows stay visible; depth 2 gives about
        // 0.80.
        float k = 0.45f + 0.55f * (1 - expf(-depth * 0.5f));
        c = c + (make4(0.08f, 0.25f, 0.42f, 1) - c) * splat(k);
      }
      D3dColor rgb = fromFloat4(c);
      // The lower bound on the range avoids 0/0 in a flat world, which comes out black.
      unsigned char grey = (unsigned char)(255 * (heightAt(x, z) - lo) / fmaxf(hi - lo, 1e-6f));
      for (int k = 0; k < 4; k++)
      {
        // The high bit of k picks the pixel row and the low bit the column.
        int row = 2 * z + (k >> 1);
        unsigned char *p = &px[(row * W + 2 * x + (k & 1)) * 3];
        p[0] = (rgb >> 16) & 255;
        p[1] = (rgb >> 8) & 255;
        p[2] = rgb & 255;
        unsigned char *q = p + 512 * 3;
        q[0] = q[1] = q[2] = grey;
      }
    }
  std::string path = std::string(WORLDGEN_WORK_DIR) + name;
#ifdef _WIN32
  path = "Z:" + path;
#endif
  EXPECT_TRUE(stbi_write_png(path.c_str(), W, H, 3, px.data(), W * 3)) << path;
}
}

using namespace worldgen_test;

void GameWorldTest::SetUp()
{
  WorldScriptTest::SetUp();
  // Set before the script starts again, so that a direction it sets while starting is kept too.
  terrain_hooks.set_sun_dir = [](vec4f d) { sun = d; };
  close_world_script();
  useGameData();
  init_world_script();
  ASSERT_EQ(error_bar, "");
}

uint64_t GameWorldTest::make(const char *name, uint64_t seed)
{
  game_rnd_seed = seed;
  int64_t start = get_ref_time();
  generate_world(name);
  printf("%s from seed %llu: %d ms\n", name, (unsigned long long)seed, get_time_msec(get_ref_time() - start));
  // A script error fails the test but does not stop it; the hash then covers whatever the arrays
  // hold.
  EXPECT_EQ(error_bar, "") << name;
  return worldHash();
}

void GameWorldTest::run(const std::string &code)
{
  HSQUIRRELVM vm = get_world_script_vm();
  SQInteger top = sq_gettop(vm);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm, code.c_str(), SQInteger(code.size()), "test", SQTrue))) << code;
  // The root table is the call's one argument, its "this".
  sq_pushroottable(vm);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue))) << code;
  // sq_call leaves the closure on the stack; restoring the top drops it, also after a failed call.
  sq_settop(vm, top);
}
