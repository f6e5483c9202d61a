// fuzz_sqbytecode.cpp -- libFuzzer target: read any bytes as a closure and run what loads under
// a step budget.
#include <stdint.h>
#include <string.h>
#include "tests/deps/squirrel/fuzz_machine.h"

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
  HSQUIRRELVM v = fuzz_open();
  sq_notifyallexceptions(v, SQTrue);  // the handler also runs where caught errors are raised
  sq_setnativedebughook(v, hook);
  Input in{data, size, 0};
  fuzz_finish(v, SQ_SUCCEEDED(sq_readclosure(v, readInput, &in)));
  return 0;
}
