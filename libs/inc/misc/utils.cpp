// utils.cpp -- the truncating formatter behind TempString.
#include "libs/inc/misc/utils.h"
#include <stdio.h>

void format_text(char *buf, int size, const char *fmt, va_list args)
{
  if (vsnprintf(buf, (size_t)size, fmt, args) < 0)
    buf[0] = 0;
  buf[size - 1] = 0; // some runtimes leave a cut text unterminated
}
