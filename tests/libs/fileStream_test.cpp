// fileStream_test.cpp -- file streams: exact reads and writes, positions in every error, closed streams.
#include "libs/inc/misc/fileStream.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace
{
// Binary mode keeps the C runtime from expanding '\n', so an offset in the file equals an index
// into bytes.
std::string temp_file(const char *name, const std::string &bytes)
{
  std::string path = testing::TempDir() + name;
  FILE *f = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

// The exception f throws, as "message@offset"; "none" when it throws nothing.
template <class E>
std::string thrown(const std::function<void()> &f)
{
  // Only E is caught; an exception of another type escapes and fails the test.
  try
  {
    f();
  }
  catch (const E &e)
  {
    return std::string(e.message) + "@" + std::to_string(e.offset);
  }
  return "none";
}
}

TEST(FileStream, ShortReadReportsThePosition)
{
  std::string path = temp_file("six.bin", "abcdef");
  FileInputStream in;
  ASSERT_TRUE(in.open(path.c_str(), "rb"));
  char buf[16];
  // Six of the ten bytes are consumed before the throw, so the offset is the position after the
  // short read, not its start.
  EXPECT_EQ(thrown<InputStream::Exception>([&] { in.read(buf, 10); }), "error reading file@6");
  in.seek(0);
  // The failed read left the position at the end, hence the seek; readSome returns a short count
  // where read throws.
  EXPECT_EQ(in.readSome(buf, 10), 6);
  in.seek(1);
  EXPECT_EQ(in.read(buf, 0), 0);
  EXPECT_EQ(in.tell(), 1);
  // A rejected size reports -1 instead of the position, and moves nothing: the next read still
  // starts at offset 1.
  EXPECT_EQ(thrown<InputStream::Exception>([&] { in.read(buf, -1); }), "negative size in read()@-1");
  EXPECT_EQ(in.read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  in.skip(2);
  EXPECT_EQ(in.readAs<char>(), 'f');
  // Two before the end is offset 4; the bytes 'e', 'f' load little-endian as 0x6665.
  in.seekEnd(-2);
  uint16_t v;
  in.readValue(v);
  EXPECT_EQ(v, 'e' | 'f' << 8);
  // rfind with start 0 can match only at index 0, so this compares the prefix and leaves the
  // offset open.
  EXPECT_EQ(thrown<InputStream::Exception>([&] { in.seek(-5); }).rfind("file seek error@", 0), 0u);
  DynArray<char> block;
  block.resize(4);
  in.seek(0);
  EXPECT_EQ(in.readArray(block), 4);
  EXPECT_EQ(block.size(), 4);
  EXPECT_EQ(std::string(block.data, 4), "abcd");
}

TEST(FileStream, ClosedStreamsThrowFileNotOpened)
{
  FileInputStream in;
  char buf[4];
  // The one read that does not throw on a closed stream: it returns 0.
  EXPECT_EQ(in.readSome(buf, 4), 0);
  in.close();
  const std::function<void()> inputOps[] = {
      [&] { in.read(buf, 1); }, [&] { in.tell(); }, [&] { in.seek(0); }, [&] { in.skip(1); },
      [&] { in.seekEnd(0); }};
  for (auto &op : inputOps)
    EXPECT_EQ(thrown<InputStream::Exception>(op), "file not opened@-1");
  FileOutputStream out;
  const std::function<void()> outputOps[] = {
      [&] { out.write(buf, 1); }, [&] { out.tell(); }, [&] { out.seek(0); }, [&] { out.seekEnd(0); }};
  for (auto &op : outputOps)
    EXPECT_EQ(thrown<OutputStream::Exception>(op), "file not opened@-1");
  EXPECT_FALSE(in.open((testing::TempDir() + "no/such/file").c_str(), "rb"));
}

TEST(FileStream, WritesExactly)
{
  std::string path = testing::TempDir() + "out.bin";
  {
    FileOutputStream out;
    ASSERT_TRUE(out.open(path.c_str(), "wb"));
    EXPECT_EQ(out.write("hello", 5), 5);
    // Little-endian, the value lands as "abcd", which takes the position from 5 to 9.
    out.writeValue((uint32_t)0x64636261);
    EXPECT_EQ(out.tell(), 9);
    EXPECT_EQ(thrown<OutputStream::Exception>([&] { out.write("x", -1); }), "negative size in write()@-1");
    out.seek(0);
    out.write("J", 1);
    out.seekEnd(0);
    out.write("!", 1);
  }
  FileInputStream in(path.c_str(), "rb");
  char buf[16];
  EXPECT_EQ(in.readSome(buf, 16), 10);
  EXPECT_EQ(std::string(buf, 10), "Jelloabcd!");
}

TEST(FileStream, LongMessagesAreCut)
{
  std::string text(700, 'm');
  InputStream::Exception e(text.c_str(), 3);
  // 511 characters and the terminator fill 512 bytes; index 510 is the last one kept.
  EXPECT_EQ(strlen(e.message), 511u);
  EXPECT_EQ(e.offset, 3);
  const StreamIOException &base = e;
  EXPECT_EQ(base.message[510], 'm');
}
