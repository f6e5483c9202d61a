// objects.ls -- the world's objects: trees and stones placed by the land's ground types when a
// world is generated, house tiles on the cells the house generator stamped; all drawn as
// instances of the game's instance renderers, with their shadow balls.
#include "deps/entity/entity.h"
#include "render/renderInst.h"
#include "render/sceneView.h"
#include "host/appSettings.h"
#include "terrain/hmData.h"
#include "terrain/hmUtil.h"
#include <math.h>

using namespace HeightmapData;

namespace
{
struct NamedInst
{
  InstRender *inst;
  const char *mesh;
};
const NamedInst named_insts[] = {
  {&stone1_inst, "meshes/stone1.mesh"}, {&menhir1_inst, "meshes/menhir1.mesh"},
  {&menhir2_inst, "meshes/menhir2.mesh"}, {&stone_cup1_inst, "meshes/stone_cup1.mesh"},
  {&tree1_inst, "meshes/tree1.mesh"}, {&tree1f_inst, "meshes/tree1f.mesh"},
  {&wyvern_head_inst, "meshes/wyvern_head.mesh"}, {&wyvern_tail_inst, "meshes/wyvern_tail.mesh"},
  {&bird_body_inst, "meshes/bird_body.mesh"}, {&wyvern_body_inst, "meshes/wyvern_body.mesh"},
  {&gatherer_body_inst, "meshes/gatherer_body.mesh"}, {&gatherer_eye_inst, "meshes/gatherer_eye.mesh"},
  {&roof_corner_inst, "meshes/roof_corner.mesh"}, {&tower_corner_inst, "meshes/tower_corner.mesh"},
  {&tower_wall1_inst, "meshes/tower_wall1.mesh"}, {&tower_wall2_inst, "meshes/tower_wall2.mesh"},
  {&castle_walk_inst, "meshes/castle_walk.mesh"}, {&merlon_top_inst, "meshes/merlon_top.mesh"},
  {&merlon_corner_inst, "meshes/merlon_corner.mesh"}, {&merlon_wall1_inst, "meshes/merlon_wall1.mesh"},
  {&merlon_wall2_inst, "meshes/merlon_wall2.mesh"}, {&castle_wall1_inst, "meshes/castle_wall1.mesh"},
  {&castle_wall2_inst, "meshes/castle_wall2.mesh"}, {&castle_wall3_inst, "meshes/castle_wall3.mesh"},
  {&castle_wall4_inst, "meshes/castle_wall4.mesh"}, {&castle_slant1_inst, "meshes/castle_slant1.mesh"},
  {&castle_slant2_inst, "meshes/castle_slant2.mesh"}, {&castle_slant3_inst, "meshes/castle_slant3.mesh"},
  {&castle_slant4_inst, "meshes/castle_slant4.mesh"}, {&castle_corner1_inst, "meshes/castle_corner1.mesh"},
  {&castle_corner2_inst, "meshes/castle_corner2.mesh"},
};

// The kinds of placed object, each with its renderer and its size range.
struct ObjectKind
{
  SimpleInstRender *inst;
  float scale, scaleRange;
};
enum
{
  K_TREE,
  K_FIR,
  K_STONE,
  K_MENHIR,
  K_MENHIR2,
  K_CUP,
};
const ObjectKind kinds[] = {{&tree1_inst, 0.9f, 0.6f}, {&tree1f_inst, 0.8f, 0.7f}, {&stone1_inst, 0.5f, 1.0f},
                            {&menhir1_inst, 0.9f, 0.5f}, {&menhir2_inst, 0.9f, 0.4f}, {&stone_cup1_inst, 0.6f, 0.5f}};

struct WorldObject
{
  float x, z;       // cell units, folded into the world
  float cosA, sinA; // turn about y
  float scale;
  unsigned tint; // 0xAARRGGBB, 0x80 per channel keeps the texture's colour
  int kind;
};
DynArray<WorldObject> object_list;
bool objects_generated; // false in a library just loaded, also after a rebuild while running
int inited_quality = -1;

// Objects farther than this from the camera are not drawn; the low-quality land ends at 128.
const float DRAW_RADIUS = 128, SHADOW_RADIUS = 48;
// Records a node holds; nodes are recycled through inst_free_nodes, all of one size.
const int NODE_BYTES = 16384;

unsigned cell_hash(int x, int z, unsigned salt)
{
  unsigned h = unsigned(x) * 0x8DA6B343u ^ unsigned(z) * 0xD8163841u ^ salt * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  return h ^ (h >> 15);
}

float unit(unsigned h) { return float(h & 0xFFFF) / 65535.0f; }

unsigned encode_axis(float x, float y, float z, float a)
{
  auto b = [](float v) { return unsigned(v * 127.5f + 128) & 255u; };
  return unsigned(a * 255 + 0.5f) << 24 | b(x) << 16 | b(y) << 8 | b(z);
}

// Room for bytes of records at the front of the renderer's list; a new node comes from the free
// list or the second heap.
char *add_records(InstRender &r, int bytes)
{
  InstNode *node = r.instances;
  if (!node || node->user - node->bytesUsed < bytes)
  {
    node = *r.freeNodes;
    if (node)
      *r.freeNodes = node->next;
    else
    {
      node = (InstNode *)dlmalloc(sizeof(InstNode));
      node->data = (char *)dlmalloc(NODE_BYTES);
      node->user = NODE_BYTES;
    }
    node->bytesUsed = 0;
    node->next = r.instances;
    r.instances = node;
  }
  char *p = node->data + node->bytesUsed;
  node->bytesUsed += bytes;
  r.count++;
  return p;
}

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
static_assert(sizeof(SimpleRecord) == 28 && sizeof(BuildingRecord) == 24, "the renderers' record layouts");

vec4f camera_pos() { return cur_view_itm.row[3]; }

// The object's place near the camera (the land is drawn unwrapped around it), or false when it is
// out of range or behind the camera.
bool place_near_camera(const WorldObject &o, float radius, float &x, float &y, float &z)
{
  vec4f cam = camera_pos();
  float dx = wrapDelta(o.x - getX(cam)), dz = wrapDelta(o.z - getZ(cam));
  if (dx * dx + dz * dz > radius * radius)
    return false;
  vec4f fwd = cur_view_itm.row[2];
  if (dx * getX(fwd) + dz * getZ(fwd) < -8)
    return false;
  x = getX(cam) + dx;
  z = getZ(cam) + dz;
  y = get_land_height(o.x, o.z);
  return true;
}

// The turn of a house tile from its variant: bit 0 swaps x and z, bit 1 mirrors x, bit 2 mirrors
// z. The pieces are symmetric about their wall's normal, so each mirror image is drawn as the
// turn that puts the wall on the same side; quarter turns counter-clockwise seen from above.
const int variant_turn[8] = {0, 3, 0, 1, 2, 3, 2, 1};
const float turn_cos[4] = {1, 0, -1, 0}, turn_sin[4] = {0, 1, 0, -1};
} // namespace

