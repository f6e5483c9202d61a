// ctab.h -- the constant table comment ("CTAB") naming each used global's registers
#pragma once
#include "ir.h"

#include <cstdint>
#include <vector>

namespace hlsl {

// Appends the comment token and table for the used globals of m.
void write_ctab(const Module& m, const char* profile, std::vector<uint32_t>& out);

}  // namespace hlsl
