// preprocess.h -- the HLSL preprocessor: includes, macros and conditionals
#pragma once
#include "lexer.h"

#include <vector>

namespace hlsl {

struct Define {
    const char* name;
    const char* value;  // null counts as "1"
};

// How the preprocessor reads #include files; the DLL maps it onto ID3DInclude.
class IncludeHandler {
public:
    virtual ~IncludeHandler() = default;
    // parent is the data of the including file (null for the main source); system is set
    // for #include <name>.
    virtual bool open(const char* name, bool system, const void* parent, const void** data, unsigned* size) = 0;
    virtual void close(const void* data) = 0;
};

// Returns the token stream of the whole program (no Newline tokens, one End
// token last). defines ends with a {null, null} entry; it and include may be null.
std::vector<Token> preprocess(const char* src, size_t len, const char* name, const Define* defines,
                              IncludeHandler* include, Diag& diag);

}  // namespace hlsl
