// errorBar.h -- the error bar: one multi-line message shown at the top of the screen until it
// is replaced or cleared (script errors, shader compile errors and other recoverable problems).
#pragma once
#include "libs/inc/misc/gameApi.h"

// A null or empty text clears the message.
GAME_API void set_error_message(const char *text);
// len < 0: up to the terminating zero. Added on a new line when a message is set.
GAME_API void append_error_message(const char *text, int len);
