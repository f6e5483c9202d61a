// accumAlloc.h -- arena of small aligned pieces that all die together: a pointer bump per piece.
//
// Blocks form a list from newest (head) to oldest; every block holds its header {next, cur,
// end} followed by its bytes, with first data byte <= cur <= end. Blocks come from the runtime
// heap and stay until freeAll or destruction; the owner rewinds them with Block::reset.
#pragma once
#include <stddef.h>

class AccumAlloc
{
public:
  struct Block
  {
    Block *next;
    char *cur;
    char *end;

    char *start() { return (char *)(this + 1); }
    void init(size_t size)
    {
      next = nullptr;
      cur = start();
      end = (char *)this + size;
    }
    void reset() { cur = start(); }
    size_t size() const { return (size_t)(end - (const char *)this); }
  };

  Block *head;
  size_t blockSize; // the least size of every block after the first

  // The first block is firstSize bytes, header included; blockSize 0 means firstSize.
  AccumAlloc(size_t firstSize, size_t blockSize);
  ~AccumAlloc() { freeAll(); }
  AccumAlloc(const AccumAlloc &) = delete;
  AccumAlloc &operator=(const AccumAlloc &) = delete;

  // size bytes aligned to 2^alignLog2: the first block, newest first, with room for them.
  void *alloc(size_t size, int alignLog2);
  void freeAll();
  size_t totalSize() const;

private:
  void addBlock(size_t size);
};
