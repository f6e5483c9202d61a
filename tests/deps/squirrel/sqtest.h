// sqtest.h -- a machine for tests: captured print and error output, counted memory.
#pragma once
#include <squirrel.h>
#include <string>

extern long long g_sq_live_bytes;  // bytes the library holds right now

struct TestVM {
  HSQUIRRELVM v;
  std::string out, err, compileError, runtimeError;
  TestVM();
  ~TestVM();
  // Compiles and runs text with the root table as 'this'; true on success.
  bool run(const char *text, const char *name = "test.nut");
  void close();
};

TestVM *current_test_vm(HSQUIRRELVM v);
