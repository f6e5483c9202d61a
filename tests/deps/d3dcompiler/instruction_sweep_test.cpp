// instruction_sweep_test.cpp -- every arithmetic instruction the compiler may emit, run by Wine's
// Direct3D 9 in a pixel and in a vertex shader and compared with the interpreter, edge values
// (zero, negatives, infinities) included, so the two agree on what the compiler may rely on.
#include <math.h>

#include <gtest/gtest.h>

#include "tests/deps/d3dcompiler/quad_harness.h"
#include "tests/deps/d3dcompiler/sm3_interp.h"

using namespace sm3;

namespace {

// Builds a small vertex and pixel shader pair around one instruction, draws with it on the shared
// QuadHarness, runs the shader under test on the sm3 interpreter and compares the top left pixel
// with the interpreter's output register. Both sides take their constants from the same Machine,
// so they start from equal inputs. A case goes from the table through emit_case into one of the
// two shaders, after that shader's header and before its OP_END. A separate test checks how mova
// rounds an index.
Token D(RegisterType t, unsigned n, unsigned mask = WRITE_ALL, unsigned mods = 0) {
  return dst_token(t, n, mask, mods);
}
Token S(RegisterType t, unsigned n, unsigned swz = SWIZZLE_IDENTITY, SrcModifier mod = SRC_NONE) {
  return src_token(t, n, swz, mod);
}
const unsigned I = SWIZZLE_IDENTITY, X = replicate(0), Y = replicate(1), Z = replicate(2), W = replicate(3);
const unsigned XY = WRITE_X | WRITE_Y, XYZ = XY | WRITE_Z;

// Only c0 and its modifier vary from case to case; the second and third sources are the fixed c1
// and c2. Initialisation is positional, so a case that needs a mask must also spell out c0.
struct Case {
  const char *name;
  Opcode op;
  unsigned srcs;
  std::vector<unsigned> swz;  // per source; identity where not given
  Vec4 c0 = {1, -2, 3, 4};
  unsigned mask = WRITE_ALL;
  SrcModifier mod0 = SRC_NONE;
  unsigned dst_mods = 0;
};

// Values sit on the edges where they can. For slt and sge, c0 = (4, 3, 0, -1) meets c1 = (4, 3,
// 0.5, -1): equal in x, y and w, less in z, so slt gives (0, 0, 1, 0) and sge (1, 1, 0, 1).
const Case cases[] = {
    {"add", OP_ADD, 2, {}},
    {"sub", OP_SUB, 2, {}},
    {"mul", OP_MUL, 2, {}},
    {"mad", OP_MAD, 3, {}},
    {"min", OP_MIN, 2, {}},
    {"max", OP_MAX, 2, {}},
    {"slt", OP_SLT, 2, {}, {4, 3, 0, -1}},
    {"sge", OP_SGE, 2, {}, {4, 3, 0, -1}},
    {"abs", OP_ABS, 1, {}},
    {"frc", OP_FRC, 1, {}, {1.25f, -1.25f, 7, -0.5f}},
    {"cmp", OP_CMP, 3, {}, {0, -2, 3, -0.0f}},
    {"lrp", OP_LRP, 3, {}},
    {"dp3", OP_DP3, 2, {}},
    {"dp4", OP_DP4, 2, {}},
    {"dp2add", OP_DP2ADD, 3, {I, I, X}},
    {"rcp", OP_RCP, 1, {Y}},
    {"rcp of zero", OP_RCP, 1, {X}, {0, 0, 0, 0}},
    {"rsq", OP_RSQ, 1, {W}},
    {"rsq of negative", OP_RSQ, 1, {W}, {0, 0, 0, -4}},
    {"rsq of zero", OP_RSQ, 1, {X}, {0, 0, 0, 0}},
    {"exp", OP_EXP, 1, {Z}},
    {"exp negative", OP_EXP, 1, {Y}},
    {"log", OP_LOG, 1, {W}},
    {"log of negative", OP_LOG, 1, {Y}},
    {"log of zero", OP_LOG, 1, {X}, {0, 0, 0, 0}},
    {"pow", OP_POW, 2, {Y, Y}},
    {"pow of negative base", OP_POW, 2, {Y, Z}, {1, -2, 3, 4}},
    {"nrm", OP_NRM, 1, {}, {1, -2, 3, 4}, XYZ},
    {"crs", OP_CRS, 2, {}, {1, -2, 3, 4}, XYZ},
    {"sincos", OP_SINCOS, 1, {X}, {1, 0, 0, 0}, XY},
    {"sincos of pi", OP_SINCOS, 1, {X}, {3.14159265f, 0, 0, 0}, XY},
    {"m4x4", OP_M4x4, 2, {}},
    {"m3x3", OP_M3x3, 2, {}, {1, -2, 3, 4}, XYZ},
    {"neg and swizzle", OP_MOV, 1, {swizzle(3, 1, 0, 2)}, {1, -2, 3, 4}, WRITE_ALL, SRC_NEG},
    {"abs modifier", OP_ADD, 2, {}, {1, -2, 3, -4}, WRITE_ALL, SRC_ABS},
    {"absneg modifier", OP_ADD, 2, {}, {1, -2, 3, -4}, WRITE_ALL, SRC_ABSNEG},
    {"saturate", OP_MUL, 2, {}, {1, -2, 0.1f, 4}, WRITE_ALL, SRC_NONE, DST_SATURATE},
    {"masked write", OP_ADD, 2, {}, {1, -2, 3, 4}, WRITE_Y | WRITE_W},
    {"lit", OP_LIT, 1, {}, {3, 2, 0, 3}},
    {"lit facing away", OP_LIT, 1, {}, {-1, 2, 0, 3}},
    {"dst", OP_DST, 2, {}, {7, -2, 3, 8}},
    {"sgn", OP_SGN, 3, {}, {5, -0.5f, 0, 2}},
    {"expp", OP_EXPP, 1, {Z}},
    {"logp", OP_LOGP, 1, {W}},
};

// Sources c0 (the case's), c1, c2; rows for m4x4 and m3x3 in c1..c4; r0 starts at 9s (c5).
void set_constants(Machine &m, const Case &c) {
  m.c[0] = c.c0;
  m.c[1] = Vec4{4, 3, 0.5f, -1};
  m.c[2] = Vec4{0.5f, 2, 0, -6};
  m.c[3] = Vec4{-1, 0.25f, 8, 2};
  m.c[4] = Vec4{0, 1, -3, 0.5f};
  // The nines show which components were left alone: "masked write" adds c0 and c1 but writes only
  // y and w, so r0 ends as (9, 1, 9, 3).
  m.c[5] = Vec4{9, 9, 9, 9};
}

// r0 = c5; r0 = op(c0, c1, c2); then `out` = r0.
void emit_case(std::vector<Token> &code, const Case &c, Token out) {
  // Without this load, components outside the case's mask would be read by the final mov before
  // anything wrote them.
  emit(code, OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 5)});
  std::vector<Token> params{D(REG_TEMP, 0, c.mask, c.dst_mods)};
  for (unsigned k = 0; k < c.srcs; ++k)
    params.push_back(S(REG_CONST, k, k < c.swz.size() ? c.swz[k] : I, k == 0 ? c.mod0 : SRC_NONE));
  // The instruction token carries the number of parameter tokens, destination included, so it can
  // be built only once the list is complete: 3 for add, 4 for mad.
  code.push_back(instruction_token(c.op, unsigned(params.size())));
  code.insert(code.end(), params.begin(), params.end());
  emit(code, OP_MOV, {out, S(REG_TEMP, 0)});
}

