// fileStream.cpp -- the file streams over the runtime's buffered files.
#include "libs/inc/misc/fileStream.h"
#include <string.h>

// Runs the two file streams over stdio, turning failed transfers and seeks into exceptions that
// carry an offset. Both classes forward to the same helpers, which take the exception type as a
// template argument. Opening reports failure through its result instead, and a stream left without
// a file throws at its next read, write, seek or tell.
StreamIOException::StreamIOException(const char *msg, int ofs) : offset(ofs)
{
  size_t n = strlen(msg);
  if (n > sizeof(message) - 1)
    n = sizeof(message) - 1;
  memcpy(message, msg, n);
  message[n] = 0;
}

// The steps both file streams share; E is the stream's exception.
namespace
{
// The old file is closed first, so a failed open leaves the stream with no file, not with the
// previous one.
bool reopen(FILE *&file, const char *path, const char *mode)
{
  if (file)
    fclose(file);
  file = fopen(path, mode);
  return file != nullptr;
}

void close_file(FILE *&file)
{
  if (file)
    fclose(file);
  // The null lets the destructor call close again after an explicit close.
  file = nullptr;
}

template <class E>
FILE *opened(FILE *file)
{
  if (!file)
    throw E("file not opened", -1);
  return file;
}

template <class E>
void move(FILE *file, long offset, int origin)
{
  if (fseek(opened<E>(file), offset, origin) != 0)
    throw E("file seek error", (int)ftell(file));
}

// Whether a transfer of size bytes has anything to do.
template <class E>
bool transfer_size(FILE *file, int size, const char *negative)
{
  // Checked before the size, so even an empty transfer throws on a stream without a file.
  opened<E>(file);
  if (size < 0)
    throw E(negative, -1);
  // False for zero makes the caller's && skip the stdio call, so an empty array's null data is
  // never passed on.
  return size > 0;
}
}

bool FileInputStream::open(const char *path, const char *mode) { return reopen(file, path, mode); }
void FileInputStream::close() { close_file(file); }

int FileInputStream::readSome(void *buffer, int size)
{
  if (!file || size <= 0)
    return 0;
  return (int)fread(buffer, 1, (size_t)size, file);
}

int FileInputStream::read(void *buffer, int size)
{
  // A short read is an error: asking for 8 bytes with 5 left throws, with those 5 already
  // consumed.
  if (transfer_size<Exception>(file, size, "negative size in read()") &&
      fread(buffer, 1, (size_t)size, file) != (size_t)size)
    throw Exception("error reading file", (int)ftell(file));
  return size;
}

int FileInputStream::tell() { return (int)ftell(opened<Exception>(file)); }
void FileInputStream::seek(int position) { move<Exception>(file, position, SEEK_SET); }
void FileInputStream::skip(int distance) { move<Exception>(file, distance, SEEK_CUR); }
// The offset counts from the end, so -4 lands four bytes before it.
void FileInputStream::seekEnd(int offset) { move<Exception>(file, offset, SEEK_END); }

bool FileOutputStream::open(const char *path, const char *mode) { return reopen(file, path, mode); }
void FileOutputStream::close() { close_file(file); }

int FileOutputStream::write(const void *buffer, int size)
{
  if (transfer_size<Exception>(file, size, "negative size in write()") &&
      fwrite(buffer, 1, (size_t)size, file) != (size_t)size)
    throw Exception("error writing file", (int)ftell(file));
  return size;
}

int FileOutputStream::tell() { return (int)ftell(opened<Exception>(file)); }
void FileOutputStream::seek(int position) { move<Exception>(file, position, SEEK_SET); }
void FileOutputStream::seekEnd(int offset) { move<Exception>(file, offset, SEEK_END); }
