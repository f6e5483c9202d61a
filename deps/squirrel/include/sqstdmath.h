/* sqstdmath.h -- the script math library: C runtime math functions and constants for scripts */
#ifndef _SQSTD_MATH_H_
#define _SQSTD_MATH_H_

#include <squirrel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the math functions and PI, RAND_MAX into the table on top of the stack. */
SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif /* _SQSTD_MATH_H_ */
