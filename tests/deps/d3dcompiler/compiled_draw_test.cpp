// compiled_draw_test.cpp -- HLSL compiled by our d3dcompiler_43.dll (D3DCompile) and drawn by
// Wine's Direct3D 9: matrix packing, loops with a dynamic break, three targets, VPOS, clip,
// tex2D, tex2Dlod in a vertex shader and a dynamic constant index, checked pixel by pixel.
#include <math.h>

#include <d3dcompiler.h>
#include <gtest/gtest.h>

#include "tests/deps/d3dcompiler/quad_harness.h"

namespace {

constexpr unsigned W = QuadHarness::WIDTH, H = QuadHarness::HEIGHT;
constexpr D3DCOLOR CLEAR = D3DCOLOR_ARGB(255, 0, 0, 255);
// CLEAR as floats; the two must change together, since uncovered and clipped pixels are compared
// with this.
const Pixel cleared = {0, 0, 1, 1};

// Compiles the entry point "main" and returns its tokens, or an empty vector on failure, which is
// what callers test. Messages are copied to errors whenever there are any, even on success;
// otherwise errors keeps its old text.
std::vector<sm3::Token> compile(const char *source, const char *profile, std::string &errors) {
  ID3DBlob *code = nullptr, *messages = nullptr;
  HRESULT hr = D3DCompile(source, strlen(source), "test.hlsl", nullptr, nullptr, "main", profile,
                          0, 0, &code, &messages);
  if (messages) {
    errors.assign(static_cast<const char *>(messages->GetBufferPointer()), messages->GetBufferSize());
    messages->Release();
  }
  std::vector<sm3::Token> tokens;
  if (SUCCEEDED(hr) && code) {
    // The blob is sized in bytes and a token takes four of them.
    tokens.resize(code->GetBufferSize() / 4);
    memcpy(tokens.data(), code->GetBufferPointer(), tokens.size() * 4);
  }
  if (code) code->Release();
  return tokens;
}

// The tolerance is 1e-5 up to magnitude 1 and relative above it, so a wanted 1e6 may be off by 10
// while a wanted 0 may be off by only 1e-5.
void expect_pixel(const Pixel &got, const Pixel &want, unsigned target, unsigned x, unsigned y) {
  const float g[4] = {got.r, got.g, got.b, got.a}, w[4] = {want.r, want.g, want.b, want.a};
  for (unsigned k = 0; k < 4; ++k)
    EXPECT_NEAR(g[k], w[k], 1e-5f * fmaxf(1, fabsf(w[k])))
        << "target " << target << " pixel " << x << "," << y << " component " << k;
}

class CompiledDraw : public ::testing::Test {
 protected:
  QuadHarness *harness = nullptr;
  void SetUp() override {
    std::string error;
    harness = shared_harness(error);
    // A fatal failure in SetUp keeps the test body from running, so the tests use harness without
    // a null check.
    ASSERT_NE(harness, nullptr) << error;
  }
};

}  // namespace

