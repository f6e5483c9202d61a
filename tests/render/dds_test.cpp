// dds_test.cpp -- DDS header checks over a table of synthetic headers, and the level walk.
#include "render/ddsFormat.h"
#include "tools/ddswriter/ddsWrite.h"
#include <gtest/gtest.h>
#include <string.h>
#include <vector>

namespace
{
std::vector<uint32_t> pattern(int w, int h)
{
  std::vector<uint32_t> p(size_t(w) * h);
  // The multiplier is odd, so different indexes give different pixels and a misplaced one can't go
  // unnoticed.
  for (size_t i = 0; i < p.size(); i++)
    p[i] = uint32_t(i * 2654435761u);
  return p;
}

std::vector<uint8_t> file_of(uint32_t format, int w, int h, bool mips)
{
  std::vector<uint32_t> p = pattern(w, h);
  return build_dds(format, w, h, p.data(), mips);
}

// Offsets count from the start of the file, including the 4-byte magic: the header size is at 4,
// the flags at 8, height and width at 12 and 16, the FourCC at 84 and the caps at 108.
void set_word(std::vector<uint8_t> &f, int offset, uint32_t v) { memcpy(&f[size_t(offset)], &v, 4); }
uint32_t word(const std::vector<uint8_t> &f, int offset)
{
  uint32_t v;
  memcpy(&v, &f[size_t(offset)], 4);
  return v;
}

struct Parsed
{
  bool ok;
  const uint8_t *pixels;
  uint64_t size0;
  uint32_t format;
  int width, height, levels;
};
// The returned pixels pointer refers into f, so the vector must outlive the result and must not be
// resized while it is in use.
Parsed parse(const std::vector<uint8_t> &f)
{
  Parsed p{};
  p.ok = parse_dds_header(f.data(), f.size(), p.pixels, p.size0, p.format, p.width, p.height, p.levels);
  return p;
}
} // namespace

TEST(DdsHeader, AcceptedFormatsAndTheirSizes)
{
  // size0 is the size of level 0 alone. For block formats the sides are rounded up to whole 4x4
  // blocks: 5x5 DXT3 takes 2 x 2 blocks of 16 bytes. A full chain runs until both sides are 1, so
  // 64x16 has 7 levels, set by the longer side.
  struct Case
  {
    uint32_t format;
    int w, h;
    bool mips;
    int levels;
    uint64_t size0;
  } cases[] = {
      {DDS_FMT_DXT5, 256, 256, true, 9, 64 * 64 * 16},
      {DDS_FMT_DXT1, 8, 4, false, 1, 2 * 1 * 8},
      {DDS_FMT_DXT3, 5, 5, false, 1, 2 * 2 * 16},
      {DDS_FMT_A8R8G8B8, 3, 2, false, 1, 3 * 4 * 2},
      {DDS_FMT_X8R8G8B8, 4, 4, true, 3, 64},
      {DDS_FMT_L8, 64, 16, true, 7, 64 * 16},
  };
  for (const Case &c : cases)
  {
    // The DXT3 file is a DXT5 file with its FourCC replaced. Both formats use 16 bytes per block,
    // so the sizes remain right.
    std::vector<uint8_t> f = c.format == DDS_FMT_DXT3 ? file_of(DDS_FMT_DXT5, c.w, c.h, c.mips) : file_of(c.format, c.w, c.h, c.mips);
    if (c.format == DDS_FMT_DXT3)
      set_word(f, 84, DDS_FMT_DXT3);
    Parsed p = parse(f);
    ASSERT_TRUE(p.ok) << c.format;
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    EXPECT_EQ(p.levels, c.levels);
    EXPECT_EQ(p.size0, c.size0);
    EXPECT_EQ(p.pixels, f.data() + 128);
    // The levels together must fill everything behind the 128-byte header, which ties the parser's
    // level walk to the writer's output.
    EXPECT_EQ(dds_levels_bytes(p.format, p.width, p.height, p.levels), f.size() - 128);
  }
}

TEST(DdsHeader, RefusedAndAcceptedVariants)
{
  // Each case changes one word of a valid A8R8G8B8 file (offset, value).
  struct Case
  {
    const char *what;
    int offset;
    uint32_t value;
    bool ok;
  } cases[] = {
      {"bad magic", 0, 0x20534445, false},
      {"header size", 4, 123, false},
      {"no CAPS flag", 8, DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT, false},
      {"PITCH and LINEARSIZE", 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_PITCH | DDSD_LINEARSIZE, false},
      {"neither PITCH nor LINEARSIZE", 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT, true},
      {"pixel-format size", 76, 24, false},
      {"24-bit RGB", 88, 24, false},
      {"BGR mask order", 92, 0x000000FF, false},
      {"no TEXTURE caps", 108, 0, false},
      {"cube map", 112, 0x200, false},
      {"caps bit 2 is ignored", 108, DDSCAPS_TEXTURE | 2, true},
      {"other FourCC", 80, DDPF_FOURCC, false}, // FourCC word still 0
      {"no pixel-format flags", 80, 0, false},
      {"width beyond int", 16, 0x80000000u, false},
  };
  for (const Case &c : cases)
  {
    // Built afresh for each case, so one changed word never carries over into the next.
    std::vector<uint8_t> f = file_of(DDS_FMT_A8R8G8B8, 4, 4, false);
    set_word(f, c.offset, c.value);
    EXPECT_EQ(parse(f).ok, c.ok) << c.what;
  }
}

