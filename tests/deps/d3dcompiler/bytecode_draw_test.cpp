// bytecode_draw_test.cpp -- hand-assembled vs_3_0/ps_3_0 drawn by Wine's Direct3D 9: what the
// compiler relies on (vPos, varyings, three float targets, texkill, loops with aL, relative
// addressing, texldl in a vertex shader), each pixel also checked against the interpreter.
#include <math.h>

#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "tests/deps/d3dcompiler/quad_harness.h"
#include "tests/deps/d3dcompiler/sm3_interp.h"

using namespace sm3;

namespace {

// Destination operand; writes all four components unless a mask is given.
Token D(RegisterType t, unsigned n, unsigned mask = WRITE_ALL, unsigned mods = 0) {
  return dst_token(t, n, mask, mods);
}
// Source operand; reads the components in order and unmodified unless told otherwise.
Token S(RegisterType t, unsigned n, unsigned swz = SWIZZLE_IDENTITY, SrcModifier mod = SRC_NONE) {
  return src_token(t, n, swz, mod);
}
// Swizzles that copy one component into all four, for scalar operands such as those of the
// comparisons.
const unsigned X = replicate(0), Y = replicate(1);
constexpr unsigned W = QuadHarness::WIDTH, H = QuadHarness::HEIGHT;
constexpr D3DCOLOR CLEAR = D3DCOLOR_ARGB(255, 0, 0, 255);  // (0, 0, 1, 1)

// Builds a token stream by chaining: the version token comes first, each op() appends one
// instruction, and done() closes the stream. The tokens stay reachable in `code`, so a test can
// insert an instruction that op() can't express.
struct Asm {
  std::vector<Token> code;
  explicit Asm(Token version) : code{version} {}
  // Operands go in the order of the token stream, destination first, with an address token right
  // after the operand it indexes. `control` carries the comparison of ifc, breakc and setp, or the
  // project and bias forms of texld.
  Asm &op(Opcode o, std::initializer_list<Token> params, unsigned control = 0) {
    emit(code, o, params, control);
    return *this;
  }
  // Appends the end token to the stored code itself and returns a copy, so call it once, after the
  // last op().
  std::vector<Token> done() {
    code.push_back(OP_END);
    return code;
  }
};

// Position to o0, TEXCOORD0 to o1.
std::vector<Token> pass_through_vs() {
  // Outputs and pixel shader inputs are matched by usage and not by register number: o1 here
  // arrives as v0 in a pixel shader that declares v0 as TEXCOORD0.
  return Asm(VS_3_0)
      .op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_INPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_INPUT, 1)})
      .op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_OUTPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_OUTPUT, 1)})
      .op(OP_MOV, {D(REG_OUTPUT, 0), S(REG_INPUT, 0)})
      .op(OP_MOV, {D(REG_OUTPUT, 1), S(REG_INPUT, 1)})
      .done();
}

// Starts a pixel shader with the quad's texture coordinate declared as v0. Tests that read only
// vPos start from a bare Asm instead.
Asm pixel_shader() {
  Asm a(PS_3_0);
  a.op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_INPUT, 0)});
  return a;
}

// Constants of one draw, set on the device and given to the interpreter alike.
struct Constants {
  // Each entry pairs a register number with its value: float, integer and boolean registers in
  // turn. The default on `b` lets a test leave booleans out of its initializer.
  std::vector<std::pair<unsigned, Vec4>> f;
  std::vector<std::pair<unsigned, std::array<int, 4>>> i;
  std::vector<std::pair<unsigned, bool>> b = {};
};

class BytecodeDraw : public ::testing::Test {
 protected:
  QuadHarness *harness = nullptr;

  // A fatal failure here makes gtest skip the test body, so the tests use `harness` without
  // checking it.
  void SetUp() override {
    std::string error;
    harness = shared_harness(error);
    ASSERT_NE(harness, nullptr) << error;
  }

  // Uploads one register per call, to the vertex or the pixel stage. Passing the address of x
  // relies on a Vec4 being four floats in a row. Registers not listed keep what an earlier draw
  // left in them.
  void set(IDirect3DDevice9 *dev, bool vertex, const Constants &k) {
    for (const auto &f : k.f)
      (vertex ? dev->SetVertexShaderConstantF(f.first, &f.second.x, 1)
              : dev->SetPixelShaderConstantF(f.first, &f.second.x, 1));
    for (const auto &i : k.i)
      (vertex ? dev->SetVertexShaderConstantI(i.first, i.second.data(), 1)
              : dev->SetPixelShaderConstantI(i.first, i.second.data(), 1));
    for (const auto &b : k.b) {
      // The device reads a BOOL, which is wider than a bool, so the value needs its own variable
      // to point at.
      BOOL value = b.second;
      (vertex ? dev->SetVertexShaderConstantB(b.first, &value, 1)
              : dev->SetPixelShaderConstantB(b.first, &value, 1));
    }
  }

