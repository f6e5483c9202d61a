// compiler.cpp -- runs preprocessor, parser, lowering, optimiser and code generator in turn
#include "compiler.h"

#include "ast.h"
#include "codegen.h"
#include "lower.h"
#include "optimize.h"

#include <cstring>

namespace hlsl {

// Turns HLSL source into shader model 3 bytecode by running the stages in order: preprocess,
// parse, lower, an optional optimize, then generate. Errors recorded in the shared Diag keep the
// later stages from starting. A CompileAbort thrown inside a stage is caught here, so the messages
// gathered up to then still reach the caller. A null profile, entry or name is treated as an empty
// string.
CompileResult compile(const char* src, size_t len, const char* name, const Define* defines, IncludeHandler* include,
                      const char* entry, const char* profile, unsigned flags)
{
    CompileResult r;
    Diag diag;
    diag.warnings_are_errors = (flags & kFlagWarningsAreErrors) != 0;
    profile = profile ? profile : "";
    entry = entry ? entry : "";
    bool pixel = strcmp(profile, "ps_3_0") == 0;
    try {
        if (!pixel && strcmp(profile, "vs_3_0") != 0) {
            // The preprocessor has not run on this path, so the name is registered here for file
            // index 0 in the position below to resolve.
            diag.files.push_back(name ? name : "");
            diag.error({0, 1, 1}, 3523, "invalid target '%s': only vs_3_0 and ps_3_0 are supported", profile);
        } else {
            std::vector<Token> toks = preprocess(src, len, name ? name : "", defines, include, diag);
            if (!diag.errors) {
                Program prog;
                parse(toks, prog, diag);
                Module m;
                if (!diag.errors && lower(prog, entry, pixel, m, diag) && !diag.errors) {
                    if (!(flags & kFlagSkipOptimization))
                        optimize(m);
                    std::vector<uint32_t> tokens;
                    if (generate(m, profile, diag, tokens) && !diag.errors) {
                        r.code.resize(tokens.size() * 4);
                        memcpy(r.code.data(), tokens.data(), r.code.size());
                    }
                }
            }
        }
    } catch (const CompileAbort&) {
    }
    if (diag.errors && !diag.files.empty())
        r.code.clear();
    // Empty code counts as failure too, so a stage that returns false without reporting anything
    // still ends with ok = false and the generic message below.
    r.ok = diag.errors == 0 && !r.code.empty();
    r.messages = diag.text;
    if (!r.ok && r.messages.empty())
        r.messages = "error X0000: compilation failed\n";
    return r;
}

}  // namespace hlsl
