// wave.cpp -- RIFF WAVE parsing for files from outside: nothing is read before its size is checked.
#include "wave.h"
#include <bass.h>
#include <string.h>

namespace
{
uint32_t u32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
bool is_id(const uint8_t *p, const char *id) { return memcmp(p, id, 4) == 0; }

const uint16_t TAG_PCM = 1, TAG_FLOAT = 3, TAG_EXTENSIBLE = 0xFFFE;
// Bytes 2..15 of the sub-format GUID shared by the PCM and float extensible formats.
const uint8_t GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads a "fmt " chunk body of n bytes into w; answers 0 or the error.
int parse_fmt(const uint8_t *p, uint32_t n, WaveFormat *w)
{
  if (n < 16)
    return BASS_ERROR_FILEFORM;
  uint16_t tag = u16(p);
  int channels = u16(p + 2);
  uint32_t rate = u32(p + 4);
  int block_align = u16(p + 12);
  int bits = u16(p + 14);
  if (tag == TAG_EXTENSIBLE)
  {
    if (n < 40 || u16(p + 16) < 22)
      return BASS_ERROR_FILEFORM;
    int valid_bits = u16(p + 18);
    if (valid_bits == 0 || valid_bits > bits || memcmp(p + 26, GUID_TAIL, sizeof GUID_TAIL) != 0)
      return BASS_ERROR_FORMAT;
    tag = u16(p + 24);
  }
  if (tag != TAG_PCM && tag != TAG_FLOAT)
    return BASS_ERROR_FORMAT;
  bool is_float = tag == TAG_FLOAT;
  bool bits_ok = is_float ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bits_ok || channels < 1 || channels > 2 || rate < 1000 || rate > 192000)
    return BASS_ERROR_FORMAT;
  if (block_align != channels * bits / 8)
    return BASS_ERROR_FILEFORM;
  w->is_float = is_float;
  w->channels = channels;
  w->rate = rate;
  w->bits = bits;
  w->block_align = block_align;
  return 0;
}
}

int wave_parse(const void *file, size_t size, WaveFormat *out)
{
  const uint8_t *f = static_cast<const uint8_t *>(file);
  if (!f || size < 12 || !is_id(f, "RIFF") || !is_id(f + 8, "WAVE"))
    return BASS_ERROR_FILEFORM;
  uint64_t end = 8 + uint64_t(u32(f + 4)); // the RIFF chunk's end: a larger claim is a truncated file
  if (end > size || end < 12)
    return BASS_ERROR_FILEFORM;
  WaveFormat w = {};
  bool have_fmt = false, have_data = false;
  uint64_t data_size = 0;
  for (uint64_t at = 12; at < end;)
  {
    if (end - at < 8)
      return BASS_ERROR_FILEFORM;
    const uint8_t *chunk = f + at;
    uint32_t n = u32(chunk + 4);
    if (n > end - at - 8)
      return BASS_ERROR_FILEFORM;
    if (is_id(chunk, "fmt "))
    {
      if (have_fmt)
        return BASS_ERROR_FILEFORM;
      if (int e = parse_fmt(chunk + 8, n, &w))
        return e;
      have_fmt = true;
    }
    else if (is_id(chunk, "data"))
    {
      if (have_data)
        return BASS_ERROR_FILEFORM;
      w.data = chunk + 8;
      data_size = n;
      have_data = true;
    }
    at += 8 + uint64_t(n) + (n & 1); // odd chunks carry a pad byte (it may be missing at the very end)
  }
  if (!have_fmt || !have_data)
    return BASS_ERROR_FILEFORM;
  w.frames = data_size / uint64_t(w.block_align);
  if (w.frames == 0 || w.frames >= (uint64_t(1) << 31))
    return BASS_ERROR_FILEFORM;
  *out = w;
  return 0;
}

void wave_decode(const WaveFormat &w, uint64_t first, size_t count, float *out)
{
  const uint8_t *p = w.data + first * uint64_t(w.block_align);
  size_t n = count * size_t(w.channels);
  switch (w.bits)
  {
  case 8:
    for (size_t i = 0; i < n; i++)
      out[i] = float(int(p[i]) - 128) * (1.0f / 128);
    break;
  case 16:
    for (size_t i = 0; i < n; i++, p += 2)
      out[i] = float(int16_t(u16(p))) * (1.0f / 32768);
    break;
  case 24:
    for (size_t i = 0; i < n; i++, p += 3)
      out[i] = float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) * (1.0f / 8388608);
    break;
  default:
    if (w.is_float)
      for (size_t i = 0; i < n; i++, p += 4)
      {
        uint32_t b = u32(p);
        float v;
        memcpy(&v, &b, 4);
        out[i] = (b & 0x7F800000) == 0x7F800000 ? 0.0f : v; // infinities and NaNs from a file play as silence
      }
    else
      for (size_t i = 0; i < n; i++, p += 4)
        out[i] = float(double(int32_t(u32(p))) * (1.0 / 2147483648.0));
  }
}