  // Draws and checks every pixel of every target against the interpreter running `ps` with
  // v0 = (x / W, y / H, 0, 1) and vPos = (x, y); a killed pixel keeps the clear colour.
  // `checked` picks the pixels compared (all by default); `sample` serves the interpreter's fetches.
  void draw_and_compare(const std::vector<Token> &ps, unsigned targets, const Constants &pk,
                        std::vector<Pixel> out[] = nullptr,
                        std::function<bool(unsigned, unsigned)> checked = nullptr,
                        SampleFn sample = nullptr) {
    // Receives the pixels when the caller wants only the comparison and passes no `out`.
    std::vector<Pixel> local[QuadHarness::MAX_TARGETS];
    if (!out) out = local;
    set(harness->device(), false, pk);
    std::string error;
    // A fatal failure leaves only this helper; the calling test carries on, so its texture
    // clean-up still runs.
    ASSERT_TRUE(harness->draw(pass_through_vs(), ps, targets, out, error, CLEAR)) << error;
    for (unsigned y = 0; y < H; ++y) {
      for (unsigned x = 0; x < W; ++x) {
        if (checked && !checked(x, y)) continue;
        // A fresh machine for each pixel, so no register or kill flag carries over from the one
        // before.
        Machine m;
        // Direct3D 9 puts pixel centres on whole coordinates, so there is no half-pixel term: with
        // 16 columns, x = 4 gives u = 0.25.
        m.v[0] = Vec4{float(x) / W, float(y) / H, 0, 1};
        // How much v0 changes over one pixel to the right and one pixel down; the interpreter
        // needs this for derivatives.
        m.v_ddx[0] = Vec4{1.0f / W, 0, 0, 0};
        m.v_ddy[0] = Vec4{0, 1.0f / H, 0, 0};
        m.sample = sample;
        m.vpos = Vec4{float(x), float(y), 0, 0};
        for (const auto &f : pk.f) m.c[f.first] = f.second;
        // 16 bytes are the four 32-bit integers of one register.
        for (const auto &i : pk.i) memcpy(m.i[i.first], i.second.data(), 16);
        for (const auto &b : pk.b) m.b[b.first] = b.second;
        ASSERT_TRUE(run(ps, m)) << m.error;
        for (unsigned t = 0; t < targets; ++t) {
          // A killed pixel writes to no target, so each one must still hold CLEAR, here as floats.
          Vec4 want = m.killed ? Vec4{0, 0, 1, 1} : m.oC[t];
          const Pixel &got = out[t][y * W + x];
          // The tolerance is absolute up to magnitude 1 and relative above it: 1e-5 for 0.25, but
          // 10 for 1e6.
          const float tol = 1e-5f;
          EXPECT_NEAR(got.r, want.x, tol * fmaxf(1, fabsf(want.x))) << "target " << t << " at " << x << "," << y;
          EXPECT_NEAR(got.g, want.y, tol * fmaxf(1, fabsf(want.y))) << "target " << t << " at " << x << "," << y;
          EXPECT_NEAR(got.b, want.z, tol * fmaxf(1, fabsf(want.z))) << "target " << t << " at " << x << "," << y;
          EXPECT_NEAR(got.a, want.w, tol * fmaxf(1, fabsf(want.w))) << "target " << t << " at " << x << "," << y;
        }
      }
    }
  }
};

}  // namespace

// The constants lie far outside 0..1, so a target that clamped or rounded to 8 bits would fail at
// once. Each target gets its own constant, which also shows up swapped outputs.
TEST_F(BytecodeDraw, ThreeFloatTargetsKeepNegativeAndLargeValues) {
  Asm a = pixel_shader();
  a.op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_CONST, 1)})
      .op(OP_MOV, {D(REG_COLOROUT, 2), S(REG_CONST, 2)});
  std::vector<Pixel> out[3];
  draw_and_compare(a.done(), 3, {{{0, {-1.5f, 1e6f, 0.25f, -100}}, {1, {3, -4, 5, 6}}, {2, {1e-3f, 65504, -65536, 0}}}, {}}, out);
  // Column 5 of the top row; c1.y must come back exactly, without the tolerance.
  EXPECT_EQ(out[1][5].g, -4);
}

TEST_F(BytecodeDraw, VposIsTheWholePixelPosition) {
  // vPos is declared with x and y only, so r0 is first filled from c0 and then overwritten in xy.
  // The 7s in z and w show that the masked mov left them alone.
  Asm a(PS_3_0);
  a.op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_MISCTYPE, MISC_POSITION, WRITE_X | WRITE_Y)})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 0)})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_X | WRITE_Y), S(REG_MISCTYPE, MISC_POSITION)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)});
  std::vector<Pixel> out[1];
  draw_and_compare(a.done(), 1, {{{0, {0, 0, 7, 7}}}, {}}, out);
  // Pixels are stored row by row, so this is column 5 of row 3.
  EXPECT_EQ(out[0][3 * W + 5].r, 5);
  EXPECT_EQ(out[0][3 * W + 5].g, 3);
}

