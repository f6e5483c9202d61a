// paths.cpp -- the data folder and the resolution of file names against it.
#include "libs/inc/misc/paths.h"
#include <string.h>
#include <string>

char app_path[260];

bool is_relative_path(const char *name)
{
  return name[0] != '\\' && name[0] != '/' && !(name[0] && name[1] == ':');
}

void cut_after_last_separator(char *name)
{
  char *cut = name;
  for (char *p = name; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':')
      cut = p + 1;
  *cut = 0;
}

bool get_exe_path(char *buf, int size)
{
  if (!get_exe_filename(buf, size))
    return false;
  cut_after_last_separator(buf);
  return true;
}

#ifdef _WIN32
static const char foreign_separator = '/', own_separator = '\\';
#else
static const char foreign_separator = '\\', own_separator = '/';
#endif

TempString<260> make_full_path(const char *name)
{
  TempString<260> result;
  const int cap = int(sizeof(result.text));
  if (!name)
    strcpy(result.text, app_path);
  else
  {
    // Joined in a string of its own: a long name from a script is cut below, never fatal.
    std::string joined = is_relative_path(name) ? std::string(app_path) + name : std::string(name);
    if (!absolute_path(joined.c_str(), result.text, cap))
    {
      size_t n = joined.size() < size_t(cap - 1) ? joined.size() : size_t(cap - 1);
      memcpy(result.text, joined.data(), n);
      result.text[n] = 0;
    }
  }
  for (char *p = result.text; *p; p++)
    if (*p == foreign_separator)
      *p = own_separator;
  return result;
}
