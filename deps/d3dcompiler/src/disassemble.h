// disassemble.h -- the text listing of vs_3_0/ps_3_0 bytecode, and its constant table read back.
#pragma once
#include "sm3.h"

#include <string>
#include <vector>

namespace sm3 {

// Register sets and type classes of the constant table (D3DXRS_*, D3DXPC_*, D3DXPT_* values).
enum RegisterSet { RS_BOOL = 0, RS_INT4 = 1, RS_FLOAT4 = 2, RS_SAMPLER = 3 };
enum ParameterClass {
  PC_SCALAR = 0, PC_VECTOR = 1, PC_MATRIX_ROWS = 2, PC_MATRIX_COLUMNS = 3, PC_OBJECT = 4,
  PC_STRUCT = 5,
};
enum ParameterType {
  PT_VOID = 0, PT_BOOL = 1, PT_INT = 2, PT_FLOAT = 3, PT_STRING = 4, PT_TEXTURE = 5,
  PT_TEXTURE1D = 6, PT_TEXTURE2D = 7, PT_TEXTURE3D = 8, PT_TEXTURECUBE = 9, PT_SAMPLER = 10,
  PT_SAMPLER1D = 11, PT_SAMPLER2D = 12, PT_SAMPLER3D = 13, PT_SAMPLERCUBE = 14,
};

// One top-level entry of the constant table.
struct ConstantDesc {
  std::string name;
  RegisterSet set;
  unsigned index, count;  // first register and number of registers
  ParameterClass type_class;
  unsigned type;  // a ParameterType as stored: outside bytecode may hold any value
  unsigned rows, columns, elements;
};

// Reads the "CTAB" comment of a shader. False when there is none or it does not hold together
// (every offset and count is checked against the comment's size).
bool read_constant_table(const Token *code, size_t count, std::vector<ConstantDesc> &constants,
                         std::string *creator = nullptr);

// The listing: constant table as comments, the version line, one line per instruction, and
// last "// approximately N instruction slots used". False, with the listing so far, for
// bytecode that does not decode.
bool disassemble(const Token *code, size_t count, std::string &listing);

}  // namespace sm3
