// mesh_test.cpp -- the mesh file reader over good files and a table of malformed ones.
#include "render/meshFormat.h"
#include "tools/meshwriter/meshWrite.h"
#include "tests/libs/memStream.h"
#include <gtest/gtest.h>
#include <string.h>

namespace
{
// A quad: position FLOAT3 and colour, two triangles, one texture, one sphere.
MeshDesc quad()
{
  MeshDesc m;
  // The position takes bytes 0 to 11 and the colour bytes 12 to 15, which gives the stride of 16.
  // MalformedFiles computes its byte offsets from these name lengths and counts, so a change here
  // moves them.
  const char *text = "shader low.sh\nshader_high high.sh\ntexture stone.dds\nball 0 0 0 1.5\n"
                     "element 0 0 3 0 0\nelement 12 0 5 2 0\nstride 16\n"
                     "vertex 0 0 0 0xFF0000FF\nvertex 1 0 0 0xFF00FF00\nvertex 1 1 0 0xFFFF0000\nvertex 0 1 0 0xFFFFFFFF\n"
                     "tri 0 1 2\ntri 0 2 3\n";
  std::string error;
  // ASSERT_TRUE would not compile here, since it returns without a value. After a failed parse the
  // test is marked failed but goes on with what m holds.
  EXPECT_TRUE(parse_mesh_text(text, m, error)) << error;
  return m;
}

// The message and offset of the reader's exception, or "" when the file reads.
std::string read_error(const std::vector<uint8_t> &file, int *offset = nullptr)
{
  MemoryInputStream in(file.data(), file.size());
  DynArray<uint8_t> block;
  MeshFileData mesh;
  // Only the stream's own exception is turned into text; another type would escape and fail the
  // calling test.
  try
  {
    read_mesh_file(in, block, mesh);
  }
  catch (const InputStream::Exception &e)
  {
    if (offset)
      *offset = e.offset;
    return e.message;
  }
  return "";
}
} // namespace

TEST(MeshFile, ReadsEveryField)
{
  std::vector<uint8_t> file = build_mesh_file(quad());
  MemoryInputStream in(file.data(), file.size());
  // The vertex and index pointers in mesh lead into block, so block has to outlive their use.
  DynArray<uint8_t> block;
  MeshFileData mesh;
  read_mesh_file(in, block, mesh);
  EXPECT_STREQ(mesh.shader, "low.sh");
  EXPECT_STREQ(mesh.shaderHigh, "high.sh");
  ASSERT_EQ(mesh.textures.size(), 1);
  EXPECT_STREQ(mesh.textures[0], "stone.dds");
  ASSERT_EQ(mesh.numBalls, 1);
  float ball[4];
  // Copied out rather than cast, so the test does not rely on the alignment of data inside the
  // block.
  memcpy(ball, mesh.balls, 16);
  EXPECT_EQ(ball[3], 1.5f);
  ASSERT_EQ(mesh.numElements, 2);
  EXPECT_EQ(int(mesh.elements[1].offset), 12);
  EXPECT_EQ(mesh.elements[1].type, 5);
  EXPECT_EQ(mesh.stride, 16);
  EXPECT_EQ(mesh.numVerts, 4);
  EXPECT_EQ(mesh.numTris, 2);
  uint32_t colour;
  // Vertex 1 starts at byte 16 and its colour lies 12 bytes further on.
  memcpy(&colour, mesh.vertices + 16 + 12, 4);
  EXPECT_EQ(colour, 0xFF00FF00u);
  uint16_t last;
  // The sixth 16-bit index starts at byte 10; the triangles 0 1 2 and 0 2 3 end in 3.
  memcpy(&last, mesh.indices + 10, 2);
  EXPECT_EQ(last, 3);
}

TEST(MeshFile, NoTexturesNoSpheres)
{
  MeshDesc m = quad();
  m.textures.clear();
  m.balls.clear();
  EXPECT_EQ(read_error(build_mesh_file(m)), "");
}

