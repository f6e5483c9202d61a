// mesh.cpp -- mesh files into static vertex and index buffers, and the mesh cache by full path.
#include "render/mesh.h"
#include "render/d3d_vbuf.h"
#include "render/meshFormat.h"
#include "libs/inc/misc/debug.h"
#include "libs/inc/misc/paths.h"
#include <string.h>

// Turns parsed mesh files into meshes that own their buffers, and shares them by counting
// references. get_mesh searches the cache by path and on a miss calls load_mesh_file, which
// parses, copies and uploads. Each get_mesh is paired with one release_mesh, and the last one
// takes the mesh out of the cache and deletes it.
static DynArray<Mesh *> mesh_cache;

Mesh::~Mesh()
{
  release_vb(vb);
  release_ib(ib);
}

static void copy_name(DynArray<char> &to, const char *name) { to.assign(name, int(strlen(name)) + 1); }

// A throw halfway leaves the buffers made so far in m, and its destructor releases them when
// load_mesh_file deletes it. For 100 triangles there are 300 indices of 2 bytes, so 600 bytes.
static void fill_buffers(Mesh &m, const MeshFileData &d)
{
  int vbytes = d.stride * d.numVerts, ibytes = d.numTris * 6; // both inside the block, so no overflow
  m.vb = create_vb(vbytes, 1);
  if (!m.vb)
    throw InputStream::Exception("Can't create vertex buffer", -1);
  void *p = lock_vb(m.vb, 0, vbytes);
  if (!p)
    throw InputStream::Exception("Can't lock vertex buffer", -1);
  memcpy(p, d.vertices, size_t(vbytes));
  unlock_vb(m.vb);
  m.ib = create_ib(d.numTris * 3, 1);
  if (!m.ib)
    throw InputStream::Exception("Can't create index buffer", -1);
  p = lock_ib(m.ib, 0, ibytes);
  if (!p)
    throw InputStream::Exception("Can't lock index buffer", -1);
  memcpy(p, d.indices, size_t(ibytes));
  unlock_ib(m.ib);
}

Mesh *load_mesh_file(const char *path, bool required)
{
  // Declared outside the try so that the handler can delete a half-filled mesh; it is still null
  // if opening or parsing failed.
  Mesh *m = nullptr;
  try
  {
    FileInputStream stream;
    if (!stream.open(path, "rb"))
      throw InputStream::Exception("Can't open file", -1);
    DynArray<uint8_t> block;
    MeshFileData d;
    read_mesh_file(stream, block, d);
    m = new Mesh;
    // The pointers in d lead into block, which dies with this scope, so everything the mesh keeps
    // is copied.
    copy_name(m->shader, d.shader);
    copy_name(m->shaderHigh, d.shaderHigh);
    for (int i = 0; i < d.textures.size(); i++)
    {
      MeshTextureName t;
      // Fits with its NUL, since the parser rejects names of 64 characters or more.
      strcpy(t.name, d.textures[i]);
      m->textures.append(t);
    }
    for (int i = 0; i < d.numBalls; i++)
    {
      MeshBall b;
      memcpy(&b, d.balls + 16 * i, 16);
      m->shadowBalls.append(b);
    }
    m->vsd.assign(d.elements, d.numElements);
    m->stride = d.stride;
    m->numVerts = d.numVerts;
    m->numTris = d.numTris;
    fill_buffers(*m, d);
    copy_name(m->path, path);
    return m;
  }
  catch (const InputStream::Exception &e)
  {
    delete m;
    if (required)
      fatal("Error reading mesh file '%s':\n%s (offset %d)", path, e.message, e.offset);
    debug("Error reading mesh file '%s':\n%s (offset %d)", path, e.message, e.offset);
    return nullptr;
  }
}

Mesh *get_mesh(const char *name, bool required)
{
  TempString<260> path = make_full_path(name);
  for (int i = 0; i < mesh_cache.size(); i++)
    if (_stricmp(mesh_cache[i]->path.data, path) == 0)
    {
      mesh_cache[i]->refcount++;
      return mesh_cache[i];
    }
  // A new mesh starts with refcount 1, which is this caller's reference: three calls for one path
  // give 3, and the third release deletes it.
  Mesh *m = load_mesh_file(path, required);
  G_ASSERT(m);
  mesh_cache.append(m);
  return m;
}

void release_mesh(Mesh *mesh)
{
  if (!mesh || --mesh->refcount > 0)
    return;
  // A mesh taken straight from load_mesh_file is not in the cache; nothing is found and it is
  // still deleted.
  for (int i = 0; i < mesh_cache.size(); i++)
    if (mesh_cache[i] == mesh)
    {
      mesh_cache.removeFast(i, 1);
      break;
    }
  delete mesh;
}

// Ignores the reference counts, so a pointer from get_mesh must not be used or released
// afterwards.
void release_all_meshes()
{
  for (int i = 0; i < mesh_cache.size(); i++)
    delete mesh_cache[i];
  mesh_cache.release();
}
