// errorBar.h -- the error bar: one multi-line message shown at the top of the screen until it
// is replaced or cleared (script errors, shader compile errors and other recoverable problems).
#pragma once

// A null or empty text clears the message.
void set_error_message(const char *text);
// len < 0: up to the terminating zero. Added on a new line when a message is set.
void append_error_message(const char *text, int len);