TEST(DdsHeader, XrgbWhateverTheAlphaMaskAndL8ByBitCount)
{
  std::vector<uint8_t> f = file_of(DDS_FMT_X8R8G8B8, 4, 4, false);
  set_word(f, 104, 0x12345678);
  EXPECT_EQ(parse(f).format, DDS_FMT_X8R8G8B8);
  f = file_of(DDS_FMT_L8, 4, 4, false);
  set_word(f, 88, 16);
  EXPECT_FALSE(parse(f).ok);
}

TEST(DdsHeader, MipCountOnlyWithTheMipmapCaps)
{
  std::vector<uint8_t> f = file_of(DDS_FMT_DXT5, 256, 256, true);
  // Only the mipmap caps are removed. The count of 9 is still in the header but must be ignored.
  set_word(f, 108, DDSCAPS_TEXTURE);
  EXPECT_EQ(parse(f).levels, 1);
  f = file_of(DDS_FMT_DXT5, 256, 256, true);
  set_word(f, 28, 0);
  EXPECT_EQ(parse(f).levels, 1) << "a mip count of 0 is one level";
  set_word(f, 28, 33);
  EXPECT_FALSE(parse(f).ok) << "more levels than any texture has";
}

TEST(DdsHeader, ComputedAndHeaderSizes)
{
  std::vector<uint8_t> f = file_of(DDS_FMT_A8R8G8B8, 4, 2, false);
  set_word(f, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_PITCH);
  // The same word is read three ways below: as a pitch it gives 100 x 2 rows = 200, as a linear
  // size it is the total of 100, and with neither flag it is ignored and the size is computed as 4
  // x 4 bytes x 2 rows = 32.
  set_word(f, 20, 100);
  EXPECT_EQ(parse(f).size0, 200u) << "pitch times height";
  set_word(f, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_LINEARSIZE);
  EXPECT_EQ(parse(f).size0, 100u);
  set_word(f, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT);
  EXPECT_EQ(parse(f).size0, 32u);
  // Sizes in 64 bits: a 65536 x 65536 DXT5 level 0 needs 4 GiB.
  f = file_of(DDS_FMT_DXT5, 4, 4, false);
  set_word(f, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT);
  // Only the header claims the large size; the file still holds a single block. That gives 16384 x
  // 16384 blocks of 16 bytes, exactly 2^32, which would become 0 in 32 bits.
  set_word(f, 12, 65536);
  set_word(f, 16, 65536);
  EXPECT_EQ(parse(f).size0, uint64_t(1) << 32);
  EXPECT_EQ(dds_levels_bytes(DDS_FMT_DXT5, 65536, 65536, 1), uint64_t(1) << 32);
}

TEST(DdsHeader, ShortFiles)
{
  std::vector<uint8_t> f = file_of(DDS_FMT_L8, 1, 1, false);
  // The 128 header bytes and a single L8 pixel, so each length below cuts into the header itself.
  ASSERT_EQ(f.size(), 129u);
  for (size_t n : {0, 3, 4, 100, 127})
  {
    // A length of 0 gives an empty vector, whose data pointer may be null, so the size has to be
    // checked before the magic is read.
    std::vector<uint8_t> s(f.begin(), f.begin() + long(n));
    EXPECT_FALSE(parse(s).ok) << n;
  }
  std::vector<uint8_t> s(f.begin(), f.begin() + 128);
  EXPECT_TRUE(parse(s).ok) << "the header alone; its levels are the loader's to check";
}

TEST(DdsLevels, DimensionsAndBlocks)
{
  // Each side halves on its own and stops at 1: the height reaches 1 at level 4, while the width
  // goes on to level 6.
  const int l8[7][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
  for (int i = 0; i < 7; i++)
  {
    DdsLevel l = dds_level(DDS_FMT_L8, 64, 16, i);
    EXPECT_EQ(l.width, l8[i][0]);
    EXPECT_EQ(l.height, l8[i][1]);
    EXPECT_EQ(l.bytes, uint64_t(l8[i][0]) * l8[i][1]);
  }
  for (int i : {7, 8})
  {
    DdsLevel l = dds_level(DDS_FMT_DXT5, 256, 256, i);
    EXPECT_EQ(l.rows, 1u);
    EXPECT_EQ(l.bytes, 16u) << "2x2 and 1x1 take one block";
  }
  EXPECT_EQ(dds_level(DDS_FMT_DXT1, 0, 0, 0).bytes, 8u) << "a zero size counts one block";
  // 5 pixels of 4 bytes, with no padding at the end of the row.
  EXPECT_EQ(dds_level(DDS_FMT_A8R8G8B8, 5, 3, 0).row_bytes, 20u);
}

TEST(DdsWriter, MipChainIsTheBoxFilter)
{
  std::vector<uint32_t> p = {0xFF000000, 0xFF0000FF, 0x00FF0000, 0x0000FF00};
  std::vector<uint32_t> half = dds_half_level(p, 2, 2);
  ASSERT_EQ(half.size(), 1u);
  // Each channel is averaged separately and rounded to nearest. Alpha is (255 + 255 + 0 + 0) / 4 =
  // 127.5, giving 0x80, and each color is 255 / 4 = 63.75, giving 0x40. Cutting off the fraction
  // would give 0x7F3F3F3F.
  EXPECT_EQ(half[0], 0x80404040u);
  std::vector<uint8_t> f = build_dds(DDS_FMT_A8R8G8B8, 2, 2, p.data(), true);
  // Level 1 follows directly behind the 16 bytes of the 2x2 level 0.
  EXPECT_EQ(word(f, 128 + 16), 0x80404040u);
}
