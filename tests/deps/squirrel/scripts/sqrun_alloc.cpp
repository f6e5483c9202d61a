// sqrun_alloc.cpp -- the script library's memory hooks for the test programs: the C heap.
#include <squirrel.h>

#include <stdlib.h>

void *sq_vm_malloc(SQUnsignedInteger size) { return malloc(size); }

void *sq_vm_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger size) { return realloc(p, size); }

void sq_vm_free(void *p, SQUnsignedInteger) { free(p); }
