// distFormat.h -- reading the text descriptors of distance-field fonts and icon sets, and packing
// their effect parameters into a colour (pure, so both trees test it and the fuzzers drive it).
//
// A descriptor is read line by line, each line of at most 255 characters matched against a
// scanf pattern in which a blank matches any run of white space; a line that gives fewer
// fields than the pattern lists fails. Descriptors are outside input: every failure, and every
// count, size or name outside its range, logs "file(line): reason" and fails the load.
#pragma once
#include <stdint.h>
#include <stdio.h>

struct DistDescriptorReader
{
  FILE *file;
  const char *name; // for the log
  int line = 0;     // of the line read last
  char text[256];

  DistDescriptorReader(FILE *f, const char *n) : file(f), name(n) {}
  // Reads the next line and matches it: false (logged) when it is missing, too long or gives
  // fewer than fields fields.
  bool match(int fields, const char *pattern, ...) __attribute__((format(scanf, 3, 4)));
  // Logs why the last line fails and returns false.
  bool fail(const char *why, ...) __attribute__((format(printf, 2, 3)));
  // An int of the last line inside [lo, hi], else a failure naming what.
  bool inRange(int value, int lo, int hi, const char *what);
  // Every value finite, else a failure.
  bool finite(const float *values, int n);
};

// Longest quoted name of a descriptor (page files, icon names).
static const int DIST_NAME_MAX = 127;

// A value clamped to 0..1 (NaN to 0), times 255, rounded.
uint32_t dist_param_byte(float v);
// The four effect parameters as one colour: alpha a, red r, green g, blue b.
uint32_t pack_dist_params(float a, float r, float g, float b);
