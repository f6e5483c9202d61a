// meshwriter.cpp -- writes a mesh file from its text form: the game's meshes are made by the build.
// Usage: meshwriter IN.txt OUT.mesh
#include "tools/meshwriter/meshWrite.h"
#include "tools/common/writeFile.h"
#include <stdio.h>
#include <fstream>
#include <sstream>

int main(int argc, char **argv)
{
  if (argc != 3)
  {
    fprintf(stderr, "usage: meshwriter IN.txt OUT.mesh\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in)
  {
    fprintf(stderr, "meshwriter: can't open %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  MeshDesc mesh;
  std::string error;
  if (!parse_mesh_text(text.str().c_str(), mesh, error))
  {
    fprintf(stderr, "meshwriter: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return write_file("meshwriter", argv[2], build_mesh_file(mesh)) ? 0 : 1;
}
