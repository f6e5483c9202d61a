// errorBar.cpp -- the error bar keeps and shows nothing yet; tests that watch what reaches it
// define both functions themselves.
#include "render/errorBar.h"

void set_error_message(const char *) {}
void append_error_message(const char *, int) {}
