// sm3.h -- the shader model 3 bytecode format (vs_3_0/ps_3_0) as token builders and decoders.
//
// A shader is a stream of 32-bit tokens: a version token, then instructions, then the end token.
// An instruction is one instruction token (opcode in bits 0-15, opcode-specific control in
// 16-23, count of following tokens in 24-27) and its parameter tokens (bit 31 set): the
// destination first, then the sources; a relative-addressed parameter is followed by one
// more token naming the address register. A comment token (opcode 0xFFFE) carries its
// length in bits 16-30 and is followed by that many free tokens (the constant table).
//
// The values are those of d3d9types.h (D3DSIO_*, D3DSPR_*, D3DSPSM_*, D3DSPDM_*, D3DSTT_*,
// D3DDECLUSAGE_*, D3DSPC_*); that header needs windows.h, so the portable compiler repeats
// them here under its own names. The Windows tree's tests check every one against it.
#pragma once
#include <stdint.h>
#include <string.h>
#include <initializer_list>
#include <vector>

namespace sm3 {

typedef uint32_t Token;

// ---- version token ----
enum ShaderType { VERTEX_SHADER = 0xFFFE, PIXEL_SHADER = 0xFFFF };

constexpr Token version_token(ShaderType type, unsigned major, unsigned minor) {
  return Token(type) << 16 | major << 8 | minor;
}
constexpr Token VS_3_0 = version_token(VERTEX_SHADER, 3, 0);
constexpr Token PS_3_0 = version_token(PIXEL_SHADER, 3, 0);
constexpr ShaderType version_type(Token version) { return ShaderType(version >> 16); }
constexpr unsigned version_major(Token version) { return version >> 8 & 0xFF; }
constexpr unsigned version_minor(Token version) { return version & 0xFF; }

// ---- instruction token ----
enum Opcode {
  OP_NOP = 0, OP_MOV = 1, OP_ADD = 2, OP_SUB = 3, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6,
  OP_RSQ = 7, OP_DP3 = 8, OP_DP4 = 9, OP_MIN = 10, OP_MAX = 11, OP_SLT = 12, OP_SGE = 13,
  OP_EXP = 14, OP_LOG = 15, OP_LIT = 16, OP_DST = 17, OP_LRP = 18, OP_FRC = 19,
  OP_M4x4 = 20, OP_M4x3 = 21, OP_M3x4 = 22, OP_M3x3 = 23, OP_M3x2 = 24,
  OP_CALL = 25, OP_CALLNZ = 26, OP_LOOP = 27, OP_RET = 28, OP_ENDLOOP = 29, OP_LABEL = 30,
  OP_DCL = 31, OP_POW = 32, OP_CRS = 33, OP_SGN = 34, OP_ABS = 35, OP_NRM = 36,
  OP_SINCOS = 37, OP_REP = 38, OP_ENDREP = 39, OP_IF = 40, OP_IFC = 41, OP_ELSE = 42,
  OP_ENDIF = 43, OP_BREAK = 44, OP_BREAKC = 45, OP_MOVA = 46, OP_DEFB = 47, OP_DEFI = 48,
  OP_TEXKILL = 65, OP_EXPP = 78, OP_LOGP = 79, OP_DEF = 81, OP_CMP = 88, OP_DP2ADD = 90,
  OP_DSX = 91, OP_DSY = 92, OP_TEXLDD = 93, OP_SETP = 94, OP_TEXLDL = 95, OP_BREAKP = 96,
  OP_TEX = 66,  // texld (texldp and texldb by its control bits)
  OP_COMMENT = 0xFFFE, OP_END = 0xFFFF,
};

constexpr Token OPCODE_MASK = 0x0000FFFF;
constexpr unsigned CONTROL_SHIFT = 16;
constexpr Token CONTROL_MASK = 0x00FF0000;
constexpr unsigned LENGTH_SHIFT = 24;
constexpr Token LENGTH_MASK = 0x0F000000;
constexpr Token PREDICATED = 1u << 28;
constexpr Token COISSUE = 1u << 30;
constexpr unsigned COMMENT_SIZE_SHIFT = 16;
constexpr Token COMMENT_SIZE_MASK = 0x7FFF0000;

// Comparison of ifc, breakc and setp, in the control bits.
enum Comparison { CMP_GT = 1, CMP_EQ = 2, CMP_GE = 3, CMP_LT = 4, CMP_NE = 5, CMP_LE = 6 };
// Control bits of OP_TEX: texldp divides by w, texldb biases the level by w.
enum TexldControl { TEXLD_PLAIN = 0, TEXLD_PROJECT = 1, TEXLD_BIAS = 2 };

// `length` counts the tokens after the instruction token.
constexpr Token instruction_token(Opcode op, unsigned length, unsigned control = 0) {
  return Token(op) | control << CONTROL_SHIFT | length << LENGTH_SHIFT;
}
constexpr Opcode opcode_of(Token t) { return Opcode(t & OPCODE_MASK); }
constexpr unsigned control_of(Token t) { return (t & CONTROL_MASK) >> CONTROL_SHIFT; }
constexpr unsigned length_of(Token t) { return (t & LENGTH_MASK) >> LENGTH_SHIFT; }
constexpr Token comment_token(unsigned dwords) {
  return OP_COMMENT | (dwords << COMMENT_SIZE_SHIFT & COMMENT_SIZE_MASK);
}
constexpr unsigned comment_size(Token t) { return (t & COMMENT_SIZE_MASK) >> COMMENT_SIZE_SHIFT; }
// Tokens after this instruction or comment token, up to the next one.
constexpr unsigned following_tokens(Token t) {
  return opcode_of(t) == OP_COMMENT ? comment_size(t) : opcode_of(t) == OP_END ? 0 : length_of(t);
}

// ---- registers (parameter tokens) ----
enum RegisterType {
  REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_ADDR = 3, REG_TEXTURE = 3, REG_RASTOUT = 4,
  REG_ATTROUT = 5, REG_OUTPUT = 6, REG_CONSTINT = 7, REG_COLOROUT = 8, REG_DEPTHOUT = 9,
  REG_SAMPLER = 10, REG_CONST2 = 11, REG_CONST3 = 12, REG_CONST4 = 13, REG_CONSTBOOL = 14,
  REG_LOOP = 15, REG_TEMPFLOAT16 = 16, REG_MISCTYPE = 17, REG_LABEL = 18, REG_PREDICATE = 19,
};
// Register numbers of REG_MISCTYPE (pixel shader inputs) and REG_RASTOUT (vs_2_x outputs).
enum MiscType { MISC_POSITION = 0, MISC_FACE = 1 };
enum RastOut { RASTOUT_POSITION = 0, RASTOUT_FOG = 1, RASTOUT_POINT_SIZE = 2 };

constexpr Token PARAM_BIT = 0x80000000;
constexpr Token REGNUM_MASK = 0x000007FF;
// The register type is split: bits 0-2 in token bits 28-30, bits 3-4 in token bits 11-12.
constexpr unsigned REGTYPE_SHIFT = 28;
constexpr Token REGTYPE_MASK = 0x70000000;
constexpr unsigned REGTYPE_SHIFT2 = 8;
constexpr Token REGTYPE_MASK2 = 0x00001800;
constexpr Token ADDR_RELATIVE = 1u << 13;  // followed by an address token (a0 or aL)

constexpr Token register_token(RegisterType type, unsigned number) {
  return PARAM_BIT | (Token(type) << REGTYPE_SHIFT & REGTYPE_MASK) |
         (Token(type) << REGTYPE_SHIFT2 & REGTYPE_MASK2) | (number & REGNUM_MASK);
}
constexpr RegisterType register_type(Token t) {
  return RegisterType((t & REGTYPE_MASK) >> REGTYPE_SHIFT | (t & REGTYPE_MASK2) >> REGTYPE_SHIFT2);
}
constexpr unsigned register_number(Token t) { return t & REGNUM_MASK; }
constexpr bool is_relative(Token t) { return (t & ADDR_RELATIVE) != 0; }

// ---- destination parameter ----
enum WriteMask { WRITE_X = 1, WRITE_Y = 2, WRITE_Z = 4, WRITE_W = 8, WRITE_ALL = 15 };
enum DstModifier { DST_SATURATE = 1, DST_PARTIAL_PRECISION = 2, DST_CENTROID = 4 };
constexpr unsigned WRITEMASK_SHIFT = 16;
constexpr Token WRITEMASK_MASK = 0x000F0000;
constexpr unsigned DSTMOD_SHIFT = 20;
constexpr Token DSTMOD_MASK = 0x00F00000;
constexpr unsigned DSTSHIFT_SHIFT = 24;  // signed 4-bit result shift (ps_1_x only)
constexpr Token DSTSHIFT_MASK = 0x0F000000;

// `mask` is a WriteMask combination, `modifiers` a DstModifier combination.
constexpr Token dst_token(RegisterType type, unsigned number, unsigned mask = WRITE_ALL,
                          unsigned modifiers = 0) {
  return register_token(type, number) | mask << WRITEMASK_SHIFT | modifiers << DSTMOD_SHIFT;
}
constexpr unsigned write_mask(Token t) { return (t & WRITEMASK_MASK) >> WRITEMASK_SHIFT; }
constexpr unsigned dst_modifiers(Token t) { return (t & DSTMOD_MASK) >> DSTMOD_SHIFT; }
constexpr int dst_shift(Token t) {
  return int((t & DSTSHIFT_MASK) >> DSTSHIFT_SHIFT ^ 8) - 8;
}

// ---- source parameter ----
// A swizzle is 8 bits, two per result component, each naming the source component 0-3.
constexpr unsigned swizzle(unsigned x, unsigned y, unsigned z, unsigned w) {
  return x | y << 2 | z << 4 | w << 6;
}
constexpr unsigned replicate(unsigned c) { return swizzle(c, c, c, c); }
constexpr unsigned SWIZZLE_IDENTITY = swizzle(0, 1, 2, 3);
constexpr unsigned swizzle_component(unsigned swz, unsigned i) { return swz >> 2 * i & 3; }

enum SrcModifier {
  SRC_NONE = 0, SRC_NEG = 1, SRC_BIAS = 2, SRC_BIASNEG = 3, SRC_SIGN = 4, SRC_SIGNNEG = 5,
  SRC_COMP = 6, SRC_X2 = 7, SRC_X2NEG = 8, SRC_DZ = 9, SRC_DW = 10, SRC_ABS = 11,
  SRC_ABSNEG = 12, SRC_NOT = 13,
};
constexpr unsigned SWIZZLE_SHIFT = 16;
constexpr Token SWIZZLE_MASK = 0x00FF0000;
constexpr unsigned SRCMOD_SHIFT = 24;
constexpr Token SRCMOD_MASK = 0x0F000000;

constexpr Token src_token(RegisterType type, unsigned number, unsigned swz = SWIZZLE_IDENTITY,
                          SrcModifier mod = SRC_NONE) {
  return register_token(type, number) | swz << SWIZZLE_SHIFT | Token(mod) << SRCMOD_SHIFT;
}
constexpr unsigned swizzle_of(Token t) { return (t & SWIZZLE_MASK) >> SWIZZLE_SHIFT; }
constexpr SrcModifier src_modifier(Token t) { return SrcModifier((t & SRCMOD_MASK) >> SRCMOD_SHIFT); }
// The token after a relative parameter: a0.c or aL (component c of the address register).
constexpr Token address_token(RegisterType type, unsigned component = 0) {
  return src_token(type, 0, replicate(component));
}

// ---- dcl ----
// dcl is followed by a usage token (inputs and outputs) or a texture-type token (samplers),
// then the declared register as a destination token.
enum Usage {
  USAGE_POSITION = 0, USAGE_BLENDWEIGHT = 1, USAGE_BLENDINDICES = 2, USAGE_NORMAL = 3,
  USAGE_PSIZE = 4, USAGE_TEXCOORD = 5, USAGE_TANGENT = 6, USAGE_BINORMAL = 7,
  USAGE_TESSFACTOR = 8, USAGE_POSITIONT = 9, USAGE_COLOR = 10, USAGE_FOG = 11, USAGE_DEPTH = 12,
  USAGE_SAMPLE = 13,
};
enum TextureType { TEX_UNKNOWN = 0, TEX_1D = 1, TEX_2D = 2, TEX_CUBE = 3, TEX_VOLUME = 4 };
constexpr Token USAGE_MASK = 0x0000000F;
constexpr unsigned USAGEINDEX_SHIFT = 16;
constexpr Token USAGEINDEX_MASK = 0x000F0000;
constexpr unsigned TEXTURETYPE_SHIFT = 27;
constexpr Token TEXTURETYPE_MASK = 0x78000000;

constexpr Token dcl_usage_token(Usage usage, unsigned index = 0) {
  return PARAM_BIT | usage | (index << USAGEINDEX_SHIFT & USAGEINDEX_MASK);
}
constexpr Token dcl_sampler_token(TextureType type) {
  return PARAM_BIT | Token(type) << TEXTURETYPE_SHIFT;
}
constexpr Usage usage_of(Token t) { return Usage(t & USAGE_MASK); }
constexpr unsigned usage_index_of(Token t) { return (t & USAGEINDEX_MASK) >> USAGEINDEX_SHIFT; }
constexpr TextureType texture_type_of(Token t) {
  return TextureType((t & TEXTURETYPE_MASK) >> TEXTURETYPE_SHIFT);
}

// ---- def ----
inline Token float_token(float f) {
  Token t;
  memcpy(&t, &f, 4);
  return t;
}
inline float token_float(Token t) {
  float f;
  memcpy(&f, &t, 4);
  return f;
}

// ---- opcode table ----
// dsts/srcs: parameter counts in vs_3_0/ps_3_0 (dcl counts its usage token as a source).
// slots: instruction slots used, as the instruction reference lists them.
// shaders: IN_VS | IN_PS, the shader types that have the instruction.
enum { IN_VS = 1, IN_PS = 2, IN_BOTH = 3 };
struct OpcodeInfo {
  Opcode op;
  const char *name;
  uint8_t dsts, srcs, slots;
  uint8_t shaders;
};

inline constexpr OpcodeInfo opcode_table[] = {
    {OP_NOP, "nop", 0, 0, 1, IN_BOTH},
    {OP_MOV, "mov", 1, 1, 1, IN_BOTH},
    {OP_ADD, "add", 1, 2, 1, IN_BOTH},
    {OP_SUB, "sub", 1, 2, 1, IN_BOTH},
    {OP_MAD, "mad", 1, 3, 1, IN_BOTH},
    {OP_MUL, "mul", 1, 2, 1, IN_BOTH},
    {OP_RCP, "rcp", 1, 1, 1, IN_BOTH},
    {OP_RSQ, "rsq", 1, 1, 1, IN_BOTH},
    {OP_DP3, "dp3", 1, 2, 1, IN_BOTH},
    {OP_DP4, "dp4", 1, 2, 1, IN_BOTH},
    {OP_MIN, "min", 1, 2, 1, IN_BOTH},
    {OP_MAX, "max", 1, 2, 1, IN_BOTH},
    {OP_SLT, "slt", 1, 2, 1, IN_BOTH},
    {OP_SGE, "sge", 1, 2, 1, IN_BOTH},
    {OP_EXP, "exp", 1, 1, 1, IN_BOTH},
    {OP_LOG, "log", 1, 1, 1, IN_BOTH},
    {OP_LIT, "lit", 1, 1, 3, IN_VS},
    {OP_DST, "dst", 1, 2, 1, IN_VS},
    {OP_LRP, "lrp", 1, 3, 2, IN_BOTH},
    {OP_FRC, "frc", 1, 1, 1, IN_BOTH},
    {OP_M4x4, "m4x4", 1, 2, 4, IN_BOTH},
    {OP_M4x3, "m4x3", 1, 2, 3, IN_BOTH},
    {OP_M3x4, "m3x4", 1, 2, 4, IN_BOTH},
    {OP_M3x3, "m3x3", 1, 2, 3, IN_BOTH},
    {OP_M3x2, "m3x2", 1, 2, 2, IN_BOTH},
    {OP_CALL, "call", 0, 1, 2, IN_BOTH},
    {OP_CALLNZ, "callnz", 0, 2, 3, IN_BOTH},
    {OP_LOOP, "loop", 0, 2, 3, IN_BOTH},
    {OP_RET, "ret", 0, 0, 1, IN_BOTH},
    {OP_ENDLOOP, "endloop", 0, 0, 2, IN_BOTH},
    {OP_LABEL, "label", 0, 1, 0, IN_BOTH},
    {OP_DCL, "dcl", 1, 1, 0, IN_BOTH},
    {OP_POW, "pow", 1, 2, 3, IN_BOTH},
    {OP_CRS, "crs", 1, 2, 2, IN_BOTH},
    {OP_SGN, "sgn", 1, 3, 3, IN_VS},
    {OP_ABS, "abs", 1, 1, 1, IN_BOTH},
    {OP_NRM, "nrm", 1, 1, 3, IN_BOTH},
    {OP_SINCOS, "sincos", 1, 1, 8, IN_BOTH},
    {OP_REP, "rep", 0, 1, 3, IN_BOTH},
    {OP_ENDREP, "endrep", 0, 0, 2, IN_BOTH},
    {OP_IF, "if", 0, 1, 3, IN_BOTH},
    {OP_IFC, "if", 0, 2, 3, IN_BOTH},
    {OP_ELSE, "else", 0, 0, 1, IN_BOTH},
    {OP_ENDIF, "endif", 0, 0, 1, IN_BOTH},
    {OP_BREAK, "break", 0, 0, 1, IN_BOTH},
    {OP_BREAKC, "break", 0, 2, 3, IN_BOTH},
    {OP_MOVA, "mova", 1, 1, 1, IN_VS},
    {OP_DEFB, "defb", 1, 1, 0, IN_BOTH},
    {OP_DEFI, "defi", 1, 4, 0, IN_BOTH},
    {OP_TEXKILL, "texkill", 1, 0, 2, IN_PS},
    {OP_TEX, "texld", 1, 2, 1, IN_PS},
    {OP_EXPP, "expp", 1, 1, 1, IN_VS},
    {OP_LOGP, "logp", 1, 1, 1, IN_VS},
    {OP_DEF, "def", 1, 4, 0, IN_BOTH},
    {OP_CMP, "cmp", 1, 3, 1, IN_PS},
    {OP_DP2ADD, "dp2add", 1, 3, 2, IN_PS},
    {OP_DSX, "dsx", 1, 1, 2, IN_PS},
    {OP_DSY, "dsy", 1, 1, 2, IN_PS},
    {OP_TEXLDD, "texldd", 1, 4, 3, IN_PS},
    {OP_SETP, "setp", 1, 2, 1, IN_BOTH},
    {OP_TEXLDL, "texldl", 1, 2, 2, IN_BOTH},
    {OP_BREAKP, "breakp", 0, 1, 3, IN_BOTH},
};

// The entry of an opcode, or null for one outside vs_3_0/ps_3_0 (and for comment and end).
inline const OpcodeInfo *opcode_info(unsigned op) {
  for (const OpcodeInfo &info : opcode_table)
    if (unsigned(info.op) == op) return &info;
  return nullptr;
}

// ---- writing ----
// Appends an instruction with its length filled in from its parameters.
inline void emit(std::vector<Token> &code, Opcode op, std::initializer_list<Token> params,
                 unsigned control = 0) {
  code.push_back(instruction_token(op, unsigned(params.size()), control));
  code.insert(code.end(), params);
}

}  // namespace sm3
