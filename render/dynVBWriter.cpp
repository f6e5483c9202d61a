// dynVBWriter.cpp -- the shared dynamic vertex buffer and its two draw callbacks.
#include "render/dynVBWriter.h"
#include "render/d3d_misc.h"
#include "render/d3d_render.h"
#include "render/d3d_vbuf.h"
#include "libs/inc/misc/debug.h"
#include <emmintrin.h>

// Lends one locked vertex buffer to one writer at a time and draws its contents through the
// callback given to begin. startPtr marks it as open: create, release and begin assert that it is
// null, group that it is set. group hands out room until it runs short; flush then unlocks, draws
// and, unless final, locks again.
DynVBWriter common_vb_writer;

void DynVBWriter::create(int bytes)
{
  G_ASSERT(!startPtr);
  if (vb)
    release_vb(vb);
  size = bytes;
  vb = create_vb(bytes, 0);
  if (!vb)
    fatal("can't create dynamic VB of size %d", bytes);
  cur = startPtr = nullptr;
  prims = 0;
  renderFunc = nullptr;
}

void DynVBWriter::release()
{
  G_ASSERT(!startPtr);
  release_vb(vb);
  vb = nullptr;
}

void DynVBWriter::begin(DynVBRenderFunc func, int arg)
{
  G_ASSERT(!startPtr);
  G_ASSERT(vb);
  startPtr = (char *)lock_vb(vb, 0, size);
  G_ASSERT(startPtr);
  cur = startPtr;
  prims = 0;
  renderFunc = func;
  renderArg = arg;
}

void DynVBWriter::flush(bool final)
{
  if (prims <= 0 && !final)
    return;
  if (final && !startPtr)
    return;
  G_ASSERT(startPtr && renderFunc);
  _mm_sfence(); // the stream stores reach memory before the buffer is handed back
  unlock_vb(vb);
  cur = startPtr = nullptr;
  if (prims > 0)
    renderFunc(prims, renderArg);
  prims = 0;
  if (final)
  {
    renderFunc = nullptr;
    return;
  }
  startPtr = (char *)lock_vb(vb, 0, size);
  G_ASSERT(startPtr);
  cur = startPtr;
}

char *DynVBWriter::group(int bytes, int groupPrims)
{
  G_ASSERT(startPtr);
  // With 72-byte groups in 65536 bytes, 910 fit and the next one flushes first. A group larger
  // than the whole buffer fails the second assertion.
  if (!hasRoom(bytes))
  {
    flush(false);
    G_ASSERT(hasRoom(bytes));
  }
  char *p = cur;
  cur += bytes;
  prims += groupPrims;
  return p;
}

void draw_prim_callback(int prims, int type) { draw_prim(type, 0, prims); }

void draw_instanced_callback(int instances, int arg)
{
  set_instancing(instances);
  // The unsigned shift keeps vertex counts from 0x8000 up positive; 0x00040002 means 4 vertices
  // and 2 triangles.
  draw_indexed(4, 0, 0, int(unsigned(arg) >> 16), 0, arg & 0xFFFF);
}
