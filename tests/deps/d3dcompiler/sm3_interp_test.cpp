// sm3_interp_test.cpp -- the interpreter on hand-assembled shaders: every instruction, the
// modifiers, flow control with aL and a0, texture fetches, texkill, derivatives, and refusals.
#include "tests/deps/d3dcompiler/sm3_interp.h"

#include <math.h>

#include <gtest/gtest.h>

using namespace sm3;

namespace {

// Assembles small vs_3_0 and ps_3_0 shaders token by token, runs each on a Machine and compares
// the output registers, depth or kill flag with values worked out by hand. Asm collects the
// tokens, starting with the version and closing with the end token, and D and S shorten the
// building of operands. A test fills constants, inputs or a sampler callback, calls run, and
// asserts that it succeeded before reading results, so a refusal prints m.error. The last test
// turns this round: there run must return false with an exact message.
Token D(RegisterType t, unsigned n, unsigned mask = WRITE_ALL, unsigned mods = 0) {
  return dst_token(t, n, mask, mods);
}
// A relative operand takes two tokens: this one with ADDR_RELATIVE or-ed in, then an address_token
// naming a0 or aL. Both must stand in the parameter list, since both count towards the
// instruction's length.
Token S(RegisterType t, unsigned n, unsigned swz = SWIZZLE_IDENTITY, SrcModifier mod = SRC_NONE) {
  return src_token(t, n, swz, mod);
}
// Replicate swizzles that feed one component to all four. Scalar instructions such as rcp are
// refused without one, as the last test checks.
const unsigned X = replicate(0), Y = replicate(1), Z = replicate(2), W = replicate(3);

struct Asm {
  std::vector<Token> code;
  explicit Asm(Token version) : code{version} {}
  // Appends one instruction through emit, which works out the length from params. Control carries
  // the comparison of ifc and breakc or the texld variant. Returning the object lets a shader be
  // written as one chain.
  Asm &op(Opcode o, std::initializer_list<Token> params, unsigned control = 0) {
    emit(code, o, params, control);
    return *this;
  }
  // Appends the end token to the stored code itself and returns a copy, so call it once per Asm: a
  // second call would add a second end token. Tests that run one shader several times keep the
  // returned vector.
  std::vector<Token> done() {
    code.push_back(OP_END);
    return code;
  }
};

Vec4 v4(float x, float y, float z, float w) { return Vec4{x, y, z, w}; }

// Compares with a tolerance of 1e-5, scaled by the wanted value once that exceeds 1: for 336 the
// slack is about 0.0034. Infinity needs the exact comparison, because infinity minus infinity is
// NaN and would fail any nearness check.
void expect_vec(const Vec4 &got, const Vec4 &want, const char *what) {
  for (unsigned k = 0; k < 4; ++k) {
    if (isinf(want[k])) {
      EXPECT_EQ(got[k], want[k]) << what << " component " << k;
    } else {
      EXPECT_NEAR(got[k], want[k], 1e-5f * fmaxf(1.0f, fabsf(want[k]))) << what << " component " << k;
    }
  }
}

}  // namespace

