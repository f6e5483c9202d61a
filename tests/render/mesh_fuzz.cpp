// mesh_fuzz.cpp -- the mesh reader over any bytes: it reads or throws, and what it yields is in bounds.
#include "render/meshFormat.h"
#include "tests/libs/memStream.h"
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  MemoryInputStream in(data, size);
  DynArray<uint8_t> block;
  MeshFileData mesh;
  try
  {
    read_mesh_file(in, block, mesh);
  }
  catch (const InputStream::Exception &)
  {
    return 0;
  }
  const uint8_t *end = block.data + block.num;
  if (mesh.indices + int64_t(mesh.numTris) * 6 > end ||
      mesh.vertices + int64_t(mesh.stride) * mesh.numVerts > end || strlen(mesh.shader) > 255)
    abort();
  for (int i = 0; i < mesh.textures.size(); i++)
    if (strlen(mesh.textures[i]) >= size_t(MESH_TEXTURE_NAME_LEN))
      abort();
  return 0;
}
