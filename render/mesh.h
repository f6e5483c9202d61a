// mesh.h -- meshes loaded from mesh files into static buffers, shared by full path.
#pragma once
#include "libs/inc/cont/dynArray.h"
#include "render/vsdElement.h"

struct VertexBuffer;
struct IndexBuffer;

struct MeshTextureName
{
  char name[64];
};
struct MeshBall
{
  float x, y, z, radius; // mesh space
};

struct Mesh : SecondHeapObject
{
  VertexBuffer *vb = nullptr;
  IndexBuffer *ib = nullptr;
  int stride = 0, numVerts = 0, numTris = 0;
  DynArray<VsdElement> vsd;      // no end marker
  DynArray<char> shader;         // low quality, with its NUL
  DynArray<char> shaderHigh;     // high quality, with its NUL
  DynArray<MeshTextureName> textures;
  DynArray<char> path;           // full path with its NUL
  DynArray<MeshBall> shadowBalls;
  int refcount = 1;

  ~Mesh();
};

Mesh *get_mesh(const char *name, bool required);
Mesh *load_mesh_file(const char *path, bool required);
void release_mesh(Mesh *mesh);
void release_all_meshes();
