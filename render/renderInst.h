// renderInst.h -- the world's objects drawn as hardware instances of a mesh, one exported renderer
// per mesh kind.
//
// During a frame the game-logic library appends fixed-size records to a renderer's list of
// nodes, then calls render(): the records stream through common_vb_writer as vertex stream 1,
// one instanced draw per filled buffer, and the nodes go back to the shared free list. The four
// classes differ only in the record layout; what a record's fields mean is shared by the library
// and the mesh shaders ("inst.h" in the data folder).
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/math3d.h"
#include "render/vsdElement.h"
#include <dlmalloc.h>

struct Mesh;
struct Shader;
struct Texture;
struct IDirect3DVertexDeclaration9;

// Consecutive records on the second heap; `user` belongs to the library.
struct InstNode
{
  char *data;
  int bytesUsed;
  int user;
  InstNode *next;
};

// Nodes waiting for reuse, shared by every renderer; emptied at program exit.
extern GAME_API InstNode *inst_free_nodes;

// Every node of a list and its records back to the second heap.
inline void free_inst_nodes(InstNode *&list)
{
  while (list)
  {
    InstNode *next = list->next;
    dlfree(list->data);
    dlfree(list);
    list = next;
  }
}
// A node onto the front of a free list, emptied.
inline void push_free_inst_node(InstNode *&free_list, InstNode *node)
{
  node->bytesUsed = 0;
  node->next = free_list;
  free_list = node;
}
inline void reset_inst_list(InstNode *&list) { list = nullptr; }

class GAME_API InstRender
{
public:
  InstNode *instances; // null when empty
  int count;           // the library's count of the frame; the renderer only resets it
  InstNode **freeNodes;
  Mesh *mesh;
  Shader *shader;
  IDirect3DVertexDeclaration9 *vdecl;
  Texture *texture; // null when the mesh names none

  InstRender();
  virtual const VsdElement *getInstanceVsd(int &count) = 0;
  virtual int getInstanceStride() = 0;

  // Loads the mesh (fatal when it is missing or too large to instance), builds the declaration
  // of mesh and records, takes the shader of the graphics quality and the mesh's first texture.
  // A second call releases what the first took.
  void init(const char *mesh_name);
  // Draws the frame's records and empties the list; an empty list binds nothing.
  void render();
  // The mesh's shadow balls at (x, y, z, 1) * tm, their radii times scale.
  void renderShadowBalls(const Matrix44 &tm, float scale);
  // The list's nodes onto the free list.
  void releaseInstances();
};

// 28 bytes: three D3DCOLOR rows of the orientation (position 11-13), FLOAT3 position 10, D3DCOLOR
// colour 10.
class GAME_API SimpleInstRender : public InstRender
{
public:
  const VsdElement *getInstanceVsd(int &count) override;
  int getInstanceStride() override;
};
// 32 bytes: as Simple, then a D3DCOLOR of morph weights (position 15).
class GAME_API MorphInstRender : public InstRender
{
public:
  const VsdElement *getInstanceVsd(int &count) override;
  int getInstanceStride() override;
};
// 64 bytes: four FLOAT3 control points (position 10-13), two D3DCOLOR up directions (normal 10,
// 11), two D3DCOLOR colours (colour 10, 11).
class GAME_API SplineInstRender : public InstRender
{
public:
  const VsdElement *getInstanceVsd(int &count) override;
  int getInstanceStride() override;
};
// 24 bytes: SHORT2 cell (position 10), FLOAT4 placement (position 11), D3DCOLOR colour (position 12).
class GAME_API BuildingInstRender : public InstRender
{
public:
  const VsdElement *getInstanceVsd(int &count) override;
  int getInstanceStride() override;
};
// 16 bytes: one FLOAT4 (position 10); no exported renderer uses it.
class GAME_API PointInstRender : public InstRender
{
public:
  const VsdElement *getInstanceVsd(int &count) override;
  int getInstanceStride() override;
};

extern GAME_API SimpleInstRender stone1_inst, menhir1_inst, menhir2_inst, stone_cup1_inst, tree1_inst, tree1f_inst,
  wyvern_head_inst, wyvern_tail_inst, gatherer_eye_inst;
extern GAME_API MorphInstRender bird_body_inst, gatherer_body_inst;
extern GAME_API SplineInstRender wyvern_body_inst;
extern GAME_API BuildingInstRender roof_corner_inst, tower_corner_inst, tower_wall1_inst, tower_wall2_inst,
  castle_walk_inst, merlon_top_inst, merlon_corner_inst, merlon_wall1_inst, merlon_wall2_inst, castle_wall1_inst,
  castle_wall2_inst, castle_wall3_inst, castle_wall4_inst, castle_slant1_inst, castle_slant2_inst,
  castle_slant3_inst, castle_slant4_inst, castle_corner1_inst, castle_corner2_inst;

namespace HeightmapRenderer
{
struct HouseTileInfo
{
  BuildingInstRender *inst;
};
// Entry i draws house tile letter 'a' + i.
extern GAME_API HouseTileInfo house_tile_info[19];
extern GAME_API int num_house_tiles;
}

// For the library's start-up; nothing to do.
GAME_API void init_inst_render_internals();
