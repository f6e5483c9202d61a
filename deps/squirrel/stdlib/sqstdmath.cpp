// sqstdmath.cpp -- the script math library: C runtime math over script numbers, PI and RAND_MAX.
//
// Script floats are 32-bit: each function computes in double and rounds once to float, so the
// native and the Windows builds give the same results. rand() is a generator of its own with
// the Windows runtime's sequence and range, for the same reason.
#include <sqstdmath.h>

#include <math.h>

namespace {

const SQInteger MATH_RAND_MAX = 0x7fff;
unsigned int math_rand_state = 1;

SQFloat math_arg(HSQUIRRELVM v, SQInteger idx) {
  SQFloat f = 0;
  sq_getfloat(v, idx, &f);
  return f;
}

template <double (*F)(double)>
SQInteger math_unary(HSQUIRRELVM v) {
  sq_pushfloat(v, (SQFloat)F((double)math_arg(v, 2)));
  return 1;
}

template <double (*F)(double, double)>
SQInteger math_binary(HSQUIRRELVM v) {
  sq_pushfloat(v, (SQFloat)F((double)math_arg(v, 2), (double)math_arg(v, 3)));
  return 1;
}

SQInteger math_srand(HSQUIRRELVM v) {
  SQInteger seed = 0;
  sq_getinteger(v, 2, &seed);
  math_rand_state = (unsigned int)seed;
  return 0;
}

SQInteger math_rand(HSQUIRRELVM v) {
  math_rand_state = math_rand_state * 214013u + 2531011u;
  sq_pushinteger(v, (SQInteger)((math_rand_state >> 16) & MATH_RAND_MAX));
  return 1;
}

SQInteger math_abs(HSQUIRRELVM v) {
  SQInteger n = 0;
  sq_getinteger(v, 2, &n);
  // the most negative integer stays itself, as 32-bit arithmetic wraps
  sq_pushinteger(v, n < 0 ? (SQInteger)(0u - (unsigned int)n) : n);
  return 1;
}

struct MathFunc {
  const SQChar *name;
  SQFUNCTION f;
  SQInteger nparams;
  const SQChar *mask;
};

const MathFunc math_funcs[] = {
    {"sqrt", math_unary<sqrt>, 2, ".n"},
    {"sin", math_unary<sin>, 2, ".n"},
    {"cos", math_unary<cos>, 2, ".n"},
    {"asin", math_unary<asin>, 2, ".n"},
    {"acos", math_unary<acos>, 2, ".n"},
    {"log", math_unary<log>, 2, ".n"},
    {"log10", math_unary<log10>, 2, ".n"},
    {"tan", math_unary<tan>, 2, ".n"},
    {"atan", math_unary<atan>, 2, ".n"},
    {"atan2", math_binary<atan2>, 3, ".nn"},
    {"pow", math_binary<pow>, 3, ".nn"},
    {"floor", math_unary<floor>, 2, ".n"},
    {"ceil", math_unary<ceil>, 2, ".n"},
    {"exp", math_unary<exp>, 2, ".n"},
    {"fabs", math_unary<fabs>, 2, ".n"},
    {"srand", math_srand, 2, ".n"},
    {"rand", math_rand, 1, nullptr},
    {"abs", math_abs, 2, ".n"},
};

}  // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
  for (const MathFunc &f : math_funcs) {
    sq_pushstring(v, f.name, -1);
    sq_newclosure(v, f.f, 0);
    sq_setparamscheck(v, f.nparams, f.mask);
    sq_setnativeclosurename(v, -1, f.name);
    sq_newslot(v, -3, SQFalse);
  }
  sq_pushstring(v, "RAND_MAX", -1);
  sq_pushinteger(v, MATH_RAND_MAX);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "PI", -1);
  sq_pushfloat(v, (SQFloat)3.14159265358979323846);
  sq_newslot(v, -3, SQFalse);
  return SQ_OK;
}
