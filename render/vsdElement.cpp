// vsdElement.cpp -- conversion of the compact vertex elements to Direct3D's.
#include "render/vsdElement.h"
#include <string.h>
#include "libs/inc/misc/debug.h"

namespace
{
// D3DDECLTYPE and D3DDECLUSAGE values.
const uint8_t decl_types[8] = {17 /*UNUSED*/, 0 /*FLOAT1*/, 1, 2, 3, 4 /*D3DCOLOR*/, 6 /*SHORT2*/, 7 /*SHORT4*/};
// Indexed by VsdElement::usage; convert_vsd gives codes past the end USAGE_TANGENT.
const uint8_t decl_usages[4] = {0 /*POSITION*/, 3 /*NORMAL*/, 10 /*COLOR*/, 5 /*TEXCOORD*/};
const uint8_t DECL_UNUSED = 17, USAGE_TANGENT = 6;
} // namespace

int vsd_type_bytes(uint8_t type)
{
  // Parallel to decl_types: a new type code needs an entry in both tables and a higher bound in
  // both range checks.
  static const int bytes[8] = {0, 4, 8, 12, 16, 4, 4, 8};
  return type < 8 ? bytes[type] : 0;
}

int convert_vsd(const VsdElement *list, VertexElement9 out[MAX_VDECL_LEN])
{
  int i = 0;
  for (;; i++)
  {
    // Checked before the element is read or written, so the marker must fit too: 31 elements plus
    // marker fill out exactly.
    G_ASSERT(i<MAX_VDECL_LEN);
    const VsdElement &e = list[i];
    if (e.stream == 0xFF)
      break;
    out[i].Stream = e.stream;
    out[i].Offset = e.offset;
    out[i].Type = e.type < 8 ? decl_types[e.type] : DECL_UNUSED;
    out[i].Method = 0;
    out[i].Usage = e.usage < 4 ? decl_usages[e.usage] : USAGE_TANGENT;
    out[i].UsageIndex = e.usageIndex;
  }
  out[i] = VertexElement9{0xFF, 0, DECL_UNUSED, 0, 0, 0};
  return i + 1;
}

bool same_vertex_elements(const VertexElement9 *a, int na, const VertexElement9 *b, int nb)
{
  // The count goes first, so memcmp stays inside both arrays; the bytes compare cleanly because
  // VertexElement9 has no padding.
  return na == nb && memcmp(a, b, size_t(na) * sizeof(VertexElement9)) == 0;
}