TEST_F(BytecodeDraw, VaryingsInterpolateAtPixelCentres) {
  Asm a = pixel_shader();
  // Multiplying by ones passes v0 through. A half-pixel shift would change u by 1/32, about 0.03,
  // far above the tolerance of 1e-5.
  a.op(OP_MUL, {D(REG_COLOROUT, 0), S(REG_INPUT, 0), S(REG_CONST, 0)});
  draw_and_compare(a.done(), 1, {{{0, {1, 1, 1, 1}}}, {}});
}

TEST_F(BytecodeDraw, TexkillDropsTheLeftHalf) {
  Asm a = pixel_shader();
  // r0 = u - 0.5 in all four components. texkill looks at x, y and z, so copying u into each keeps
  // v out of the decision. Column 7 gives 0.4375 - 0.5, which is negative and killed; column 8
  // gives exactly 0 and stays.
  a.op(OP_ADD, {D(REG_TEMP, 0), S(REG_INPUT, 0, X), S(REG_CONST, 0, X, SRC_NEG)})
      .op(OP_TEXKILL, {D(REG_TEMP, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 1)});
  std::vector<Pixel> out[1];
  draw_and_compare(a.done(), 1, {{{0, {0.5f, 0, 0, 0}}, {1, {-3, 2, 1, 0}}}, {}}, out);
  EXPECT_EQ(out[0][0].b, 1);      // killed: clear colour
  EXPECT_EQ(out[0][W / 2].r, -3);  // u = 0.5 is not below zero
}

// Derivatives of a linear varying agree everywhere; of a square, on the pixels where the
// interpreter's neighbour is the quad's (even x for dsx, even y for dsy).
TEST_F(BytecodeDraw, DerivativesAgreeWithTheQuad) {
  Asm a = pixel_shader();
  // c0 scales v0 to whole pixels, so r0.xy = (x, y) and its derivatives are 1. r0 is then squared;
  // r3 takes dsx of the squares in xy and dsy in zw, where the swizzle moves x and y into the
  // upper half.
  a.op(OP_MUL, {D(REG_TEMP, 0), S(REG_INPUT, 0), S(REG_CONST, 0)})
      .op(OP_DSX, {D(REG_TEMP, 1), S(REG_TEMP, 0)})
      .op(OP_DSY, {D(REG_TEMP, 2), S(REG_TEMP, 0)})
      .op(OP_MUL, {D(REG_TEMP, 0), S(REG_TEMP, 0), S(REG_TEMP, 0)})
      .op(OP_DSX, {D(REG_TEMP, 3, WRITE_X | WRITE_Y), S(REG_TEMP, 0)})
      .op(OP_DSY, {D(REG_TEMP, 3, WRITE_Z | WRITE_W), S(REG_TEMP, 0, swizzle(0, 1, 0, 1))})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 1)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_TEMP, 2)})
      .op(OP_MOV, {D(REG_COLOROUT, 2), S(REG_TEMP, 3)});
  std::vector<Token> ps = a.done();
  Constants k{{{0, {16, 8, 1, 1}}}, {}};
  std::vector<Pixel> out[3];
  // Two targets only: the derivatives of the linear value are the same at each pixel, so no pixel
  // needs to be left out.
  draw_and_compare(ps, 2, k, out);
  EXPECT_EQ(out[0][0].r, 1);
  EXPECT_EQ(out[1][0].g, 1);
  // Hardware takes one difference for a 2x2 quad. Columns 4 and 5 both get 25 - 16 = 9, while the
  // interpreter at column 5 would look ahead and get 36 - 25 = 11. Only the even pixels can be
  // compared.
  draw_and_compare(ps, 3, k, out, [](unsigned x, unsigned y) { return x % 2 == 0 && y % 2 == 0; });
  EXPECT_EQ(out[2][2 * W + 4].r, 9);  // (x + 1)^2 - x^2 at x = 4
}

// A pixel shader texld with point sampling from a 4x4 texture, a texel apart every 4 pixels;
// the right column wraps round to texel 0.
TEST_F(BytecodeDraw, PixelShaderTexld) {
  IDirect3DDevice9 *dev = harness->device();
  // Serves both sides: it fills the texture and answers the interpreter's fetches, so the two
  // can't drift apart.
  auto texel = [](unsigned x, unsigned y) { return Vec4{float(x), float(y), -float(x * y), 2}; };
  IDirect3DTexture9 *texture = make_float_texture(dev, 4, 1, [&](unsigned, unsigned x, unsigned y) {
    Vec4 t = texel(x, y);
    return Pixel{t.x, t.y, t.z, t.w};
  });
  ASSERT_NE(texture, nullptr);
  // Stage 2 rather than 0, so the sampler number in the shader's tokens matters; the callback
  // checks it too.
  dev->SetTexture(2, texture);
  for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
    dev->SetSamplerState(2, state, D3DTEXF_POINT);
  // The texture has a single level, so mip filtering is off.
  dev->SetSamplerState(2, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  Asm a = pixel_shader();
  a.op(OP_DCL, {dcl_sampler_token(TEX_2D), D(REG_SAMPLER, 2)})
      .op(OP_ADD, {D(REG_TEMP, 0), S(REG_INPUT, 0), S(REG_CONST, 0)})
      .op(OP_TEX, {D(REG_TEMP, 1), S(REG_TEMP, 0), S(REG_SAMPLER, 2)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 1, swizzle(0, 1, 2, 3))});
  std::vector<Pixel> out[1];
  // c0 shifts the coordinate by two columns and half a row. At column 9, row 5, both coordinates
  // are 0.6875, and 0.6875 * 4 = 2.75 falls in texel 2. From column 14 on, u reaches 1 and wraps
  // to texel 0.
  draw_and_compare(a.done(), 1, {{{0, {0.125f, 0.0625f, 0, 0}}}, {}}, out, nullptr,
                   [&](unsigned sampler, const Vec4 &c, SampleKind kind, float) {
                     EXPECT_EQ(sampler, 2u);
                     EXPECT_EQ(kind, SAMPLE_IMPLICIT);
                     return texel(unsigned(c.x * 4) % 4, unsigned(c.y * 4) % 4);  // wrap
                   });
  // Unbind before dropping the test's reference, so the device doesn't keep the texture for later
  // draws.
  dev->SetTexture(2, nullptr);
  texture->Release();
  EXPECT_EQ(out[0][5 * W + 9].r, 2);
  EXPECT_EQ(out[0][5 * W + 9].g, 2);
}

