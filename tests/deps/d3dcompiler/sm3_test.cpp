// sm3_test.cpp -- the token format: known encodings, split register types, and (Windows tree)
// every constant against d3d9types.h.
#include "deps/d3dcompiler/src/sm3.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <d3d9types.h>
#endif

using namespace sm3;

// Pins down how shader tokens are packed into 32-bit words and read back. Fixed words come first,
// as an absolute reference; the tests after them build tokens and decode every field that was put
// in, then check the opcode table and the length that emit fills in. On Windows, static assertions
// also tie the constants to the platform header, so a wrong value there stops the build instead of
// failing a test.
TEST(Sm3, KnownEncodings) {
  // Literal words are needed because a builder and a decoder that share the same mistake would
  // still agree. For s0, type 10 is binary 01010: the low bits 010 go to bit 28 and give
  // 0x20000000, the high bits 01 go to bit 11 and give 0x800; with bit 31 and the full write mask
  // that makes 0xA00F0800.
  struct Case {
    Token got, want;
  } cases[] = {
      {PS_3_0, 0xFFFF0300},
      {VS_3_0, 0xFFFE0300},
      {instruction_token(OP_DCL, 2), 0x0200001F},
      {dcl_usage_token(USAGE_TEXCOORD, 0), 0x80000005},
      {dcl_usage_token(USAGE_COLOR, 1), 0x8001000A},
      {dst_token(REG_INPUT, 0), 0x900F0000},  // dcl_texcoord0 v0
      {dcl_sampler_token(TEX_2D), 0x90000000},
      {dst_token(REG_SAMPLER, 0), 0xA00F0800},  // s0: type 10 needs the high bits
      {dst_token(REG_COLOROUT, 0), 0x800F0800},
      {dst_token(REG_MISCTYPE, MISC_POSITION, WRITE_X | WRITE_Y), 0x90031000},  // vPos.xy
      {dst_token(REG_TEMP, 1, WRITE_ALL, DST_SATURATE), 0x801F0001},
      {src_token(REG_CONST, 3, replicate(0), SRC_NEG), 0xA1000003},
      {src_token(REG_TEMP, 2, swizzle(3, 2, 1, 0), SRC_ABS), 0x8B1B0002},
      {src_token(REG_CONST, 4) | ADDR_RELATIVE, 0xA0E42004},
      {address_token(REG_LOOP), 0xF0000800},
      {address_token(REG_ADDR, 1), 0xB0550000},
      {instruction_token(OP_IFC, 2, CMP_LT), 0x02040029},
      {instruction_token(OP_TEX, 3, TEXLD_PROJECT), 0x03010042},
      {comment_token(5), 0x0005FFFE},
  };
  // The rows have no names, so the wanted word in hex identifies the one that failed.
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << std::hex << c.want;
}

TEST(Sm3, RegisterTypeSurvivesSplit) {
  for (unsigned type = 0; type <= REG_PREDICATE; ++type) {
    // 2047 fills all eleven bits of the register number, right below the two high bits of the
    // type, so a mask one bit too wide or too narrow on either side shows up.
    for (unsigned number : {0u, 5u, 2047u}) {
      // No component of this swizzle stays in its own place, so a selector read from the wrong
      // position is noticed.
      Token t = src_token(RegisterType(type), number, swizzle(1, 2, 3, 0), SRC_ABSNEG);
      EXPECT_EQ(register_type(t), RegisterType(type));
      EXPECT_EQ(register_number(t), number);
      EXPECT_EQ(swizzle_of(t), swizzle(1, 2, 3, 0));
      EXPECT_EQ(src_modifier(t), SRC_ABSNEG);
      // The relative flag is bit 13, directly above the high type bits, so a large type must not
      // spill into it.
      EXPECT_FALSE(is_relative(t));
    }
  }
}

