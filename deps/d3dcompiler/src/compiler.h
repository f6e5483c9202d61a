// compiler.h -- the portable HLSL compiler: source text in, shader model 3 bytecode out
#pragma once
#include "preprocess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hlsl {

// The D3DCOMPILE_* flags the compiler reads.
enum : unsigned {
    kFlagDebug = 0x1,
    kFlagSkipOptimization = 0x4,
    kFlagWarningsAreErrors = 0x40000,
};

struct CompileResult {
    bool ok = false;
    std::vector<uint8_t> code;  // tokens, little-endian
    std::string messages;       // errors and warnings, one per line
};

// profile is "vs_3_0" or "ps_3_0"; name is the source's file name in messages.
CompileResult compile(const char* src, size_t len, const char* name, const Define* defines, IncludeHandler* include,
                      const char* entry, const char* profile, unsigned flags);

}  // namespace hlsl
