// utils.h -- fixed-capacity strings: texts built, copied and returned by value without a heap.
#pragma once
#include <stdarg.h>
#include <string.h>
#include "libs/inc/misc/debug.h"

// Formats into buf of size bytes (size >= 1); a text that does not fit is cut to size-1
// characters. The result is always terminated.
void format_text(char *buf, int size, const char *fmt, va_list args);

// A text of up to N-1 characters inside the object: no heap, no length field, copied by value.
template <int N>
struct TempString
{
  static constexpr unsigned BS = N;
  char text[N];

  TempString() { text[0] = 0; }
  TempString(const char *s, int len = -1) { set(s, len); }

  // A negative len measures s. The copy ends at len characters and is always terminated,
  // whatever follows them in s.
  void set(const char *s, int len)
  {
    if (!s)
    {
      text[0] = 0;
      return;
    }
    if (len < 0)
      len = (int)strlen(s);
    unsigned l = (unsigned)len;
    G_ASSERT(l<BS);
    memmove(text, s, l);
    text[l] = 0;
  }
  TempString &operator=(const char *s)
  {
    set(s, -1);
    return *this;
  }

  char *format(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
  {
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
    return text;
  }
  char *vformat(const char *fmt, va_list args)
  {
    text[0] = 0;
    format_text(text, N, fmt, args);
    return text;
  }

  static constexpr int capacity() { return N; }
  operator char *() { return text; }
  operator const char *() const { return text; }
};
