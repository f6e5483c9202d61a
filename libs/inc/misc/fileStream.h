// fileStream.h -- input and output streams whose every failure is an exception with the position.
//
// Loaders read field after field without testing each call and report one error at their top.
#pragma once
#include <stdio.h>
#include "libs/inc/cont/dynArray.h"

struct StreamIOException
{
  char message[512]; // cut to 511 characters
  int offset;        // the stream position at the failure, or -1
  StreamIOException(const char *msg, int ofs);
};

class InputStream
{
public:
  struct Exception : StreamIOException
  {
    using StreamIOException::StreamIOException;
  };

  // Up to size bytes; the count read. Never throws.
  virtual int readSome(void *buffer, int size) = 0;
  // Exactly size bytes, or an Exception.
  virtual int read(void *buffer, int size) = 0;
  virtual int tell() = 0;
  virtual void seek(int position) = 0;
  virtual void skip(int distance) = 0;
  virtual void seekEnd(int offset) = 0;

  template <class T>
  void readValue(T &value) { read(&value, (int)sizeof(T)); }
  template <class T>
  T readAs()
  {
    T value;
    read(&value, (int)sizeof(T));
    return value;
  }
  // Fills the array's present size; the size stays.
  template <class B>
  int readArray(DynArray<B> &bytes)
  {
    static_assert(sizeof(B) == 1, "an array of bytes");
    return read(bytes.data, bytes.num);
  }

protected:
  ~InputStream() = default; // streams are not deleted through the base
};

class OutputStream
{
public:
  struct Exception : StreamIOException
  {
    using StreamIOException::StreamIOException;
  };

  virtual int write(const void *buffer, int size) = 0;
  virtual int tell() = 0;
  virtual void seek(int position) = 0;
  virtual void seekEnd(int offset) = 0;

  template <class T>
  void writeValue(const T &value) { write(&value, (int)sizeof(T)); }

protected:
  ~OutputStream() = default;
};

class FileInputStream : public InputStream
{
public:
  FILE *file;

  FileInputStream() : file(nullptr) {}
  explicit FileInputStream(FILE *f) : file(f) {}
  FileInputStream(const char *path, const char *mode) : file(nullptr) { open(path, mode); }
  FileInputStream(const FileInputStream &) = delete;
  FileInputStream &operator=(const FileInputStream &) = delete;
  ~FileInputStream() { close(); }

  bool open(const char *path, const char *mode);
  void close();

  int readSome(void *buffer, int size) override;
  int read(void *buffer, int size) override;
  int tell() override;
  void seek(int position) override;
  void skip(int distance) override;
  void seekEnd(int offset) override;
};

class FileOutputStream : public OutputStream
{
public:
  FILE *file;

  FileOutputStream() : file(nullptr) {}
  explicit FileOutputStream(FILE *f) : file(f) {}
  FileOutputStream(const char *path, const char *mode) : file(nullptr) { open(path, mode); }
  FileOutputStream(const FileOutputStream &) = delete;
  FileOutputStream &operator=(const FileOutputStream &) = delete;
  ~FileOutputStream() { close(); }

  bool open(const char *path, const char *mode);
  void close();

  int write(const void *buffer, int size) override;
  int tell() override;
  void seek(int position) override;
  void seekEnd(int offset) override;
};
