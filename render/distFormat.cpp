// distFormat.cpp -- descriptor lines of distance-field fonts and icon sets, and parameter packing.
#include "render/distFormat.h"
#include "libs/inc/misc/debug.h"
#include <math.h>
#include <stdarg.h>
#include <string.h>

// Reads a descriptor one line per match call and checks what was scanned. A rejected line or value
// goes through fail, which logs the number counted here and returns false, so callers can return
// its result directly. The packing functions are separate from the reader and squeeze four floats
// into one 32-bit colour.
bool DistDescriptorReader::match(int fields, const char *pattern, ...)
{
  line++;
  if (!fgets(text, sizeof text, file))
    return fail("missing line");
  // A full buffer without a newline may be a cut line, so one more character is read; taking the
  // newline here also keeps the next call on the next line.
  size_t n = strlen(text);
  if (n == sizeof text - 1 && text[n - 1] != '\n')
  {
    int next = fgetc(file); // a line of exactly 255 characters ends here
    if (next != '\n' && next != EOF)
      return fail("line longer than 255 characters");
  }
  va_list args;
  va_start(args, pattern);
  int got = vsscanf(text, pattern, args);
  va_end(args);
  if (got < fields)
    return fail("expected \"%s\"", pattern);
  return true;
}

bool DistDescriptorReader::fail(const char *why, ...)
{
  char reason[320];
  va_list args;
  va_start(args, why);
  vsnprintf(reason, sizeof reason, why, args);
  va_end(args);
  debug("%s(%d): %s", name, line, reason);
  return false;
}

bool DistDescriptorReader::inRange(int value, int lo, int hi, const char *what)
{
  return value >= lo && value <= hi ? true : fail("%s %d outside %d..%d", what, value, lo, hi);
}

bool DistDescriptorReader::finite(const float *values, int n)
{
  for (int i = 0; i < n; i++)
    if (!isfinite(values[i]))
      return fail("value %d is not a finite number", i + 1);
  return true;
}

uint32_t dist_param_byte(float v)
{
  if (!(v > 0)) // NaN too
    return 0;
  if (v >= 1)
    return 255;
  // Adding 0.5 before the truncation rounds: 0.5 gives 128.
  return uint32_t(v * 255 + 0.5f);
}

uint32_t pack_dist_params(float a, float r, float g, float b)
{
  return dist_param_byte(a) << 24 | dist_param_byte(r) << 16 | dist_param_byte(g) << 8 | dist_param_byte(b);
}