// loop aL over c10..c13 (aL = 0, 1, 2, 3 from i0 = (4, 10, 1)), then a rep of i1 that breaks
// when the count reaches c2.x, then a dynamic branch on vPos.x.
TEST_F(BytecodeDraw, LoopsRelativeAddressingAndBranches) {
  Asm a(PS_3_0);
  // The first loop adds c[aL] to r0, with aL starting at 10 from i0.y and the base register being
  // c0. The rep could run 10 times, but breakc ends it once r1.x reaches 3. The branch then picks
  // r1.y by column: -1 left of column 6, 1 from there on.
  a.op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_MISCTYPE, MISC_POSITION, WRITE_X | WRITE_Y)})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 0)})
      .op(OP_MOV, {D(REG_TEMP, 1), S(REG_CONST, 0)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 0)})
      .op(OP_ADD, {D(REG_TEMP, 0), S(REG_TEMP, 0), S(REG_CONST, 0) | ADDR_RELATIVE, address_token(REG_LOOP)})
      .op(OP_ENDLOOP, {})
      .op(OP_REP, {S(REG_CONSTINT, 1)})
      .op(OP_ADD, {D(REG_TEMP, 1, WRITE_X), S(REG_TEMP, 1, X), S(REG_CONST, 1, X)})
      .op(OP_BREAKC, {S(REG_TEMP, 1, X), S(REG_CONST, 2, X)}, CMP_GE)
      .op(OP_ENDREP, {})
      .op(OP_IFC, {S(REG_MISCTYPE, MISC_POSITION, X), S(REG_CONST, 3, X)}, CMP_LT)
      .op(OP_MOV, {D(REG_TEMP, 1, WRITE_Y), S(REG_CONST, 3, Y)})
      .op(OP_ELSE, {})
      .op(OP_MOV, {D(REG_TEMP, 1, WRITE_Y), S(REG_CONST, 3, replicate(2))})
      .op(OP_ENDIF, {})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_TEMP, 1)});
  std::vector<Pixel> out[2];
  // c10 to c13 hold powers of two, so the sum shows which registers were read. c14 = 100 lies just
  // past the end and would show up if the loop ran once too often.
  draw_and_compare(a.done(), 2,
                   {{{0, {0, 0, 0, 0}}, {1, {1, 0, 0, 0}}, {2, {3, 0, 0, 0}}, {3, {6, -1, 1, 0}},
                     {10, {1, 0, 0, 0}}, {11, {2, 0, 0, 0}}, {12, {4, 0, 0, 0}}, {13, {8, 0, 0, 1}}, {14, {100, 0, 0, 0}}},
                    {{0, {4, 10, 1, 0}}, {1, {10, 0, 0, 0}}}},
                   out);
  // 1 + 2 + 4 + 8.
  EXPECT_EQ(out[0][0].r, 15);
  // Three passes of adding 1; ignoring the break would give 10.
  EXPECT_EQ(out[1][0].r, 3);
  EXPECT_EQ(out[1][0].g, -1);
  EXPECT_EQ(out[1][W - 1].g, 1);
}

