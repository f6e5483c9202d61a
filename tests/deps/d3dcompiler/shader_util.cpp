// shader_util.cpp -- compiling test shaders from strings
#include "tests/deps/d3dcompiler/shader_util.h"

#include <cstring>

namespace hlsltest {

bool MemoryInclude::open(const char* name, bool system, const void* parent, const void** data, unsigned* size)
{
    // The attempt is logged before the result is tested, so a failed open still adds an entry to
    // log and parents.
    auto it = files.find(name);
    log.push_back(std::string(system ? "open system " : "open ") + name);
    parents.push_back(parent);
    if (it == files.end())
        return false;
    *data = it->second.data();
    *size = (unsigned)it->second.size();
    return true;
}

void MemoryInclude::close(const void* data)
{
    // Only the data pointer comes back, so it identifies the file. open hands out the map string's
    // own buffer, which must stay unchanged until close.
    for (auto& f : files)
        if (f.second.data() == data)
            log.push_back("close " + f.first);
}

Compiled compile(const std::string& src, const char* entry, const char* profile, const std::vector<hlsl::Define>& defines,
                 MemoryInclude* include, unsigned flags, const char* name)
{
    std::vector<hlsl::Define> defs = defines;
    // hlsl::compile gets no count of defines; the pair of nulls ends the list, even an empty one.
    defs.push_back({nullptr, nullptr});
    hlsl::CompileResult r = hlsl::compile(src.data(), src.size(), name, defs.data(), include, entry, profile, flags);
    Compiled c;
    c.ok = r.ok;
    c.messages = r.messages;
    c.code.resize(r.code.size() / 4);
    if (!c.code.empty())
        memcpy(c.code.data(), r.code.data(), c.code.size() * 4);
    return c;
}

}  // namespace hlsltest