// Passes the position through and declares o1 as the output that carries the result. The caller
// must still write o1 and append OP_END.
std::vector<Token> vs_header() {
  std::vector<Token> vs{VS_3_0};
  emit(vs, OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_INPUT, 0)});
  emit(vs, OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_OUTPUT, 0)});
  emit(vs, OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_OUTPUT, 1)});
  emit(vs, OP_MOV, {D(REG_OUTPUT, 0), S(REG_INPUT, 0)});
  return vs;
}

// v0 here is fed by the vertex shader's o1: the stages are linked by the TEXCOORD usage, not by
// register number.
std::vector<Token> ps_header() {
  std::vector<Token> ps{PS_3_0};
  emit(ps, OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_INPUT, 0)});
  return ps;
}

// A vertex shader's infinity reaches the pixel as NaN (interpolation multiplies it by zero).
bool same(float got, float want, bool interpolated) {
  if (interpolated && !isfinite(want)) return !isfinite(got);
  if (isnan(want)) return isnan(got);
  if (isinf(want)) return got == want;
  // The tolerance is absolute up to 1 and relative above it: 1e-5 for a wanted 0.5, 1e-3 for a
  // wanted 100. A NaN from the device fails here, since comparing with NaN is false.
  return fabsf(got - want) <= 1e-5f * fmaxf(1, fabsf(want));
}

class InstructionSweep : public ::testing::TestWithParam<bool> {};

}  // namespace