// The vertex shader picks c[a0.x + 4] with a0.x = round(c0.x), sums c[aL + 8] over aL = 0..2,
// and fetches level 1 of a vertex texture with texldl; the pixel shader shows the varyings.
TEST_F(BytecodeDraw, VertexShaderAddressingAndTexldl) {
  IDirect3DDevice9 *dev = harness->device();
  // Red tells the level (10, 20, 30) and blue the column, so one fetch shows both which level and
  // which texel was read.
  IDirect3DTexture9 *texture = make_float_texture(dev, 4, 3, [](unsigned level, unsigned x, unsigned) {
    return Pixel{10.0f * (level + 1), -1, float(x), 0.5f};
  });
  ASSERT_NE(texture, nullptr);
  // The device numbers vertex samplers from this constant; the vertex shader itself sees the
  // texture as s0.
  dev->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture);
  dev->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  // Point filtering between levels as well, so that a fetch returns one texel of one level and not
  // a blend.
  dev->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);

  // o1 takes c[a0.x + 4], o2 the sum from the loop, o3 the texel. None of them depends on the
  // vertex, so they are constant over the quad. defi puts the loop's (3, 0, 1), meaning three
  // passes from 0 by 1, into the shader itself, so no integer constant is set on the device.
  std::vector<Token> vs = Asm(VS_3_0)
      .op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_INPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_OUTPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_OUTPUT, 1)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 1), D(REG_OUTPUT, 2)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 2), D(REG_OUTPUT, 3)})
      .op(OP_DCL, {dcl_sampler_token(TEX_2D), D(REG_SAMPLER, 0)})
      .op(OP_DEFI, {D(REG_CONSTINT, 0), 3, 0, 1, 0})
      .op(OP_MOV, {D(REG_OUTPUT, 0), S(REG_INPUT, 0)})
      .op(OP_MOVA, {D(REG_ADDR, 0, WRITE_X), S(REG_CONST, 0, X)})
      .op(OP_MOV, {D(REG_OUTPUT, 1), S(REG_CONST, 4) | ADDR_RELATIVE, address_token(REG_ADDR)})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 1)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 0)})
      .op(OP_ADD, {D(REG_TEMP, 0), S(REG_TEMP, 0), S(REG_CONST, 8) | ADDR_RELATIVE, address_token(REG_LOOP)})
      .op(OP_ENDLOOP, {})
      .op(OP_MOV, {D(REG_OUTPUT, 2), S(REG_TEMP, 0)})
      .op(OP_TEXLDL, {D(REG_OUTPUT, 3), S(REG_CONST, 2), S(REG_SAMPLER, 0)})
      .done();
  // Sends each varying to a target of its own, which makes the vertex shader's results readable as
  // pixels.
  std::vector<Token> ps = Asm(PS_3_0)
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), D(REG_INPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 1), D(REG_INPUT, 1)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 2), D(REG_INPUT, 2)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_INPUT, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_INPUT, 1)})
      .op(OP_MOV, {D(REG_COLOROUT, 2), S(REG_INPUT, 2)})
      .done();
  // 1.6 rounds to 2 and selects c6; cutting it off to 1 would select c5. c8 to c10 add up to 7,
  // and c11 = 8 would show a fourth pass. For texldl, the w of c2 is the level.
  Constants vk{{{0, {1.6f, 0, 0, 0}},  // a0.x = 2
                {1, {0, 0, 0, 0}},
                {2, {0.6f, 0.1f, 0, 1}},  // texel (1, 0) of level 1
                {6, {-2, 3, 4e5f, -5}},
                {8, {1, 0, 0, 0}}, {9, {2, 0, 0, 0}}, {10, {4, 0, 0, 0}}, {11, {8, 0, 0, 0}}},
               {}};
  set(dev, true, vk);
  std::vector<Pixel> out[3];
  std::string error;
  // The result is kept and asserted only after the texture is unbound and released, because a
  // failing ASSERT returns from the test straight away.
  bool drawn = harness->draw(vs, ps, 3, out, error, CLEAR);
  dev->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
  texture->Release();
  ASSERT_TRUE(drawn) << error;

  // The same vertex through the interpreter, its sampler reading the same texel.
  Machine m;
  for (const auto &f : vk.f) m.c[f.first] = f.second;
  // Only o0 reads this position, so one vertex is enough to predict o1 to o3 for the whole quad.
  m.v[0] = Vec4{-1, 1, 0.5f, 1};
  m.sample = [](unsigned, const Vec4 &c, SampleKind kind, float level) {
    EXPECT_EQ(kind, SAMPLE_LEVEL);
    // Level 1 is 2 texels wide: 0.6 * 2 = 1.2, so the column is 1.
    unsigned size = 4 >> unsigned(level);
    return Vec4{10.0f * (level + 1), -1, floorf(c.x * size), 0.5f};
  };
  ASSERT_TRUE(run(vs, m)) << m.error;
  const Vec4 want[3] = {m.o[1], m.o[2], m.o[3]};
  // Fixed numbers for the interpreter's own results; without them, a mistake made alike on both
  // sides would pass.
  EXPECT_EQ(want[0].y, 3);
  EXPECT_EQ(want[1].x, 7);
  EXPECT_EQ(want[2].x, 20);
  EXPECT_EQ(want[2].z, 1);
  // The first and last pixel, compared exactly, because a varying that is equal at each corner
  // should not change across the quad.
  for (unsigned t = 0; t < 3; ++t)
    for (unsigned p : {0u, W * H - 1}) {
      EXPECT_EQ(out[t][p].r, want[t].x) << "target " << t;
      EXPECT_EQ(out[t][p].g, want[t].y) << "target " << t;
      EXPECT_EQ(out[t][p].b, want[t].z) << "target " << t;
      EXPECT_EQ(out[t][p].a, want[t].w) << "target " << t;
    }
}