TEST(Sm3, FieldsDecode) {
  // The predicated flag sits just above the four length bits; with it set, the length must still
  // read 2 and the opcode and comparison must be unchanged.
  Token ins = instruction_token(OP_BREAKC, 2, CMP_GE) | PREDICATED;
  EXPECT_EQ(opcode_of(ins), OP_BREAKC);
  EXPECT_EQ(length_of(ins), 2u);
  EXPECT_EQ(control_of(ins), unsigned(CMP_GE));
  // A comment keeps its size in fifteen bits of its own, not in the length field of instructions;
  // 0x7FFF is the largest it can hold. The end token has nothing after it, so a walk over the
  // tokens stops there.
  EXPECT_EQ(following_tokens(comment_token(0x7FFF)), 0x7FFFu);
  EXPECT_EQ(following_tokens(OP_END), 0u);
  // The shift is a signed four-bit number in bits 24 to 27: 0xF means -1 and 8 means -8, so the
  // decoder must extend the sign.
  EXPECT_EQ(dst_shift(0x0F000000), -1);
  EXPECT_EQ(dst_shift(0x01000000), 1);
  EXPECT_EQ(dst_shift(0x08000000), -8);
  Token d = dst_token(REG_OUTPUT, 3, WRITE_Y | WRITE_W, DST_SATURATE | DST_PARTIAL_PRECISION);
  EXPECT_EQ(write_mask(d), unsigned(WRITE_Y | WRITE_W));
  EXPECT_EQ(dst_modifiers(d), unsigned(DST_SATURATE | DST_PARTIAL_PRECISION));
  EXPECT_EQ(usage_index_of(dcl_usage_token(USAGE_TEXCOORD, 7)), 7u);
  EXPECT_EQ(texture_type_of(dcl_sampler_token(TEX_CUBE)), TEX_CUBE);
  // Exact equality is right here, since the float's bits are stored unchanged in the token and not
  // converted to an integer. The next check fixes the layout as IEEE single precision.
  EXPECT_EQ(token_float(float_token(-2.5f)), -2.5f);
  EXPECT_EQ(float_token(1.0f), 0x3F800000u);
}

TEST(Sm3, OpcodeTable) {
  // Comment and end tokens are no table entries and give null, so code that walks a shader has to
  // deal with them before it uses the result.
  EXPECT_EQ(opcode_info(OP_COMMENT), nullptr);
  EXPECT_EQ(opcode_info(OP_END), nullptr);
  EXPECT_EQ(opcode_info(64), nullptr);  // texcoord: ps_1_x only
  EXPECT_STREQ(opcode_info(OP_TEX)->name, "texld");
  EXPECT_EQ(opcode_info(OP_SINCOS)->slots, 8);
  EXPECT_EQ(opcode_info(OP_DEF)->slots, 0);
  // Looks up each entry by its own opcode and expects the address of that very entry. Two entries
  // with the same opcode would fail, as one lookup cannot return both. The loop variable must stay
  // a reference, because a copy would have another address.
  for (const OpcodeInfo &info : opcode_table) EXPECT_EQ(opcode_info(info.op), &info);
}

TEST(Sm3, EmitFillsLength) {
  std::vector<Token> code;
  emit(code, OP_ADD, {dst_token(REG_TEMP, 0), src_token(REG_TEMP, 1), src_token(REG_CONST, 0)});
  // Stops the test if the size is wrong, since the lines below index into the vector. The four
  // tokens are the instruction and three operands, and the length counts only the operands.
  ASSERT_EQ(code.size(), 4u);
  EXPECT_EQ(length_of(code[0]), 3u);
  EXPECT_EQ(opcode_of(code[0]), OP_ADD);
}

