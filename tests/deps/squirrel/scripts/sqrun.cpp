// sqrun.cpp -- the script runner of the conformance suite: a fresh machine per script, its
// output collected in one string so tests can compare it with the expected text.
#include "tests/deps/squirrel/scripts/sqrun.h"

#include <squirrel.h>
#include <sqstdmath.h>
#include <sqstdstring.h>

#include <stdarg.h>
#include <stdio.h>

namespace {

// Runs a script and gathers its printed text, compile errors and uncaught error in one string.
// sqrun_script points sqrun_output at its own local string before it opens the machine, and both
// callbacks append through that pointer. Because the pointer is shared, only one run may be in
// progress at a time.
std::string *sqrun_output;

void sqrun_print(HSQUIRRELVM, const SQChar *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if ((size_t)n < sizeof(buf)) {
    sqrun_output->append(buf, n);
    return;
  }
  // n leaves out the terminator, so a text of 600 characters needs 601 bytes. The first vsnprintf
  // used up ap, hence the second va_start.
  std::string big(n + 1, '\0');
  va_start(ap, fmt);
  vsnprintf(&big[0], big.size(), fmt, ap);
  va_end(ap);
  sqrun_output->append(big.data(), n);
}

void sqrun_compile_error(HSQUIRRELVM, const SQChar *desc, const SQChar *source, SQInteger line,
                         SQInteger column) {
  char buf[512];
  snprintf(buf, sizeof(buf), "COMPILE ERROR: %s(%d,%d): %s\n", source, (int)line, (int)column, desc);
  sqrun_output->append(buf);
}

}  // namespace

std::string sqrun_script(const char *source, size_t size, const char *name) {
  std::string out;
  sqrun_output = &out;
  HSQUIRRELVM v = sq_open(1024);
  sq_setprintfunc(v, sqrun_print, sqrun_print);
  sq_setcompilererrorhandler(v, sqrun_compile_error);
  sq_pushroottable(v);
  sqstd_register_mathlib(v);
  sqstd_register_stringlib(v);
  sq_pop(v, 1);
  if (SQ_SUCCEEDED(sq_compilebuffer(v, source, (SQInteger)size, name, SQTrue))) {
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) {
      sq_getlasterror(v);
      sq_tostring(v, -1);
      const SQChar *msg = "?";
      sq_getstring(v, -1, &msg);
      out += "ERROR: ";
      out += msg;
      out += "\n";
      sq_pop(v, 2);
    }
    sq_pop(v, 1);
  }
  sq_close(v);
  // The pointer is cleared after sq_close, so text printed while the machine closes still has a
  // string to go to.
  sqrun_output = nullptr;
  return out;
}
