// d3d_vbuf.h -- the vertex and index buffer tables: static (managed) and dynamic (default pool,
// recreated empty after a reset) buffers, 16-bit indices.
#pragma once
#include <d3d9.h>
#include <stdint.h>

static const int MAX_BUFFERS = 1000;

struct VertexBuffer
{
  IDirect3DVertexBuffer9 *buffer;
  int size;  // bytes
  int flags; // bit 0: static
  bool used;
};
struct IndexBuffer
{
  IDirect3DIndexBuffer9 *buffer;
  int size; // bytes, 2 per index
  int flags;
  bool used;
};

VertexBuffer *create_vb(int size, int flags);
IndexBuffer *create_ib(int count, int flags);
void release_vb(VertexBuffer *vb);
void release_ib(IndexBuffer *ib);
void *lock_vb(VertexBuffer *vb, int offset, int size);
void *lock_ib(IndexBuffer *ib, int offset, int size);
void unlock_vb(VertexBuffer *vb);
void unlock_ib(IndexBuffer *ib);
// Static buffers made with their contents: null when the buffer can't be made.
VertexBuffer *create_filled_vb(const void *data, int size);
IndexBuffer *create_filled_ib(const uint16_t *indices, int count);
void set_vb(int stream, VertexBuffer *vb, int offset, int stride);
void set_ib(IndexBuffer *ib);

void release_dynamic_buffers();
void recreate_dynamic_buffers();
void release_all_buffers();
