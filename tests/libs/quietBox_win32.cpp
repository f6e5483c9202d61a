// quietBox_win32.cpp -- the test program's own error box: the death tests' children must not wait for a click.
#include "libs/inc/misc/debug.h"

void show_error_box(const char *, const char *) {}
