// optimize.h -- IR passes: multiply-add and saturate forming, select fusion, copy propagation
#pragma once
#include "ir.h"

namespace hlsl {

void optimize(Module& m);

// Values reachable from outputs and kills; uses[v] counts the instructions reading v.
std::vector<bool> live_values(Module& m, std::vector<int>* uses);

}  // namespace hlsl