#ifdef _WIN32
// Our names carry the platform header's values (two enums compared on purpose).
#pragma GCC diagnostic ignored "-Wenum-compare"
static_assert(OP_NOP == D3DSIO_NOP && OP_MOV == D3DSIO_MOV && OP_ADD == D3DSIO_ADD &&
              OP_SUB == D3DSIO_SUB && OP_MAD == D3DSIO_MAD && OP_MUL == D3DSIO_MUL &&
              OP_RCP == D3DSIO_RCP && OP_RSQ == D3DSIO_RSQ && OP_DP3 == D3DSIO_DP3 &&
              OP_DP4 == D3DSIO_DP4 && OP_MIN == D3DSIO_MIN && OP_MAX == D3DSIO_MAX &&
              OP_SLT == D3DSIO_SLT && OP_SGE == D3DSIO_SGE && OP_EXP == D3DSIO_EXP &&
              OP_LOG == D3DSIO_LOG && OP_LIT == D3DSIO_LIT && OP_DST == D3DSIO_DST &&
              OP_LRP == D3DSIO_LRP && OP_FRC == D3DSIO_FRC && OP_M4x4 == D3DSIO_M4x4 &&
              OP_M4x3 == D3DSIO_M4x3 && OP_M3x4 == D3DSIO_M3x4 && OP_M3x3 == D3DSIO_M3x3 &&
              OP_M3x2 == D3DSIO_M3x2 && OP_CALL == D3DSIO_CALL && OP_CALLNZ == D3DSIO_CALLNZ &&
              OP_LOOP == D3DSIO_LOOP && OP_RET == D3DSIO_RET && OP_ENDLOOP == D3DSIO_ENDLOOP &&
              OP_LABEL == D3DSIO_LABEL && OP_DCL == D3DSIO_DCL && OP_POW == D3DSIO_POW &&
              OP_CRS == D3DSIO_CRS && OP_SGN == D3DSIO_SGN && OP_ABS == D3DSIO_ABS &&
              OP_NRM == D3DSIO_NRM && OP_SINCOS == D3DSIO_SINCOS && OP_REP == D3DSIO_REP &&
              OP_ENDREP == D3DSIO_ENDREP && OP_IF == D3DSIO_IF && OP_IFC == D3DSIO_IFC &&
              OP_ELSE == D3DSIO_ELSE && OP_ENDIF == D3DSIO_ENDIF && OP_BREAK == D3DSIO_BREAK &&
              OP_BREAKC == D3DSIO_BREAKC && OP_MOVA == D3DSIO_MOVA && OP_DEFB == D3DSIO_DEFB &&
              OP_DEFI == D3DSIO_DEFI && OP_TEXKILL == D3DSIO_TEXKILL && OP_TEX == D3DSIO_TEX &&
              OP_EXPP == D3DSIO_EXPP && OP_LOGP == D3DSIO_LOGP && OP_DEF == D3DSIO_DEF &&
              OP_CMP == D3DSIO_CMP && OP_DP2ADD == D3DSIO_DP2ADD && OP_DSX == D3DSIO_DSX &&
              OP_DSY == D3DSIO_DSY && OP_TEXLDD == D3DSIO_TEXLDD && OP_SETP == D3DSIO_SETP &&
              OP_TEXLDL == D3DSIO_TEXLDL && OP_BREAKP == D3DSIO_BREAKP &&
              OP_COMMENT == D3DSIO_COMMENT && OP_END == D3DSIO_END);
// REG_ADDR and REG_TEXTURE have the same number in the platform header, so the type alone does not
// say which is meant; the shader kind decides. The MISC_ and RASTOUT_ names are register numbers
// within their type, not types.
static_assert(REG_TEMP == D3DSPR_TEMP && REG_INPUT == D3DSPR_INPUT && REG_CONST == D3DSPR_CONST &&
              REG_ADDR == D3DSPR_ADDR && REG_TEXTURE == D3DSPR_TEXTURE &&
              REG_RASTOUT == D3DSPR_RASTOUT && REG_ATTROUT == D3DSPR_ATTROUT &&
              REG_OUTPUT == D3DSPR_OUTPUT && REG_CONSTINT == D3DSPR_CONSTINT &&
              REG_COLOROUT == D3DSPR_COLOROUT && REG_DEPTHOUT == D3DSPR_DEPTHOUT &&
              REG_SAMPLER == D3DSPR_SAMPLER && REG_CONST2 == D3DSPR_CONST2 &&
              REG_CONST3 == D3DSPR_CONST3 && REG_CONST4 == D3DSPR_CONST4 &&
              REG_CONSTBOOL == D3DSPR_CONSTBOOL && REG_LOOP == D3DSPR_LOOP &&
              REG_TEMPFLOAT16 == D3DSPR_TEMPFLOAT16 && REG_MISCTYPE == D3DSPR_MISCTYPE &&
              REG_LABEL == D3DSPR_LABEL && REG_PREDICATE == D3DSPR_PREDICATE &&
              MISC_POSITION == D3DSMO_POSITION && MISC_FACE == D3DSMO_FACE &&
              RASTOUT_POSITION == D3DSRO_POSITION && RASTOUT_FOG == D3DSRO_FOG &&
              RASTOUT_POINT_SIZE == D3DSRO_POINT_SIZE);
