// shader_util.h -- compiling test shaders from strings, with includes from a table
#pragma once
#include "deps/d3dcompiler/src/compiler.h"

#include <map>
#include <string>
#include <vector>

namespace hlsltest {

const unsigned kGameFlags = 0x48001;  // debug, optimisation level 3, warnings are errors

// Include files served from memory; records every Open and Close.
struct MemoryInclude : hlsl::IncludeHandler {
    std::map<std::string, std::string> files;
    std::vector<std::string> log;  // "open NAME parent=P" / "close"
    std::vector<const void*> parents;

    bool open(const char* name, bool system, const void* parent, const void** data, unsigned* size) override;
    void close(const void* data) override;
};

struct Compiled {
    bool ok = false;
    std::vector<uint32_t> code;
    std::string messages;
};

Compiled compile(const std::string& src, const char* entry, const char* profile,
                 const std::vector<hlsl::Define>& defines = {}, MemoryInclude* include = nullptr,
                 unsigned flags = kGameFlags, const char* name = "test.sh");

}  // namespace hlsltest