// r0 = op(c0, c1, c2) in a pixel shader (vertex shader for vs-only instructions), r0 starting
// at (9,9,9,9), written to oC0 (o0).
// c0 = (1,-2,3,4) unless the case gives its own, c1 = (4,3,0.5,-1), c2 = (0.5,2,0,-6).
TEST(Sm3Interp, Arithmetic) {
  // Rows that set a mask must also fill the c0 slot before it, and they pass this value. It has to
  // equal the default of Case::c0, which repeats the numbers because a local struct cannot use a
  // local variable of the enclosing function.
  const Vec4 standard = v4(1, -2, 3, 4);
  struct Case {
    const char *name;
    Opcode op;
    // Number of source operands, taken from c0 upwards. For sgn it is 3 although only c0 decides
    // the result: the other two are the scratch operands its encoding requires.
    unsigned srcs;
    Vec4 want;
    std::vector<unsigned> swz = {};  // identity where not given
    Vec4 c0 = v4(1, -2, 3, 4);
    // Components outside the mask must keep the 9 that r0 starts with: crs writes xyz and expects
    // w = 9, sincos writes xy and expects 9 in z and w.
    unsigned mask = WRITE_ALL;
  } cases[] = {
      {"add", OP_ADD, 2, v4(5, 1, 3.5f, 3)},
      {"sub", OP_SUB, 2, v4(-3, -5, 2.5f, 5)},
      {"mul", OP_MUL, 2, v4(4, -6, 1.5f, -4)},
      {"mad", OP_MAD, 3, v4(4.5f, -4, 1.5f, -10)},
      {"min", OP_MIN, 2, v4(1, -2, 0.5f, -1)},
      {"max", OP_MAX, 2, v4(4, 3, 3, 4)},
      {"slt", OP_SLT, 2, v4(1, 1, 0, 0)},
      {"sge", OP_SGE, 2, v4(0, 0, 1, 1)},
      {"abs", OP_ABS, 1, v4(1, 2, 3, 4)},
      {"frc", OP_FRC, 1, v4(0.25f, 0.75f, 0, 0.5f), {}, v4(1.25f, -1.25f, 7, -0.5f)},
      {"cmp", OP_CMP, 3, v4(4, 2, 0.5f, -6), {}, v4(0, -2, 3, -0.5f)},
      {"lrp", OP_LRP, 3, v4(4, 0, 1.5f, 14)},
      {"sgn", OP_SGN, 3, v4(1, -1, 0, 1), {}, v4(5, -0.5f, 0, 2)},
      {"dp3", OP_DP3, 2, v4(-0.5f, -0.5f, -0.5f, -0.5f)},
      {"dp4", OP_DP4, 2, v4(-4.5f, -4.5f, -4.5f, -4.5f)},
      {"dp2add", OP_DP2ADD, 3, v4(-1.5f, -1.5f, -1.5f, -1.5f), {SWIZZLE_IDENTITY, SWIZZLE_IDENTITY, X}},
      {"rcp", OP_RCP, 1, v4(-0.5f, -0.5f, -0.5f, -0.5f), {Y}},
      {"rcp of zero", OP_RCP, 1, v4(INFINITY, INFINITY, INFINITY, INFINITY), {X}, v4(0, 0, 0, 0)},
      {"rsq", OP_RSQ, 1, v4(0.5f, 0.5f, 0.5f, 0.5f), {W}},
      {"rsq of negative", OP_RSQ, 1, v4(0.5f, 0.5f, 0.5f, 0.5f), {W}, v4(0, 0, 0, -4)},
      {"exp", OP_EXP, 1, v4(8, 8, 8, 8), {Z}},
      {"log", OP_LOG, 1, v4(2, 2, 2, 2), {W}},
      {"log of negative", OP_LOG, 1, v4(1, 1, 1, 1), {Y}},
      {"pow", OP_POW, 2, v4(8, 8, 8, 8), {Y, Y}},
      {"nrm", OP_NRM, 1, v4(1 / sqrtf(14), -2 / sqrtf(14), 3 / sqrtf(14), 4 / sqrtf(14))},
      {"crs", OP_CRS, 2, v4(-10, 11.5f, 11, 9), {}, standard, WRITE_X | WRITE_Y | WRITE_Z},
      {"sincos", OP_SINCOS, 1, v4(cosf(1), sinf(1), 9, 9), {X}, standard, WRITE_X | WRITE_Y},
      {"lit", OP_LIT, 1, v4(1, 3, 8, 1), {}, v4(3, 2, 0, 3)},
      {"lit facing away", OP_LIT, 1, v4(1, 0, 0, 1), {}, v4(-1, 2, 0, 3)},
      {"dst", OP_DST, 2, v4(1, -6, 3, -1)},
  };
  for (const Case &c : cases) {
    // Instructions known to both shader kinds run as pixel shaders; the rest, such as sgn and lit,
    // need vs_3_0, since run refuses an instruction foreign to the version. The same flag later
    // picks the output register to write and to read.
    bool ps = opcode_info(c.op)->shaders & IN_PS;
    Asm a(ps ? PS_3_0 : VS_3_0);
    a.op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 3)});
    std::vector<Token> params{D(REG_TEMP, 0, c.mask)};
    for (unsigned k = 0; k < c.srcs; ++k)
      params.push_back(S(REG_CONST, k, k < c.swz.size() ? c.swz[k] : SWIZZLE_IDENTITY));
    // The operand count varies by row, and Asm::op takes only a braced list, so the instruction
    // token is built by hand. Its length counts the destination and sources but not itself: mad
    // gives 4.
    a.code.push_back(instruction_token(c.op, unsigned(params.size())));
    a.code.insert(a.code.end(), params.begin(), params.end());
    a.op(OP_MOV, {ps ? D(REG_COLOROUT, 0) : D(REG_OUTPUT, 0), S(REG_TEMP, 0)});
    Machine m;
    m.c[0] = c.c0;
    m.c[1] = v4(4, 3, 0.5f, -1);
    m.c[2] = v4(0.5f, 2, 0, -6);
    m.c[3] = v4(9, 9, 9, 9);
    ASSERT_TRUE(run(a.done(), m)) << c.name << ": " << m.error;
    expect_vec(ps ? m.oC[0] : m.o[0], c.want, c.name);
  }
}

