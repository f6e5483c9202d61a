// tempFiles.h -- script fixtures written at test time into a fresh folder of the system's temp
// folder, so the same test runs natively and under Wine (where paths are Windows paths).
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <utime.h>
#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <unistd.h>
#endif

class TempFolder
{
public:
  TempFolder()
  {
    const char *base = getenv("TEMP");
    if (!base)
      base = getenv("TMPDIR");
    if (!base)
      base = "/tmp";
    static int serial = 0;
    dir = std::string(base) + "/sqbind_" + std::to_string((long)getpid()) + "_" + std::to_string(serial++);
#ifdef _WIN32
    _mkdir(dir.c_str());
#else
    mkdir(dir.c_str(), 0755);
#endif
  }
  ~TempFolder()
  {
    for (const std::string &f : written)
      remove(f.c_str());
    rmdir(dir.c_str());
  }
  // The full path of name in the folder, forward slashes only.
  std::string path(const std::string &name) const
  {
    std::string p = dir + "/" + name;
    for (char &c : p)
      if (c == '\\')
        c = '/';
    return p;
  }
  // Writes the file and sets its modification time (seconds since 1970) when given.
  std::string write(const std::string &name, const std::string &text, long long time = 0)
  {
    std::string p = path(name);
    FILE *f = fopen(p.c_str(), "wb");
    if (f)
    {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    if (time)
      touch(name, time);
    written.push_back(p);
    return p;
  }
  void touch(const std::string &name, long long time) const
  {
    struct utimbuf t;
    t.actime = (time_t)time;
    t.modtime = (time_t)time;
    utime(path(name).c_str(), &t);
  }
  std::string dir;

private:
  std::vector<std::string> written;
};
