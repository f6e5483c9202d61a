// sqcompiler.h -- source text to a function prototype.
#ifndef SQCOMPILER_H
#define SQCOMPILER_H
#include "sqvm.h"

// Compiles the whole text into the main function's closure. On error sets the machine's last
// error to the message, calls the compiler error handler when raiseerror, and returns false.
bool sq_compile_source(SQVM *v, SQLEXREADFUNC read, SQUserPointer up, const SQChar *sourcename, bool raiseerror,
                       SQObjectPtr &out);

#endif