// Nested loops (the inner aL from 5 by 2, the outer one back afterwards), a dynamic break
// inside if_gt, a boolean branch and vFace of the front-facing quad.
TEST_F(BytecodeDraw, NestedLoopsBreakInsideIfBooleansAndFace) {
  Asm a = pixel_shader();
  // The inner loop reads c5 and c7 and adds 1 + 2 to r0.x. After its endloop, aL must be the outer
  // counter again, so r0.y adds c10, c11, c12 in turn. Where u > 0.5, the break inside the if must
  // end the outer loop and not just the if.
  a.op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_MISCTYPE, MISC_FACE)})
      .op(OP_DEFI, {D(REG_CONSTINT, 0), 3, 0, 1, 0})
      .op(OP_DEFI, {D(REG_CONSTINT, 1), 2, 5, 2, 0})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 0)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 0)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 1)})
      .op(OP_ADD, {D(REG_TEMP, 0, WRITE_X), S(REG_TEMP, 0, X), S(REG_CONST, 0, X) | ADDR_RELATIVE, address_token(REG_LOOP)})
      .op(OP_ENDLOOP, {})
      .op(OP_ADD, {D(REG_TEMP, 0, WRITE_Y), S(REG_TEMP, 0, Y), S(REG_CONST, 10, X) | ADDR_RELATIVE, address_token(REG_LOOP)})
      .op(OP_IFC, {S(REG_INPUT, 0, X), S(REG_CONST, 1, X)}, CMP_GT)
      .op(OP_BREAK, {})
      .op(OP_ENDIF, {})
      .op(OP_ENDLOOP, {})
      .op(OP_IF, {S(REG_CONSTBOOL, 2)})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_Z), S(REG_CONST, 2, X)})
      .op(OP_ELSE, {})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_Z), S(REG_CONST, 2, Y)})
      .op(OP_ENDIF, {})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_W), S(REG_MISCTYPE, MISC_FACE, X)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)});
  std::vector<Token> ps = a.done();
  // Both values of b2, so that each side of the boolean branch runs once.
  for (bool b2 : {false, true}) {
    std::vector<Pixel> out[1];
    draw_and_compare(ps, 1,
                     {{{0, {0, 0, 0, 0}}, {1, {0.5f, 0, 0, 0}}, {2, {-8, 8, 0, 0}}, {5, {1, 0, 0, 0}},
                       {7, {2, 0, 0, 0}}, {10, {10, 0, 0, 0}}, {11, {20, 0, 0, 0}}, {12, {40, 0, 0, 0}}},
                      {},
                      {{2, b2}}},
                     out);
    EXPECT_EQ(out[0][0].r, 9);          // three outer passes of 1 + 2
    // 10 + 20 + 40, one register per outer pass; a counter left at the inner loop's value would
    // read other registers.
    EXPECT_EQ(out[0][0].g, 70);
    // u = 15/16 here, and the break comes after the add, so the first 10 is still counted.
    EXPECT_EQ(out[0][W - 1].g, 10);     // broke out after the first pass
    EXPECT_EQ(out[0][0].b, b2 ? -8 : 8);
  }
}

// A vertex shader loop writes o[aL + 1] for aL = 0, 1, 2; the pixel shader shows all three.
TEST_F(BytecodeDraw, VertexLoopWritesOutputsByIndex) {
  // Both operands of the mov are relative, and each is followed by its own address token: pass aL
  // copies c[aL + 10] to o[aL + 1]. The outputs are still declared one by one, which gives each
  // its usage.
  std::vector<Token> vs = Asm(VS_3_0)
      .op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_INPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_POSITION), D(REG_OUTPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 0), D(REG_OUTPUT, 1)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 1), D(REG_OUTPUT, 2)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 2), D(REG_OUTPUT, 3)})
      .op(OP_DEFI, {D(REG_CONSTINT, 0), 3, 0, 1, 0})
      .op(OP_MOV, {D(REG_OUTPUT, 0), S(REG_INPUT, 0)})
      .op(OP_LOOP, {S(REG_LOOP, 0), S(REG_CONSTINT, 0)})
      .op(OP_MOV, {D(REG_OUTPUT, 1) | ADDR_RELATIVE, address_token(REG_LOOP), S(REG_CONST, 10) | ADDR_RELATIVE, address_token(REG_LOOP)})
      .op(OP_ENDLOOP, {})
      .done();
  std::vector<Token> ps = Asm(PS_3_0)
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 0), D(REG_INPUT, 0)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 1), D(REG_INPUT, 1)})
      .op(OP_DCL, {dcl_usage_token(USAGE_TEXCOORD, 2), D(REG_INPUT, 2)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_INPUT, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_INPUT, 1)})
      .op(OP_MOV, {D(REG_COLOROUT, 2), S(REG_INPUT, 2)})
      .done();
  // Twelve different values, so a mixed-up register or component can't go unnoticed.
  Constants vk{{{10, {1, -1, 0.5f, 2}}, {11, {3, 4, -5, 6}}, {12, {70, 80, 90, -100}}}, {}};
  set(harness->device(), true, vk);
  std::vector<Pixel> out[3];
  std::string error;
  ASSERT_TRUE(harness->draw(vs, ps, 3, out, error, CLEAR)) << error;
  // The inputs stay unset because only o0 depends on them, and o0 isn't compared.
  Machine m;
  for (const auto &f : vk.f) m.c[f.first] = f.second;
  ASSERT_TRUE(run(vs, m)) << m.error;
  for (unsigned t = 0; t < 3; ++t) {
    // A pixel in the middle of the quad; the varyings are constant, so exact equality is expected.
    const Pixel &got = out[t][H / 2 * W + W / 2];
    EXPECT_EQ(got.r, m.o[t + 1].x) << "target " << t;
    EXPECT_EQ(got.g, m.o[t + 1].y) << "target " << t;
    EXPECT_EQ(got.b, m.o[t + 1].z) << "target " << t;
    EXPECT_EQ(got.a, m.o[t + 1].w) << "target " << t;
  }
  EXPECT_EQ(out[2][0].a, -100);
}

