// diag.cpp -- formatting of error and warning lines
#include "diag.h"

#include <cstdarg>
#include <cstdio>

namespace hlsl {

// Formats one diagnostic line, appends it to the text of the Diag and keeps the error count. The
// hundredth error throws CompileAbort, but only after its own line has been stored. Message text
// is cut to 511 characters, and a file index outside the files list prints as an empty name.
static void add_line(Diag& d, SrcPos pos, const char* kind, int code, const char* fmt, va_list ap)
{
    char msg[512];
    vsnprintf(msg, sizeof msg, fmt, ap);
    const char* file = pos.file >= 0 && pos.file < (int)d.files.size() ? d.files[pos.file].c_str() : "";
    char head[600];
    snprintf(head, sizeof head, "%s(%d,%d): %s X%04d: ", file, pos.line, pos.col, kind, code);
    d.text += head;
    d.text += msg;
    d.text += '\n';
}

void Diag::error(SrcPos pos, int code, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    add_line(*this, pos, "error", code, fmt, ap);
    va_end(ap);
    if (++errors >= 100)
        throw CompileAbort();
}

void Diag::warning(SrcPos pos, int code, const char* fmt, ...)
{
    // Unrolled loops and inlined functions reach one place many times.
    if (!warned.insert(std::make_tuple(pos.file, pos.line, pos.col, code)).second)
        return;
    va_list ap;
    va_start(ap, fmt);
    add_line(*this, pos, warnings_are_errors ? "error" : "warning", code, fmt, ap);
    va_end(ap);
    // The flag is tested first, so a plain warning leaves the error count alone.
    if (warnings_are_errors && ++errors >= 100)
        throw CompileAbort();
}

}  // namespace hlsl