TEST(Sm3Interp, ModifiersAndMasks) {
  Asm a(PS_3_0);
  // r0 is preset to 7 so that a write outside the mask would show. In the add, swizzle(3, 2, 1, 0)
  // reverses c0, so y reads c0.z and w reads c0.x before the negation.
  a.op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 1)})
      .op(OP_ADD, {D(REG_TEMP, 0, WRITE_Y | WRITE_W, DST_SATURATE), S(REG_CONST, 0, swizzle(3, 2, 1, 0), SRC_NEG),
                   S(REG_CONST, 0, SWIZZLE_IDENTITY, SRC_ABS)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 1, WRITE_ALL, DST_PARTIAL_PRECISION), S(REG_CONST, 0, SWIZZLE_IDENTITY, SRC_ABSNEG)})
      .op(OP_MOV, {D(REG_DEPTHOUT, 0, WRITE_X), S(REG_CONST, 0, Z)});
  Machine m;
  m.c[0] = v4(-1, 0.25f, -3, 4);
  m.c[1] = v4(7, 7, 7, 7);
  ASSERT_TRUE(run(a.done(), m)) << m.error;
  // y: -(-3) + 0.25 = 3.25 -> 1;  w: -(-1) + 4 = 5 -> 1; x, z keep 7.
  expect_vec(m.oC[0], v4(7, 1, 7, 1), "masked saturate");
  // The absolute value comes first and the negation second, so 0.25 and -3 both end up negative.
  // The partial precision flag on this mov must not change the result.
  expect_vec(m.oC[1], v4(-1, -0.25f, -3, -4), "absneg");
  // Depth takes c0.z as it is: -3 is not clamped to the 0..1 range.
  EXPECT_EQ(m.oDepth, -3);
}

// v0 = (1,2,3,4) times the rows c4..c7; the mask leaves unused components at 0.
TEST(Sm3Interp, MatrixMacros) {
  const unsigned XY = WRITE_X | WRITE_Y, XYZ = XY | WRITE_Z;
  struct Case {
    Opcode op;
    unsigned mask;
    Vec4 want;
  } cases[] = {
      {OP_M4x4, WRITE_ALL, v4(10, 12, 29, 46)}, {OP_M4x3, XYZ, v4(10, 12, 29, 0)},
      {OP_M3x4, WRITE_ALL, v4(6, 5, 25, 6)},    {OP_M3x3, XYZ, v4(6, 5, 25, 0)},
      {OP_M3x2, XY, v4(6, 5, 0, 0)},
  };
  for (const Case &c : cases) {
    Asm a(VS_3_0);
    // The instruction names only the first row, c4; the others come from the registers after it.
    // The first digit of the name is the number of components multiplied, the second the number of
    // rows: the c5 row gives 2 + 3 + 7 = 12 with four components and 5 with three.
    a.op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_OUTPUT, 0)})
        .op(c.op, {D(REG_OUTPUT, 0, c.mask), S(REG_INPUT, 0), S(REG_CONST, 4)});
    Machine m;
    m.v[0] = v4(1, 2, 3, 4);
    m.c[4] = v4(1, 1, 1, 1);
    m.c[5] = v4(0, 1, 1, 1.75f);
    m.c[6] = v4(20, 1, 1, 1);
    m.c[7] = v4(1, 1, 1, 10);
    ASSERT_TRUE(run(a.done(), m)) << m.error;
    expect_vec(m.o[0], c.want, opcode_info(c.op)->name);
  }
}

