// disassemble_test.cpp -- the listing of a table of instructions, the constant table comments,
// and refusal of bytecode that does not decode.
#include "deps/d3dcompiler/src/disassemble.h"

#include <gtest/gtest.h>

using namespace sm3;

namespace {

// Short names keep the instruction table below readable. The defaults describe a plain operand:
// all four components written, no modifier.
Token D(RegisterType t, unsigned n, unsigned mask = WRITE_ALL, unsigned mods = 0) {
  return dst_token(t, n, mask, mods);
}
// Source counterpart of D; by default the components are read in order and unmodified, which the
// listing shows as the bare register name.
Token S(RegisterType t, unsigned n, unsigned swz = SWIZZLE_IDENTITY, SrcModifier mod = SRC_NONE) {
  return src_token(t, n, swz, mod);
}
// Swizzles that repeat one component, xxxx and wwww; the listing shortens them to .x and .w.
const unsigned X = replicate(0), W = replicate(3);

// Wraps the body into a whole shader, version token first and OP_END last, because disassemble
// refuses a stream without its end. A refusal is recorded as a test failure and whatever text
// there is comes back.
std::string listing_of(Token version, const std::vector<Token> &body) {
  std::vector<Token> code{version};
  code.insert(code.end(), body.begin(), body.end());
  code.push_back(OP_END);
  std::string text;
  EXPECT_TRUE(disassemble(code.data(), code.size(), text));
  return text;
}

// Builds one instruction as loose tokens. control selects a variant of the opcode, such as
// TEXLD_PROJECT turning texld into texldp or CMP_LT turning if into if_lt.
std::vector<Token> ins(Opcode op, std::initializer_list<Token> params, unsigned control = 0) {
  std::vector<Token> code;
  emit(code, op, params, control);
  return code;
}

// The constant table comment of two constants: float4x4 world at c0..c3 and sampler2D tex at s1.
std::vector<Token> ctab_comment() {
  // Offsets are counted in bytes from the start of this buffer, not from the comment token. The
  // zero fill supplies the fields that are never written and the padding between the names.
  std::vector<uint8_t> b(200, 0);
  // memcpy is used because the buffer is made of bytes and a wider pointer into it need not be
  // allowed.
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { memcpy(&b[at], &v, 2); };
  // Table header: its own size 28, the creator string at 132, the shader version, two constants
  // whose infos start at 28, and the target string at 150.
  put32(0, 28), put32(4, 132), put32(8, PS_3_0), put32(12, 2), put32(16, 28), put32(24, 150);
  // constant infos at 28 and 48, type infos at 68 and 84, names at 100 and 110
  put32(28, 100), put16(32, RS_FLOAT4), put16(34, 0), put16(36, 4), put32(40, 68);
  // Second constant: name at 110, sampler register 1, one register, type info at 84. An info takes
  // 20 bytes, so this one begins at 28 + 20 = 48 and the type infos at 68.
  put32(48, 110), put16(52, RS_SAMPLER), put16(54, 1), put16(56, 1), put32(60, 84);
  // Type infos hold class, type, rows, columns and elements as 16-bit values: here a 4 by 4 float
  // matrix with one element. At 16 bytes apiece the second lies at 84 and the names can begin at
  // 100.
  put16(68, PC_MATRIX_COLUMNS), put16(70, PT_FLOAT), put16(72, 4), put16(74, 4), put16(76, 1);
  put16(84, PC_OBJECT), put16(86, PT_SAMPLER2D), put16(88, 1), put16(90, 1), put16(92, 1);
  // The lengths here and below include the closing zero, for example 5 + 1 for "world"; a reader
  // of the table finds the end of a name by it.
  memcpy(&b[100], "world", 6);
  memcpy(&b[110], "tex", 4);
  memcpy(&b[132], "Velmora HLSL", 13);
  memcpy(&b[150], "ps_3_0", 7);
  // The length in a comment token excludes the token itself: one tag plus 200 / 4 = 50 table
  // tokens makes 51. With the comment token the vector holds 52, and the table starts at index 2.
  std::vector<Token> code{comment_token(1 + 50), 0x42415443};
  code.resize(52);
  memcpy(&code[2], b.data(), 200);
  return code;
}

}  // namespace

