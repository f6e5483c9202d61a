// fuzz_hlsl.cpp -- the whole compiler on arbitrary source: errors, never a crash or a hang
#include "deps/d3dcompiler/src/compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Includes name other slices of the same input, so nesting and recursion get exercised.
struct SelfInclude : hlsl::IncludeHandler {
    const char* data;
    size_t size;
    bool open(const char* name, bool, const void*, const void** out, unsigned* out_size) override
    {
        size_t n = strlen(name) % (size + 1);
        *out = data + n;
        *out_size = (unsigned)(size - n);
        return name[0] != 'x';
    }
    void close(const void*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: stage and flags; the rest: source text.
    bool pixel = data[0] & 1;
    unsigned flags = data[0] & 2 ? 0x48001u : 0u;
    const char* src = (const char*)data + 1;
    SelfInclude inc;
    inc.data = src;
    inc.size = size - 1;
    hlsl::Define defs[] = {{"NUMVEC", " 8"}, {pixel ? "PSH" : "VSH", " 1"}, {nullptr, nullptr}};
    hlsl::compile(src, size - 1, "fuzz.sh", defs, &inc, pixel ? "psh" : "vsh", pixel ? "ps_3_0" : "vs_3_0", flags);
    return 0;
}
