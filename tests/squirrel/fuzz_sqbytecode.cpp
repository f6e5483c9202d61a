// fuzz_sqbytecode.cpp -- libFuzzer target: read any bytes as a closure and run what loads under
// a step budget.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "sqvm.h"

void *sq_vm_malloc(SQUnsignedInteger size) { return malloc(size ? size : 1); }
void *sq_vm_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger size) { return realloc(p, size ? size : 1); }
void sq_vm_free(void *p, SQUnsignedInteger) { free(p); }

static void quiet(HSQUIRRELVM, const SQChar *, ...) {}
static SQInteger handler(HSQUIRRELVM v) {
  SQStackInfos si;
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {
    for (SQUnsignedInteger i = 0; sq_getlocal(v, (SQUnsignedInteger)level, i); i++) sq_pop(v, 1);
  }
  return 0;
}

// Line, call and return events read the loaded function's line records and names.
static void hook(HSQUIRRELVM, SQInteger, const SQChar *src, SQInteger, const SQChar *name) {
  volatile size_t n = strlen(src) + strlen(name);
  (void)n;
}

struct Input {
  const uint8_t *data;
  size_t size, pos;
};
static SQInteger readInput(SQUserPointer up, SQUserPointer p, SQInteger n) {
  Input *in = (Input *)up;
  size_t k = in->size - in->pos < (size_t)n ? in->size - in->pos : (size_t)n;
  memcpy(p, in->data + in->pos, k);
  in->pos += k;
  return (SQInteger)k;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  HSQUIRRELVM v = sq_open(64);
  sq_setprintfunc(v, quiet, quiet);
  sq_newclosure(v, handler, 0);
  sq_seterrorhandler(v);
  sq_notifyallexceptions(v, SQTrue);  // the handler also runs where caught errors are raised
  sq_setnativedebughook(v, hook);
  v->_steps = 20000;
  Input in{data, size, 0};
  if (SQ_SUCCEEDED(sq_readclosure(v, readInput, &in))) {
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQTrue);
    sq_settop(v, 0);
  }
  sq_collectgarbage(v);
  sq_close(v);
  return 0;
}
