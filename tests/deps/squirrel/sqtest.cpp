// sqtest.cpp -- memory hooks over malloc with a live-byte count, and the test machine.
#include "tests/deps/squirrel/sqtest.h"
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

long long g_sq_live_bytes = 0;

void *sq_vm_malloc(SQUnsignedInteger size) {
  // Counts the size asked for, not the 1 byte given for 0, so that freeing with the same size
  // brings the count back.
  g_sq_live_bytes += size;
  return malloc(size ? size : 1);
}
void *sq_vm_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger size) {
  // Both sizes are unsigned, so they are widened first: shrinking from 40 to 16 then adds -24 and
  // not a huge wrapped number.
  g_sq_live_bytes += (long long)size - (long long)oldsize;
  return realloc(p, size ? size : 1);
}
void sq_vm_free(void *p, SQUnsignedInteger size) {
  g_sq_live_bytes -= size;
  free(p);
}

// The machine's threads share its foreign pointer: their prints and errors land in it too.
TestVM *current_test_vm(HSQUIRRELVM v) { return (TestVM *)sq_getforeignptr(v); }

static void vappend(std::string &s, const SQChar *fmt, va_list ap) {
  char buf[4096];
  // Text past 4095 characters of one call is cut off. Successive calls add up in the string.
  vsnprintf(buf, sizeof(buf), fmt, ap);
  s += buf;
}
static void printOut(HSQUIRRELVM v, const SQChar *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vappend(current_test_vm(v)->out, fmt, ap);
  va_end(ap);
}
static void printErr(HSQUIRRELVM v, const SQChar *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vappend(current_test_vm(v)->err, fmt, ap);
  va_end(ap);
}
static void onCompileError(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column) {
  char buf[512];
  snprintf(buf, sizeof(buf), "%s(%d,%d): %s", source, line, column, desc);
  // Assigned, not appended: the last compile error replaces any earlier one.
  current_test_vm(v)->compileError = buf;
}
static SQInteger onRuntimeError(HSQUIRRELVM v) {
  const SQChar *s = "?";
  // Slot 1 is 'this' and slot 2 the thrown value. If that value isn't a string, sq_getstring fails
  // and "?" stays.
  if (sq_gettop(v) >= 2) sq_getstring(v, 2, &s);
  current_test_vm(v)->runtimeError = s;
  return 0;
}

TestVM::TestVM() {
  v = sq_open(1024);
  // Set before any handler is installed, since each of them finds its TestVM through this pointer.
  sq_setforeignptr(v, this);
  sq_setprintfunc(v, printOut, printErr);
  sq_setcompilererrorhandler(v, onCompileError);
  sq_newclosure(v, onRuntimeError, 0);
  sq_seterrorhandler(v);
}

void TestVM::close() {
  // Lets a test close the machine early, say to look at the live bytes, and the destructor then
  // does nothing.
  if (!v) return;
  sq_close(v);
  v = nullptr;
}

TestVM::~TestVM() { close(); }

bool TestVM::run(const char *text, const char *name) {
  SQInteger top = sq_gettop(v);
  bool ok = false;
  if (SQ_SUCCEEDED(sq_compilebuffer(v, text, (SQInteger)strlen(text), name, SQTrue))) {
    sq_pushroottable(v);
    ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
  }
  // sq_call leaves the closure on the stack, so the old top is restored whether the script
  // compiled, failed or ran.
  sq_settop(v, top);
  return ok;
}