// The expected texts fix the short forms of the listing. A full write mask is left out, and
// repeated components at the end of a swizzle collapse: y, x, z, z prints as .yxz and x, y, y, y
// as .xy. Block openers such as if b3 are listed although nothing closes them.
TEST(Disassemble, InstructionTable) {
  // One row is a single instruction: the version it is listed under, its tokens and the exact line
  // expected. An operand marked ADDR_RELATIVE must be followed at once by its address token, as in
  // v0[aL].
  struct Case {
    Token version;
    std::vector<Token> code;
    const char *text;
  } cases[] = {
      {PS_3_0, ins(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_INPUT, 0, WRITE_X | WRITE_Y)}), "dcl_texcoord v0.xy"},
      {PS_3_0, ins(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 3), D(REG_INPUT, 2, WRITE_ALL, DST_CENTROID)}), "dcl_texcoord3_centroid v2"},
      {VS_3_0, ins(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_OUTPUT, 0)}), "dcl_position o0"},
      {VS_3_0, ins(OP_DCL, {dcl_usage_token(USAGE_COLOR, 1), D(REG_OUTPUT, 4, WRITE_X)}), "dcl_color1 o4.x"},
      {PS_3_0, ins(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_MISCTYPE, MISC_POSITION, WRITE_X | WRITE_Y)}), "dcl vPos.xy"},
      {PS_3_0, ins(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_MISCTYPE, MISC_FACE)}), "dcl vFace"},
      {PS_3_0, ins(OP_DCL, {dcl_sampler_token(TEX_2D), D(REG_SAMPLER, 0)}), "dcl_2d s0"},
      {PS_3_0, ins(OP_DCL, {dcl_sampler_token(TEX_CUBE), D(REG_SAMPLER, 15)}), "dcl_cube s15"},
      {VS_3_0, ins(OP_DCL, {dcl_sampler_token(TEX_VOLUME), D(REG_SAMPLER, 3)}), "dcl_volume s3"},
      {PS_3_0, ins(OP_DEF, {D(REG_CONST, 7), float_token(1), float_token(-0.5f), float_token(0.1f), float_token(1e-10f)}), "def c7, 1, -0.5, 0.1, 1e-10"},
      {PS_3_0, ins(OP_DEF, {D(REG_CONST, 0), float_token(1e6f), float_token(-0.f), float_token(3.14159274f), float_token(65504)}), "def c0, 1000000, -0, 3.1415927, 65504"},
      {PS_3_0, ins(OP_DEFI, {D(REG_CONSTINT, 0), 4, Token(-1), 1, 0}), "defi i0, 4, -1, 1, 0"},
      {PS_3_0, ins(OP_DEFB, {D(REG_CONSTBOOL, 2), 1}), "defb b2, true"},
      {PS_3_0, ins(OP_MAD, {D(REG_TEMP, 0, WRITE_X | WRITE_W, DST_SATURATE), S(REG_TEMP, 1, swizzle(1, 0, 2, 2)), S(REG_CONST, 2, X, SRC_NEG), S(REG_INPUT, 3, SWIZZLE_IDENTITY, SRC_ABS)}), "mad_sat r0.xw, r1.yxz, -c2.x, v3_abs"},
      {PS_3_0, ins(OP_MUL, {D(REG_COLOROUT, 1, WRITE_ALL, DST_PARTIAL_PRECISION), S(REG_TEMP, 0, swizzle(3, 2, 1, 0)), S(REG_TEMP, 1, W, SRC_ABSNEG)}), "mul_pp oC1, r0.wzyx, -r1.w_abs"},
      {PS_3_0, ins(OP_MOV, {D(REG_DEPTHOUT, 0, WRITE_X), S(REG_TEMP, 0, swizzle(0, 1, 1, 1))}), "mov oDepth.x, r0.xy"},
      {PS_3_0, ins(OP_ADD, {D(REG_TEMP, 0), S(REG_INPUT, 0) | ADDR_RELATIVE, address_token(REG_LOOP), S(REG_CONST, 4) | ADDR_RELATIVE, address_token(REG_LOOP)}), "add r0, v0[aL], c4[aL]"},
      {VS_3_0, ins(OP_MOV, {D(REG_OUTPUT, 1) | ADDR_RELATIVE, address_token(REG_LOOP), S(REG_CONST, 10, X) | ADDR_RELATIVE, address_token(REG_ADDR, 2)}), "mov o1[aL], c10[a0.z].x"},
      {VS_3_0, ins(OP_MOVA, {D(REG_ADDR, 0, WRITE_X), S(REG_TEMP, 0, replicate(1))}), "mova a0.x, r0.y"},
      {PS_3_0, ins(OP_DP2ADD, {D(REG_TEMP, 0, WRITE_X), S(REG_TEMP, 1), S(REG_CONST, 0), S(REG_CONST, 1, X)}), "dp2add r0.x, r1, c0, c1.x"},
      {PS_3_0, ins(OP_SINCOS, {D(REG_TEMP, 2, WRITE_X | WRITE_Y), S(REG_TEMP, 0, W)}), "sincos r2.xy, r0.w"},
      {PS_3_0, ins(OP_TEX, {D(REG_TEMP, 0), S(REG_INPUT, 0), S(REG_SAMPLER, 1)}), "texld r0, v0, s1"},
      {PS_3_0, ins(OP_TEX, {D(REG_TEMP, 0), S(REG_INPUT, 0), S(REG_SAMPLER, 1)}, TEXLD_PROJECT), "texldp r0, v0, s1"},
      {PS_3_0, ins(OP_TEX, {D(REG_TEMP, 0), S(REG_INPUT, 0), S(REG_SAMPLER, 1)}, TEXLD_BIAS), "texldb r0, v0, s1"},
      {VS_3_0, ins(OP_TEXLDL, {D(REG_TEMP, 0), S(REG_TEMP, 1), S(REG_SAMPLER, 0, swizzle(0, 0, 0, 3))}), "texldl r0, r1, s0.xxxw"},
      {PS_3_0, ins(OP_TEXKILL, {D(REG_TEMP, 3, WRITE_X | WRITE_Y | WRITE_Z)}), "texkill r3.xyz"},
      {PS_3_0, ins(OP_DSX, {D(REG_TEMP, 0, WRITE_X | WRITE_Y), S(REG_INPUT, 1)}), "dsx r0.xy, v1"},
      {PS_3_0, ins(OP_IF, {S(REG_CONSTBOOL, 3)}), "if b3"},
      {PS_3_0, ins(OP_IF, {S(REG_CONSTBOOL, 3, SWIZZLE_IDENTITY, SRC_NOT)}), "if !b3"},
      {PS_3_0, ins(OP_IFC, {S(REG_TEMP, 0, X), S(REG_CONST, 0, X, SRC_NEG)}, CMP_LT), "if_lt r0.x, -c0.x"},
      {PS_3_0, ins(OP_BREAKC, {S(REG_TEMP, 0, W), S(REG_CONST, 1, X)}, CMP_GE), "break_ge r0.w, c1.x"},
      {PS_3_0, ins(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 1)}), "loop aL, i1"},
      {PS_3_0, ins(OP_REP, {S(REG_CONSTINT, 0)}), "rep i0"},
      {PS_3_0, ins(OP_ENDREP, {}), "endrep"},
      {PS_3_0, ins(OP_BREAK, {}), "break"},
      {PS_3_0, ins(OP_ELSE, {}), "else"},
      {VS_3_0, ins(OP_M4x4, {D(REG_OUTPUT, 0), S(REG_INPUT, 0), S(REG_CONST, 0)}), "m4x4 o0, v0, c0"},
      {PS_3_0, ins(OP_CMP, {D(REG_TEMP, 0), S(REG_TEMP, 1, SWIZZLE_IDENTITY, SRC_NEG), S(REG_CONST, 0), S(REG_CONST, 1)}), "cmp r0, -r1, c0, c1"},
      {PS_3_0, ins(OP_NRM, {D(REG_TEMP, 0, WRITE_X | WRITE_Y | WRITE_Z), S(REG_TEMP, 1)}), "nrm r0.xyz, r1"},
      {PS_3_0, ins(OP_POW, {D(REG_TEMP, 0, WRITE_X), S(REG_TEMP, 1, X, SRC_ABS), S(REG_CONST, 0, replicate(2))}), "pow r0.x, r1.x_abs, c0.z"},
  };
  for (const Case &c : cases) {
    std::string text = listing_of(c.version, c.code);
    std::string version = c.version == PS_3_0 ? "    ps_3_0\n" : "    vs_3_0\n";
    // With no constant table in the stream the version line comes first, so it is compared at the
    // very start.
    EXPECT_EQ(text.substr(0, version.size()), version) << c.text;
    // The newlines on both sides force a match of the whole line; without them "mov oC0, c0" would
    // also be found inside "mov oC0, c0.x".
    EXPECT_NE(text.find("\n    " + std::string(c.text) + "\n"), std::string::npos) << text;
  }
}

