// meshFormat.cpp -- the mesh file reader: version, block, and every field checked against it.
#include "render/meshFormat.h"
#include <string.h>

namespace
{
// Fields read in order from the block; a field past its end is the stream's read error
// at the file position where it starts.
struct BlockReader
{
  uint8_t *data;
  int len, pos;

  [[noreturn]] void fail(const char *message) { throw InputStream::Exception(message, MESH_BLOCK_OFFSET + pos); }
  uint8_t *take(int64_t n)
  {
    if (n < 0 || n > int64_t(len - pos))
      fail("error reading file");
    uint8_t *p = data + pos;
    pos += int(n);
    return p;
  }
  int u8() { return *take(1); }
  int32_t i32()
  {
    int32_t v;
    memcpy(&v, take(4), 4);
    return v;
  }
  // L characters and one byte that the file means as NUL; terminated here whatever it holds.
  const char *name()
  {
    int l = u8();
    char *s = (char *)take(int64_t(l) + 1);
    s[l] = 0;
    return s;
  }
};
} // namespace

void parse_mesh_block(DynArray<uint8_t> &block, MeshFileData &mesh)
{
  BlockReader r{block.data, block.num, 0};
  mesh.shader = r.name();
  mesh.shaderHigh = r.name();
  int t = r.u8();
  mesh.textures.clear();
  for (int i = 0; i < t; i++)
  {
    int at = r.pos;
    const char *name = r.name();
    if (strlen(name) >= size_t(MESH_TEXTURE_NAME_LEN))
    {
      r.pos = at;
      r.fail("Texture name too long");
    }
    mesh.textures.append(name);
  }
  mesh.numBalls = r.u8();
  mesh.balls = r.take(int64_t(mesh.numBalls) * 16);
  int at = r.pos;
  mesh.numElements = r.u8();
  if (mesh.numElements >= MAX_VDECL_LEN)
  {
    r.pos = at;
    r.fail("Too many vertex elements");
  }
  mesh.elements = (const VsdElement *)r.take(int64_t(mesh.numElements) * int64_t(sizeof(VsdElement)));
  at = r.pos;
  mesh.stride = r.i32();
  mesh.numVerts = r.i32();
  mesh.numTris = r.i32();
  r.pos = at;
  if (mesh.stride <= 0 || mesh.numVerts <= 0 || mesh.numTris <= 0)
    r.fail("Invalid vertex or triangle count");
  for (int i = 0; i < mesh.numElements; i++)
  {
    VsdElement e;
    memcpy(&e, mesh.elements + i, sizeof e);
    if (e.stream == 0 && int(e.offset) + vsd_type_bytes(e.type) > mesh.stride)
      r.fail("Vertex element outside the stride");
  }
  r.pos += 12;
  mesh.vertices = r.take(int64_t(mesh.stride) * mesh.numVerts);
  at = r.pos;
  mesh.indices = r.take(int64_t(mesh.numTris) * 6);
  for (int64_t i = 0, n = int64_t(mesh.numTris) * 3; i < n; i++)
  {
    uint16_t index;
    memcpy(&index, mesh.indices + 2 * i, 2);
    if (index >= mesh.numVerts)
    {
      r.pos = at + int(2 * i);
      r.fail("Vertex index out of range");
    }
  }
}

void read_mesh_file(InputStream &stream, DynArray<uint8_t> &block, MeshFileData &mesh)
{
  if (stream.readAs<uint32_t>() != MESH_FILE_VERSION)
    throw InputStream::Exception("Invalid mesh file version", -1);
  int32_t n = stream.readAs<int32_t>();
  // The block must be in the file before any storage is taken for it.
  int start = stream.tell();
  stream.seekEnd(0);
  int end = stream.tell();
  stream.seek(start);
  if (n < 0 || n > end - start)
    throw InputStream::Exception("error reading file", start);
  block.resize(n);
  stream.readArray(block);
  parse_mesh_block(block, mesh);
}
