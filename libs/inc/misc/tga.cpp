// tga.cpp -- the one image format of the foundation: type 2, 32 bits per pixel, no compression.
#include "libs/inc/misc/tga.h"
#include "libs/inc/misc/paths.h"
#include <string.h>

namespace
{
enum
{
  TGA_ID_LENGTH = 0,
  TGA_IMAGE_TYPE = 2,
  TGA_WIDTH = 12,
  TGA_HEIGHT = 14,
  TGA_BITS = 16,
  TGA_DESCRIPTOR = 17,
  TGA_HEADER_SIZE = 18
};
}

void read_tga(InputStream &in, int &width, int &height, DynArray<uint32_t> &pixels)
{
  unsigned char h[TGA_HEADER_SIZE];
  in.read(h, sizeof(h));
  if (h[TGA_IMAGE_TYPE] != 2 || h[TGA_BITS] != 32)
    throw InputStream::Exception("unsupported TGA format", in.tell());
  int w = h[TGA_WIDTH] | h[TGA_WIDTH + 1] << 8;
  int ht = h[TGA_HEIGHT] | h[TGA_HEIGHT + 1] << 8;
  if (!w || !ht)
    throw InputStream::Exception("zero-sized TGA image", in.tell());
  in.skip(h[TGA_ID_LENGTH]);

  // A corrupt size must not become a huge allocation: the pixels have to be in the file.
  int64_t bytes = (int64_t)w * ht * 4;
  int start = in.tell();
  in.seekEnd(0);
  int end = in.tell();
  in.seek(start);
  if (bytes > (int64_t)end - start)
    throw InputStream::Exception("error reading file", end);

  width = w;
  height = ht;
  pixels.resize(w * ht);
  in.read(pixels.data, (int)bytes);
}

bool load_tga(const char *name, int &width, int &height, DynArray<uint32_t> &pixels)
{
  FileInputStream f;
  if (!f.open(make_full_path(name), "rb"))
    return false;
  read_tga(f, width, height, pixels);
  f.close();
  return true;
}

void write_tga(OutputStream &out, const void *pixels, int width, int height, int pitch)
{
  unsigned char h[TGA_HEADER_SIZE];
  memset(h, 0, sizeof(h));
  h[TGA_IMAGE_TYPE] = 2;
  h[TGA_WIDTH] = (unsigned char)width;
  h[TGA_WIDTH + 1] = (unsigned char)(width >> 8);
  h[TGA_HEIGHT] = (unsigned char)height;
  h[TGA_HEIGHT + 1] = (unsigned char)(height >> 8);
  h[TGA_BITS] = 32;
  h[TGA_DESCRIPTOR] = 8;
  out.write(h, sizeof(h));
  for (int r = height - 1; r >= 0; r--)
    out.write((const char *)pixels + (ptrdiff_t)pitch * r, width * 4);
}

bool save_tga(const char *name, const void *pixels, int width, int height, int pitch)
{
  FileOutputStream f;
  if (!f.open(make_full_path(name), "wb"))
    return false;
  write_tga(f, pixels, width, height, pitch);
  // Buffered bytes that fail to reach the file are a write error too, not a success.
  if (fflush(f.file) != 0)
    throw OutputStream::Exception("error writing file", f.tell());
  f.close();
  return true;
}
