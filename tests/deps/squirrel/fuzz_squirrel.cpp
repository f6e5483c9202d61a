// fuzz_squirrel.cpp -- libFuzzer target: compile any text and run it under a step budget.
#include <stdint.h>
#include "tests/deps/squirrel/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  HSQUIRRELVM v = fuzz_open();
  fuzz_finish(v, SQ_SUCCEEDED(sq_compilebuffer(v, (const char *)data, (SQInteger)size, "fuzz", SQFalse)));
  return 0;
}
