// fxVertex.h -- the ribbon vertex of trails and lightning, and the streaming copy with which the
// effects fill the shared vertex buffer (write-only memory: never read back).
#pragma once
#include "libs/inc/misc/math3d.h"
#include <emmintrin.h>
#include <string.h>

struct RibbonVertex
{
  float x, y, z;
  D3dColor color;
  float u, v;
};
static_assert(sizeof(RibbonVertex) == 24, "the ribbon declaration's stride");

// Two triangles of a ribbon quad or sprite: 6 vertices, 144 bytes.
static const int FX_QUAD_BYTES = 6 * sizeof(RibbonVertex);

inline RibbonVertex ribbon_vertex(vec4f p, D3dColor c, float u, float v)
{
  RibbonVertex r;
  r.x = getX(p);
  r.y = getY(p);
  r.z = getZ(p);
  r.color = c;
  r.u = u;
  r.v = v;
  return r;
}

// Copies a whole number of 8-byte words with non-temporal stores; dst 8-byte aligned (every
// group the effects write is a multiple of 8 bytes from the buffer's start).
inline void stream_copy(char *dst, const void *src, size_t bytes)
{
  for (size_t i = 0; i < bytes; i += 8)
  {
    long long w;
    memcpy(&w, (const char *)src + i, 8);
    _mm_stream_si64((long long *)(dst + i), w);
  }
}

// The quad (a0 a1 b0 b1 as two triangles a0 a1 b0, a1 b1 b0) streamed to dst.
inline void stream_quad(char *dst, const RibbonVertex &a0, const RibbonVertex &a1, const RibbonVertex &b0,
                        const RibbonVertex &b1)
{
  const RibbonVertex q[6] = {a0, a1, b0, a1, b1, b0};
  stream_copy(dst, q, sizeof q);
}
