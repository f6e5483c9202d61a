// writeFile.h -- writing one whole output file of an asset tool.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

// Writes the bytes to path, replacing the file. False, after "<tool>: can't write <path>" on
// stderr, when the file can't be opened, written in full or closed (a failed close loses data).
bool write_file(const char *tool, const std::string &path, const void *bytes, size_t size);

inline bool write_file(const char *tool, const std::string &path, const std::vector<uint8_t> &bytes)
{
  return write_file(tool, path, bytes.data(), bytes.size());
}
