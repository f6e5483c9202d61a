// fuzz_machine.cpp -- the fuzz targets' machine over malloc.
#include "tests/deps/squirrel/fuzz_machine.h"
#include <stdlib.h>

// Backs the engine's allocation hooks with malloc and wraps one fuzz input between fuzz_open and
// fuzz_finish; a zero size becomes one byte, so a null result means only failure.
void *sq_vm_malloc(SQUnsignedInteger size) { return malloc(size ? size : 1); }
void *sq_vm_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger size) { return realloc(p, size ? size : 1); }
void sq_vm_free(void *p, SQUnsignedInteger) { free(p); }

static void quiet(HSQUIRRELVM, const SQChar *, ...) {}
static SQInteger handler(HSQUIRRELVM v) {
  SQStackInfos si;
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {
    // Each local found is pushed, so the pop keeps the stack level during the walk.
    for (SQUnsignedInteger i = 0; sq_getlocal(v, (SQUnsignedInteger)level, i); i++) sq_pop(v, 1);
  }
  return 0;
}

HSQUIRRELVM fuzz_open() {
  HSQUIRRELVM v = sq_open(64);
  sq_setprintfunc(v, quiet, quiet);
  sq_newclosure(v, handler, 0);
  sq_seterrorhandler(v);
  v->_steps = 20000;
  return v;
}

void fuzz_finish(HSQUIRRELVM v, bool loaded) {
  if (loaded) {
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQTrue);
    sq_settop(v, 0);
  }
  sq_collectgarbage(v);
  sq_close(v);
}
