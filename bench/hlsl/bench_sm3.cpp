// bench_sm3.cpp -- how fast the interpreter runs one pixel and the disassembler lists a shader.
#include <benchmark/benchmark.h>

#include "deps/d3dcompiler/src/disassemble.h"
#include "tests/deps/d3dcompiler/sm3_interp.h"

using namespace sm3;

namespace {

// A lighting-like pixel shader: a texture fetch, normalisation, a loop of 8 light terms over
// c[aL], pow and saturate; 2 + 8 * 4 + 8 instructions executed.
std::vector<Token> lighting_shader() {
  std::vector<Token> c{PS_3_0};
  // Source swizzles that repeat one component, used where an instruction needs a scalar.
  const unsigned X = replicate(0), W = replicate(3);
  emit(c, OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), dst_token(REG_INPUT, 0)});
  emit(c, OP_DCL, {dcl_sampler_token(TEX_2D), dst_token(REG_SAMPLER, 0)});
  // The loop constant: 8 turns, aL starting at 0 and stepping by 1, so aL runs 0 to 7.
  emit(c, OP_DEFI, {dst_token(REG_CONSTINT, 0), 8, 0, 1, 0});
  emit(c, OP_TEX, {dst_token(REG_TEMP, 0), src_token(REG_INPUT, 0), src_token(REG_SAMPLER, 0)});
  emit(c, OP_NRM, {dst_token(REG_TEMP, 1, WRITE_X | WRITE_Y | WRITE_Z), src_token(REG_TEMP, 0)});
  // r2 gathers the light. It starts from c20, which BM_InterpretPixel sets to zero.
  emit(c, OP_MOV, {dst_token(REG_TEMP, 2), src_token(REG_CONST, 20)});
  emit(c, OP_LOOP, {src_token(REG_LOOP, 0), src_token(REG_CONSTINT, 0)});
  // A relative source takes two tokens: the register with ADDR_RELATIVE, then the address register
  // straight after it. On the third turn aL is 2 and this reads c2.
  emit(c, OP_DP3, {dst_token(REG_TEMP, 3, WRITE_X), src_token(REG_TEMP, 1),
                   src_token(REG_CONST, 0) | ADDR_RELATIVE, address_token(REG_LOOP)});
  // c20.x is 0, so a light facing away adds nothing instead of subtracting.
  emit(c, OP_MAX, {dst_token(REG_TEMP, 3, WRITE_X), src_token(REG_TEMP, 3, X), src_token(REG_CONST, 20, X)});
  // The second table starts at c8, so the last turn, with aL = 7, reads c15. The two tables
  // together need c0 to c15 filled.
  emit(c, OP_MAD, {dst_token(REG_TEMP, 2), src_token(REG_TEMP, 3, X),
                   src_token(REG_CONST, 8) | ADDR_RELATIVE, address_token(REG_LOOP), src_token(REG_TEMP, 2)});
  emit(c, OP_ADD, {dst_token(REG_TEMP, 2, WRITE_W), src_token(REG_TEMP, 2, W), src_token(REG_TEMP, 3, X)});
  emit(c, OP_ENDLOOP, {});
  // With c21 at 2 this squares the light gathered in r2.w, and the result scales the colour below.
  emit(c, OP_POW, {dst_token(REG_TEMP, 4, WRITE_X), src_token(REG_TEMP, 2, W), src_token(REG_CONST, 21, X)});
  emit(c, OP_MUL, {dst_token(REG_TEMP, 2, WRITE_ALL, DST_SATURATE), src_token(REG_TEMP, 2), src_token(REG_TEMP, 4, X)});
  emit(c, OP_MOV, {dst_token(REG_COLOROUT, 0), src_token(REG_TEMP, 2)});
  c.push_back(OP_END);
  return c;
}

void BM_InterpretPixel(benchmark::State &state) {
  std::vector<Token> code = lighting_shader();
  Machine m;
  // Fills both tables the loop indexes, c0 to c7 for the dot products and c8 to c15 for the terms
  // added.
  for (unsigned k = 0; k < 16; ++k) m.c[k] = Vec4{0.1f * k, 0.5f, -0.25f, 1};
  m.c[20] = Vec4{0, 0, 0, 0};
  m.c[21] = Vec4{2, 2, 2, 2};
  // Stands in for a texture by returning the coordinate as the colour. Its z is a constant 1, so
  // the shader's normalisation never gets a zero vector.
  m.sample = [](unsigned, const Vec4 &c, SampleKind, float) { return Vec4{c.x, c.y, 1, 1}; };
  float x = 0;
  for (auto _ : state) {
    m.v[0] = Vec4{x, 0.5f, 0, 1};
    // Moves the coordinate so that successive pixels don't repeat the same input.
    x += 1e-4f;
    if (!run(code, m)) state.SkipWithError(m.error.c_str());
    benchmark::DoNotOptimize(m.oC[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpretPixel);

void BM_Disassemble(benchmark::State &state) {
  std::vector<Token> code = lighting_shader();
  std::string text;
  for (auto _ : state) {
    disassemble(code.data(), code.size(), text);
    benchmark::DoNotOptimize(text.data());
  }
  // Counts the shader tokens read, 4 bytes each, not the text written.
  state.SetBytesProcessed(state.iterations() * code.size() * 4);
}
BENCHMARK(BM_Disassemble);

}  // namespace
