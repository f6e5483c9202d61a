// renderInst.cpp -- instanced objects: record layouts, the exported renderers, init and drawing.
#include "render/renderInst.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/dynVBWriter.h"
#include "render/mesh.h"
#include "render/shadowTiles.h"
#include "host/appSettings.h"
#include "libs/inc/misc/debug.h"
#include <string.h>

// Turns lists of fixed-size records into instanced draws. init joins the mesh's vertex layout with
// the record layout its subclass reports, so it must come before render, which copies the records
// into the shared vertex writer beside the mesh's own stream. Spent nodes go to one free list that
// all the renderers here share, so a node filled for one kind of object may next serve another.
InstNode *inst_free_nodes;

// The free list goes back to the heap when the program ends.
static struct InstFreeListAtExit
{
  // The list head is a plain pointer with no destructor, so it is still readable here whatever
  // order the static objects are destroyed in.
  ~InstFreeListAtExit() { free_inst_nodes(inst_free_nodes); }
} inst_free_list_at_exit;

// These codes differ from Direct3D 9's own enums, where FLOAT3 is 2 and the colour usage is 10;
// putting those constants in the tables would change the layouts.
enum
{
  T_FLOAT3 = 3,
  T_FLOAT4 = 4,
  T_COLOR = 5,
  T_SHORT2 = 6,
  U_POSITION = 0,
  U_NORMAL = 1,
  U_COLOR = 2,
};

// Each element is byte offset, stream, type, usage and usage index. The FLOAT3 starts at 12
// because three 4-byte colours precede it. A pair of usage and index may occur only once in the
// joined declaration, so these must not collide with the mesh's own.
static const VsdElement simple_vsd[] = {
  {0, 1, T_COLOR, U_POSITION, 11}, {4, 1, T_COLOR, U_POSITION, 12}, {8, 1, T_COLOR, U_POSITION, 13},
  {12, 1, T_FLOAT3, U_POSITION, 10}, {24, 1, T_COLOR, U_COLOR, 10}, {28, 1, T_COLOR, U_POSITION, 15}};
// Four 12-byte points end at 48 and four 4-byte colours follow, which gives the stride of 64.
static const VsdElement spline_vsd[] = {
  {0, 1, T_FLOAT3, U_POSITION, 10}, {12, 1, T_FLOAT3, U_POSITION, 11}, {24, 1, T_FLOAT3, U_POSITION, 12},
  {36, 1, T_FLOAT3, U_POSITION, 13}, {48, 1, T_COLOR, U_NORMAL, 10}, {52, 1, T_COLOR, U_NORMAL, 11},
  {56, 1, T_COLOR, U_COLOR, 10}, {60, 1, T_COLOR, U_COLOR, 11}};
static const VsdElement building_vsd[] = {
  {0, 1, T_SHORT2, U_POSITION, 10}, {4, 1, T_FLOAT4, U_POSITION, 11}, {20, 1, T_COLOR, U_POSITION, 12}};
static const VsdElement point_vsd[] = {{0, 1, T_FLOAT4, U_POSITION, 10}};

// Morph records are Simple records with one more element.
const VsdElement *SimpleInstRender::getInstanceVsd(int &n) { return n = 5, simple_vsd; }
// The stride is the end of the last element used, 24 + 4. It must change together with the table
// and with the code that writes the records, since render steps through the raw bytes by it.
int SimpleInstRender::getInstanceStride() { return 28; }
const VsdElement *MorphInstRender::getInstanceVsd(int &n) { return n = 6, simple_vsd; }
int MorphInstRender::getInstanceStride() { return 32; }
const VsdElement *SplineInstRender::getInstanceVsd(int &n) { return n = 8, spline_vsd; }
int SplineInstRender::getInstanceStride() { return 64; }
const VsdElement *BuildingInstRender::getInstanceVsd(int &n) { return n = 3, building_vsd; }
int BuildingInstRender::getInstanceStride() { return 24; }
const VsdElement *PointInstRender::getInstanceVsd(int &n) { return n = 1, point_vsd; }
int PointInstRender::getInstanceStride() { return 16; }

SimpleInstRender stone1_inst, menhir1_inst, menhir2_inst, stone_cup1_inst, tree1_inst, tree1f_inst, wyvern_head_inst,
  wyvern_tail_inst, gatherer_eye_inst;
MorphInstRender bird_body_inst, gatherer_body_inst;
SplineInstRender wyvern_body_inst;
BuildingInstRender roof_corner_inst, tower_corner_inst, tower_wall1_inst, tower_wall2_inst, castle_walk_inst,
  merlon_top_inst, merlon_corner_inst, merlon_wall1_inst, merlon_wall2_inst, castle_wall1_inst, castle_wall2_inst,
  castle_wall3_inst, castle_wall4_inst, castle_slant1_inst, castle_slant2_inst, castle_slant3_inst,
  castle_slant4_inst, castle_corner1_inst, castle_corner2_inst;