// Slots count what the instructions cost, never dcl, def or comments.
TEST(Disassemble, SlotCount) {
  // The expected 10 is 8 for sincos, 1 for texld and 1 for mov; the dcl, the def and the two-token
  // comment add nothing.
  std::vector<Token> body;
  for (auto part : {ins(OP_DCL, {dcl_sampler_token(TEX_2D), D(REG_SAMPLER, 0)}),
                    ins(OP_DEF, {D(REG_CONST, 0), 0, 0, 0, 0}), std::vector<Token>{comment_token(2), 1, 2},
                    ins(OP_SINCOS, {D(REG_TEMP, 0, WRITE_X), S(REG_TEMP, 0, X)}),
                    ins(OP_TEX, {D(REG_TEMP, 0), S(REG_TEMP, 0), S(REG_SAMPLER, 0)}),
                    ins(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)})})
    body.insert(body.end(), part.begin(), part.end());
  std::string text = listing_of(PS_3_0, body);
  const std::string last = "// approximately 10 instruction slots used\n";
  // Must hold before the substr below, since the unsigned subtraction would wrap for a shorter
  // text.
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

TEST(Disassemble, ConstantTableComments) {
  // The table comment sits right after the version token, ahead of the instructions. One stream is
  // used for both readers, so the parsed constants and the printed header are checked against the
  // same bytes.
  std::vector<Token> code{PS_3_0};
  std::vector<Token> ctab = ctab_comment();
  code.insert(code.end(), ctab.begin(), ctab.end());
  emit(code, OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 0)});
  code.push_back(OP_END);
  std::vector<ConstantDesc> constants;
  std::string creator;
  ASSERT_TRUE(read_constant_table(code.data(), code.size(), constants, &creator));
  EXPECT_EQ(creator, "Velmora HLSL");
  // Asserted because the checks that follow index both entries.
  ASSERT_EQ(constants.size(), 2u);
  EXPECT_EQ(constants[0].name, "world");
  EXPECT_EQ(constants[0].count, 4u);
  EXPECT_EQ(constants[1].set, RS_SAMPLER);
  EXPECT_EQ(constants[1].index, 1u);
  std::string text;
  ASSERT_TRUE(disassemble(code.data(), code.size(), text));
  // Compared in full, so spacing, the order of the table and the type names are all fixed. The
  // matrix fills c0 to c3 and is therefore listed as c0 with size 4; the comment adds no slot to
  // the mov.
  EXPECT_EQ(text,
            "//\n"
            "// Generated by Velmora HLSL\n"
            "//\n"
            "// Parameters:\n"
            "//\n"
            "//   float4x4 world;\n"
            "//   sampler2D tex;\n"
            "//\n"
            "//\n"
            "// Registers:\n"
            "//\n"
            "//   Name         Reg   Size\n"
            "//   ------------ ----- ----\n"
            "//   world        c0       4\n"
            "//   tex          s1       1\n"
            "//\n"
            "\n"
            "    ps_3_0\n"
            "    mov oC0, c0\n"
            "\n"
            "// approximately 1 instruction slots used\n");
}

