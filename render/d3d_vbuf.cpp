// d3d_vbuf.cpp -- the vertex and index buffer tables.
//
// Static buffers live in the managed pool and survive resets; dynamic ones live in the default
// pool, lose their buffer before a reset and get a new, empty one of the same size after it.
#include "render/d3d_vbuf.h"
#include "render/d3d_device.h"
#include "libs/inc/misc/debug.h"
#include <limits.h>
#include <string.h>

// Hands out Direct3D 9 vertex and index buffers as pointers into two fixed tables, so a caller's
// pointer stays good while the device buffer behind it is released and remade. create_vb or
// create_ib takes a slot, a lock and unlock pair fills it, set_vb or set_ib binds it, and a
// release frees it. Around a device reset, release_dynamic_buffers runs first and
// recreate_dynamic_buffers afterwards. In between, a dynamic slot is still marked used but its
// buffer is null, which the lock, unlock and bind functions accept.
static VertexBuffer vbs[MAX_BUFFERS];
static IndexBuffer ibs[MAX_BUFFERS];

static bool is_static(int flags) { return (flags & 1) != 0; }

// Direct3D 9 doesn't allow dynamic usage in the managed pool, so the static bit picks usage and
// pool together. The old buffer pointer is overwritten without a release, so the slot must hold no
// buffer on entry.
static HRESULT create_device_vb(VertexBuffer &vb)
{
  bool st = is_static(vb.flags);
  HRESULT hr = d3d->CreateVertexBuffer(UINT(vb.size), D3DUSAGE_WRITEONLY | (st ? 0 : D3DUSAGE_DYNAMIC), 0,
                                       st ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &vb.buffer, nullptr);
  if (FAILED(hr))
    vb.buffer = nullptr;
  return hr;
}

static HRESULT create_device_ib(IndexBuffer &ib)
{
  bool st = is_static(ib.flags);
  HRESULT hr = d3d->CreateIndexBuffer(UINT(ib.size), D3DUSAGE_WRITEONLY | (st ? 0 : D3DUSAGE_DYNAMIC), D3DFMT_INDEX16,
                                      st ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &ib.buffer, nullptr);
  if (FAILED(hr))
    ib.buffer = nullptr;
  return hr;
}

template <class B>
static B *free_slot(B (&table)[MAX_BUFFERS])
{
  for (B &b : table)
    if (!b.used)
      return &b;
  return nullptr;
}

VertexBuffer *create_vb(int size, int flags)
{
  G_ASSERT(d3d);
  VertexBuffer *vb = free_slot(vbs);
  if (!vb)
  {
    debug("reached MAX_BUFFERS for VB");
    return nullptr;
  }
  *vb = VertexBuffer{nullptr, size, flags, false};
  HRESULT hr = create_device_vb(*vb);
  if (FAILED(hr))
  {
    debug("error creating VB (code 0x%08X)", unsigned(hr));
    return nullptr;
  }
  // Marked only after the device call has succeeded, so a failed creation leaves the slot free for
  // the next caller.
  vb->used = true;
  return vb;
}

IndexBuffer *create_ib(int count, int flags)
{
  G_ASSERT(d3d);
  // The byte size is 2 * count in an int: 1073741823 indices give 2147483646 bytes, which still
  // fits; one more would overflow.
  if (count < 0 || count > INT_MAX / 2)
  {
    debug("can't create IB of %d indices", count);
    return nullptr;
  }
  IndexBuffer *ib = free_slot(ibs);
  if (!ib)
  {
    debug("reached MAX_BUFFERS for IB");
    return nullptr;
  }
  *ib = IndexBuffer{nullptr, 2 * count, flags, false};
  HRESULT hr = create_device_ib(*ib);
  if (FAILED(hr))
  {
    debug("error creating IB (code 0x%08X)", unsigned(hr));
    return nullptr;
  }
  ib->used = true;
  return ib;
}

// Resetting the slot also drops its used mark, so a later creation can hand out the same address;
// a pointer must not be used after its release.
template <class B>
static void release_buffer(B *b)
{
  if (!b)
    return;
  if (b->buffer)
    b->buffer->Release();
  *b = B{};
}