// Our modifiers are small unshifted numbers, while the header's are already in place, so each is
// shifted before comparing: SRC_NEG is 1 and becomes 0x01000000.
static_assert((Token(SRC_NEG) << SRCMOD_SHIFT) == D3DSPSM_NEG &&
              (Token(SRC_BIAS) << SRCMOD_SHIFT) == D3DSPSM_BIAS &&
              (Token(SRC_BIASNEG) << SRCMOD_SHIFT) == D3DSPSM_BIASNEG &&
              (Token(SRC_SIGN) << SRCMOD_SHIFT) == D3DSPSM_SIGN &&
              (Token(SRC_SIGNNEG) << SRCMOD_SHIFT) == D3DSPSM_SIGNNEG &&
              (Token(SRC_COMP) << SRCMOD_SHIFT) == D3DSPSM_COMP &&
              (Token(SRC_X2) << SRCMOD_SHIFT) == D3DSPSM_X2 &&
              (Token(SRC_X2NEG) << SRCMOD_SHIFT) == D3DSPSM_X2NEG &&
              (Token(SRC_DZ) << SRCMOD_SHIFT) == D3DSPSM_DZ &&
              (Token(SRC_DW) << SRCMOD_SHIFT) == D3DSPSM_DW &&
              (Token(SRC_ABS) << SRCMOD_SHIFT) == D3DSPSM_ABS &&
              (Token(SRC_ABSNEG) << SRCMOD_SHIFT) == D3DSPSM_ABSNEG &&
              (Token(SRC_NOT) << SRCMOD_SHIFT) == D3DSPSM_NOT && SRCMOD_MASK == D3DSP_SRCMOD_MASK);
// Destination modifiers and write masks are also kept unshifted. Checking x, w and the full mask
// fixes both ends of the four-bit field: x lands on 0x00010000 and w on 0x00080000.
static_assert((Token(DST_SATURATE) << DSTMOD_SHIFT) == D3DSPDM_SATURATE &&
              (Token(DST_PARTIAL_PRECISION) << DSTMOD_SHIFT) == D3DSPDM_PARTIALPRECISION &&
              (Token(DST_CENTROID) << DSTMOD_SHIFT) == D3DSPDM_MSAMPCENTROID &&
              DSTMOD_MASK == D3DSP_DSTMOD_MASK && DSTSHIFT_MASK == D3DSP_DSTSHIFT_MASK &&
              (Token(WRITE_ALL) << WRITEMASK_SHIFT) == D3DSP_WRITEMASK_ALL &&
              (Token(WRITE_X) << WRITEMASK_SHIFT) == D3DSP_WRITEMASK_0 &&
              (Token(WRITE_W) << WRITEMASK_SHIFT) == D3DSP_WRITEMASK_3);
