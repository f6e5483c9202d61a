// fuzz_replay.cpp -- the main of a fuzz target outside the fuzz tree: each file named on the
// command line goes through the target once, so that inputs kept in the repository stay tested.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
  for (int i = 1; i < argc; i++)
  {
    FILE *f = fopen(argv[i], "rb");
    if (!f)
    {
      fprintf(stderr, "can't open %s\n", argv[i]);
      return 1;
    }
    std::string bytes;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
      bytes.append(buf, n);
    fclose(f);
    // A block of exactly the input's size, as libFuzzer gives it, so that reading past it is caught.
    std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
    bytes.copy(reinterpret_cast<char *>(input.get()), bytes.size());
    printf("%s\n", argv[i]);
    fflush(stdout);
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
  }
  printf("%d inputs\n", argc - 1);
  return argc > 1 ? 0 : 1;
}
