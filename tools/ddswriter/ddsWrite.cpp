// ddsWrite.cpp -- DDS header, level encoding and the mip chain of the DDS writer.
#define STB_DXT_IMPLEMENTATION
#include "tools/ddswriter/ddsWrite.h"
#include "render/ddsFormat.h"
#include <stb_dxt.h>
#include <string.h>

namespace
{
// Turns 32-bit pixels, with blue in the low byte and alpha in the high one, into the bytes of a
// DDS file. build_dds encodes the top level first because the header states its size, then writes
// the header through put_u32 and the levels from large to small. Each smaller level comes from the
// unencoded pixels of the one before, so compression losses don't add up. put_u32 writes the low
// byte first on any machine: 0x11223344 becomes 44 33 22 11.
void put_u32(std::vector<uint8_t> &out, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    out.push_back(uint8_t(v >> (8 * i)));
}
} // namespace

// Averages blocks of two by two pixels, channel by channel. Sizes round down but not below 1: a
// width of 5 gives 2 columns, made from source columns 0 to 3.
std::vector<uint32_t> dds_half_level(const std::vector<uint32_t> &pixels, int width, int height)
{
  int w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
  std::vector<uint32_t> out(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
    {
      unsigned sum[4] = {}, n = 0;
      for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 2; dx++)
        {
          int sx = 2 * x + dx, sy = 2 * y + dy;
          // Happens only when a side is 1: a 1 by 4 level has no second column, so n ends at 2
          // instead of 4.
          if (sx >= width || sy >= height)
            continue;
          uint32_t p = pixels[size_t(sy) * width + sx];
          for (int c = 0; c < 4; c++)
            sum[c] += p >> (8 * c) & 0xFF;
          n++;
        }
      uint32_t p = 0;
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3. The result is
      // at most 255, so it can't spill into the next channel.
      for (int c = 0; c < 4; c++)
        p |= ((sum[c] + n / 2) / n) << (8 * c);
      out[size_t(y) * w + x] = p;
    }
  return out;
}

std::vector<uint8_t> dds_encode_level(uint32_t format, const uint32_t *pixels, int width, int height)
{
  std::vector<uint8_t> out;
  if (format == DDS_FMT_DXT1 || format == DDS_FMT_DXT5)
  {
    bool alpha = format == DDS_FMT_DXT5;
    // Sizes round up to whole blocks: 5 by 5 pixels take 2 by 2 blocks, 32 bytes in DXT1 and 64 in
    // DXT5.
    for (int by = 0; by < (height + 3) / 4; by++)
      for (int bx = 0; bx < (width + 3) / 4; bx++)
      {
        unsigned char rgba[64], block[16];
        for (int i = 0; i < 16; i++)
        {
          // Texels past the edge repeat the last row and column.
          int x = bx * 4 + i % 4, y = by * 4 + i / 4;
          uint32_t p = pixels[size_t(y < height ? y : height - 1) * width + (x < width ? x : width - 1)];
          // The compressor takes bytes in the order red, green, blue, alpha, so red and blue trade
          // places.
          rgba[4 * i] = uint8_t(p >> 16);
          rgba[4 * i + 1] = uint8_t(p >> 8);
          rgba[4 * i + 2] = uint8_t(p);
          rgba[4 * i + 3] = uint8_t(p >> 24);
        }
        stb_compress_dxt_block(block, rgba, alpha, STB_DXT_NORMAL);
        out.insert(out.end(), block, block + (alpha ? 16 : 8));
      }
    return out;
  }
  for (size_t i = 0, n = size_t(width) * height; i < n; i++)
  {
    uint32_t p = pixels[i];
    // Grey is taken from the red byte alone; the other channels are ignored.
    if (format == DDS_FMT_L8)
      out.push_back(uint8_t(p >> 16));
    else
      put_u32(out, format == DDS_FMT_X8R8G8B8 ? p | 0xFF000000u : p);
  }
  return out;
}

std::vector<uint8_t> build_dds(uint32_t format, int width, int height, const uint32_t *pixels, bool mips)
{
  int levels = 1;
  // Counts until both sides have shifted to 0: 8 by 2 gives 4 levels, 8x2, 4x1, 2x1 and 1x1.
  if (mips)
    while ((width >> levels) > 0 || (height >> levels) > 0)
      levels++;
  bool blocks = dds_is_block_format(format);
  std::vector<uint8_t> top = dds_encode_level(format, pixels, width, height);

  std::vector<uint8_t> out;
  put_u32(out, DDS_MAGIC);
  put_u32(out, 124);
  put_u32(out, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (blocks ? DDSD_LINEARSIZE : DDSD_PITCH) |
                   (mips ? uint32_t(DDSD_MIPMAPCOUNT) : 0u));
  put_u32(out, uint32_t(height));
  put_u32(out, uint32_t(width));
  // The whole size of the top level for block formats, the bytes of one row for the others, where
  // height must not be 0.
  put_u32(out, blocks ? uint32_t(top.size()) : uint32_t(top.size() / height));
  put_u32(out, 0);
  put_u32(out, uint32_t(levels));
  for (int i = 0; i < 11; i++)
    put_u32(out, 0);
  put_u32(out, 32);
  // Each branch writes seven words, so the fields after it keep their place in the header whatever
  // the format.
  if (blocks)
  {
    put_u32(out, DDPF_FOURCC);
    put_u32(out, format);
    for (int i = 0; i < 5; i++)
      put_u32(out, 0);
  }
  else if (format == DDS_FMT_L8)
  {
    put_u32(out, DDPF_LUMINANCE);
    put_u32(out, 0);
    put_u32(out, 8);
    put_u32(out, 0xFF);
    for (int i = 0; i < 3; i++)
      put_u32(out, 0);
  }
  else
  {
    bool alpha = format == DDS_FMT_A8R8G8B8;
    put_u32(out, DDPF_RGB | (alpha ? uint32_t(DDPF_ALPHAPIXELS) : 0u));
    put_u32(out, 0);
    put_u32(out, 32);
    put_u32(out, 0x00FF0000);
    put_u32(out, 0x0000FF00);
    put_u32(out, 0x000000FF);
    put_u32(out, alpha ? 0xFF000000 : 0);
  }
  put_u32(out, DDSCAPS_TEXTURE | (mips ? uint32_t(DDSCAPS_COMPLEX | DDSCAPS_MIPMAP) : 0u));
  for (int i = 0; i < 4; i++)
    put_u32(out, 0);

  out.insert(out.end(), top.begin(), top.end());
  std::vector<uint32_t> level(pixels, pixels + size_t(width) * height);
  for (int i = 1; i < levels; i++)
  {
    // The size passed in is that of the level before, clamped to 1 just as dds_half_level clamps
    // its result, so it matches the pixels held in level.
    level = dds_half_level(level, width >> (i - 1) > 0 ? width >> (i - 1) : 1, height >> (i - 1) > 0 ? height >> (i - 1) : 1);
    int w = width >> i > 0 ? width >> i : 1, h = height >> i > 0 ? height >> i : 1;
    std::vector<uint8_t> bytes = dds_encode_level(format, level.data(), w, h);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}
