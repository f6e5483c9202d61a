// meshWrite.h -- mesh files built from a description, and the text form the build writes them from.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "render/vsdElement.h"

struct MeshDesc
{
  std::string shader, shaderHigh;
  std::vector<std::string> textures;
  std::vector<float> balls; // x, y, z, radius per sphere
  std::vector<VsdElement> layout;
  int stride = 0;
  std::vector<uint8_t> vertices; // stride bytes per vertex
  std::vector<uint16_t> indices; // three per triangle
};

std::vector<uint8_t> build_mesh_file(const MeshDesc &mesh);

// Text form, one item a line ('#' starts a comment):
//   shader NAME | shader_high NAME | texture NAME | ball X Y Z R
//   element OFFSET STREAM TYPE USAGE INDEX | stride BYTES
//   vertex V... (the stream-0 elements' values in layout order: floats, a colour, shorts)
//   tri A B C
// False with a message naming the line on an error.
bool parse_mesh_text(const char *text, MeshDesc &mesh, std::string &error);