void release_vb(VertexBuffer *vb) { release_buffer(vb); }
void release_ib(IndexBuffer *ib) { release_buffer(ib); }

// Discard is valid only for dynamic buffers and gives up the contents of the whole buffer, even
// when the lock covers just a part of it.
static DWORD lock_flags(int flags) { return is_static(flags) ? D3DLOCK_NOSYSLOCK : D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK; }

void *lock_vb(VertexBuffer *vb, int offset, int size)
{
  void *p = nullptr;
  if (!vb || !vb->buffer || FAILED(vb->buffer->Lock(UINT(offset), UINT(size), &p, lock_flags(vb->flags))))
    return nullptr;
  return p;
}

void *lock_ib(IndexBuffer *ib, int offset, int size)
{
  void *p = nullptr;
  if (!ib || !ib->buffer || FAILED(ib->buffer->Lock(UINT(offset), UINT(size), &p, lock_flags(ib->flags))))
    return nullptr;
  return p;
}

void unlock_vb(VertexBuffer *vb)
{
  if (vb && vb->buffer)
    vb->buffer->Unlock();
}

void unlock_ib(IndexBuffer *ib)
{
  if (ib && ib->buffer)
    ib->buffer->Unlock();
}

VertexBuffer *create_filled_vb(const void *data, int size)
{
  VertexBuffer *vb = create_vb(size, 1);
  if (!vb)
    return nullptr;
  void *p = lock_vb(vb, 0, size);
  G_ASSERT(p);
  memcpy(p, data, size_t(size));
  unlock_vb(vb);
  return vb;
}

IndexBuffer *create_filled_ib(const uint16_t *indices, int count)
{
  IndexBuffer *ib = create_ib(count, 1);
  if (!ib)
    return nullptr;
  void *p = lock_ib(ib, 0, 2 * count);
  G_ASSERT(p);
  memcpy(p, indices, size_t(2 * count));
  unlock_ib(ib);
  return ib;
}

void set_vb(int stream, VertexBuffer *vb, int offset, int stride)
{
  d3d->SetStreamSource(UINT(stream), vb ? vb->buffer : nullptr, UINT(offset), UINT(stride));
}

void set_ib(IndexBuffer *ib) { d3d->SetIndices(ib ? ib->buffer : nullptr); }

// The device holds references to bound buffers, and a reset fails while default-pool resources
// remain, so the indices and all 16 streams are unbound before the releases. Slots keep their used
// mark, size and flags, from which recreate_dynamic_buffers works.
void release_dynamic_buffers()
{
  d3d->SetIndices(nullptr);
  for (UINT s = 0; s < 16; s++)
    d3d->SetStreamSource(s, nullptr, 0, 0);
  for (VertexBuffer &vb : vbs)
    if (vb.used && !is_static(vb.flags) && vb.buffer)
    {
      vb.buffer->Release();
      vb.buffer = nullptr;
    }
  for (IndexBuffer &ib : ibs)
    if (ib.used && !is_static(ib.flags) && ib.buffer)
    {
      ib.buffer->Release();
      ib.buffer = nullptr;
    }
}

void recreate_dynamic_buffers()
{
  for (VertexBuffer &vb : vbs)
    if (vb.used && !is_static(vb.flags))
    {
      // A failure leaves the slot used with a null buffer: later locks return null and binds set
      // nothing.
      HRESULT hr = create_device_vb(vb);
      if (FAILED(hr))
        debug("error creating VB (code 0x%08X)", unsigned(hr));
    }
  for (IndexBuffer &ib : ibs)
    if (ib.used && !is_static(ib.flags))
    {
      HRESULT hr = create_device_ib(ib);
      if (FAILED(hr))
        debug("error creating IB (code 0x%08X)", unsigned(hr));
    }
}

void release_all_buffers()
{
  for (VertexBuffer &vb : vbs)
    release_buffer(&vb);
  for (IndexBuffer &ib : ibs)
    release_buffer(&ib);
}
