// fuzz_machine.h -- the machine both fuzz targets run their input in: quiet output, an error
// handler that walks every frame's locals, and a step budget so no input can hang.
#ifndef FUZZ_MACHINE_H
#define FUZZ_MACHINE_H
#include "deps/squirrel/src/sqvm.h"

HSQUIRRELVM fuzz_open();
// When the input loaded, calls the closure on top of the stack with the root table as 'this';
// then collects and closes the machine.
void fuzz_finish(HSQUIRRELVM v, bool loaded);

#endif
