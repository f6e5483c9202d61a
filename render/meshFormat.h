// meshFormat.h -- the mesh file read into memory and checked field by field.
//
// Invariant of a parsed block: every name is terminated, every count fits the block, the layout
// lies inside the stride and every index names an existing vertex; the pointers point into
// the block. Any other file is an InputStream::Exception with the file position.
#pragma once
#include <stdint.h>
#include "libs/inc/cont/dynArray.h"
#include "libs/inc/misc/fileStream.h"
#include "render/vsdElement.h"

static const uint32_t MESH_FILE_VERSION = 0x12040900;
static const int MESH_TEXTURE_NAME_LEN = 64; // with the NUL
static const int MESH_BLOCK_OFFSET = 8;      // version and block length come first

struct MeshFileData
{
  const char *shader, *shaderHigh;           // terminated inside the block copy
  DynArray<const char *> textures;           // each shorter than MESH_TEXTURE_NAME_LEN
  int numBalls;
  const uint8_t *balls;                      // numBalls x 4 floats
  int numElements;
  const VsdElement *elements;                // numElements, no end marker
  int stride, numVerts, numTris;
  const uint8_t *vertices;                   // stride x numVerts bytes
  const uint8_t *indices;                    // numTris x 3 u16, unaligned in the block
};

// Reads the version, the block length and the block into `block`, then parses it. The names
// are terminated in place, so the block is changed.
void read_mesh_file(InputStream &stream, DynArray<uint8_t> &block, MeshFileData &mesh);
// Parses a block read whole from the file.
void parse_mesh_block(DynArray<uint8_t> &block, MeshFileData &mesh);
