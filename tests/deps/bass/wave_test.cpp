// wave_test.cpp -- the WAVE decoder: every sample format it plays, and files it must refuse.
#include <bass.h>
#include "deps/bass/src/wave.h"
#include "tests/deps/bass/waveFile.h"
#include <gtest/gtest.h>
#include <string.h>

namespace
{
// Parses the file and decodes it in one call from frame 0. The result is interleaved, frames times
// channels long. The file must be one the parser accepts; the check is an EXPECT because gtest's
// ASSERT can't be used in a function that returns a value.
std::vector<float> decode(const Bytes &file)
{
  WaveFormat w;
  EXPECT_EQ(wave_parse(file.data(), file.size(), &w), 0);
  std::vector<float> out(size_t(w.frames) * size_t(w.channels));
  wave_decode(w, 0, size_t(w.frames), out.data());
  return out;
}

// Builds a 40-byte fmt body: the plain 16 bytes, then a length of 22 that counts what follows it:
// valid bits (2), speaker mask (4) and GUID (16). The first two GUID bytes carry the real tag.
Bytes extensible_fmt(int subtag, int channels, int bits, int valid_bits)
{
  Bytes f = fmt_body(0xFFFE, channels, 44100, bits);
  put16(f, 22);
  put16(f, unsigned(valid_bits));
  // Speaker mask: front centre for mono, front left and right for stereo.
  put32(f, channels == 1 ? 4 : 3);
  put16(f, unsigned(subtag));
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), tail, tail + 14);
  return f;
}
}

TEST(WaveDecode, EverySampleFormatToFloat)
{
  // 0.75 has an exact float form, so the decoded value can be compared with ==.
  float one = 0.75f;
  uint8_t fb[4];
  memcpy(fb, &one, 4);
  // Each case is a mono file. Integer samples are divided by a power of two, so the wanted values
  // are exact: 16-bit 0x4000 is 16384 / 32768 = 0.5, and 8-bit is unsigned around 128, so 0 gives
  // -1.
  struct Case
  {
    const char *name;
    int tag, bits;
    Bytes data;
    std::vector<float> want;
  } cases[] = {
      {"8-bit", 1, 8, {0, 128, 255}, {-1.0f, 0.0f, 127.0f / 128}},
      {"16-bit", 1, 16, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40}, {-1.0f, 32767.0f / 32768, 0.5f}},
      {"24-bit", 1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0xC0}, {-1.0f, -0.5f}},
      {"32-bit", 1, 32, {0x00, 0x00, 0x00, 0x40}, {0.5f}},
      {"float", 3, 32, {fb[0], fb[1], fb[2], fb[3]}, {0.75f}},
      {"float infinity is silence", 3, 32, {0x00, 0x00, 0x80, 0x7F}, {0.0f}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(decode(wave_file(c.tag, 1, 44100, c.bits, c.data)), c.want) << c.name;
}

TEST(WaveDecode, StereoExtensibleAndSkippedChunks)
{
  Bytes c;
  chunk(c, "LIST", {'a', 'b', 'c'}); // odd size: a pad byte follows
  chunk(c, "fmt ", extensible_fmt(1, 2, 16, 16));
  // An empty chunk: the parser has to step over its 8-byte header alone.
  chunk(c, "junk", {});
  // One stereo frame, little-endian: 0x4000 on the left is 0.5, 0xC000 on the right is -0.5.
  chunk(c, "data", {0x00, 0x40, 0x00, 0xC0});
  Bytes file = riff(c);
  WaveFormat w;
  ASSERT_EQ(wave_parse(file.data(), file.size(), &w), 0);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.frames, 1u);
  EXPECT_EQ(decode(file), (std::vector<float>{0.5f, -0.5f}));
}

TEST(WaveDecode, PartialFrameAtTheEndIsDropped)
{
  Bytes file = wave_file(1, 2, 22050, 16, {1, 0, 2, 0, 3, 0}); // a frame and a half
  WaveFormat w;
  ASSERT_EQ(wave_parse(file.data(), file.size(), &w), 0);
  EXPECT_EQ(w.frames, 1u);
  EXPECT_EQ(w.rate, 22050u);
}

