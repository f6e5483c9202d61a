// dlmalloc.h -- the second heap: 16-byte aligned blocks, single-threaded, no locking.
#pragma once
#include <stddef.h>

// What a program that exports the heap to its DLLs defines (the build sets it).
#ifndef DLMALLOC_API
#define DLMALLOC_API
#endif

extern "C" {
// A block of at least size bytes, 16-byte aligned; null when the system has no memory left.
// A size of 0 gives a minimal block.
DLMALLOC_API void *dlmalloc(size_t size);
// Frees a block of this heap; null is ignored.
DLMALLOC_API void dlfree(void *ptr);
// Null ptr: dlmalloc(size). Size 0: frees ptr and returns null. Else the block with its first
// min(old, new) bytes kept, possibly moved; null (ptr untouched) when no memory is left.
DLMALLOC_API void *dlrealloc(void *ptr, size_t size);
}
