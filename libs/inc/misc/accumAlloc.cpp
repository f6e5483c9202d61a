// accumAlloc.cpp -- first-fit bump allocation over the arena's blocks.
#include "libs/inc/misc/accumAlloc.h"
#include "libs/inc/misc/debug.h"
#include <stdint.h>
#include <stdlib.h>

namespace
{
// The piece in b, or null. Compares sizes rather than end pointers, so nothing can wrap.
void *take(AccumAlloc::Block *b, size_t size, uintptr_t mask)
{
  uintptr_t cur = (uintptr_t)b->cur, end = (uintptr_t)b->end;
  uintptr_t p = (cur + mask) & ~mask;
  if (p < cur || p > end || size > end - p)
    return nullptr;
  b->cur = (char *)(p + size);
  return (void *)p;
}
}

AccumAlloc::AccumAlloc(size_t firstSize, size_t bsize) : head(nullptr), blockSize(bsize ? bsize : firstSize)
{
  addBlock(firstSize);
}

void AccumAlloc::addBlock(size_t size)
{
  if (size < sizeof(Block))
    size = sizeof(Block);
  Block *p = (Block *)malloc(size);
  G_ASSERT(p);
  p->init(size);
  p->next = head;
  head = p;
}

void *AccumAlloc::alloc(size_t size, int alignLog2)
{
  G_ASSERT(alignLog2>=0 && alignLog2<32);
  uintptr_t mask = ((uintptr_t)1 << alignLog2) - 1;
  for (Block *b = head; b; b = b->next)
    if (void *ptr = take(b, size, mask))
      return ptr;
  // The header, the worst alignment gap and the piece.
  G_ASSERT(size<=SIZE_MAX-sizeof(Block)-mask);
  size_t need = sizeof(Block) + mask + size;
  addBlock(need > blockSize ? need : blockSize);
  void *ptr = take(head, size, mask);
  G_ASSERT(ptr);
  return ptr;
}

void AccumAlloc::freeAll()
{
  while (head)
  {
    Block *next = head->next;
    free(head);
    head = next;
  }
}

size_t AccumAlloc::totalSize() const
{
  size_t total = 0;
  for (Block *b = head; b; b = b->next)
    total += b->size();
  return total;
}
