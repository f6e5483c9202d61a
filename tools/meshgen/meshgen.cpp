// meshgen.cpp -- writes the world objects' meshes and their texture into a folder.
// Usage: meshgen OUT_DIR (the data folder's "meshes/")
#include "tools/meshgen/objectMeshes.h"
#include "tools/ddswriter/ddsWrite.h"
#include "tools/common/writeFile.h"
#include "render/ddsFormat.h"
#include <stdio.h>
#include <sys/stat.h>

int main(int argc, char **argv)
{
  if (argc != 2)
  {
    fprintf(stderr, "usage: meshgen OUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  mkdir(dir.c_str(), 0777);
  for (const ObjectMesh &m : object_meshes())
    if (!write_file("meshgen", dir + "/" + m.name, build_mesh_file(m.mesh)))
      return 1;
  // The texture last: the build takes it for the stamp of the whole set.
  std::vector<uint32_t> px = object_texture();
  return write_file("meshgen", dir + "/objects.dds", build_dds(DDS_FMT_A8R8G8B8, OBJECT_TEXTURE_SIZE, OBJECT_TEXTURE_SIZE, px.data(), true)) ? 0 : 1;
}
