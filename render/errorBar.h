// errorBar.h -- the error bar, one multi-line message shown at the top of the screen until it is
// replaced or cleared (script errors, shader compile errors and other recoverable problems),
// and the visual log, the newest formatted lines at the bottom-left. Both draw with the debug
// font inside an open text block (start_draw_text ... end_draw_text).
#pragma once
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/misc/utils.h"

// The message with its terminating zero; empty when none is set.
extern DynArray<char> error_message_text;
// The newest 100 lines at most, the oldest first.
extern DynArray<TempString<128>> visual_log_lines;

// A null or empty text clears the message; any other is logged as it is set.
GAME_API void set_error_message(const char *text);
// len < 0: up to the terminating zero, and never past it. Added on a new line when a message
// is set; a null text or no characters change nothing.
GAME_API void append_error_message(const char *text, int len);
GAME_API bool has_error_message();
// The bar and its text in the top 12 cell heights of the back buffer, at scale 2.
GAME_API void draw_error_message();

// One line of at most 127 characters (a longer one is cut).
GAME_API void visual_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
GAME_API void draw_visual_log();
GAME_API void clear_visual_log();
