// sqrun_main.cpp -- sqrun FILE.nut: runs one script and writes its output to standard output.
#include "tests/deps/squirrel/scripts/sqrun.h"

#include <stdio.h>

#include <fstream>
#include <sstream>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: sqrun FILE.nut\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "sqrun: cannot open %s\n", argv[1]);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  std::string out = sqrun_script(source.data(), source.size(), argv[1]);
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
