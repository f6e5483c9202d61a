// memStream.h -- an input stream over bytes in memory, with the failures of the file stream.
#pragma once
#include "libs/inc/misc/fileStream.h"
#include <string.h>

// Serves reads and seeks from a caller's byte array, which it does not copy, so the bytes must
// outlive the stream. readSome copies what is left and advances the position; read builds on it
// and throws on a short count. The seeks go through moveTo, which refuses negative positions but
// allows ones past the end, where readSome gives 0.
class MemoryInputStream : public InputStream
{
public:
  MemoryInputStream(const void *bytes, size_t size) : data((const unsigned char *)bytes), len((long)size) {}

  int readSome(void *buffer, int size) override
  {
    long n = size <= 0 || pos >= len ? 0 : (size < len - pos ? size : len - pos);
    if (n > 0)
      memcpy(buffer, data + pos, (size_t)n);
    pos += n;
    return (int)n;
  }
  int read(void *buffer, int size) override
  {
    if (size < 0)
      throw Exception("negative size in read()", -1);
    // The bytes that were left are consumed before the throw: with 10 bytes and pos 8,
    // read(buffer, 4) copies 2 and throws with pos 10.
    if (readSome(buffer, size) != size)
      throw Exception("error reading file", (int)pos);
    return size;
  }
  int tell() override { return (int)pos; }
  void seek(int position) override { moveTo(position); }
  void skip(int distance) override { moveTo(pos + distance); }
  void seekEnd(int offset) override { moveTo(len + offset); }

private:
  const unsigned char *data;
  long len, pos = 0;
  void moveTo(long p)
  {
    if (p < 0)
      throw Exception("file seek error", (int)pos);
    pos = p;
  }
};
