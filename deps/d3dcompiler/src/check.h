// check.h -- the compiler's invariant checks, compiled in only where VELMORA_CHECKS is defined
//
// The sanitizer and fuzz trees define it, so that every test and fuzz input also
// checks the invariants the compiler's files state; elsewhere the checks cost nothing.
#pragma once
#include "ir.h"

namespace hlsl {

// Writes "file(line): failed ASSERT(expr)" to stderr and aborts.
[[noreturn]] void check_failed(const char* file, int line, const char* expr);

#ifdef VELMORA_CHECKS
#define HLSL_ASSERT(expr) ((expr) ? (void)0 : ::hlsl::check_failed(__FILE__, __LINE__, #expr))
#else
#define HLSL_ASSERT(expr) ((void)sizeof((expr) ? 1 : 0))
#endif

// How strictly values precede their readers: the lowering emits in order; the passes
// may append literal constants, which live in def registers, not in the code's order.
enum class IrOrder { Strict, LiteralsAppended };

// The IR's shape (ir.h): every source names a value defined before its reader, each
// instruction has its operation's source count and a width of 1 to 4, reads only
// components its sources have, and names slots, globals and registers that exist.
#ifdef VELMORA_CHECKS
void check_ir(const Module& m, IrOrder order);
#else
inline void check_ir(const Module&, IrOrder) {}
#endif

}  // namespace hlsl