// sum of c[aL] over aL = 2, 4, 6 (loop i0 = (3, 2, 2)), then doubled by a rep of i1.x = 2.
TEST(Sm3Interp, LoopWithRelativeConstants) {
  Asm a(PS_3_0);
  // The integer constant holds count, start and step in that order. The relative add reads c[0 +
  // aL], so the three passes pick c2, c4 and c6.
  a.op(OP_DEFI, {D(REG_CONSTINT, 0), 3, 2, 2, 0})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 0)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 0)})
      .op(OP_ADD, {D(REG_TEMP, 0), S(REG_TEMP, 0), S(REG_CONST, 0) | ADDR_RELATIVE, address_token(REG_LOOP)})
      .op(OP_ENDLOOP, {})
      .op(OP_REP, {S(REG_CONSTINT, 1)})
      .op(OP_ADD, {D(REG_TEMP, 0), S(REG_TEMP, 0), S(REG_TEMP, 0)})
      .op(OP_ENDREP, {})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)});
  Machine m;
  // Powers of two in x make the sum show which constants were added: 84 can only be 4 + 16 + 64. w
  // adds up the indices themselves.
  for (unsigned k = 0; k < 8; ++k) m.c[k] = v4(float(1 << k), 0, 0, float(k));
  // r0 is loaded from c0, which the loop above set to x = 1; without this reset the sum would
  // start at 1.
  m.c[0] = Vec4{};
  // There is no defi for i1, so the count comes from the caller. rep uses only the x component and
  // leaves aL alone.
  m.i[1][0] = 2;
  ASSERT_TRUE(run(a.done(), m)) << m.error;
  // Each rep pass doubles r0, so two passes multiply by 4: x goes 84, 168, 336 and w goes 12, 24,
  // 48.
  expect_vec(m.oC[0], v4(4 * (4 + 16 + 64), 0, 0, 4 * (2 + 4 + 6)), "loop sum");
}

// Inner loop over aL = 0..2 inside outer loop over aL = 10, 20: aL is the outer counter again
// after the inner loop; the inner loop breaks out when aL reaches 1 on the second pass.
TEST(Sm3Interp, NestedLoopsRestoreCounterAndBreak) {
  Asm a(VS_3_0);
  a.op(OP_DEFI, {D(REG_CONSTINT, 0), 2, 10, 10, 0})
      .op(OP_DEFI, {D(REG_CONSTINT, 1), 3, 0, 1, 0})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 0)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 0)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 1)})
      .op(OP_BREAKC, {S(REG_TEMP, 0, X), S(REG_CONST, 1, X)}, CMP_GE)
      .op(OP_ADD, {D(REG_TEMP, 0, WRITE_X), S(REG_TEMP, 0, X), S(REG_CONST, 2, X)})
      .op(OP_ENDLOOP, {})
      .op(OP_ADD, {D(REG_TEMP, 0, WRITE_Y), S(REG_TEMP, 0, Y), S(REG_CONST, 20, X) | ADDR_RELATIVE, address_token(REG_LOOP)})
      .op(OP_ENDLOOP, {})
      .op(OP_MOV, {D(REG_OUTPUT, 0), S(REG_TEMP, 0)});
  Machine m;
  m.c[1] = v4(4, 0, 0, 0);  // break once r0.x >= 4
  m.c[2] = v4(1, 0, 0, 0);
  // Only c30 and c40 are set among the constants the outer add could reach. If aL still held the
  // inner counter, the add would read a zero near c20 and y would fall short of 1100.
  m.c[30] = v4(100, 0, 0, 0);
  m.c[40] = v4(1000, 0, 0, 0);
  ASSERT_TRUE(run(a.done(), m)) << m.error;
  // first pass adds 3 (x = 3), second pass adds 1 then breaks (x = 4); y = c30 + c40.
  expect_vec(m.o[0], v4(4, 1100, 0, 0), "nested loops");
}

