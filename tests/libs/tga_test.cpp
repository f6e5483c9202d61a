// tga_test.cpp -- TGA round trip, rejected formats, the image-ID field and corrupt sizes.
#include "libs/inc/misc/tga.h"
#include "tests/libs/memStream.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Builds the 18-byte TGA header by hand, independently of write_tga, so the two can be checked
// against each other. Width and height are stored low byte first: 32768 becomes 00 80. Bytes not
// set here stay zero.
std::string header(int idLength, int type, int width, int height, int bits)
{
  unsigned char h[18] = {};
  h[0] = (unsigned char)idLength;
  h[2] = (unsigned char)type;
  h[12] = (unsigned char)width;
  h[13] = (unsigned char)(width >> 8);
  h[14] = (unsigned char)height;
  h[15] = (unsigned char)(height >> 8);
  h[16] = (unsigned char)bits;
  // The descriptor byte gives 8 alpha bits and leaves the origin bits clear, which means that the
  // first row in the file is the bottom one.
  h[17] = 8;
  return std::string((const char *)h, 18);
}

std::string pixel_bytes(std::vector<uint32_t> p) { return std::string((const char *)p.data(), p.size() * 4); }

// "message@offset" of the exception, "ok WxH p0 p1 ..." otherwise.
std::string read_result(const std::string &file)
{
  MemoryInputStream in(file.data(), file.size());
  // Starts at -1 so that a read which succeeds without setting the size shows up as "-1x-1" in the
  // result.
  int w = -1, h = -1;
  DynArray<uint32_t> pixels;
  try
  {
    read_tga(in, w, h, pixels);
  }
  catch (const InputStream::Exception &e)
  {
    return std::string(e.message) + "@" + std::to_string(e.offset);
  }
  std::string s = "ok " + std::to_string(w) + "x" + std::to_string(h);
  char hex[16];
  for (int i = 0; i < pixels.size(); i++)
  {
    snprintf(hex, sizeof(hex), " %08X", pixels[i]);
    s += hex;
  }
  return s;
}

// Collects the output in memory. Every write appends and both seeks do nothing, so it suits only a
// writer that goes straight from start to end; tell can then simply return the byte count.
struct MemoryOutputStream : OutputStream
{
  std::string bytes;
  int write(const void *buffer, int size) override
  {
    bytes.append((const char *)buffer, (size_t)size);
    return size;
  }
  int tell() override { return (int)bytes.size(); }
  void seek(int) override {}
  void seekEnd(int) override {}
};
}

TEST(Tga, WrittenTopDownReadsBottomRowFirst)
{
  // a 2x2 picture in a buffer with a pitch of 12 bytes (one unused pixel per row)
  const uint32_t picture[] = {0xFF000001, 0xFF000002, 0xDEADBEEF, 0x80000003, 0x80000004, 0xDEADBEEF};
  MemoryOutputStream out;
  write_tga(out, picture, 2, 2, 12);
  // The header plus 2 x 2 pixels of 4 bytes. The 12-byte pitch would give 24 bytes of pixels if
  // the unused column were written too.
  ASSERT_EQ(out.bytes.size(), 18u + 16u);
  EXPECT_EQ(out.bytes.substr(0, 18), header(0, 2, 2, 2, 32));
  // The file holds the picture's second row first, and read_tga keeps the file's order, so
  // 80000003 comes out ahead of FF000001.
  EXPECT_EQ(read_result(out.bytes), "ok 2x2 80000003 80000004 FF000001 FF000002");

  MemoryOutputStream empty;
  write_tga(empty, picture, 2, 0, 12);
  EXPECT_EQ(empty.bytes.size(), 18u);
}

TEST(Tga, ReadTable)
{
  const std::string four = pixel_bytes({1, 2, 3, 4});
  // The number after @ is the stream position at the failure. 18 is right behind the header, so
  // the format and size are refused before any pixel is read. "short pixels" stops at 18 + 12 =
  // 30, and the ID of 200 bytes at 18 + 4 = 22, where the input ends.
  struct Case
  {
    const char *what;
    std::string file, result;
  } cases[] = {
      {"plain", header(0, 2, 2, 2, 32) + four, "ok 2x2 00000001 00000002 00000003 00000004"},
      {"image ID skipped", header(3, 2, 2, 1, 32) + "xyz" + pixel_bytes({7, 8}), "ok 2x1 00000007 00000008"},
      {"run-length encoded", header(0, 10, 2, 2, 32) + four, "unsupported TGA format@18"},
      {"24 bits", header(0, 2, 2, 2, 24) + four, "unsupported TGA format@18"},
      {"zero width", header(0, 2, 0, 2, 32) + four, "zero-sized TGA image@18"},
      {"zero height", header(0, 2, 2, 0, 32), "zero-sized TGA image@18"},
      {"short header", header(0, 2, 2, 2, 32).substr(0, 10), "error reading file@10"},
      {"short pixels", header(0, 2, 2, 2, 32) + four.substr(0, 12), "error reading file@30"},
      {"ID longer than the file", header(200, 2, 1, 1, 32) + "abcd", "error reading file@22"},
      // 65535 x 65535 x 4 bytes overflows 32 bits; the file holds 8: no allocation, no fatal
      {"huge size", header(0, 2, 65535, 65535, 32) + pixel_bytes({1, 2}), "error reading file@26"},
      {"size wrapping to 4 bytes", header(0, 2, 32768, 32768, 32) + pixel_bytes({1}), "error reading file@22"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(read_result(c.file), c.result) << c.what;
}

TEST(Tga, SaveAndLoadFiles)
{
  const uint32_t picture[] = {0x11223344, 0x55667788, 0x99AABBCC};
  std::string path = testing::TempDir() + "saved.tga";
  ASSERT_TRUE(save_tga(path.c_str(), picture, 3, 1, 12));
  int w = 0, h = 0;
  DynArray<uint32_t> pixels;
  ASSERT_TRUE(load_tga(path.c_str(), w, h, pixels));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(pixels.size(), 3);
  EXPECT_EQ(pixels[2], 0x99AABBCCu);
  // A file that can't be opened, for reading or writing, is reported as false, not as an
  // exception.
  EXPECT_FALSE(load_tga((testing::TempDir() + "missing.tga").c_str(), w, h, pixels));
  EXPECT_FALSE(save_tga((testing::TempDir() + "no/such/folder/x.tga").c_str(), picture, 3, 1, 12));
}

#ifndef _WIN32
// Bytes that never reach the disk are an error, not a saved file.
TEST(Tga, SaveReportsAFullDisk)
{
  const uint32_t picture[] = {1, 2, 3, 4};
  // /dev/full opens normally but refuses the data with a disk-full error, so this failure arrives
  // as an exception, unlike a path that can't be opened.
  EXPECT_THROW(save_tga("/dev/full", picture, 2, 2, 8), OutputStream::Exception);
}
#endif
