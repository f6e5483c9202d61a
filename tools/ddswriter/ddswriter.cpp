// ddswriter.cpp -- writes a DDS texture from a 32-bit TGA: the game's textures are made by the build.
// Usage: ddswriter argb|xrgb|l8|dxt1|dxt5 IN.tga OUT.dds [mips]
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include "tools/common/writeFile.h"
#include "libs/inc/misc/fileStream.h"
#include "libs/inc/misc/tga.h"
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
  static const struct
  {
    const char *name;
    uint32_t format;
  } formats[] = {{"argb", DDS_FMT_A8R8G8B8}, {"xrgb", DDS_FMT_X8R8G8B8}, {"l8", DDS_FMT_L8},
                 {"dxt1", DDS_FMT_DXT1}, {"dxt5", DDS_FMT_DXT5}};
  uint32_t format = 0;
  for (const auto &f : formats)
    if (argc > 1 && strcmp(argv[1], f.name) == 0)
      format = f.format;
  if (argc < 4 || argc > 5 || !format || (argc == 5 && strcmp(argv[4], "mips") != 0))
  {
    fprintf(stderr, "usage: ddswriter argb|xrgb|l8|dxt1|dxt5 IN.tga OUT.dds [mips]\n");
    return 2;
  }
  int width, height;
  DynArray<uint32_t> pixels;
  bool top_first = false; // the descriptor's origin bit: rows from the top
  try
  {
    FileInputStream in(argv[2], "rb");
    if (!in.file)
    {
      fprintf(stderr, "ddswriter: can't open %s\n", argv[2]);
      return 1;
    }
    unsigned char header[18];
    in.read(header, sizeof header);
    top_first = (header[17] & 0x20) != 0;
    in.seek(0);
    read_tga(in, width, height, pixels);
  }
  catch (const InputStream::Exception &e)
  {
    fprintf(stderr, "ddswriter: %s: %s (offset %d)\n", argv[2], e.message, e.offset);
    return 1;
  }
  // DDS rows go top-down; TGA rows usually come bottom-up.
  std::vector<uint32_t> top_down(size_t(width) * height);
  for (int y = 0; y < height; y++)
    memcpy(&top_down[size_t(y) * width], pixels.data + size_t(top_first ? y : height - 1 - y) * width, size_t(width) * 4);
  return write_file("ddswriter", argv[3], build_dds(format, width, height, top_down.data(), argc == 5)) ? 0 : 1;
}