TEST(Sm3Interp, ZeroCountLoopAndStaticBranches) {
  Asm a(PS_3_0);
  a.op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 0)})
      .op(OP_REP, {S(REG_CONSTINT, 2)})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 9)})
      .op(OP_ENDREP, {})
      .op(OP_IF, {S(REG_CONSTBOOL, 3)})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_X), S(REG_CONST, 1)})
      .op(OP_ELSE, {})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_X), S(REG_CONST, 2)})
      .op(OP_ENDIF, {})
      .op(OP_IF, {S(REG_CONSTBOOL, 3, SWIZZLE_IDENTITY, SRC_NOT)})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_Y), S(REG_CONST, 1)})
      .op(OP_ENDIF, {})
      .op(OP_IFC, {S(REG_CONST, 1, X), S(REG_CONST, 2, X)}, CMP_LT)
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_Z), S(REG_CONST, 1)})
      .op(OP_ELSE, {})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_Z), S(REG_CONST, 2)})
      .op(OP_ENDIF, {})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)});
  // b3 selects x and, through the negated if, y; c1 against c2 = 2 selects z. With b3 true and c1
  // = 5 the first branch gives x = 5, the negated one leaves y at 0, and 5 < 2 fails, so the else
  // gives z = 2.
  struct Case {
    bool b3;
    float c1;
    Vec4 want;
  } cases[] = {
      {true, 1, v4(1, 0, 1, 0)},
      {false, 1, v4(2, 1, 1, 0)},
      {true, 5, v4(5, 0, 2, 0)},
  };
  std::vector<Token> code = a.done();
  for (const Case &c : cases) {
    Machine m;
    m.c[1] = v4(c.c1, c.c1, c.c1, c.c1);
    m.c[2] = v4(2, 2, 2, 2);
    m.c[9] = v4(99, 99, 99, 99);
    m.b[3] = c.b3;
    ASSERT_TRUE(run(code, m)) << m.error;
    expect_vec(m.oC[0], c.want, "branches");
  }
}

TEST(Sm3Interp, MovaIndexesConstantsAndLoopIndexesOutputs) {
  Asm a(VS_3_0);
  // Two mova components index separately: 10 + 2 reads c12 and 10 - 2 reads c8, so negative
  // offsets must work. The loop starts aL at 1, which keeps its writes to o1 and o2 clear of the
  // o0 and o3 written before it.
  a.op(OP_DEFI, {D(REG_CONSTINT, 0), 2, 1, 1, 0})
      .op(OP_MOVA, {D(REG_ADDR, 0, WRITE_X | WRITE_Y), S(REG_INPUT, 0)})
      .op(OP_MOV, {D(REG_OUTPUT, 0), S(REG_CONST, 10) | ADDR_RELATIVE, address_token(REG_ADDR, 0)})
      .op(OP_MOV, {D(REG_OUTPUT, 3), S(REG_CONST, 10) | ADDR_RELATIVE, address_token(REG_ADDR, 1)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 0)})
      .op(OP_MOV, {D(REG_OUTPUT, 0) | ADDR_RELATIVE, address_token(REG_LOOP), S(REG_LOOP, 0, X)})
      .op(OP_ENDLOOP, {});
  Machine m;
  m.v[0] = v4(2.5f, -1.5f, 0, 0);  // halves round to even: 2 and -2
  m.c[12] = v4(12, 12, 12, 12);
  m.c[8] = v4(8, 8, 8, 8);
  ASSERT_TRUE(run(a.done(), m)) << m.error;
  expect_vec(m.o[0], v4(12, 12, 12, 12), "c[a0.x]");
  expect_vec(m.o[1], v4(1, 1, 1, 1), "o[aL] first pass");
  expect_vec(m.o[2], v4(2, 2, 2, 2), "o[aL] second pass");
  expect_vec(m.o[3], v4(8, 8, 8, 8), "c[a0.y]");
}

