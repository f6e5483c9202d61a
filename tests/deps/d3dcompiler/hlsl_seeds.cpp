// hlsl_seeds.cpp -- seeds for fuzz_hlsl: hlsl_seeds OUTDIR SHADER... writes each shader twice,
// after the target's first byte: once for the vertex stage, once for the pixel stage.
#include <stdio.h>
#include <string.h>
#include <string>

int main(int argc, char **argv)
{
  if (argc < 3)
  {
    fprintf(stderr, "usage: hlsl_seeds OUTDIR SHADER...\n");
    return 2;
  }
  int written = 0;
  for (int i = 2; i < argc; i++)
  {
    FILE *f = fopen(argv[i], "rb");
    if (!f)
    {
      fprintf(stderr, "hlsl_seeds: can't open %s\n", argv[i]);
      return 1;
    }
    std::string text;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
      text.append(buf, n);
    fclose(f);
    const char *base = strrchr(argv[i], '/') ? strrchr(argv[i], '/') + 1 : argv[i];
    for (char stage : {'\0', '\1'})
    {
      std::string out = std::string(argv[1]) + "/" + base + (stage ? ".ps" : ".vs");
      FILE *o = fopen(out.c_str(), "wb");
      if (!o || fputc(stage, o) == EOF || fwrite(text.data(), 1, text.size(), o) != text.size())
      {
        fprintf(stderr, "hlsl_seeds: can't write %s\n", out.c_str());
        return 1;
      }
      fclose(o);
      written++;
    }
  }
  printf("%d seeds\n", written);
  return 0;
}
