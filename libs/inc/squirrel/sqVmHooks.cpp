// sqVmHooks.cpp -- the script library's memory hooks of the game program: every script object on the second heap.
#include <squirrel.h>
#include <dlmalloc.h>

void *sq_vm_malloc(SQUnsignedInteger size) { return dlmalloc(size); }

void *sq_vm_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger size) { return dlrealloc(p, size); }

void sq_vm_free(void *p, SQUnsignedInteger) { dlfree(p); }
