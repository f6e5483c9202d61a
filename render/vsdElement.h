// vsdElement.h -- the 6-byte vertex element of the program's layouts and mesh files, and its
// conversion to Direct3D 9 vertex elements (pure, so both trees test it).
#pragma once
#include <stdint.h>

#pragma pack(push, 1)
struct VsdElement
{
  uint16_t offset;
  uint8_t stream; // 0xFF ends a list
  uint8_t type;   // 1 FLOAT1 .. 4 FLOAT4, 5 D3DCOLOR, 6 SHORT2, 7 SHORT4
  uint8_t usage;  // 0 POSITION, 1 NORMAL, 2 COLOR, 3 TEXCOORD, other TANGENT
  uint8_t usageIndex;
};
#pragma pack(pop)
static_assert(sizeof(VsdElement) == 6, "the element of mesh files");

#define VSD_END {0, 0xFF, 0, 0, 0}

// The layout of D3DVERTEXELEMENT9, field for field.
struct VertexElement9
{
  uint16_t Stream, Offset;
  uint8_t Type, Method, Usage, UsageIndex;
};
static_assert(sizeof(VertexElement9) == 8, "D3DVERTEXELEMENT9");

static const int MAX_VDECL_LEN = 32; // elements with the end marker

// Converts up to the end marker and appends Direct3D's; the count written, marker included.
// A list without a marker among its first 32 elements is a fatal assertion.
int convert_vsd(const VsdElement *list, VertexElement9 out[MAX_VDECL_LEN]);
// Same count and the same bytes.
bool same_vertex_elements(const VertexElement9 *a, int na, const VertexElement9 *b, int nb);
// Bytes of one attribute of the type code; 0 for a code that maps to UNUSED.
int vsd_type_bytes(uint8_t type);