// The texld family on a 4x4 texture of three point-filtered levels, texel (x, y) of level l
// holding (l, x, y, 1): down the quad's 8 rows a pixel is half a texel (lod -1, level 0); a
// bias of 2.3 picks level 1, texldl 2 level 2, texldd gradients of 2.4 texels level 1.
TEST_F(BytecodeDraw, TextureFetchVariants) {
  IDirect3DDevice9 *dev = harness->device();
  IDirect3DTexture9 *texture = make_float_texture(dev, 4, 3, [](unsigned level, unsigned x, unsigned y) {
    return Pixel{float(level), float(x), float(y), 1};
  });
  ASSERT_NE(texture, nullptr);
  dev->SetTexture(0, texture);
  for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
    dev->SetSamplerState(0, state, D3DTEXF_POINT);
  // Stands in for the texture when the interpreter fetches, working out the level by hand for each
  // kind of fetch.
  SampleFn sampler = [](unsigned, const Vec4 &c, SampleKind kind, float level) {
    // A step down one row is 4/8 = half a texel, and log2(0.5) = -1. The bias gives -1 + 2.3 =
    // 1.3. The last case is texldd: 0.6 * 4 = 2.4 texels, whose log2 is about 1.26.
    float lod = kind == SAMPLE_IMPLICIT ? -1 : kind == SAMPLE_BIAS ? -1 + level : kind == SAMPLE_LEVEL ? level : 1;
    // Rounds to the nearest level, as point mip filtering does, and clamps to the three that
    // exist: -1 becomes 0, and 1.3 becomes 1. Level l is 4 >> l texels wide.
    unsigned l = unsigned(fminf(fmaxf(nearbyintf(lod), 0), 2)), size = 4 >> l;
    return Vec4{float(l), float(unsigned(c.x * size) % size), float(unsigned(c.y * size) % size), 1};
  };
  // The 0.03 in c0 moves the samples off texel edges, where rounding could go either way: column 4
  // would otherwise land on exactly 1.0. c3 doubles the coordinate and w alike, so the projected
  // fetch divides back to the same place. The w of c4 is the bias, that of c5 the level.
  Constants k{{{0, {0.03f, 0.03f, 0, 1}}, {1, {0.6f, 0, 0, 0}}, {2, {0, 0.6f, 0, 0}},
               {3, {2, 2, 0, 2}}, {4, {1, 1, 0, 2.3f}}, {5, {1, 1, 0, 2}}},
              {}};
  Asm a = pixel_shader();
  // Three fetches at the same coordinate: plain, projected and biased. The mad multiplies by 1 and
  // adds 0, so it leaves xy as they were before w takes the bias.
  a.op(OP_DCL, {dcl_sampler_token(TEX_2D), D(REG_SAMPLER, 0)})
      .op(OP_ADD, {D(REG_TEMP, 0, WRITE_X | WRITE_Y), S(REG_INPUT, 0), S(REG_CONST, 0)})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_Z | WRITE_W), S(REG_CONST, 0)})
      .op(OP_TEX, {D(REG_TEMP, 1), S(REG_TEMP, 0), S(REG_SAMPLER, 0)})
      .op(OP_MUL, {D(REG_TEMP, 2), S(REG_TEMP, 0), S(REG_CONST, 3)})
      .op(OP_TEX, {D(REG_TEMP, 2), S(REG_TEMP, 2), S(REG_SAMPLER, 0)}, TEXLD_PROJECT)
      .op(OP_MAD, {D(REG_TEMP, 3), S(REG_TEMP, 0), S(REG_CONST, 4), S(REG_CONST, 4, replicate(2))})
      .op(OP_MOV, {D(REG_TEMP, 3, WRITE_W), S(REG_CONST, 4, replicate(3))})
      .op(OP_TEX, {D(REG_TEMP, 3), S(REG_TEMP, 3), S(REG_SAMPLER, 0)}, TEXLD_BIAS)
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 1)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_TEMP, 2)})
      .op(OP_MOV, {D(REG_COLOROUT, 2), S(REG_TEMP, 3)});
  std::vector<Pixel> out[3];
  draw_and_compare(a.done(), 3, k, out, nullptr, sampler);
  EXPECT_EQ(out[0][5].g, 1);  // level 0, texel x = floor((5/16 + 0.03) * 4)
  // The biased fetch came from level 1.
  EXPECT_EQ(out[2][5].r, 1);

  // A second shader covers the fetches that name their level or gradients, with the same texture,
  // constants and sampler callback.
  Asm b = pixel_shader();
  b.op(OP_DCL, {dcl_sampler_token(TEX_2D), D(REG_SAMPLER, 0)})
      .op(OP_ADD, {D(REG_TEMP, 0, WRITE_X | WRITE_Y), S(REG_INPUT, 0), S(REG_CONST, 0)})
      .op(OP_MOV, {D(REG_TEMP, 0, WRITE_Z | WRITE_W), S(REG_CONST, 5)})
      .op(OP_TEXLDL, {D(REG_TEMP, 1), S(REG_TEMP, 0), S(REG_SAMPLER, 0)})
      .op(OP_TEXLDD, {D(REG_TEMP, 2), S(REG_TEMP, 0), S(REG_SAMPLER, 0), S(REG_CONST, 1), S(REG_CONST, 2)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 1)})
      .op(OP_MOV, {D(REG_COLOROUT, 1), S(REG_TEMP, 2)});
  // Overwrites the first two entries of `out`, so the checks below see this shader's pixels.
  draw_and_compare(b.done(), 2, k, out, nullptr, sampler);
  dev->SetTexture(0, nullptr);
  texture->Release();
  EXPECT_EQ(out[0][5].r, 2);
  EXPECT_EQ(out[1][5].r, 1);
}

