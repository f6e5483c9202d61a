// objectMeshes.h -- the world objects' meshes (stones, menhirs, trees, creature parts and the 19
// house tiles) built from a few convex parts, and the texture of swatches they share.
//
// Vertex layout of every mesh: FLOAT3 position, FLOAT3 normal, FLOAT2 texture coordinate (stride
// 32). Units are cells; y is up. Simple meshes stand on y = 0. A house tile fills its cell
// (x and z in -0.5..0.5, its wall on the -z side, its corner at -x -z): y 0 to 1 spans the
// cell's ground to its top, above 1 it counts in cells above the top (the shaders' "inst.h").
// A spline mesh runs along z from 0 to 1.
#pragma once
#include "tools/meshwriter/meshWrite.h"
#include <stdint.h>
#include <string>
#include <vector>

struct ObjectMesh
{
  std::string name; // file name in the data folder's "meshes/"
  MeshDesc mesh;
};

static const int OBJECT_TEXTURE_SIZE = 256;
static const char OBJECT_TEXTURE_NAME[] = "meshes/objects.dds";

std::vector<ObjectMesh> object_meshes();
// 0xAARRGGBB, rows from the top: a 4 by 4 grid of swatches.
std::vector<uint32_t> object_texture();