// Param: run the instruction in the vertex shader (true) or the pixel shader (false).
TEST_P(InstructionSweep, DeviceAgreesWithInterpreter) {
  std::string error;
  QuadHarness *harness = shared_harness(error);
  ASSERT_NE(harness, nullptr) << error;
  IDirect3DDevice9 *dev = harness->device();
  const bool in_vs = GetParam();
  for (const Case &c : cases) {
    // Some opcodes exist in one stage only; such a case is passed over in the other stage without
    // a message.
    if (!(opcode_info(c.op)->shaders & (in_vs ? IN_VS : IN_PS))) continue;
    std::vector<Token> vs = vs_header(), ps = ps_header();
    // The result depends on constants alone, so all four vertices output the same value and
    // interpolation leaves a finite one unchanged up to rounding.
    if (in_vs) {
      emit_case(vs, c, D(REG_OUTPUT, 1));
      emit(ps, OP_MOV, {D(REG_COLOROUT, 0), S(REG_INPUT, 0)});
    } else {
      emit(vs, OP_MOV, {D(REG_OUTPUT, 1), S(REG_INPUT, 0)});
      emit_case(ps, c, D(REG_COLOROUT, 0));
    }
    vs.push_back(OP_END);
    ps.push_back(OP_END);
    Machine m;
    // The upload reads straight from the machine's array. Six registers cover c0 to c5; another
    // constant in set_constants needs a larger count.
    set_constants(m, c);
    (in_vs ? dev->SetVertexShaderConstantF(0, &m.c[0].x, 6) : dev->SetPixelShaderConstantF(0, &m.c[0].x, 6));
    std::vector<Pixel> out[1];
    ASSERT_TRUE(harness->draw(vs, ps, 1, out, error)) << c.name << ": " << error;
    m.v[0] = Vec4{0, 0, 0, 1};  // the vertex at the top left, whose pixel is read
    ASSERT_TRUE(run(in_vs ? vs : ps, m)) << c.name << ": " << m.error;
    Vec4 want = in_vs ? m.o[1] : m.oC[0];
    const Pixel &got = out[0][0];
    const float g[4] = {got.r, got.g, got.b, got.a};
    for (unsigned k = 0; k < 4; ++k)
      EXPECT_TRUE(same(g[k], want[k], in_vs)) << c.name << (in_vs ? " (vs)" : " (ps)") << " component " << k
                                       << ": device " << g[k] << ", interpreter " << want[k];
  }
}

INSTANTIATE_TEST_SUITE_P(Shaders, InstructionSweep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Vertex" : "Pixel"; });

// mova rounds to nearest and, on Wine, halves to even: which constant c[a0.x + 10] is picked.
TEST(InstructionSweepAddress, MovaRounding) {
  std::string error;
  QuadHarness *harness = shared_harness(error);
  ASSERT_NE(harness, nullptr) << error;
  IDirect3DDevice9 *dev = harness->device();
  std::vector<Token> vs = vs_header();
  emit(vs, OP_MOVA, {D(REG_ADDR, 0, WRITE_X), S(REG_CONST, 0, X)});
  // A relative source takes two tokens: the register with the flag set, then the address register
  // that is added to it.
  emit(vs, OP_MOV, {D(REG_OUTPUT, 1), S(REG_CONST, 10) | ADDR_RELATIVE, address_token(REG_ADDR)});
  vs.push_back(OP_END);
  std::vector<Token> ps = ps_header();
  emit(ps, OP_MOV, {D(REG_COLOROUT, 0), S(REG_INPUT, 0)});
  ps.push_back(OP_END);
  for (float index : {0.0f, 0.49f, 0.51f, 1.5f, 2.5f, -0.5f, -1.5f, 3.99f}) {
    Machine m;
    m.c[0] = Vec4{index, 0, 0, 0};
    // c7 to c17 hold their own offset from c10 in x, so the red channel tells which register was
    // picked. With index 2.5, rounding to even reads c12 and gives 2.
    for (int k = -3; k < 8; ++k) m.c[10 + k] = Vec4{float(k), 0, 0, 1};
    dev->SetVertexShaderConstantF(0, &m.c[0].x, 20);
    std::vector<Pixel> out[1];
    ASSERT_TRUE(harness->draw(vs, ps, 1, out, error)) << error;
    ASSERT_TRUE(run(vs, m)) << m.error;
    // Exact comparison works because the values are small whole numbers, equal at all four
    // vertices.
    EXPECT_EQ(out[0][0].r, m.o[1].x) << "mova of " << index;
  }
}
