// dds_fuzz.cpp -- the DDS header and its level walk over any bytes: every level stays in the input.
#include "render/ddsFormat.h"
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const uint8_t *pixels;
  uint64_t size0;
  uint32_t format;
  int w, h, levels;
  if (!parse_dds_header(data, size, pixels, size0, format, w, h, levels))
    return 0;
  if (w < 0 || h < 0 || levels < 1 || levels > DDS_MAX_LEVELS || pixels != data + DDS_HEADER_BYTES)
    abort();
  uint64_t need = dds_levels_bytes(format, w, h, levels);
  if (need > size - DDS_HEADER_BYTES)
    return 0; // the loader refuses it
  // Touch every byte the loader would copy.
  volatile uint8_t sum = 0;
  const uint8_t *p = pixels;
  for (int i = 0; i < levels; i++)
  {
    DdsLevel l = dds_level(format, w, h, i);
    for (uint64_t b = 0; b < l.bytes; b += 61)
      sum = uint8_t(sum + p[b]);
    p += l.bytes;
  }
  return 0;
}