// These masks and shifts are what the builders and decoders rest on. The register type needs two
// of each because it is split; the identity swizzle is 0xE4 before its shift and 0x00E40000 after.
static_assert(OPCODE_MASK == D3DSI_OPCODE_MASK && LENGTH_MASK == D3DSI_INSTLENGTH_MASK &&
              LENGTH_SHIFT == D3DSI_INSTLENGTH_SHIFT && PREDICATED == D3DSHADER_INSTRUCTION_PREDICATED &&
              COISSUE == D3DSI_COISSUE && CONTROL_MASK == D3DSP_OPCODESPECIFICCONTROL_MASK &&
              COMMENT_SIZE_MASK == D3DSI_COMMENTSIZE_MASK && REGNUM_MASK == D3DSP_REGNUM_MASK &&
              REGTYPE_MASK == D3DSP_REGTYPE_MASK && REGTYPE_MASK2 == D3DSP_REGTYPE_MASK2 &&
              REGTYPE_SHIFT == D3DSP_REGTYPE_SHIFT && REGTYPE_SHIFT2 == D3DSP_REGTYPE_SHIFT2 &&
              ADDR_RELATIVE == D3DSHADER_ADDRMODE_RELATIVE && SWIZZLE_MASK == D3DSP_SWIZZLE_MASK &&
              (SWIZZLE_IDENTITY << SWIZZLE_SHIFT) == D3DSP_NOSWIZZLE &&
              (Token(TEXLD_PROJECT) << CONTROL_SHIFT) == D3DSI_TEXLD_PROJECT &&
              (Token(TEXLD_BIAS) << CONTROL_SHIFT) == D3DSI_TEXLD_BIAS);
static_assert(VS_3_0 == D3DVS_VERSION(3, 0) && PS_3_0 == D3DPS_VERSION(3, 0));
// The numbers combine as bits: greater is 1, equal is 2 and less is 4, so greater-or-equal is 3
// and not-equal is 5. They go into the control field as they are, so the order cannot be changed
// freely.
static_assert(CMP_GT == D3DSPC_GT && CMP_EQ == D3DSPC_EQ && CMP_GE == D3DSPC_GE &&
              CMP_LT == D3DSPC_LT && CMP_NE == D3DSPC_NE && CMP_LE == D3DSPC_LE);
// A dcl token holds the usage in its low bits and the index from bit 16 up: colour 1 is usage 10
// with index 1, giving 0x8001000A once bit 31 is set.
static_assert(USAGE_POSITION == D3DDECLUSAGE_POSITION && USAGE_BLENDWEIGHT == D3DDECLUSAGE_BLENDWEIGHT &&
              USAGE_BLENDINDICES == D3DDECLUSAGE_BLENDINDICES && USAGE_NORMAL == D3DDECLUSAGE_NORMAL &&
              USAGE_PSIZE == D3DDECLUSAGE_PSIZE && USAGE_TEXCOORD == D3DDECLUSAGE_TEXCOORD &&
              USAGE_TANGENT == D3DDECLUSAGE_TANGENT && USAGE_BINORMAL == D3DDECLUSAGE_BINORMAL &&
              USAGE_TESSFACTOR == D3DDECLUSAGE_TESSFACTOR && USAGE_POSITIONT == D3DDECLUSAGE_POSITIONT &&
              USAGE_COLOR == D3DDECLUSAGE_COLOR && USAGE_FOG == D3DDECLUSAGE_FOG &&
              USAGE_DEPTH == D3DDECLUSAGE_DEPTH && USAGE_SAMPLE == D3DDECLUSAGE_SAMPLE &&
              USAGEINDEX_MASK == D3DSP_DCL_USAGEINDEX_MASK && USAGE_MASK == D3DSP_DCL_USAGE_MASK);
// Texture types are shifted to bit 27 for the comparison: TEX_2D is 2 and becomes 0x10000000,
// which with bit 31 set is the 0x90000000 expected among the known encodings.
static_assert((Token(TEX_2D) << TEXTURETYPE_SHIFT) == D3DSTT_2D &&
              (Token(TEX_CUBE) << TEXTURETYPE_SHIFT) == D3DSTT_CUBE &&
              (Token(TEX_VOLUME) << TEXTURETYPE_SHIFT) == D3DSTT_VOLUME &&
              (Token(TEX_1D) << TEXTURETYPE_SHIFT) == D3DSTT_1D && TEXTURETYPE_MASK == D3DSP_TEXTURETYPE_MASK);
#endif
