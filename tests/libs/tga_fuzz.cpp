// tga_fuzz.cpp -- libFuzzer target: any bytes given to read_tga give pixels or the stream error.
#include "libs/inc/misc/tga.h"
#include "tests/libs/memStream.h"
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  MemoryInputStream in(bytes, size);
  int w = 0, h = 0;
  DynArray<uint32_t> pixels;
  try
  {
    read_tga(in, w, h, pixels);
  }
  catch (const InputStream::Exception &)
  {
    return 0;
  }
  // A successful read holds exactly the pixels the header promised, all from the input.
  if (w <= 0 || h <= 0 || pixels.size() != w * h || (size_t)pixels.size() * 4 > size)
    __builtin_trap();
  return 0;
}