TEST(Sm3Interp, TextureFetches) {
  // All rows start from c0 = (1, 2, 3, 4). Projection divides xyz by w = 4 and passes w on
  // unchanged, while bias and level leave the coordinate alone and hand w over as the level.
  struct Case {
    Opcode op;
    unsigned control;
    SampleKind kind;
    Vec4 coord;
    float level;
  } cases[] = {
      {OP_TEX, TEXLD_PLAIN, SAMPLE_IMPLICIT, v4(1, 2, 3, 4), 0},
      {OP_TEX, TEXLD_PROJECT, SAMPLE_IMPLICIT, v4(0.25f, 0.5f, 0.75f, 4), 0},
      {OP_TEX, TEXLD_BIAS, SAMPLE_BIAS, v4(1, 2, 3, 4), 4},
      {OP_TEXLDL, 0, SAMPLE_LEVEL, v4(1, 2, 3, 4), 4},
  };
  for (const Case &c : cases) {
    Asm a(PS_3_0);
    a.op(OP_DCL, {dcl_sampler_token(TEX_2D), D(REG_SAMPLER, 5)})
        .op(c.op, {D(REG_TEMP, 0), S(REG_CONST, 0), S(REG_SAMPLER, 5, swizzle(3, 2, 1, 0))}, c.control)
        .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)});
    Machine m;
    m.c[0] = v4(1, 2, 3, 4);
    // The expectations inside run only if the shader calls the sampler. The check on oC0 after the
    // run covers that: without a call the values 10 to 40 could not appear.
    m.sample = [&](unsigned sampler, const Vec4 &coord, SampleKind kind, float level) {
      EXPECT_EQ(sampler, 5u);
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(level, c.level);
      expect_vec(coord, c.coord, "coordinate");
      return v4(10, 20, 30, 40);
    };
    ASSERT_TRUE(run(a.done(), m)) << m.error;
    // The swizzle on the sampler operand reorders the fetched texel, not the coordinate: (10, 20,
    // 30, 40) read as wzyx becomes (40, 30, 20, 10).
    expect_vec(m.oC[0], v4(40, 30, 20, 10), "sampler swizzle");
  }
}

TEST(Sm3Interp, TexkillStopsThePixel) {
  Asm a(PS_3_0);
  // oC0 is written before and after texkill, so its value tells how far the shader got: 1 if
  // stopped there, 2 if it ran on.
  a.op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 1)})
      .op(OP_TEXKILL, {D(REG_INPUT, 0, WRITE_X | WRITE_Y | WRITE_Z)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 2)});
  std::vector<Token> code = a.done();
  // A component kills only when it is below zero, so the 0 in x survives. The first row's w = -1
  // lies outside the xyz mask and must not count.
  struct Case {
    Vec4 v0;
    bool killed;
  } cases[] = {{v4(0, 1, 2, -1), false}, {v4(0, -0.01f, 2, 1), true}};
  Machine m;  // one machine for every pixel: a killed pixel must not stop the next
  m.c[1] = v4(1, 1, 1, 1);
  m.c[2] = v4(2, 2, 2, 2);
  // A second pass is needed because the rows end with the killed pixel: only then does a surviving
  // pixel follow a killed one on the same machine.
  for (int pass = 0; pass < 2; ++pass)
    for (const Case &c : cases) {
      m.v[0] = c.v0;
      // A killed pixel is still a successful run: run returns true and reports the kill through
      // m.killed alone.
      ASSERT_TRUE(run(code, m)) << m.error;
      EXPECT_EQ(m.killed, c.killed);
      EXPECT_EQ(m.oC[0].x, c.killed ? 1 : 2);
    }
}

