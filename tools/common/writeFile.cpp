// writeFile.cpp -- writing one whole output file of an asset tool.
#include "tools/common/writeFile.h"
#include <stdio.h>

bool write_file(const char *tool, const std::string &path, const void *bytes, size_t size)
{
  FILE *f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(bytes, 1, size, f) == size;
  if (f && fclose(f) != 0)
    ok = false;
  if (!ok)
    fprintf(stderr, "%s: can't write %s\n", tool, path.c_str());
  return ok;
}