// Why the compiler emits neither predication nor subroutines: Wine 8 runs a predicated mov
// whose predicate is false, and a call/label/ret shader leaves its output wrong (what it holds
// depends on earlier draws). Should this fail after a Wine update, the compiler may use them.
TEST_F(BytecodeDraw, WineIgnoresPredicationAndBreaksSubroutines) {
  // Five registers: c0.x = 1 and c1.x = 2 are compared, c2 (5s) and c3 (7s) are the two possible
  // results, and c4 is the sentinel's colour.
  const float c[20] = {1, 0, 0, 0, 2, 0, 0, 0, 5, 5, 5, 5, 7, 7, 7, 7, -123, 0, 0, 0};
  harness->device()->SetPixelShaderConstantF(0, c, 5);
  // Drawn before each case: a shader that Wine does not draw leaves this behind.
  std::vector<Token> sentinel = pixel_shader().op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_CONST, 4)}).done();
  Asm predicated = pixel_shader();
  predicated.op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 3)})
      .op(OP_SETP, {D(REG_PREDICATE, 0), S(REG_CONST, 0, X), S(REG_CONST, 1, X)}, CMP_GT);  // false
  // Put together by hand because op() has no way to set the predicated bit. The predicate register
  // follows the destination and counts as an operand, hence a length of 3. 1 > 2 is false, so this
  // mov should be skipped and r0 should keep 7.
  predicated.code.insert(predicated.code.end(), {instruction_token(OP_MOV, 3) | PREDICATED,
                                                 D(REG_TEMP, 0), S(REG_PREDICATE, 0), S(REG_CONST, 2)});
  predicated.op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)});
  Asm subroutine = pixel_shader();
  // The call should replace the 7 in r0 with 5 and come back. The first ret ends the main part, so
  // the code doesn't run on into the label.
  subroutine.op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 3)})
      .op(OP_CALL, {S(REG_LABEL, 0)})
      .op(OP_MOV, {D(REG_COLOROUT, 0), S(REG_TEMP, 0)})
      .op(OP_RET, {})
      .op(OP_LABEL, {S(REG_LABEL, 0)})
      .op(OP_MOV, {D(REG_TEMP, 0), S(REG_CONST, 2)})
      .op(OP_RET, {});
  // Predication is wrong every time. Subroutines are wrong only some of the time (the
  // same draw gives 5, 0 or the sentinel's -123 from run to run), which is just as unusable:
  // that case is drawn and shown, not asserted.
  struct Case {
    const char *name;
    std::vector<Token> ps;
    float right;
    bool always_wrong;
  } cases[] = {{"predicated", predicated.done(), 7, true}, {"subroutine", subroutine.done(), 5, false}};
  for (const Case &k : cases) {
    std::vector<Pixel> out[1];
    std::string error;
    // Drawn without a clear colour argument; the sentinel's -123 is what marks a case that then
    // draws nothing.
    ASSERT_TRUE(harness->draw(pass_through_vs(), sentinel, 1, out, error)) << error;
    ASSERT_TRUE(harness->draw(pass_through_vs(), k.ps, 1, out, error)) << k.name << ": " << error;
    // The check is reversed: the test passes as long as the result is wrong, and a failure means
    // that Wine now handles predication.
    if (k.always_wrong)
      EXPECT_NE(out[0][0].r, k.right) << k.name << " now runs right on Wine";
    else
      printf("%s: drew %g (right: %g)\n", k.name, out[0][0].r, k.right);
  }
}