void init_inst_render()
{
  init_inst_render_internals();
  for (const NamedInst &n : named_insts)
    n.inst->init(n.mesh);
  inited_quality = gfx_quality;
}

// Trees on soil, stones and menhirs on rock, cup stones on sand; never in water or on houses,
// nor on steep slopes. The same world gives the same objects.
void generate_objects()
{
  objects_generated = true;
  object_list.clear();
  for (int z = 0; z < HMAP_SIZE; z++)
    for (int x = 0; x < HMAP_SIZE; x++)
    {
      const Surface &s = surfaceAt(x, z);
      if (s.isHouse() || waterAt(x, z).depth > 0.01f)
        continue;
      float h = heightAt(x, z);
      float slope = fabsf(heightAt(x + 1, z) - heightAt(x - 1, z)) + fabsf(heightAt(x, z + 1) - heightAt(x, z - 1));
      unsigned r = cell_hash(x, z, 1);
      float pick = unit(r);
      int kind = -1;
      if (s.groundType() == GT_SOIL && slope < 3 && pick < 0.1f)
        kind = unit(r >> 16) < 0.35f + h * 0.02f ? K_FIR : K_TREE;
      else if (s.groundType() == GT_ROCK && slope < 5 && pick < 0.035f)
        kind = pick < 0.024f ? K_STONE : pick < 0.031f ? K_MENHIR : K_MENHIR2;
      else if (s.groundType() == GT_SAND && pick < 0.006f)
        kind = K_CUP;
      if (kind < 0)
        continue;
      unsigned q = cell_hash(x, z, 2);
      float a = unit(q) * 6.2831853f;
      float v = 0.9f + 0.2f * unit(q >> 16);
      unsigned c = unsigned(128 * v) & 255u;
      WorldObject o{float(x) + 0.2f + 0.6f * unit(r >> 8), float(z) + 0.2f + 0.6f * unit(q >> 8), cosf(a), sinf(a),
                    kinds[kind].scale + kinds[kind].scaleRange * unit(q >> 4), 0xFF000000u | c << 16 | c << 8 | c, kind};
      object_list.append(o);
    }
}

