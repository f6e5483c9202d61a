// lower.h -- from the syntax tree of one entry point to straight-line IR
#pragma once
#include "ir.h"

namespace hlsl {

// Inlines every call, unrolls every loop and flattens branches into selects.
// Returns false when errors were reported.
bool lower(const Program& prog, const char* entry, bool pixel, Module& m, Diag& diag);

// Evaluates op on constant inputs; false when op cannot be folded.
bool fold(Op op, int width, const float in[3][4], float out[4]);

}  // namespace hlsl
