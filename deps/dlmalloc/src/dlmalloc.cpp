// dlmalloc.cpp -- the second heap: per-size free lists for small blocks, the runtime heap for large ones.
//
// Every block is preceded by a 16-byte header holding its usable size, a multiple of 16.
// Blocks of up to SMALL_MAX bytes belong to the size class size/16 - 1 for their whole life:
// they are cut from 64 KB chunks and, once freed, wait on their class's free list (LIFO);
// chunks are never returned. Larger blocks are runtime heap blocks with the header in front.
// The runtime heap of both trees gives 16-byte aligned blocks, so every user pointer is too.
#include <dlmalloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__SANITIZE_ADDRESS__)
#define DLMALLOC_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DLMALLOC_PASSTHROUGH 1
#endif
#endif

// Larger requests are refused: no size arithmetic below can wrap.
static const size_t MAX_REQUEST = SIZE_MAX / 2;

#ifdef DLMALLOC_PASSTHROUGH
// Sanitizer trees hand every block to the runtime heap, so that the sanitizer sees each one.
extern "C" void *dlmalloc(size_t size) { return size > MAX_REQUEST ? nullptr : malloc(size ? size : 1); }
extern "C" void dlfree(void *ptr) { free(ptr); }
extern "C" void *dlrealloc(void *ptr, size_t size)
{
  if (!size)
  {
    free(ptr);
    return nullptr;
  }
  return size > MAX_REQUEST ? nullptr : realloc(ptr, size);
}
#else

namespace
{
struct alignas(16) Header
{
  size_t size;
};
static_assert(sizeof(Header) == 16, "header keeps blocks 16-byte aligned");

struct FreeBlock
{
  FreeBlock *next;
};

constexpr size_t ALIGN = 16;
constexpr size_t SMALL_MAX = 512;
constexpr size_t CLASSES = SMALL_MAX / ALIGN;
constexpr size_t CHUNK_SIZE = 64 * 1024;

FreeBlock *free_list[CLASSES];
char *chunk_cur = nullptr;
char *chunk_end = nullptr;

inline Header *header_of(void *ptr) { return (Header *)ptr - 1; }
inline size_t round_size(size_t size) { return size ? (size + ALIGN - 1) & ~(ALIGN - 1) : ALIGN; }

void *alloc_small(size_t rounded)
{
  size_t cls = rounded / ALIGN - 1;
  if (FreeBlock *b = free_list[cls])
  {
    free_list[cls] = b->next;
    return b;
  }
  size_t need = sizeof(Header) + rounded;
  if ((size_t)(chunk_end - chunk_cur) < need)
  {
    // The tail of the old chunk (less than one largest block) stays unused.
    char *chunk = (char *)malloc(CHUNK_SIZE);
    if (!chunk)
      return nullptr;
    chunk_cur = chunk;
    chunk_end = chunk + CHUNK_SIZE;
  }
  Header *h = (Header *)chunk_cur;
  chunk_cur += need;
  h->size = rounded;
  return h + 1;
}

void *alloc_large(size_t rounded)
{
  Header *h = (Header *)malloc(sizeof(Header) + rounded);
  if (!h)
    return nullptr;
  h->size = rounded;
  return h + 1;
}
}

extern "C" void *dlmalloc(size_t size)
{
  if (size > MAX_REQUEST)
    return nullptr;
  size_t rounded = round_size(size);
  return rounded <= SMALL_MAX ? alloc_small(rounded) : alloc_large(rounded);
}

extern "C" void dlfree(void *ptr)
{
  if (!ptr)
    return;
  Header *h = header_of(ptr);
  if (h->size > SMALL_MAX)
  {
    free(h);
    return;
  }
  FreeBlock *b = (FreeBlock *)ptr;
  size_t cls = h->size / ALIGN - 1;
  b->next = free_list[cls];
  free_list[cls] = b;
}

extern "C" void *dlrealloc(void *ptr, size_t size)
{
  if (!ptr)
    return dlmalloc(size);
  if (!size)
  {
    dlfree(ptr);
    return nullptr;
  }
  if (size > MAX_REQUEST)
    return nullptr;
  Header *h = header_of(ptr);
  size_t rounded = round_size(size);
  if (h->size <= SMALL_MAX)
  {
    if (rounded <= h->size)
      return ptr; // a small block keeps its class when it shrinks
  }
  else if (rounded > SMALL_MAX)
  {
    Header *nh = (Header *)realloc(h, sizeof(Header) + rounded);
    if (!nh)
      return nullptr;
    nh->size = rounded;
    return nh + 1;
  }
  void *np = dlmalloc(size);
  if (!np)
    return nullptr;
  memcpy(np, ptr, h->size < rounded ? h->size : rounded);
  dlfree(ptr);
  return np;
}
#endif
