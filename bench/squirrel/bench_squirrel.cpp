// bench_squirrel.cpp -- runs each benchmark program in our Squirrel and in Lua 5.4 (lua5.4 on
// the PATH), taking turns, and prints the best CPU time of each, their ratio and results.
#include <squirrel.h>
#include <sqstdmath.h>
#include <sqstdstring.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const char *const bench_programs[] = {"fib", "loops", "tables", "arrays", "strings", "methods", "closures"};

void bench_print(HSQUIRRELVM, const SQChar *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rounds of each program: one Squirrel run and one Lua run each round, in turn, so both meet
// the same load; each side's best round counts.
const int bench_rounds = 7;

// One Squirrel machine with a program loaded: runs its main and times it.
struct SquirrelProgram {
  HSQUIRRELVM v = sq_open(1024);
  bool loaded = false;
  explicit SquirrelProgram(const std::string &path) {
    std::string source = read_file(path);
    sq_setprintfunc(v, bench_print, bench_print);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), (SQInteger)source.size(), path.c_str(), SQTrue))) {
      sq_pushroottable(v);
      loaded = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
      sq_pop(v, 1);
    }
  }
  ~SquirrelProgram() { sq_close(v); }
  // CPU seconds of one call of main; -1 when it fails.
  double run(std::string *result) {
    if (!loaded) return -1;
    sq_pushroottable(v);
    sq_pushstring(v, "main", -1);
    sq_get(v, -2);
    sq_pushroottable(v);
    clock_t t0 = clock();
    SQRESULT ok = sq_call(v, 1, SQTrue, SQTrue);
    double t = (double)(clock() - t0) / CLOCKS_PER_SEC;
    if (SQ_FAILED(ok)) {
      sq_pop(v, 2);
      return -1;
    }
    sq_tostring(v, -1);
    const SQChar *s = "";
    sq_getstring(v, -1, &s);
    *result = s;
    sq_pop(v, 4);
    return t;
  }
};

// CPU seconds of one call of main in Lua 5.4 (timed inside Lua); -1 without lua5.4.
double run_lua(const std::string &dir, const char *name, std::string *result) {
  std::string cmd = "lua5.4 '" + dir + "/driver.lua' '" + dir + "/" + name + ".lua' 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  double t = -1;
  char buf[256] = "";
  if (fscanf(p, "%lf %255s", &t, buf) != 2) t = -1;
  pclose(p);
  *result = buf;
  return t;
}

double best_of(double best, double t) { return t >= 0 && (best < 0 || t < best) ? t : best; }

}  // namespace

int main() {
  const std::string dir = SQBENCH_PROGRAMS;
  printf("%-10s %12s %12s %8s  %s\n", "program", "squirrel ms", "lua ms", "ratio", "results");
  double log_sum = 0;
  int counted = 0;
  for (const char *name : bench_programs) {
    std::string sq_result, lua_result;
    SquirrelProgram program(dir + "/" + name + ".nut");
    double sq = -1, lua = -1;
    bool sq_failed = false;
    for (int round = 0; round < bench_rounds && !sq_failed; round++) {
      double t = program.run(&sq_result);
      sq_failed = t < 0;
      sq = best_of(sq, t);
      lua = best_of(lua, run_lua(dir, name, &lua_result));
    }
    if (sq_failed) {
      printf("%-10s %12s\n", name, "failed");
      continue;
    }
    if (lua <= 0) {
      printf("%-10s %12.1f %12s\n", name, sq * 1000, "no lua5.4");
      continue;
    }
    double ratio = sq / lua;
    log_sum += log(ratio);
    counted++;
    printf("%-10s %12.1f %12.1f %8.2f  %s\n", name, sq * 1000, lua * 1000, ratio,
           sq_result == lua_result ? "same" : (sq_result + " vs " + lua_result).c_str());
  }
  if (counted) printf("%-10s %12s %12s %8.2f\n", "geomean", "", "", exp(log_sum / counted));
  return 0;
}
