// screenshotName.cpp -- the file name of a screenshot.
#include "host/screenshot.h"
#include <stdio.h>

// Formats the time into a stem, then numbers it until exists answers false.
void screenshot_name(const struct tm *local, bool (*exists)(const char *name), char *out, int size)
{
  char stem[64];
  // tm counts years from 1900 and months from 0: 124 and 0 give 2024 and 01.
  if (local)
    snprintf(stem, sizeof stem, "shots/shot%4u_%02u_%02u_%02u_%02u_%02u", unsigned(local->tm_year + 1900),
             unsigned(local->tm_mon + 1), unsigned(local->tm_mday), unsigned(local->tm_hour), unsigned(local->tm_min),
             unsigned(local->tm_sec));
  else
    snprintf(stem, sizeof stem, "shots/shot");
  snprintf(out, size_t(size), "%s.png", stem);
  // The bound ends the search at "_999".
  for (int n = 2; exists(out) && n < 1000; n++)
    snprintf(out, size_t(size), "%s_%d.png", stem, n);
}
