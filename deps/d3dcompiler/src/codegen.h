// codegen.h -- from optimised IR to shader model 3 tokens
#pragma once
#include "ir.h"

#include <cstdint>
#include <vector>

namespace hlsl {

// Appends the whole shader (version, constant table, declarations, code, end).
bool generate(Module& m, const char* profile, Diag& diag, std::vector<uint32_t>& tokens);

}  // namespace hlsl
