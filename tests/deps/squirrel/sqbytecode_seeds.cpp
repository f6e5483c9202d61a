// sqbytecode_seeds.cpp -- seeds for fuzz_sqbytecode: sqbytecode_seeds OUTDIR script.nut... writes
// each script's compiled closure (with and without debug information) into OUTDIR.
#include <squirrel.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

// Squirrel leaves these three hooks to its host. A size of 0 is raised to 1 because malloc(0) may
// return null and realloc to 0 may free the block.
void *sq_vm_malloc(SQUnsignedInteger size) { return malloc(size ? size : 1); }
void *sq_vm_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger size) { return realloc(p, size ? size : 1); }
void sq_vm_free(void *p, SQUnsignedInteger) { free(p); }

// The file travels as the user pointer. The count goes back to Squirrel, which takes anything
// other than n as a failed write.
static SQInteger writeFile(SQUserPointer up, SQUserPointer p, SQInteger n) {
  return (SQInteger)fwrite(p, 1, (size_t)n, (FILE *)up);
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: sqbytecode_seeds OUTDIR script.nut...\n");
    return 2;
  }
  int written = 0;
  for (int i = 2; i < argc; i++) {
    FILE *f = fopen(argv[i], "rb");
    if (!f) continue;
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) text.append(buf, n);
    fclose(f);
    const char *base = strrchr(argv[i], '/');
    base = base ? base + 1 : argv[i];
    for (int debug = 0; debug < 2; debug++) {
      HSQUIRRELVM v = sq_open(64);
      // Must come before the compile, which is when line and variable information is recorded or
      // dropped.
      sq_enabledebuginfo(v, debug);
      if (SQ_SUCCEEDED(sq_compilebuffer(v, text.data(), (SQInteger)text.size(), base, SQFalse))) {
        // A script "dir/a.nut" gives a.nut.sqb on the first pass and a.nut.debug.sqb on the
        // second.
        std::string out = std::string(argv[1]) + "/" + base + (debug ? ".debug" : "") + ".sqb";
        FILE *o = fopen(out.c_str(), "wb");
        // Serializes the closure that sq_compilebuffer left on top of the stack.
        if (o && SQ_SUCCEEDED(sq_writeclosure(v, writeFile, o))) written++;
        if (o) fclose(o);
      }
      sq_close(v);
    }
  }
  printf("%d seeds\n", written);
  return written ? 0 : 1;
}
