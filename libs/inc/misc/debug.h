// debug.h -- the debug log, the error box and fatal, the one way a broken invariant ends a program.
#pragma once
#include <stdarg.h>

void debug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void debug_(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void vdebug(const char *fmt, va_list args);
void error_message(const char *text);
[[noreturn]] void fatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void quit_game(int code);

// Shows the modal error box; the Windows tree's box, a plain log line elsewhere.
void show_error_box(const char *text, const char *caption);

// Tested in release builds too.
#define G_ASSERT(expr) \
  ((expr) ? (void)0 : fatal("%s(%d): failed ASSERT(%s)", __FILE__, __LINE__, #expr))
