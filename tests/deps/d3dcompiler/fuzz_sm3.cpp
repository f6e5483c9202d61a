// fuzz_sm3.cpp -- arbitrary tokens through the listing, the constant table reader and the
// interpreter: each must refuse or finish, never read outside the input.
#include "deps/d3dcompiler/src/disassemble.h"
#include "tests/deps/d3dcompiler/sm3_interp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<sm3::Token> code(size / 4);
  if (!code.empty())  // an empty vector's data() may be null
    memcpy(code.data(), data, code.size() * 4);
  std::string text;
  sm3::disassemble(code.data(), code.size(), text);
  std::vector<sm3::ConstantDesc> constants;
  sm3::read_constant_table(code.data(), code.size(), constants);
  sm3::Machine m;
  m.sample = [](unsigned, const sm3::Vec4 &c, sm3::SampleKind, float) { return c; };
  sm3::run(code, m);
  return 0;
}