// d/dx of v0*v0 + vPos.y through the neighbour pixel: (x+h)^2 - x^2 with h = 0.5 and x = 3;
// d/dy sees vPos.y move by one.
TEST(Sm3Interp, DerivativesFromTheNeighbourPixel) {
  Asm a(PS_3_0);
  a.op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_INPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_MISCTYPE, MISC_POSITION, WRITE_X | WRITE_Y)})
      .op(OP_MUL, {D(REG_TEMP, 0), S(REG_INPUT, 0), S(REG_INPUT, 0)})
      .op(OP_ADD, {D(REG_TEMP, 0), S(REG_TEMP, 0), S(REG_MISCTYPE, MISC_POSITION, Y)})
      .op(OP_DSX, {D(REG_TEMP, 1), S(REG_TEMP, 0)})
      .op(OP_DSY, {D(REG_TEMP, 2), S(REG_TEMP, 0, SWIZZLE_IDENTITY, SRC_NEG)})
      .op(OP_DSX, {D(REG_TEMP, 3), S(REG_TEMP, 1)})  // second difference: 2h^2
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 1)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_TEMP, 2)})
      .op(OP_MOV, {D(REG_COLOROUT, 2), S(REG_TEMP, 3)});
  Machine m;
  m.v[0] = v4(3, 3, 3, 3);
  // Only x changes to the right and only y changes downwards, so a mix-up of the two directions
  // puts the difference in the wrong component.
  m.v_ddx[0] = v4(0.5f, 0, 0, 0);
  m.v_ddy[0] = v4(0, 0.5f, 0, 0);
  m.vpos = v4(10, 20, 0, 0);
  ASSERT_TRUE(run(a.done(), m)) << m.error;
  // 3.5 * 3.5 - 3 * 3 = 3.25 in x. vPos.y is the same for the pixel to the right, so it cancels
  // and the other components are 0.
  expect_vec(m.oC[0], v4(3.25f, 0, 0, 0), "dsx");
  // One pixel down, y changes by 3.25 from the square plus 1 from vPos.y, and the other components
  // by 1 alone. The source modifier applies before the difference, which turns all the signs.
  expect_vec(m.oC[1], v4(-1, -4.25f, -1, -1), "dsy of the negated source");
  // The neighbour's own dsx is (4 * 4 - 3.5 * 3.5) = 3.75, and 3.75 - 3.25 = 0.5. This needs a
  // rerun within a rerun, since the neighbour reaches a dsx of its own.
  expect_vec(m.oC[2], v4(0.5f, 0, 0, 0), "dsx of dsx");
}

TEST(Sm3Interp, ShaderConstantsOverrideTheCallers) {
  Asm a(PS_3_0);
  a.op(OP_DEF, {D(REG_CONST, 4), float_token(1.5f), float_token(-2), float_token(0), float_token(8)})
      .op(OP_DEFB, {D(REG_CONSTBOOL, 0), 0})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 4)})
      .op(OP_IF, {S(REG_CONSTBOOL, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 5)})
      .op(OP_ENDIF, {});
  // The caller sets both overridden registers to something else. Were b0 still true, the if would
  // copy the unset c5 and oC0 would be all zeros, so one comparison covers both def and defb.
  Machine m;
  m.c[4] = v4(7, 7, 7, 7);
  m.b[0] = true;
  ASSERT_TRUE(run(a.done(), m)) << m.error;
  expect_vec(m.oC[0], v4(1.5f, -2, 0, 8), "def");
}

TEST(Sm3Interp, SemanticsFindRegisters) {
  Asm a(VS_3_0);
  a.op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_INPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 2), D(REG_INPUT, 3)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 2), D(REG_OUTPUT, 5)});
  std::vector<Token> code = a.done();
  EXPECT_EQ(input_register(code, USAGE_TEXCOORD, 2), 3);
  EXPECT_EQ(output_register(code, USAGE_TEXCOORD, 2), 5);
  EXPECT_EQ(input_register(code, USAGE_NORMAL, 0), -1);
}

