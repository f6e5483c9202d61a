// standin_game.cpp -- a stand-in game.exe for the launcher's end-to-end test: it records how it
// was started in "started.txt" beside itself and exits.
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char **argv)
{
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH)
    return 1;
  char *slash = strrchr(path, '\\');
  if (!slash)
    return 1;
  strcpy(slash + 1, "started.txt");
  FILE *f = fopen(path, "w");
  if (!f)
    return 1;
  fprintf(f, "argc=%d\n", argc);
  for (int i = 0; i < argc; i++)
    fprintf(f, "argv[%d]=%s\n", i, argv[i]);
  fprintf(f, "folder=%.*s\n", int(slash + 1 - path), path);
  fclose(f);
  return 0;
}
