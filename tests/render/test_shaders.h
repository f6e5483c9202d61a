// test_shaders.h -- hand-assembled vs_3_0/ps_3_0 bytecode for the Wine tests, until shaders are compiled.
#pragma once
#include <stdint.h>
#include <vector>
#include "deps/d3dcompiler/src/sm3.h"

// Position = v0.xy + v1.xy (stream 1 may carry per-instance offsets), z and w from c0.
inline std::vector<sm3::Token> offset_vs()
{
  using namespace sm3;
  std::vector<Token> c{VS_3_0};
  emit(c, OP_DCL, {dcl_usage_token(USAGE_POSITION), dst_token(REG_INPUT, 0)});
  emit(c, OP_DCL, {dcl_usage_token(USAGE_TEXCOORD), dst_token(REG_INPUT, 1)});
  emit(c, OP_DCL, {dcl_usage_token(USAGE_POSITION), dst_token(REG_OUTPUT, 0)});
  emit(c, OP_ADD, {dst_token(REG_OUTPUT, 0, WRITE_X | WRITE_Y), src_token(REG_INPUT, 0), src_token(REG_INPUT, 1)});
  emit(c, OP_MOV, {dst_token(REG_OUTPUT, 0, WRITE_Z | WRITE_W), src_token(REG_CONST, 0)});
  c.push_back(OP_END);
  return c;
}

// Colour = c0.
inline std::vector<sm3::Token> constant_ps()
{
  using namespace sm3;
  std::vector<Token> c{PS_3_0};
  emit(c, OP_MOV, {dst_token(REG_COLOROUT, 0), src_token(REG_CONST, 0)});
  c.push_back(OP_END);
  return c;
}
