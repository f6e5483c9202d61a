// ddsFormat.cpp -- DDS header checks, pixel-format matching and the level walk.
#include "render/ddsFormat.h"
#include <stdio.h>
#include <string.h>

namespace
{
// Little-endian words read in order; past the end they read as 0 and nothing remains.
struct WordReader
{
  const uint8_t *p;
  size_t left;
  // Builds the word byte by byte, so neither the alignment of the data nor the byte order of the
  // machine matters: 44 58 54 31 gives 0x31545844.
  uint32_t next()
  {
    if (left < 4)
    {
      left = 0;
      return 0;
    }
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    left -= 4;
    return v;
  }
};

int block_bytes(uint32_t format) { return format == DDS_FMT_DXT1 ? 8 : 16; }
int pixel_bytes(uint32_t format) { return format == DDS_FMT_L8 ? 1 : 4; }
} // namespace

bool dds_is_block_format(uint32_t format)
{
  return format == DDS_FMT_DXT1 || format == DDS_FMT_DXT3 || format == DDS_FMT_DXT5;
}

// Halves both sides i times, never going below 1: level 7 of 256 x 64 is 2 x 1. The shift is
// defined only for i from 0 to 31, which DDS_MAX_LEVELS ensures for a parsed file.
DdsLevel dds_level(uint32_t format, int width, int height, int i)
{
  DdsLevel l;
  l.width = width >> i > 1 ? width >> i : 1;
  l.height = height >> i > 1 ? height >> i : 1;
  if (dds_is_block_format(format))
  {
    // Rounded up unsigned: a size near 2^31 would overflow int.
    l.rows = (uint32_t(l.height) + 3) / 4;
    // Part blocks count as whole ones: a DXT1 row 10 pixels wide takes (10 + 3) / 4 = 3 blocks, or
    // 24 bytes.
    l.row_bytes = (uint32_t(l.width) + 3) / 4 * uint32_t(block_bytes(format));
  }
  else
  {
    l.rows = uint32_t(l.height);
    l.row_bytes = uint32_t(l.width) * uint32_t(pixel_bytes(format));
  }
  l.bytes = uint64_t(l.rows) * l.row_bytes;
  return l;
}

// For 8 x 8 DXT1 with 4 levels this adds 32 + 8 + 8 + 8 = 56 bytes, since the smallest levels
// still fill a block each.
uint64_t dds_levels_bytes(uint32_t format, int width, int height, int levels)
{
  uint64_t total = 0;
  for (int i = 0; i < levels; i++)
    total += dds_level(format, width, height, i).bytes;
  return total;
}

// The output arguments are written only when nothing can fail any more, so after false they keep
// the caller's values.
bool parse_dds_header(const void *data, size_t length, const uint8_t *&pixels, uint64_t &level0_size,
                      uint32_t &format, int &width, int &height, int &levels)
{
  WordReader r{(const uint8_t *)data, length};
  // The length is tested before 4 is subtracted, as the unsigned difference would wrap for shorter
  // data.
  if (length < 4 || r.next() != DDS_MAGIC || length - 4 < 124)
    return false;
  uint32_t h[31];
  for (uint32_t &w : h)
    w = r.next();
  // The magic is already consumed, so h[i] is the word at byte 4 + 4 * i of the file; the pixel
  // format begins at h[18], byte 76.
  uint32_t size = h[0], flags = h[1], ht = h[2], wd = h[3], pitch = h[4], mips = h[6];
  uint32_t pf_size = h[18], pf_flags = h[19], fourcc = h[20], bits = h[21];
  uint32_t rmask = h[22], gmask = h[23], bmask = h[24], amask = h[25];
  uint32_t caps = h[26] & ~2u, caps2 = h[27];

  const uint32_t required = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  if (size != 124 || pf_size != 32 || (flags & required) != required || !(caps & DDSCAPS_TEXTURE) ||
      caps2 != 0 || ((flags & DDSD_PITCH) && (flags & DDSD_LINEARSIZE)))
    return false;
  // Sizes stay inside int, so the level arithmetic below cannot overflow.
  if (wd > 0x7FFFFFFFu || ht > 0x7FFFFFFFu)
    return false;
  // The level count is used only when the mipmap capability is set; without it the file has one
  // level, whatever the count field says.
  uint32_t count = (caps & DDSCAPS_MIPMAP) ? mips : 1;
  if (count == 0)
    count = 1; // a chain of zero levels still has its first
  if (count > uint32_t(DDS_MAX_LEVELS))
    return false;

  bool is_rgb = false;
  if (pf_flags & DDPF_FOURCC)
  {
    if (fourcc == DDS_FMT_DXT1 || fourcc == DDS_FMT_DXT3 || fourcc == DDS_FMT_DXT5)
      format = fourcc;
    else
      return false;
  }
  else if (pf_flags & DDPF_RGB)
  {
    // Only this one order of 8-bit channels is accepted, so the pixels can be copied without
    // swizzling.
    if (rmask != 0x00FF0000 || gmask != 0x0000FF00 || bmask != 0x000000FF || bits != 32)
      return false;
    if (pf_flags & DDPF_ALPHAPIXELS)
    {
      if (amask != 0xFF000000)
        return false;
      format = DDS_FMT_A8R8G8B8;
    }
    else
      format = DDS_FMT_X8R8G8B8;
    is_rgb = true;
  }
  else if (pf_flags & DDPF_LUMINANCE)
  {
    if (bits != 8)
      return false;
    format = DDS_FMT_L8;
  }
  else
    return false;

  width = int(wd);
  height = int(ht);
  levels = int(count);
  uint64_t computed;
  if (dds_is_block_format(format))
  {
    // A zero side still counts as one block, matching the minimum of 1 in dds_level.
    uint64_t bx = wd ? (uint64_t(wd) + 3) / 4 : 1, by = ht ? (uint64_t(ht) + 3) / 4 : 1;
    computed = bx * by * uint64_t(block_bytes(format));
  }
  else if (is_rgb)
    computed = (uint64_t(wd) * bits + 7) / 8 * ht;
  else
    computed = uint64_t(wd) * ht;
  if (flags & DDSD_PITCH)
    level0_size = uint64_t(pitch) * ht;
  else if (flags & DDSD_LINEARSIZE)
    level0_size = pitch;
  else
    level0_size = computed;
  pixels = (const uint8_t *)data + DDS_HEADER_BYTES;
  return true;
}

bool read_whole_file(const char *path, DynArray<uint8_t> &bytes)
{
  FILE *f = fopen(path, "rb");
  if (!f)
    return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  long len = ok ? ftell(f) : -1;
  // The upper limit keeps the int passed to resize from overflowing where long has 64 bits.
  ok = len >= 0 && len <= 0x7FFFFFFF && fseek(f, 0, SEEK_SET) == 0;
  if (ok)
  {
    bytes.resize(int(len));
    // A short read returns false, but the array has already been resized by then.
    ok = fread(bytes.data, 1, size_t(len), f) == size_t(len);
  }
  fclose(f);
  return ok;
}
