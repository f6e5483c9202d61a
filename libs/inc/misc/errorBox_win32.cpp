// errorBox_win32.cpp -- the modal error box of the Windows programs.
#include "libs/inc/misc/debug.h"
#include <windows.h>

void show_error_box(const char *text, const char *caption)
{
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}
