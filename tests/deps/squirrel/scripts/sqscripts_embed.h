// sqscripts_embed.h -- the scripts of one theme, embedded at build time with their expected output.
#pragma once

#include <stddef.h>

struct SqScript {
  const char *name;  // theme/file.nut
  const char *source;
  size_t source_size;
  const char *expected;
  size_t expected_size;
  bool known_failure;  // listed in known_failures.txt
};

extern const SqScript sqscripts[];
extern const int sqscripts_count;