TEST(Disassemble, RefusesBrokenBytecode) {
  // Six tokens: version at 0, add at 1, its three operands at 2 to 4 and OP_END at 5. The cases
  // below each damage a copy in one place.
  std::vector<Token> good{PS_3_0};
  emit(good, OP_ADD, {D(REG_TEMP, 0), S(REG_TEMP, 1), S(REG_TEMP, 2)});
  good.push_back(OP_END);
  std::vector<Token> ctab{PS_3_0};
  std::vector<Token> comment = ctab_comment();
  ctab.insert(ctab.end(), comment.begin(), comment.end());
  ctab.push_back(OP_END);
  // "cut instruction" drops OP_END and the last operand, so the length of add runs past the end.
  // "too long" raises that length from 3 to 4, so add swallows OP_END. The relative case has
  // length 2, which leaves no room for an address token.
  struct Case {
    const char *name;
    std::vector<Token> code;
  } cases[] = {
      {"no end", std::vector<Token>(good.begin(), good.end() - 1)},
      {"cut instruction", std::vector<Token>(good.begin(), good.end() - 2)},
      {"too long", [&] { auto c = good; c[1] += 1u << LENGTH_SHIFT; return c; }()},
      {"unknown opcode", [&] { auto c = good; c[1] = (c[1] & ~OPCODE_MASK) | 77; return c; }()},
      {"comment past end", {PS_3_0, comment_token(100), OP_END}},
      {"not a shader", {0x12345678, OP_END}},
      {"relative without address", {PS_3_0, instruction_token(OP_MOV, 2), D(REG_TEMP, 0), S(REG_CONST, 0) | ADDR_RELATIVE, OP_END}},
  };
  for (const Case &c : cases) {
    std::string text;
    EXPECT_FALSE(disassemble(c.code.data(), c.code.size(), text)) << c.name;
  }
  // A constant table whose name offset points outside it is not read.
  std::vector<ConstantDesc> constants;
  // The intact table has to be read first, so that the refusal below can be put down to the one
  // changed offset.
  ASSERT_TRUE(read_constant_table(ctab.data(), ctab.size(), constants));
  // Index 2 is the tag and 3 the first table token; byte 28 is token 28 / 4 = 7 after that. The
  // table has 200 bytes, so 5000 is far outside.
  ctab[2 + 1 + 7] = 5000;  // first constant's name offset (byte 28 of the table)
  EXPECT_FALSE(read_constant_table(ctab.data(), ctab.size(), constants));
}