// The vertex shader moves the quad right by 0.4 through a column-major matrix, so pixels left
// of x = 4 stay cleared and u = (x_clip + 0.6) / 2 elsewhere.
TEST_F(CompiledDraw, MatrixLoopsAndThreeTargets) {
  // uv.x is computed from the moved position, so it follows the screen place of a pixel and not
  // its place on the quad.
  const char *vs_source = R"(
    float4x4 xform : register(c0);
    struct VSOut { float4 pos : POSITION; float4 uv : TEXCOORD0; };
    VSOut main(float4 pos : POSITION, float4 uv : TEXCOORD0) {
      VSOut o;
      o.pos = mul(pos, xform);
      o.uv = float4((o.pos.x + 1) * 0.5, uv.y, uv.zw);
      return o;
    })";
  // The break depends on the pixel. At uv.x = 0.5 the limit is 2.1, so acc stops at 2.5 with n =
  // 5. As uv.x stays below 1 the limit stays below 4.1, and the break comes after at most 9 steps,
  // before the bound of 16.
  const char *ps_source = R"(
    float4 weights[4] : register(c4);
    struct PSOut { float4 a : COLOR0; float4 b : COLOR1; float4 c : COLOR2; };
    PSOut main(float4 uv : TEXCOORD0, float2 vpos : VPOS) {
      PSOut o;
      float4 sum = 0;
      for (int k = 0; k < 4; k++)
        sum += weights[k] * (k + 1);
      o.a = sum;
      o.b = float4(vpos, uv.xy);
      float acc = 0;
      float n = 0;
      for (int j = 0; j < 16; j++) {
        if (acc >= uv.x * 4 + 0.1)
          break;
        acc += 0.5;
        n += 1;
      }
      o.c = float4(acc, n, -uv.y * 1000, 1e6);
      return o;
    })";
  std::string errors;
  std::vector<sm3::Token> vs = compile(vs_source, "vs_3_0", errors);
  ASSERT_FALSE(vs.empty()) << errors;
  std::vector<sm3::Token> ps = compile(ps_source, "ps_3_0", errors);
  ASSERT_FALSE(ps.empty()) << errors;

  IDirect3DDevice9 *dev = harness->device();
  // Registers hold the columns of the row-vector translation matrix.
  const float columns[16] = {1, 0, 0, 0.4f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Counts are in four-float registers. Register c0 holds {1, 0, 0, 0.4}, so its dot product with
  // pos gives x + 0.4 * w; reading the registers as rows would put the 0.4 into w instead.
  dev->SetVertexShaderConstantF(0, columns, 4);
  // Row k goes to register c4 + k and is scaled by k + 1 in the shader. Alpha is -1 * 1 + 0 * 2 +
  // 100 * 3 + 0.5 * 4 = 301, so a wrong counter or register offset changes the sum.
  const float weights[16] = {1, 0, 0, -1, 0, 2, 0, 0, 0, 0, 3, 100, 0.5f, 0.5f, 0.5f, 0.5f};
  dev->SetPixelShaderConstantF(4, weights, 4);
  std::vector<Pixel> out[3];
  std::string error;
  ASSERT_TRUE(harness->draw(vs, ps, 3, out, error, CLEAR)) << error;

  const Pixel sum = {1 + 2, 4 + 2, 9 + 2, -1 + 300 + 2};
  for (unsigned y = 0; y < H; ++y)
    for (unsigned x = 0; x < W; ++x) {
      // Direct3D 9 puts pixel centres on whole coordinates, so there is no half-pixel term here or
      // in v.
      float xc = 2.0f * x / W - 1;
      // The quad's left edge moves from -1 to -0.6.
      bool covered = xc > -0.6f;
      float u = (xc + 1) * 0.5f, v = float(y) / H;
      float acc = 0, n = 0;
      // Repeats the shader's loop with the test ahead of the addition, as there; swapping them
      // would change both acc and n.
      for (int j = 0; j < 16 && !(acc >= u * 4 + 0.1f); j++) acc += 0.5f, n += 1;
      const Pixel want[3] = {sum, {float(x), float(y), u, v}, {acc, n, -v * 1000, 1e6f}};
      for (unsigned t = 0; t < 3; ++t)
        expect_pixel(out[t][y * W + x], covered ? want[t] : cleared, t, x, y);
    }
}

