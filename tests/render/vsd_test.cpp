// vsd_test.cpp -- conversion of the compact vertex elements and the equality that shares declarations.
#include "render/vsdElement.h"
#include "tests/libs/fatal_match.h"
#include <gtest/gtest.h>

TEST(VsdElement, TypeAndUsageCodes)
{
  // Types 1 to 5 map to the Direct3D number one lower, while 6 and 7 keep theirs; 0 and 8 fall
  // outside and become UNUSED, 17. The usages 4 and 200 both give TANGENT, 6.
  struct Case
  {
    uint8_t type, usage;
    uint8_t d3dType, d3dUsage;
  } cases[] = {
      {1, 0, 0, 0},   // FLOAT1 POSITION
      {2, 1, 1, 3},   // FLOAT2 NORMAL
      {3, 2, 2, 10},  // FLOAT3 COLOR
      {4, 3, 3, 5},   // FLOAT4 TEXCOORD
      {5, 4, 4, 6},   // D3DCOLOR, 4 is TANGENT
      {6, 200, 6, 6}, // SHORT2
      {7, 0, 7, 0},   // SHORT4
      {0, 0, 17, 0},  // UNUSED
      {8, 0, 17, 0},
  };
  for (const Case &c : cases)
  {
    // The fields are offset, stream, type, usage and usage index.
    VsdElement list[] = {{12, 1, c.type, c.usage, 3}, VSD_END};
    VertexElement9 out[MAX_VDECL_LEN];
    // The count includes the end element, so one real element gives 2.
    ASSERT_EQ(convert_vsd(list, out), 2);
    EXPECT_EQ(out[0].Stream, 1);
    EXPECT_EQ(out[0].Offset, 12);
    EXPECT_EQ(out[0].Type, c.d3dType) << int(c.type);
    EXPECT_EQ(out[0].Method, 0);
    EXPECT_EQ(out[0].Usage, c.d3dUsage) << int(c.usage);
    EXPECT_EQ(out[0].UsageIndex, 3);
    EXPECT_EQ(out[1].Stream, 0xFF);
    EXPECT_EQ(out[1].Offset, 0);
    EXPECT_EQ(out[1].Type, 17);
  }
}

TEST(VsdElement, ThirtyOneElementsAndNoMore)
{
  VsdElement list[33];
  for (int i = 0; i < 33; i++)
    list[i] = VsdElement{uint16_t(4 * i), 0, 1, 3, uint8_t(i)};
  // The end marker at index 31 leaves 31 elements, 32 with the end. The second half turns index 31
  // into a real element and ends at 32, one too many.
  list[31] = VSD_END;
  VertexElement9 out[MAX_VDECL_LEN];
  EXPECT_EQ(convert_vsd(list, out), 32);
  list[31] = list[30];
  list[32] = VSD_END;
  EXPECT_FATAL(convert_vsd(list, out), "i<MAX_VDECL_LEN");
}

TEST(VsdElement, EqualityThatSharesDeclarations)
{
  VsdElement a[] = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 0}, VSD_END};
  VsdElement b[] = {{0, 0, 3, 0, 0}, {12, 0, 5, 2, 1}, VSD_END};
  VsdElement c[] = {{0, 0, 3, 0, 0}, VSD_END};
  VertexElement9 ea[MAX_VDECL_LEN], eb[MAX_VDECL_LEN], ec[MAX_VDECL_LEN], ea2[MAX_VDECL_LEN];
  // The first list is converted twice into separate arrays, so equality must come from the
  // contents. The third list is a prefix of the first and differs in count, 2 against 3.
  int na = convert_vsd(a, ea), nb = convert_vsd(b, eb), nc = convert_vsd(c, ec), na2 = convert_vsd(a, ea2);
  EXPECT_TRUE(same_vertex_elements(ea, na, ea2, na2));
  EXPECT_FALSE(same_vertex_elements(ea, na, eb, nb)) << "usage index differs";
  EXPECT_FALSE(same_vertex_elements(ea, na, ec, nc));
}