void render_building(const Surface &cell, int x, int z)
{
  int tile = int(cell.flags >> SURF_TILE_SHIFT) & 31;
  if (tile >= HeightmapRenderer::num_house_tiles)
    return;
  int turn = variant_turn[(cell.flags & SURF_VARIANT_MASK) >> SURF_VARIANT_SHIFT];
  float h00 = heightAt(x, z), h10 = heightAt(x + 1, z), h01 = heightAt(x, z + 1), h11 = heightAt(x + 1, z + 1);
  BuildingRecord rec{short(x), short(z), turn_cos[turn], turn_sin[turn], minf(minf(h00, h10), minf(h01, h11)),
                     maxf(maxf(h00, h10), maxf(h01, h11)), 0xFF808080u};
  memcpy(add_records(*HeightmapRenderer::house_tile_info[tile].inst, int(sizeof rec)), &rec, sizeof rec);
}

void do_inst_render()
{
  for (const NamedInst &n : named_insts)
    n.inst->render();
}

void render_entity(float)
{
  // The shaders follow the graphics quality; a library swapped in while the game runs places the
  // world's objects again (the same ones: they follow from the world).
  if (gfx_quality != inited_quality)
    init_inst_render();
  if (!objects_generated)
    generate_objects();
  for (int i = 0; i < object_list.size(); i++)
  {
    const WorldObject &o = object_list[i];
    float x, y, z;
    if (!place_near_camera(o, DRAW_RADIUS, x, y, z))
      continue;
    SimpleRecord rec{{encode_axis(o.cosA, 0, o.sinA, o.scale / 8), encode_axis(0, 1, 0, 0), encode_axis(-o.sinA, 0, o.cosA, 0)},
                     {x, y, z}, o.tint};
    memcpy(add_records(*kinds[o.kind].inst, int(sizeof rec)), &rec, sizeof rec);
  }
  do_inst_render();
}

void render_entity_shadow(float)
{
  for (int i = 0; i < object_list.size(); i++)
  {
    const WorldObject &o = object_list[i];
    float x, y, z, s = o.scale;
    if (!place_near_camera(o, SHADOW_RADIUS, x, y, z))
      continue;
    Matrix44 tm{{make4(o.cosA * s, 0, o.sinA * s, 0), make4(0, s, 0, 0), make4(-o.sinA * s, 0, o.cosA * s, 0), make4(x, y, z, 1)}};
    kinds[o.kind].inst->renderShadowBalls(tm, s);
  }
}
