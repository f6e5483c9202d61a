// renderBatch.cpp -- batch states, the merge walk of RenderBatch::add and drawing by state.
#include "render/renderBatch.h"
#include "render/d3d_misc.h"
#include "render/d3d_shaders.h"
#include "render/d3d_vbuf.h"
#include "render/dynVBWriter.h"
#include "libs/inc/misc/debug.h"
#include <string.h>

RenderBatch gui_batch;
StdRenderBatchState crosshair_state, map_state;

BaseRenderBatchState::BaseRenderBatchState(Shader *s, IDirect3DVertexDeclaration9 *decl, int stride_, Texture *tex)
    : shader(s), vdecl(decl), stride(stride_), texture(tex)
{
}

void BaseRenderBatchState::reset()
{
  shader = nullptr;
  vdecl = nullptr;
  texture = nullptr;
}

void BaseRenderBatchState::begin(BaseRenderBatchState *prev)
{
  if (!prev || prev->shader != shader)
    set_shader(shader);
  if (!prev || prev->vdecl != vdecl)
    set_vdecl(vdecl);
  if (!prev || prev->texture != texture)
    set_texture(0, texture);
}

void BaseRenderBatchState::end() { common_vb_writer.flush(true); }

void StdRenderBatchState::begin(BaseRenderBatchState *prev)
{
  BaseRenderBatchState::begin(prev);
  set_vb(0, common_vb_writer.vb, 0, stride);
  common_vb_writer.begin(draw_prim_callback, 4);
}

// Whether a new box n (min x, min y, max x, max y) overlaps the box e of an entry or node:
// n.min <= e.max and not n.max <= e.min on both axes, so touching e's minimum side does not
// count and touching its maximum side does. One compare: lanes 0, 1 test the first, 2, 3 the second.
static bool overlaps(vec4f n, vec4f e) { return signMask(_mm_cmple_ps(n, zwxy(e))) == 3; }

RenderBatch::RenderBatch(unsigned blockSize) : alloc(blockSize, 0) {}

RenderBatch::~RenderBatch()
{
  entries.release();
  alloc.freeAll();
}

void *RenderBatch::add(BaseRenderBatchState *state, vec4f bbox, int bytes, int prims)
{
  Node *ne = (Node *)alloc.alloc(size_t(bytes) + sizeof(Node), 4);
  G_ASSERT(ne);
  ne->bbox = bbox;
  ne->bytes = bytes;
  ne->prims = prims;
  ne->next = nullptr;
  for (int i = entries.size() - 1; i >= 0; i--)
  {
    Entry &e = entries[i];
    if (e.state == state)
    {
      e.bbox = _mm_shuffle_ps(min4(e.bbox, bbox), max4(e.bbox, bbox), _MM_SHUFFLE(3, 2, 1, 0));
      e.last->next = ne;
      e.last = ne;
      return ne + 1;
    }
    if (overlaps(bbox, e.bbox))
    {
      bool blocked = false;
      for (Node *n = e.first; n && !blocked; n = n->next)
        blocked = overlaps(bbox, n->bbox);
      if (blocked)
        break;
    }
  }
  Entry &e = entries.appendNew();
  e.bbox = bbox;
  e.state = state;
  e.first = e.last = ne;
  return ne + 1;
}

// Copies one node into the open writer; a node larger than the whole buffer goes in whole
// triangles, a flush between the pieces.
static void copy_node(DynVBWriter &w, const char *src, int bytes, int prims)
{
  if (!w.hasRoom(bytes))
    w.flush(false);
  if (w.hasRoom(bytes))
  {
    memcpy(w.cur, src, size_t(bytes));
    w.cur += bytes;
    w.prims += prims;
    return;
  }
  int per = prims > 0 && bytes % prims == 0 ? bytes / prims : 0;
  if (per <= 0 || per > w.size)
    fatal("batch vertex buffer is not large enough");
  while (prims > 0)
  {
    int n = int((w.size - (w.cur - w.startPtr)) / per);
    if (n == 0)
    {
      w.flush(false);
      continue;
    }
    n = minInt(n, prims);
    memcpy(w.cur, src, size_t(n) * size_t(per));
    w.cur += n * per;
    w.prims += n;
    src += n * per;
    prims -= n;
  }
}

void RenderBatch::render()
{
  BaseRenderBatchState *prev = nullptr;
  for (int i = 0; i < entries.size(); i++)
  {
    Entry &e = entries[i];
    e.state->begin(prev);
    G_ASSERT(common_vb_writer.startPtr);
    for (Node *n = e.first; n; n = n->next)
      copy_node(common_vb_writer, (const char *)(n + 1), n->bytes, n->prims);
    e.state->end();
    prev = e.state;
  }
}

void RenderBatch::clear()
{
  entries.clear();
  for (AccumAlloc::Block *b = alloc.head; b; b = b->next)
    b->reset();
}
