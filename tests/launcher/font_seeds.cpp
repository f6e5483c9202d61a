// font_seeds.cpp -- seeds for fuzz_font: font_seeds OUTDIR GRID.tga writes the launcher's texts
// laid out in several ways on the font grid that fontgen draws (16 by 16 cells).
#include "libs/inc/misc/fileStream.h"
#include "libs/inc/misc/tga.h"
#include <stdio.h>
#include <string.h>
#include <string>

// Turns a font grid image into fuzzing seeds, one file per sample text. Each seed is eight header
// bytes, the text and then the grid, reduced to the top byte of every pixel. Wrong usage exits
// with 2, a file that can't be read, used or written with 1.
int main(int argc, char **argv)
{
  if (argc != 3)
  {
    fprintf(stderr, "usage: font_seeds OUTDIR GRID.tga\n");
    return 2;
  }
  int w = 0, h = 0;
  DynArray<uint32_t> pixels;
  try
  {
    FileInputStream in(argv[2], "rb");
    if (!in.file)
    {
      fprintf(stderr, "font_seeds: can't open %s\n", argv[2]);
      return 1;
    }
    read_tga(in, w, h, pixels);
  }
  catch (const InputStream::Exception &e)
  {
    fprintf(stderr, "font_seeds: %s: %s\n", argv[2], e.message);
    return 1;
  }
  if (w % 16 || h % 16 || w > 16 * 12 || h > 16 * 12)
  {
    fprintf(stderr, "font_seeds: %s is %dx%d, not a grid of 16 by 16 cells of at most 12x12\n", argv[2], w, h);
    return 1;
  }
  std::string grid;
  for (int i = 0; i < pixels.size(); i++)
    grid += char(pixels[i] >> 24);

  // The fuzz target's header: grid size codes, scale, position, alignment, text length.
  static const struct
  {
    // Unsigned, because values such as 0xF6 would not fit a signed char in a braced list.
    unsigned char scale, x, y, alignX, alignY;
    const char *text;
  } cases[] = {
      {0, 2, 2, 0, 0, "Velmora"},
      {3, 20, 12, 1, 1, "Version 0.16 DEMO"},
      {1, 0xF6, 0xFA, 2, 2, "Graphics quality"},
      {0, 39, 23, 0, 2, "A game by Korvath Games"},
      {4, 0x80, 0x7F, 1, 0, "Anti-aliasing \x80\x99\xE9\xFF"},
  };
  int written = 0;
  for (const auto &c : cases)
  {
    // Cell sizes are stored less one: a grid 128 pixels wide has cells of 8 and gives 7.
    std::string seed = {char(w / 16 - 1), char(h / 16 - 1), char(c.scale), char(c.x), char(c.y), char(c.alignX), char(c.alignY),
                        char(strlen(c.text))};
    // No terminator follows, so the length byte alone tells where the grid begins.
    seed += c.text;
    seed += grid;
    std::string out = std::string(argv[1]) + "/text" + std::to_string(written) + ".bin";
    FILE *f = fopen(out.c_str(), "wb");
    if (!f || fwrite(seed.data(), 1, seed.size(), f) != seed.size())
    {
      fprintf(stderr, "font_seeds: can't write %s\n", out.c_str());
      return 1;
    }
    fclose(f);
    written++;
  }
  printf("%d seeds\n", written);
  return 0;
}
