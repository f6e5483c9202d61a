// exports_test.cpp -- game.exe exports exactly the names of host/gameExports.txt: a declaration
// the game-logic library needs but that lacks GAME_API, or a stray export, fails here.
#include <gtest/gtest.h>
#include <cxxabi.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
std::vector<char> read_file(const char *path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The export table's names, demangled, of a 64-bit image file; empty when it has none.
std::set<std::string> exported_names(const std::vector<char> &image)
{
  std::set<std::string> names;
  const char *base = image.data();
  auto inside = [&](size_t offset, size_t size) { return offset <= image.size() && size <= image.size() - offset; };
  if (!inside(0, sizeof(IMAGE_DOS_HEADER)))
    return names;
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  if (!inside(size_t(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS64)))
    return names;
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const IMAGE_SECTION_HEADER *sections = IMAGE_FIRST_SECTION(nt);
  // A relative virtual address as an offset into the file; 0 when no section holds it.
  auto file_offset = [&](DWORD rva) -> size_t {
    for (int i = 0; i < nt->FileHeader.NumberOfSections; i++)
    {
      const IMAGE_SECTION_HEADER &s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
  };
  size_t at = file_offset(dir.VirtualAddress);
  if (!dir.Size || !at || !inside(at, sizeof(IMAGE_EXPORT_DIRECTORY)))
    return names;
  const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + at);
  size_t name_table = file_offset(exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames && inside(name_table + i * 4, 4); i++)
  {
    size_t name = file_offset(*reinterpret_cast<const DWORD *>(base + name_table + i * 4));
    if (!name)
      continue;
    const char *raw = base + name;
    int status = 0;
    char *plain = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    names.insert(status == 0 ? plain : raw);
    free(plain);
  }
  return names;
}

// The list's names: one a line; blank lines and lines starting with '#' are comments.
std::set<std::string> listed_names(const char *path)
{
  std::set<std::string> names;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
  {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && line[0] != '#')
      names.insert(line);
  }
  return names;
}

std::string lines_of(const std::set<std::string> &a, const std::set<std::string> &b)
{
  std::string text;
  for (const std::string &n : a)
    if (!b.count(n))
      text += "  " + n + "\n";
  return text;
}
} // namespace

TEST(GameExports, ExactlyTheListedNames)
{
  std::vector<char> image = read_file(GAME_EXE);
  ASSERT_FALSE(image.empty()) << "cannot read " GAME_EXE;
  std::set<std::string> exported = exported_names(image);
  std::set<std::string> listed = listed_names(GAME_EXPORTS);
  ASSERT_FALSE(listed.empty()) << "cannot read " GAME_EXPORTS;
  std::string missing = lines_of(listed, exported), stray = lines_of(exported, listed);
  EXPECT_EQ(missing, "") << "listed in " GAME_EXPORTS " but not exported (a declaration without GAME_API?):\n"
                         << missing;
  EXPECT_EQ(stray, "") << "exported by " GAME_EXE " but not listed in " GAME_EXPORTS ":\n" << stray;
}