namespace HeightmapRenderer
{
// The order is the meaning: letter 'c' is entry 2, tower_wall1_inst, so moving an entry changes
// what existing letters draw.
HouseTileInfo house_tile_info[19] = {
  {&roof_corner_inst}, {&tower_corner_inst}, {&tower_wall1_inst}, {&tower_wall2_inst}, {&castle_walk_inst},
  {&merlon_top_inst}, {&merlon_corner_inst}, {&merlon_wall1_inst}, {&merlon_wall2_inst}, {&castle_wall1_inst},
  {&castle_wall2_inst}, {&castle_wall3_inst}, {&castle_wall4_inst}, {&castle_slant1_inst}, {&castle_slant2_inst},
  {&castle_slant3_inst}, {&castle_slant4_inst}, {&castle_corner1_inst}, {&castle_corner2_inst}};
int num_house_tiles = 19;
}

void init_inst_render_internals() {}

InstRender::InstRender()
  : instances(nullptr), count(0), freeNodes(&inst_free_nodes), mesh(nullptr), shader(nullptr), vdecl(nullptr),
    texture(nullptr)
{
}

// The draw's argument packs the vertex count above the triangle count, 16 bits each (read back
// unsigned by draw_instanced_callback).
static const int MAX_INSTANCED_COUNT = 65535;

// The record layout comes from virtual calls, which could not reach the subclass from the base
// constructor; hence a separate init.
void InstRender::init(const char *mesh_name)
{
  // A second init replaces the first: its references go back.
  release_mesh(mesh);
  destroy_shader(shader);
  free_texture(texture);
  mesh = nullptr;
  shader = nullptr;
  texture = nullptr;

  mesh = get_mesh(mesh_name, true);
  // With 65536 triangles, bit 16 of the packed argument would be set, which is the lowest bit of
  // the vertex count.
  if (mesh->numVerts > MAX_INSTANCED_COUNT || mesh->numTris > MAX_INSTANCED_COUNT)
    fatal("Mesh '%s' has %d vertices and %d triangles: an instanced mesh may have at most %d of each", mesh_name,
          mesh->numVerts, mesh->numTris, MAX_INSTANCED_COUNT);
  int inum;
  const VsdElement *inst = getInstanceVsd(inum);
  G_ASSERT(mesh->vsd.size()+inum<MAX_VDECL_LEN);
  VsdElement list[MAX_VDECL_LEN];
  memcpy(list, mesh->vsd.data, sizeof(VsdElement) * size_t(mesh->vsd.size()));
  memcpy(list + mesh->vsd.size(), inst, sizeof(VsdElement) * size_t(inum));
  // The terminator takes one slot after both layouts, which is why the assertion above is strict.
  list[mesh->vsd.size() + inum] = VSD_END;
  vdecl = get_vdecl(list);
  // The quality is read only here; render keeps using this shader until the next init.
  shader = create_shader(gfx_quality == 1 ? mesh->shaderHigh.data : mesh->shader.data, nullptr);
  if (mesh->textures.size() > 0)
    texture = get_texture(mesh->textures[0].name, true);
}

void InstRender::render()
{
  if (!instances)
    return;
  G_ASSERT(mesh && "InstRender::init before render");
  set_vdecl(vdecl);
  set_ib(mesh->ib);
  set_shader(shader);
  // For a mesh without a texture, stage 0 keeps whatever was bound before.
  if (texture)
    set_texture(0, texture);
  int stride = getInstanceStride();
  // Rounded down to whole records, so no record is split between two draws.
  int capacity = common_vb_writer.size / stride;
  set_vb(0, mesh->vb, 0, mesh->stride);
  set_vb(1, common_vb_writer.vb, 0, stride);
  // 300 vertices and 500 triangles pack to 300 * 65536 + 500 = 19661300. The shift is unsigned
  // because counts from 32768 up would reach the sign bit.
  common_vb_writer.begin(draw_instanced_callback, int(unsigned(mesh->numVerts) << 16 | unsigned(mesh->numTris)));
  for (InstNode *node = instances; node; node = node->next)
  {
    const char *from = node->data;
    // An empty node is skipped, and trailing bytes short of a full record are ignored.
    for (int left = node->bytesUsed / stride; left > 0;)
    {
      // The writer counts instances as prims. With room for 100, 90 already in and 25 left, 10 are
      // copied, the buffer is drawn, and the other 15 start the next one. The loop relies on flush
      // bringing prims back below capacity, or n would stay 0.
      if (common_vb_writer.prims >= capacity)
        common_vb_writer.flush(false);
      int n = capacity - common_vb_writer.prims;
      if (n > left)
        n = left;
      memcpy(common_vb_writer.group(n * stride, n), from, size_t(n * stride));
      from += n * stride;
      left -= n;
    }
  }
  common_vb_writer.flush(true);
  // The next indexed draw is not instanced.
  set_instancing(0);
  // The records were copied into the vertex buffer, so their nodes can be reused at once.
  releaseInstances();
}

// Needs a loaded mesh but no records. The scale touches only the radii, so any scaling of the
// centres must already be in tm.
void InstRender::renderShadowBalls(const Matrix44 &tm, float scale)
{
  for (int i = 0; i < mesh->shadowBalls.size(); i++)
  {
    const MeshBall &b = mesh->shadowBalls[i];
    render_shadow_ball(transform(make4(b.x, b.y, b.z, 1), tm), b.radius * scale);
  }
}

void InstRender::releaseInstances()
{
  while (instances)
  {
    // Read before the push, which overwrites the node's next pointer.
    InstNode *next = instances->next;
    push_free_inst_node(*freeNodes, instances);
    instances = next;
  }
  reset_inst_list(instances);
  count = 0;
}