// clip() keeps the right half; tex2D samples a 4x4 texture with point filtering; the vertex
// shader reads level 1 of a vertex texture with tex2Dlod and table[(int)index].
TEST_F(CompiledDraw, ClipTexturesAndDynamicIndex) {
  // The fourth coordinate of tex2Dlod picks the mip level. The table fills c8 to c15, so index in
  // c16 comes straight after it.
  const char *vs_source = R"(
    sampler2D heights : register(s0);
    float4 table[8] : register(c8);
    float index : register(c16);
    struct VSOut {
      float4 pos : POSITION; float4 uv : TEXCOORD0; float4 fetched : TEXCOORD1; float4 picked : TEXCOORD2;
    };
    VSOut main(float4 pos : POSITION, float4 uv : TEXCOORD0) {
      VSOut o;
      o.pos = pos;
      o.uv = uv;
      o.fetched = tex2Dlod(heights, float4(0.6, 0.1, 0, 1));
      o.picked = table[(int)index];
      return o;
    })";
  const char *ps_source = R"(
    sampler2D tex : register(s2);
    struct PSOut { float4 a : COLOR0; float4 b : COLOR1; float4 c : COLOR2; };
    PSOut main(float4 uv : TEXCOORD0, float4 fetched : TEXCOORD1, float4 picked : TEXCOORD2) {
      PSOut o;
      clip(uv.x - 0.5);
      o.a = tex2D(tex, uv.xy + float2(0.125, 0.0625));
      o.b = fetched;
      o.c = picked;
      return o;
    })";
  std::string errors;
  std::vector<sm3::Token> vs = compile(vs_source, "vs_3_0", errors);
  ASSERT_FALSE(vs.empty()) << errors;
  std::vector<sm3::Token> ps = compile(ps_source, "ps_3_0", errors);
  ASSERT_FALSE(ps.empty()) << errors;

  IDirect3DDevice9 *dev = harness->device();
  // Red tells the levels apart: 10 on level 0, 20 on level 1, 30 on level 2.
  IDirect3DTexture9 *heights = make_float_texture(dev, 4, 3, [](unsigned level, unsigned x, unsigned y) {
    return Pixel{10.0f * (level + 1), float(x), float(y), -0.5f};
  });
  IDirect3DTexture9 *tex = make_float_texture(dev, 4, 1, [](unsigned, unsigned x, unsigned y) {
    return Pixel{float(x), float(y), -float(x * y), 2};
  });
  ASSERT_NE(heights, nullptr);
  ASSERT_NE(tex, nullptr);
  // Sampler s0 of a vertex shader is bound through this separate stage number, not through stage
  // 0.
  dev->SetTexture(D3DVERTEXTEXTURESAMPLER0, heights);
  dev->SetTexture(2, tex);
  for (DWORD s : {DWORD(D3DVERTEXTEXTURESAMPLER0), DWORD(2)}) {
    dev->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // A mip filter of NONE would keep sampling on level 0, and the vertex fetch would then return
    // 10 in red instead of 20.
    dev->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  }
  float table[32] = {};
  // Entry k is {k, -k * k, 0, 0}, so index 5 must give {5, -25, 0, 0}.
  for (unsigned k = 0; k < 8; ++k) table[4 * k] = float(k), table[4 * k + 1] = -float(k * k);
  dev->SetVertexShaderConstantF(8, table, 8);
  const float index[4] = {5.0f, 0, 0, 0};
  dev->SetVertexShaderConstantF(16, index, 1);
  std::vector<Pixel> out[3];
  std::string error;
  // The result is held until the textures are unbound and released, because a failed ASSERT
  // returns at once and would leave them set on the shared device.
  bool drawn = harness->draw(vs, ps, 3, out, error, CLEAR);
  dev->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
  dev->SetTexture(2, nullptr);
  heights->Release();
  tex->Release();
  ASSERT_TRUE(drawn) << error;

  for (unsigned y = 0; y < H; ++y)
    for (unsigned x = 0; x < W; ++x) {
      float u = float(x) / W, v = float(y) / H;
      // clip() discards only negative values, so a pixel exactly at u = 0.5 stays.
      bool kept = u - 0.5f >= 0;
      // The offsets are those of the pixel shader, and the remainder stands for wrap addressing: u
      // = 0.9375 gives 1.0625 * 4 = 4.25, texel 4, which wraps to 0.
      unsigned tx = unsigned((u + 0.125f) * 4) % 4, ty = unsigned((v + 0.0625f) * 4) % 4;
      // The vertex fetch at (0.6, 0.1) on the 2x2 level 1 lands on texel (1, 0), hence {20, 1, 0,
      // -0.5}. Level 0 would give texel (2, 0).
      const Pixel want[3] = {{float(tx), float(ty), -float(tx * ty), 2}, {20, 1, 0, -0.5f}, {5, -25, 0, 0}};
      for (unsigned t = 0; t < 3; ++t) expect_pixel(out[t][y * W + x], kept ? want[t] : cleared, t, x, y);
    }
}

// The DLL's D3DDisassemble lists what D3DCompile produced, ending with the slot count.
TEST(CompiledListing, DisassembleThroughTheDll) {
  std::string errors;
  std::vector<sm3::Token> ps = compile(
      "sampler2D tex : register(s0);\n"
      "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(tex, uv) * 2; }\n",
      "ps_3_0", errors);
  ASSERT_FALSE(ps.empty()) << errors;
  ID3DBlob *listing = nullptr;
  // The size is passed in bytes, four to a token.
  ASSERT_TRUE(SUCCEEDED(D3DDisassemble(ps.data(), ps.size() * 4, 0, nullptr, &listing)));
  // Copied with its full length, so the listing can be released; trailing zero bytes are then
  // dropped to leave plain text.
  std::string text(static_cast<const char *>(listing->GetBufferPointer()), listing->GetBufferSize());
  listing->Release();
  while (!text.empty() && text.back() == '\0') text.pop_back();
  EXPECT_NE(text.find("    ps_3_0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    dcl_2d s0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("texld"), std::string::npos) << text;
  // Searching for the rest from the last match ties both halves to the end of the listing. The
  // number between them is not checked.
  size_t last = text.rfind("// approximately ");
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_NE(text.find(" instruction slots used", last), std::string::npos) << text;
}
