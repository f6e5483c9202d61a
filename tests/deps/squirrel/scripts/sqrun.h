// sqrun.h -- runs one script in a fresh machine with the base, math and string libraries.
#pragma once

#include <stddef.h>

#include <string>

// Everything the script prints (print and error alike), then "ERROR: <message>\n" when the script
// ends in an uncaught error, or "COMPILE ERROR: ..." when it does not compile.
std::string sqrun_script(const char *source, size_t size, const char *name);
