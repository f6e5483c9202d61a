// meshWrite.cpp -- the mesh file writer and its text form.
#include "tools/meshwriter/meshWrite.h"
#include "render/meshFormat.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sstream>

namespace
{
// Turns a mesh description into the bytes of a mesh file, and fills such a description from a text
// of keyword lines. Both sides meet only in MeshDesc, so parsed text can go straight to the
// builder. In the text, the stride and elements must come before the vertices, since each vertex
// line is decoded by the layout read so far. Numbers are copied in the machine's own byte order.
template <class T>
void put(std::vector<uint8_t> &out, T v)
{
  uint8_t b[sizeof(T)];
  memcpy(b, &v, sizeof(T));
  out.insert(out.end(), b, b + sizeof(T));
}
// The length byte leaves out the closing zero and can hold at most 255.
void put_name(std::vector<uint8_t> &out, const std::string &s)
{
  out.push_back(uint8_t(s.size()));
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}
} // namespace

std::vector<uint8_t> build_mesh_file(const MeshDesc &mesh)
{
  // The block gets its own buffer because its size is written ahead of it.
  std::vector<uint8_t> block;
  put_name(block, mesh.shader);
  put_name(block, mesh.shaderHigh);
  block.push_back(uint8_t(mesh.textures.size()));
  for (const std::string &t : mesh.textures)
    put_name(block, t);
  block.push_back(uint8_t(mesh.balls.size() / 4));
  for (float f : mesh.balls)
    put(block, f);
  block.push_back(uint8_t(mesh.layout.size()));
  for (const VsdElement &e : mesh.layout)
    put(block, e);
  // A stride of 0 gives a count of 0 instead of a division by zero.
  int verts = mesh.stride ? int(mesh.vertices.size() / mesh.stride) : 0;
  put(block, int32_t(mesh.stride));
  put(block, int32_t(verts));
  put(block, int32_t(mesh.indices.size() / 3));
  block.insert(block.end(), mesh.vertices.begin(), mesh.vertices.end());
  for (uint16_t i : mesh.indices)
    put(block, i);

  std::vector<uint8_t> out;
  put(out, MESH_FILE_VERSION);
  put(out, int32_t(block.size()));
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Appends to what the mesh already holds. It stops at the first bad line, leaving the mesh partly
// filled.
bool parse_mesh_text(const char *text, MeshDesc &mesh, std::string &error)
{
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); n++)
  {
    // Without a '#', find returns npos and substr keeps the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string key;
    if (!(in >> key))
      continue;
    bool ok = true;
    if (key == "shader")
      ok = bool(in >> mesh.shader);
    else if (key == "shader_high")
      ok = bool(in >> mesh.shaderHigh);
    else if (key == "texture")
    {
      mesh.textures.emplace_back();
      ok = bool(in >> mesh.textures.back());
    }
    else if (key == "ball")
    {
      float v[4];
      ok = bool(in >> v[0] >> v[1] >> v[2] >> v[3]);
      mesh.balls.insert(mesh.balls.end(), v, v + 4);
    }
    else if (key == "element")
    {
      // Read as unsigned because >> into a uint8_t would take a single character, not a number.
      unsigned v[5];
      ok = bool(in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]);
      mesh.layout.push_back(VsdElement{uint16_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]), uint8_t(v[4])});
    }
    else if (key == "stride")
      ok = bool(in >> mesh.stride) && mesh.stride > 0;
    else if (key == "vertex")
    {
      size_t base = mesh.vertices.size();
      // The new bytes are zero, so gaps that no element covers stay 0.
      mesh.vertices.resize(base + size_t(mesh.stride));
      for (const VsdElement &e : mesh.layout)
      {
        // A skipped element takes no values from the line, so the next one reads on from the same
        // place.
        if (e.stream != 0 || e.offset + vsd_type_bytes(e.type) > mesh.stride)
          continue;
        uint8_t *at = &mesh.vertices[base + e.offset];
        // Here the type is also the number of floats: type 3 reads three values into 12 bytes.
        if (e.type >= 1 && e.type <= 4)
          for (int c = 0; c < e.type && ok; c++)
          {
            float f;
            ok = bool(in >> f);
            memcpy(at + 4 * c, &f, 4);
          }
        else if (e.type == 5)
        {
          std::string s;
          ok = bool(in >> s);
          // Base 0 accepts both hexadecimal and decimal: 0xFF8000 and 16744448 give the same
          // value.
          uint32_t c = uint32_t(strtoul(s.c_str(), nullptr, 0));
          memcpy(at, &c, 4);
        }
        else if (e.type == 6 || e.type == 7)
          for (int c = 0; c < (e.type == 6 ? 2 : 4) && ok; c++)
          {
            int v;
            ok = bool(in >> v);
            int16_t s = int16_t(v);
            memcpy(at + 2 * c, &s, 2);
          }
      }
    }
    else if (key == "tri")
    {
      unsigned a, b, c;
      ok = bool(in >> a >> b >> c);
      mesh.indices.insert(mesh.indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    }
    else
      ok = false;
    // Unknown keywords end here too; the message counts lines from 1, blank ones included.
    if (!ok)
    {
      error = "line " + std::to_string(n) + ": can't read '" + line + "'";
      return false;
    }
  }
  return true;
}
