// renderBatch.h -- batch states (what a run of vertices needs bound) and the render batch: 2D
// primitives recorded in any order and drawn grouped by state as far as painter's order allows.
//
// A new primitive joins the newest earlier entry of its own state unless an entry of another
// state added in between overlaps it; so two neighbouring entries never share a state.
#pragma once
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/accumAlloc.h"
#include "libs/inc/misc/math3d.h"

struct IDirect3DVertexDeclaration9;
struct Shader;
struct Texture;

// Virtual slots in order (the game-logic library calls them): destructor, reset, begin, end.
class GAME_API BaseRenderBatchState
{
public:
  Shader *shader; // may be null
  IDirect3DVertexDeclaration9 *vdecl;
  int stride; // bytes per vertex
  Texture *texture; // sampler stage 0, may be null

  BaseRenderBatchState(Shader *s, IDirect3DVertexDeclaration9 *decl, int stride, Texture *tex);
  virtual ~BaseRenderBatchState() {}
  // Shader, declaration and texture become null; the stride stays.
  virtual void reset();
  // Binds shader, declaration and texture, each only where prev (the state drawn just
  // before, or null) holds another.
  virtual void begin(BaseRenderBatchState *prev);
  // Ends the run: a final flush of common_vb_writer.
  virtual void end();

protected:
  BaseRenderBatchState() {} // sets nothing: static instances start zeroed
};

// Also binds the shared vertex buffer with its stride and opens the writer for triangle lists.
class GAME_API StdRenderBatchState : public BaseRenderBatchState
{
public:
  StdRenderBatchState() {}
  StdRenderBatchState(Shader *s, IDirect3DVertexDeclaration9 *decl, int stride, Texture *tex)
      : BaseRenderBatchState(s, decl, stride, tex) {}
  void begin(BaseRenderBatchState *prev) override;
};

class GAME_API RenderBatch
{
public:
  // One add: a 32-byte header, then the vertex bytes, 16-byte aligned.
  struct Node
  {
    vec4f bbox; // min x, min y, max x, max y
    int bytes;
    int prims;
    Node *next;
  };
  struct Entry
  {
    vec4f bbox; // union of its nodes' boxes
    BaseRenderBatchState *state; // not owned
    Node *first, *last;
  };

  AccumAlloc alloc;
  DynArray<Entry> entries;

  explicit RenderBatch(unsigned blockSize = 32768);
  ~RenderBatch();
  RenderBatch(const RenderBatch &) = delete;
  RenderBatch &operator=(const RenderBatch &) = delete;

  // Vertex space for bytes holding prims triangles in screen box bbox, filled by the caller at once.
  void *add(BaseRenderBatchState *state, vec4f bbox, int bytes, int prims);
  // Draws every entry through its state; the batch keeps its contents.
  void render();
  // Empties the batch; the allocator's blocks stay for reuse.
  void clear();
};

extern GAME_API RenderBatch gui_batch; // the GUI of the game-logic library and the loading screen
extern GAME_API StdRenderBatchState crosshair_state, map_state; // filled by the game-logic library