TEST(MeshFile, TextureNameLengths)
{
  MeshDesc m = quad();
  // 63 characters is the longest name that reads; 64 is refused.
  m.textures[0] = std::string(63, 't');
  EXPECT_EQ(read_error(build_mesh_file(m)), "");
  m.textures[0] = std::string(64, 't');
  int offset = 0;
  EXPECT_EQ(read_error(build_mesh_file(m), &offset), "Texture name too long");
  // 8 bytes of header, 8 for "low.sh" and 9 for "high.sh", each with length byte and terminator,
  // then the texture count: the length byte is at 26.
  EXPECT_EQ(offset, 8 + 8 + 9 + 1) << "at the name's length byte";
}

TEST(MeshFile, MalformedFiles)
{
  const std::vector<uint8_t> good = build_mesh_file(quad());
  // Apart from block, these offsets count from the start of the block. The names, texture and
  // sphere take 46 bytes; one count byte and two elements of 6 bytes follow, so stride, vertex
  // count and triangle count start at 59.
  const int block = 8, names = 8 + 9 + 1 + 11 + 1 + 16, layout = names + 1 + 12, counts = layout;
  struct Case
  {
    const char *what;
    int at;         // byte to change, or -1
    uint32_t value; // a word written there (bytes when `bytes` is 1)
    int bytes;
    size_t cut; // file cut to this length, 0 keeps it
    const char *message;
    int offset;
  } cases[] = {
      {"version one off", 0, MESH_FILE_VERSION + 1, 4, 0, "Invalid mesh file version", -1},
      {"shorter than 8 bytes", -1, 0, 0, 6, "error reading file", 6},
      {"negative block length", 4, 0x80000000u, 4, 0, "error reading file", 8},
      {"block past the file", 4, uint32_t(good.size()), 4, 0, "error reading file", 8},
      {"shader name past the block", 8, 250, 1, 0, "error reading file", 9},
      {"spheres past the block", 8 + 29, 255, 1, 0, "error reading file", 8 + 30},
      {"32 vertex elements", block + names, 32, 1, 0, "Too many vertex elements", block + names},
      {"negative vertex count", block + counts + 4, 0xFFFFFFFFu, 4, 0, "Invalid vertex or triangle count", block + counts},
      {"huge stride", block + counts, 0x7FFFFFFF, 4, 0, "error reading file", block + counts + 12},
      {"element beyond the stride", block + counts, 14, 4, 0, "Vertex element outside the stride", block + counts},
      {"index past the vertices", int(good.size()) - 2, 4, 1, 0, "Vertex index out of range", int(good.size()) - 2},
      {"truncated index data", -1, 0, 0, good.size() - 1, "error reading file", 8},
  };
  (void)layout;
  for (const Case &c : cases)
  {
    std::vector<uint8_t> f = good;
    // Copies the low bytes of the value first, as the platform is little-endian: with bytes at 1,
    // the value 250 changes just one length byte.
    if (c.at >= 0)
      memcpy(&f[size_t(c.at)], &c.value, size_t(c.bytes));
    if (c.cut)
      f.resize(c.cut);
    // No case expects 12345, so a file that reads without an exception fails the offset check too.
    int offset = 12345;
    EXPECT_EQ(read_error(f, &offset), c.message) << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
  }
}

TEST(MeshFile, NamesAreTerminatedWhateverTheFileHolds)
{
  std::vector<uint8_t> f = build_mesh_file(quad());
  // 8 bytes of header, the length byte and six letters put the terminator at byte 15. The reader
  // has to end the name by its length, not by what the file has there.
  f[8 + 1 + 6] = 'X'; // the byte after "low.sh"
  MemoryInputStream in(f.data(), f.size());
  DynArray<uint8_t> block;
  MeshFileData mesh;
  read_mesh_file(in, block, mesh);
  EXPECT_STREQ(mesh.shader, "low.sh");
}

TEST(MeshText, ErrorsNameTheLine)
{
  MeshDesc m;
  std::string error;
  // The first line is good and the second gives a ball two numbers instead of four, so the count
  // in the message must start at 1.
  EXPECT_FALSE(parse_mesh_text("shader a.sh\nball 1 2\n", m, error));
  EXPECT_EQ(error, "line 2: can't read 'ball 1 2'");
}
