// debug.h -- the debug log, the error box and fatal, the one way a broken invariant ends a program.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include <stdarg.h>

GAME_API void debug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
GAME_API void debug_(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
GAME_API void vdebug(const char *fmt, va_list args);
GAME_API void error_message(const char *text);
[[noreturn]] GAME_API void fatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] GAME_API void quit_game(int code);

// Shows the modal error box; the Windows tree's box, a plain log line elsewhere.
void show_error_box(const char *text, const char *caption);

// Tested in release builds too.
#define G_ASSERT(expr) \
  ((expr) ? (void)0 : fatal("%s(%d): failed ASSERT(%s)", __FILE__, __LINE__, #expr))
