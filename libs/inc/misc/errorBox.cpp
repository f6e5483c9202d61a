// errorBox.cpp -- the native tree has no box: the log line of error_message is all it shows.
#ifndef _WIN32
#include "debug.h"

void show_error_box(const char *, const char *) {}
#endif
