// sqmem.cpp -- the library's allocation entry points, all over the program's sq_vm_* hooks.
#include "squirrel.h"

void *sq_malloc(SQUnsignedInteger size) { return sq_vm_malloc(size); }

void *sq_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize) {
  return sq_vm_realloc(p, oldsize, newsize);
}

void sq_free(void *p, SQUnsignedInteger size) { sq_vm_free(p, size); }
