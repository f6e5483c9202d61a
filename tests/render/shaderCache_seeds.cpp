// shaderCache_seeds.cpp -- seeds for fuzz_shader_cache: shaderCache_seeds OUTDIR writes cache
// files as the renderer writes them, for one and several dependencies, with and without defines.
#include "render/shaderCacheFile.h"
#include <stdio.h>
#include <string>

// Builds four cache files in memory with build_shader_cache, pairing each of two dependency lists
// with and without defines, and writes them to the folder given as the only argument. The folder
// must exist, since fopen doesn't create it, and the first file that can't be written ends the run
// with 1.
int main(int argc, char **argv)
{
  if (argc != 2)
  {
    fprintf(stderr, "usage: shaderCache_seeds OUTDIR\n");
    return 2;
  }
  static const char *const one[] = {"land.sh"};
  static const char *const several[] = {"effect.sh", "common.h", "particles.h"};
  // The literal's implicit NUL is the empty string that closes the list.
  static const char defines[] = "NUMVEC\0 8\0SINGLE_RT\0 1\0";
  static const unsigned char vs[] = {0x00, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  static const unsigned char ps[] = {0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  static const struct
  {
    const char *const *deps;
    int numDeps;
    const char *defines;
  } cases[] = {{one, 1, nullptr}, {one, 1, defines}, {several, 3, nullptr}, {several, 3, defines}};
  int written = 0;
  for (const auto &c : cases)
  {
    DynArray<uint8_t> bytes;
    build_shader_cache(bytes, c.deps, c.numDeps, c.defines, vs, int(sizeof vs), ps, int(sizeof ps));
    std::string out = std::string(argv[1]) + "/cache" + std::to_string(written) + ".cache";
    FILE *f = fopen(out.c_str(), "wb");
    // A short write counts as a failure too.
    if (!f || fwrite(bytes.data, 1, size_t(bytes.num), f) != size_t(bytes.num))
    {
      fprintf(stderr, "shaderCache_seeds: can't write %s\n", out.c_str());
      return 1;
    }
    fclose(f);
    written++;
  }
  printf("%d seeds\n", written);
  return 0;
}
