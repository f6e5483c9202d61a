// paths_posix.cpp -- the native tree's side of paths and file times (used by tests and tools).
#include "libs/inc/misc/paths.h"
#include <sys/stat.h>
#include <unistd.h>

bool get_exe_filename(char *buf, int size)
{
  if (size <= 0)
    return false;
  ssize_t n = readlink("/proc/self/exe", buf, size_t(size));
  if (n <= 0 || n >= size)
  {
    buf[0] = 0;
    return false;
  }
  buf[n] = 0;
  return true;
}

// Names stay as joined: the native tree resolves no drive nor dot steps.
bool absolute_path(const char *, char *, int) { return false; }

int64_t get_file_time(const char *path)
{
  struct stat st;
  if (!path || stat(path, &st) != 0)
    return 0;
  return int64_t(st.st_mtime);
}
