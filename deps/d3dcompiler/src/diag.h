// diag.h -- source positions and the compiler's error and warning text
#pragma once
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace hlsl {

struct SrcPos {
    int file = 0;  // index into Diag::files
    int line = 0;
    int col = 0;
};

// Collects messages as "file(line,col): error X0000: text" lines. Under
// warnings-are-errors a warning is written and counted as an error.
struct Diag {
    std::vector<std::string> files;
    std::string text;
    int errors = 0;
    bool warnings_are_errors = false;
    std::set<std::tuple<int, int, int, int>> warned;  // a warning is given once per place

    void error(SrcPos pos, int code, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
    void warning(SrcPos pos, int code, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
};

// Thrown after too many errors or an error the compiler cannot continue from.
struct CompileAbort {};

}  // namespace hlsl
