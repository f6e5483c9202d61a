// ddsFormat.h -- the DDS header and the walk over its mip levels, on bytes in memory.
//
// Invariant of a parsed file: every level the walk yields lies inside the file's bytes, so a
// loader that copies the levels it is given never reads past the file.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "libs/inc/cont/dynArray.h"

// Direct3D format values of the five accepted pixel formats.
enum : uint32_t
{
  DDS_FMT_A8R8G8B8 = 21,
  DDS_FMT_X8R8G8B8 = 22,
  DDS_FMT_L8 = 50,
  DDS_FMT_DXT1 = 0x31545844, // 'D','X','T','1'
  DDS_FMT_DXT3 = 0x33545844,
  DDS_FMT_DXT5 = 0x35545844,
};

enum : uint32_t
{
  DDS_MAGIC = 0x20534444,
  DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
  DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000,
  DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40, DDPF_LUMINANCE = 0x20000,
  DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000,
};

static const int DDS_HEADER_BYTES = 128; // magic and the 124-byte header
static const int DDS_MAX_LEVELS = 32;    // more levels than a 2^31 texture has are inconsistent

// False means "not a DDS". The level-0 size is the header's own when it gives one.
bool parse_dds_header(const void *data, size_t length, const uint8_t *&pixels, uint64_t &level0_size,
                      uint32_t &format, int &width, int &height, int &levels);

struct DdsLevel
{
  int width, height;
  uint32_t rows;      // rows of pixels, or of 4x4 blocks
  uint32_t row_bytes; // packed bytes of one row in the file
  uint64_t bytes;     // rows x row_bytes
};

bool dds_is_block_format(uint32_t format);
// Size and layout of level i of a width x height texture of the format.
DdsLevel dds_level(uint32_t format, int width, int height, int i);
// Packed bytes of levels 0..levels-1; the file must hold them after its header.
uint64_t dds_levels_bytes(uint32_t format, int width, int height, int levels);

// Whole file into bytes ("rb", length by seeking to the end); false when it cannot be opened,
// its length is negative or fewer bytes are read.
bool read_whole_file(const char *path, DynArray<uint8_t> &bytes);
