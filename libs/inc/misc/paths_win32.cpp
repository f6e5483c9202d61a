// paths_win32.cpp -- the Windows side of paths, file times, modules and pipes.
#include "libs/inc/misc/paths.h"
#include <windows.h>
#include <io.h>
#include <limits.h>
#include <sys/stat.h>

#ifdef _UCRT
#error "file_bytes_available reads the msvcrt stream buffer"
#endif

bool get_exe_filename(char *buf, int size)
{
  if (size <= 0)
    return false;
  DWORD n = GetModuleFileNameA(nullptr, buf, DWORD(size));
  if (n == 0 || n >= DWORD(size))
  {
    buf[0] = 0; // a cut name must not pass for the data folder
    return false;
  }
  return true;
}

bool absolute_path(const char *path, char *out, int size)
{
  DWORD n = GetFullPathNameA(path, DWORD(size), out, nullptr);
  return n > 0 && n < DWORD(size);
}

int64_t get_file_time(const char *path)
{
  struct _stat64 st;
  if (!path || _stat64(path, &st) != 0)
    return 0;
  return int64_t(st.st_mtime);
}

HMODULE load_dll(const char *name) { return LoadLibraryA(name); }

void *get_dll_func(HMODULE module, const char *name)
{
  if (!module || !name)
    return nullptr;
  return reinterpret_cast<void *>(GetProcAddress(module, name));
}

bool free_dll(HMODULE module) { return module && FreeLibrary(module); }

int file_bytes_available(FILE *stream)
{
  if (!stream)
    return 0;
  // The msvcrt stream keeps the count of unread bytes in its buffer.
  if (stream->_cnt > 0)
    return stream->_cnt;
  HANDLE pipe = HANDLE(_get_osfhandle(_fileno(stream)));
  DWORD avail = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr))
    return 1;
  return avail > DWORD(INT_MAX) ? INT_MAX : int(avail);
}