TEST(WaveDecode, MalformedAndUnsupportedFilesAreRefused)
{
  // 48 bytes that the cases below damage one at a time: format tag at 20, block align at 32, data
  // size at 40, samples from 44.
  Bytes good = wave_file(1, 1, 44100, 16, {0, 0, 1, 0});
  auto with = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  // The sizes in the headers still count the byte cut off here.
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes fmt_short, no_data, no_fmt, two_fmt, empty_data, big_chunk;
  {
    Bytes c;
    Bytes f = fmt_body(1, 1, 44100, 16);
    // Cuts off the last field, bits per sample.
    f.resize(14);
    chunk(c, "fmt ", f);
    chunk(c, "data", {0, 0});
    fmt_short = riff(c);
  }
  {
    Bytes c;
    chunk(c, "fmt ", fmt_body(1, 1, 44100, 16));
    no_data = riff(c);
  }
  {
    Bytes c;
    chunk(c, "data", {0, 0});
    no_fmt = riff(c);
  }
  {
    Bytes c;
    chunk(c, "fmt ", fmt_body(1, 1, 44100, 16));
    chunk(c, "fmt ", fmt_body(1, 1, 44100, 16));
    chunk(c, "data", {0, 0});
    two_fmt = riff(c);
  }
  empty_data = wave_file(1, 1, 44100, 16, {});
  {
    // a data chunk claiming far more than the file holds
    big_chunk = good;
    // The last 8 bytes are the data chunk's size and its 4 bytes of samples, so this is offset 40.
    // The two writes turn the size 4 into 0x7F00F004.
    size_t size_field = big_chunk.size() - 8;
    big_chunk[size_field + 1] = 0xF0;
    big_chunk[size_field + 3] = 0x7F;
  }
  Bytes big_riff = good;
  big_riff[7] = 0x7F; // the RIFF chunk claims 2 GB
  Bytes ext_bad_guid;
  {
    Bytes c;
    Bytes f = extensible_fmt(1, 1, 16, 16);
    // The rest of the body stays valid, so only the GUID can cause the refusal.
    f.back() ^= 1;
    chunk(c, "fmt ", f);
    chunk(c, "data", {0, 0});
    ext_bad_guid = riff(c);
  }
  // The error tells the two kinds of refusal apart: FILEFORM for a broken structure, FORMAT for a
  // well-formed file whose encoding, channel count or rate isn't played.
  struct Case
  {
    const char *name;
    Bytes file;
    int error;
  } cases[] = {
      {"empty", {}, BASS_ERROR_FILEFORM},
      {"not RIFF", with(0, 'X'), BASS_ERROR_FILEFORM},
      {"not WAVE", with(8, 'X'), BASS_ERROR_FILEFORM},
      {"truncated", truncated, BASS_ERROR_FILEFORM},
      {"RIFF size beyond the file", big_riff, BASS_ERROR_FILEFORM},
      {"chunk beyond the file", big_chunk, BASS_ERROR_FILEFORM},
      {"fmt too short", fmt_short, BASS_ERROR_FILEFORM},
      {"no data", no_data, BASS_ERROR_FILEFORM},
      {"no fmt", no_fmt, BASS_ERROR_FILEFORM},
      {"two fmt", two_fmt, BASS_ERROR_FILEFORM},
      {"no frames", empty_data, BASS_ERROR_FILEFORM},
      {"block align", with(32, 3), BASS_ERROR_FILEFORM},
      {"ADPCM", with(20, 2), BASS_ERROR_FORMAT},
      {"three channels", wave_file(1, 3, 44100, 16, {0, 0, 0, 0, 0, 0}), BASS_ERROR_FORMAT},
      {"12-bit", wave_file(1, 1, 44100, 12, {0, 0}), BASS_ERROR_FORMAT},
      {"64-bit float", wave_file(3, 1, 44100, 64, Bytes(8)), BASS_ERROR_FORMAT},
      {"rate 500", wave_file(1, 1, 500, 16, {0, 0}), BASS_ERROR_FORMAT},
      {"extensible, foreign GUID", ext_bad_guid, BASS_ERROR_FORMAT},
  };
  for (const Case &c : cases)
  {
    WaveFormat w;
    EXPECT_EQ(wave_parse(c.file.data(), c.file.size(), &w), c.error) << c.name;
  }
}
