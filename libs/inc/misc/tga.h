// tga.h -- reading and writing uncompressed 32-bit TGA images (the bitmap font "font.tga").
#pragma once
#include <stdint.h>
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/fileStream.h"

// Pixels 0xAARRGGBB in file order: for the usual bottom-left origin the first row is the
// picture's bottom row. Throws InputStream::Exception on a format error or a short file.
void read_tga(InputStream &in, int &width, int &height, DynArray<uint32_t> &pixels);
// The name resolved with make_full_path; false only when the file cannot be opened.
bool load_tga(const char *name, int &width, int &height, DynArray<uint32_t> &pixels);
// Rows of pixels (top to bottom, pitch bytes apart) written bottom row first, origin bottom
// left. Throws OutputStream::Exception when writing fails.
void write_tga(OutputStream &out, const void *pixels, int width, int height, int pitch);
bool save_tga(const char *name, const void *pixels, int width, int height, int pitch);
