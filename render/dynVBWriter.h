// dynVBWriter.h -- the shared dynamic vertex buffer: written front to back while locked, drawn
// through a callback whenever it is full or a run of vertices ends.
//
// Protocol of every writer of vertices: open the writer (a batch state's begin, or begin with
// a callback), then per group of primitives (a quad, a glyph, a line) take room for the whole
// group with group(), which flushes first when the buffer is short, fill it at once, and end
// with flush(true). The locked memory is write-only: fill it with stream stores, never read it.
#pragma once
#include "libs/inc/misc/gameApi.h"

struct VertexBuffer;

typedef void (*DynVBRenderFunc)(int prims, int arg);

// Plain data: a writer starts zeroed (closed, no buffer). The game-logic library reads and
// writes these fields in this order.
struct DynVBWriter
{
  char *cur;      // write position in the locked buffer
  int prims;      // primitives written since the last draw
  char *startPtr; // start of the locked buffer, null while closed
  VertexBuffer *vb;
  int size; // bytes
  DynVBRenderFunc renderFunc;
  int renderArg;

  // A dynamic buffer of size bytes, in place of the old one; fatal when it cannot be made.
  GAME_API void create(int size);
  GAME_API void release();
  // Locks the whole buffer for writing; the callback draws each full buffer with arg.
  GAME_API void begin(DynVBRenderFunc func, int arg);
  bool hasRoom(int bytes) const { return cur - startPtr + bytes <= size; }
  // Draws what was written; final closes the writer, else the buffer is locked afresh.
  GAME_API void flush(bool final);

  // Room for one group of bytes holding groupPrims primitives, the writer open.
  GAME_API char *group(int bytes, int groupPrims);
};

static const int COMMON_VB_SIZE = 65536;
// Everything drawn in 2D, the debug shapes and the effects go through it; the host creates it
// right after the device and releases it at shutdown.
extern GAME_API DynVBWriter common_vb_writer;

// Non-indexed primitives of type arg from the start of stream 0.
GAME_API void draw_prim_callback(int prims, int type);
// prims instances of an indexed triangle list; arg is the vertex count << 16 | triangle count.
GAME_API void draw_instanced_callback(int instances, int arg);
