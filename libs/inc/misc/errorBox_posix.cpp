// errorBox_posix.cpp -- the native tree has no box: the log line of error_message is all it shows.
#include "libs/inc/misc/debug.h"

void show_error_box(const char *, const char *) {}