TEST(Sm3Interp, RefusesWhatItCannotRun) {
  auto one = [](Token version, Opcode op, std::initializer_list<Token> params, unsigned control = 0) {
    Asm a(version);
    a.op(op, params, control);
    return a.done();
  };
  std::vector<Token> predicated = one(PS_3_0, OP_MOV, {D(REG_TEMP, 0), S(REG_PREDICATE, 0), S(REG_CONST, 0)});
  // Element 0 is the version token, so the instruction to flag is element 1. The predicate
  // register follows the destination, ahead of the source.
  predicated[1] |= PREDICATED;
  std::vector<Token> no_end = one(PS_3_0, OP_NOP, {});
  no_end.pop_back();
  std::vector<Token> out_of_range = one(VS_3_0, OP_MOV, {D(REG_OUTPUT, 0), S(REG_CONST, 250) | ADDR_RELATIVE, address_token(REG_ADDR)});
  // The mova goes in right after the version token, ahead of the mov that uses a0. With c0.x = 20
  // the index becomes 250 + 20 = 270, beyond the last constant, c255.
  out_of_range.insert(out_of_range.begin() + 1, {instruction_token(OP_MOVA, 2), D(REG_ADDR, 0, WRITE_X), S(REG_CONST, 0)});
  std::vector<Token> runaway{PS_3_0};
  // Four nested reps of 255 passes each give 255^4, over four billion, innermost passes, so only
  // the step limit can end the run.
  for (int k = 0; k < 4; ++k) emit(runaway, OP_REP, {S(REG_CONSTINT, 0)});
  for (int k = 0; k < 4; ++k) emit(runaway, OP_ENDREP, {});
  runaway.push_back(OP_END);
  // emit records the length it is given, here 2, while add needs a destination and two sources:
  // reading the second source would pass the end of the instruction. The "long" row has one
  // operand too many instead.
  std::vector<Token> wrong_length = one(PS_3_0, OP_ADD, {D(REG_TEMP, 0), S(REG_CONST, 0)});
  struct Case {
    const char *name;
    std::vector<Token> code;
    const char *error;
  } cases[] = {
      {"predicated", predicated, "predicated instruction"},
      {"call", one(PS_3_0, OP_CALL, {S(REG_LABEL, 0)}), "unsupported instruction call"},
      {"setp", one(PS_3_0, OP_SETP, {D(REG_PREDICATE, 0), S(REG_CONST, 0), S(REG_CONST, 1)}, CMP_LT), "unsupported instruction setp"},
      {"scalar swizzle", one(PS_3_0, OP_RCP, {D(REG_TEMP, 0), S(REG_CONST, 0)}), "scalar source needs a replicate swizzle"},
      {"no end", no_end, "no end token"},
      {"unclosed", one(PS_3_0, OP_REP, {S(REG_CONSTINT, 0)}), "unclosed if or loop"},
      {"stray endif", one(PS_3_0, OP_ENDIF, {}), "endif without if"},
      {"short", wrong_length, "instruction runs past its length"},
      {"long", one(PS_3_0, OP_ADD, {D(REG_TEMP, 0), S(REG_CONST, 0), S(REG_CONST, 0), S(REG_CONST, 0)}), "wrong length of add"},
      {"vs_2_0", {version_token(VERTEX_SHADER, 2, 0), OP_END}, "not a vs_3_0 or ps_3_0 shader"},
      {"relative index", out_of_range, "register index out of range"},
      {"runaway", runaway, "step limit reached"},
      {"cmp in a vertex shader", one(VS_3_0, OP_CMP, {D(REG_TEMP, 0), S(REG_CONST, 0), S(REG_CONST, 0), S(REG_CONST, 0)}), "cmp is not a vs_3_0 instruction"},
      {"mova in a pixel shader", one(PS_3_0, OP_MOVA, {D(REG_ADDR, 0, WRITE_X), S(REG_CONST, 0, X)}), "mova is not a ps_3_0 instruction"},
      {"no sampler", one(PS_3_0, OP_TEX, {D(REG_TEMP, 0), S(REG_CONST, 0), S(REG_SAMPLER, 0)}), "shader samples but the machine has no sampler"},
  };
  for (const Case &c : cases) {
    // A new machine for each row has no sampler callback, which is what the "no sampler" row
    // relies on.
    Machine m;
    m.c[0] = v4(20, 0, 0, 0);
    m.i[0][0] = 255;
    EXPECT_FALSE(run(c.code, m)) << c.name;
    // The whole text is compared, so rewording a message in the interpreter means changing it here
    // too.
    EXPECT_EQ(m.error, c.error) << c.name;
  }
}
