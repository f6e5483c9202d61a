// disassemble.cpp -- writes the assembly listing of shader model 3 bytecode, fxc style.
#include "disassemble.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

namespace sm3 {
namespace {

// Turns shader model 3 tokens back into assembly text. disassemble first asks read_constant_table
// for the constants, which become the leading comment block, then walks the stream instruction by
// instruction. Writer prints each one by handing a token cursor to dst and src, which move it past
// what they consume. Reads are bounded by the end of the instruction or blob. A malformed
// instruction makes the whole call fail, while an unreadable constant table only leaves out the
// comment block.
constexpr Token CTAB_FOURCC = 0x42415443;  // "CTAB"

// The constant table: a byte blob whose offsets count from its own start (after the fourcc).
struct Blob {
  const uint8_t *data;
  size_t size;

  bool u32(size_t at, uint32_t &v) const {
    // Compares by subtraction because at comes from the table itself; at + 4 could wrap around for
    // a huge offset and pass the test.
    if (at > size || size - at < 4) return false;
    memcpy(&v, data + at, 4);
    return true;
  }
  bool u16(size_t at, unsigned &v) const {
    if (at > size || size - at < 2) return false;
    uint16_t x;
    memcpy(&x, data + at, 2);
    v = x;
    return true;
  }
  bool str(size_t at, std::string &s) const {
    if (at >= size) return false;
    // The terminator must lie inside the blob, otherwise the string is rejected instead of being
    // read past the end.
    const uint8_t *end = static_cast<const uint8_t *>(memchr(data + at, 0, size - at));
    if (!end) return false;
    s.assign(reinterpret_cast<const char *>(data + at), size_t(end - (data + at)));
    return true;
  }
};

const char *const usage_names[] = {"position", "blendweight", "blendindices", "normal",
                                   "psize", "texcoord", "tangent", "binormal", "tessfactor",
                                   "positiont", "color", "fog", "depth", "sample"};
// Indexed by the control bits of a comparison instruction. Entry 0 is a placeholder, and
// instruction() rejects values outside CMP_GT to CMP_LE before indexing.
const char *const comparison_names[] = {"", "_gt", "_eq", "_ge", "_lt", "_ne", "_le"};

// Shortest decimal that reads back as the same float, without an exponent where one is not needed.
std::string float_text(float f) {
  char buf[64];
  float a = fabsf(f);
  // In this range plain decimals are tried from the fewest digits up: 0.5 fails as "0" and is
  // accepted as "0.5", while 1 is accepted at once as "1". A value that needs more than 12
  // decimals falls through to the loop below.
  if (a == 0 || (a >= 1e-5f && a < 1e9f)) {
    for (int decimals = 0; decimals <= 12; ++decimals) {
      snprintf(buf, sizeof buf, "%.*f", decimals, f);
      if (strtof(buf, nullptr) == f) return buf;
    }
  }
  // Nine significant digits are enough to restore any finite float, so the loop ends with a usable
  // text even for a NaN, which never compares equal.
  for (int precision = 1; precision <= 9; ++precision) {
    snprintf(buf, sizeof buf, "%.*g", precision, f);
    if (strtof(buf, nullptr) == f) break;
  }
  return buf;
}

struct Writer {
  ShaderType shader;
  std::string &out;

  void line(const std::string &s) { out += "    " + s + "\n"; }

  std::string reg(RegisterType type, unsigned n) {
    char buf[24];
    const char *prefix = "?";
    switch (type) {
      case REG_TEMP: prefix = "r"; break;
      case REG_INPUT: prefix = "v"; break;
      case REG_CONST: prefix = "c"; break;
      // The same register type number means the address register in a vertex shader and a texture
      // register in a pixel shader, so the shader type decides.
      case REG_ADDR: prefix = shader == VERTEX_SHADER ? "a" : "t"; break;
      case REG_RASTOUT: return n == RASTOUT_POSITION ? "oPos" : n == RASTOUT_FOG ? "oFog" : "oPts";
      case REG_ATTROUT: prefix = "oD"; break;
      case REG_OUTPUT: prefix = "o"; break;
      case REG_CONSTINT: prefix = "i"; break;
      case REG_COLOROUT: prefix = "oC"; break;
      case REG_DEPTHOUT: return "oDepth";
      case REG_SAMPLER: prefix = "s"; break;
      // Constants past the first 2048 are spread over further register types; the offset restores
      // the flat number, so number 5 here prints as c2053.
      case REG_CONST2: prefix = "c"; n += 2048; break;
      case REG_CONST3: prefix = "c"; n += 4096; break;
      case REG_CONST4: prefix = "c"; n += 6144; break;
      case REG_CONSTBOOL: prefix = "b"; break;
      case REG_LOOP: return "aL";
      case REG_TEMPFLOAT16: prefix = "h"; break;
      case REG_MISCTYPE: return n == MISC_POSITION ? "vPos" : n == MISC_FACE ? "vFace" : "vMisc?";
      case REG_LABEL: prefix = "l"; break;
      case REG_PREDICATE: prefix = "p"; break;
    }
    snprintf(buf, sizeof buf, "%s%u", prefix, n);
    return buf;
  }

  static std::string mask_text(unsigned mask) {
    if (mask == WRITE_ALL) return "";
    // Bit k stands for component k, so a mask of binary 1011 prints as ".xyw". The full mask
    // prints nothing.
    std::string s = ".";
    for (unsigned k = 0; k < 4; ++k)
      if (mask >> k & 1) s += "xyzw"[k];
    return s;
  }

  // A swizzle is written without the components that repeat the last one written.
  static std::string swizzle_text(unsigned swz) {
    if (swz == SWIZZLE_IDENTITY) return "";
    // Trailing repeats are dropped: x, y, z, z becomes ".xyz" and x, x, x, x becomes ".x". At
    // least one component stays.
    unsigned n = 4;
    while (n > 1 && swizzle_component(swz, n - 1) == swizzle_component(swz, n - 2)) --n;
    std::string s = ".";
    for (unsigned k = 0; k < n; ++k) s += "xyzw"[swizzle_component(swz, k)];
    return s;
  }

  // A register with its relative address, `t` pointing at its token.
  bool operand(const Token *&t, const Token *end, std::string &s) {
    // The caller makes sure that t is before end; only the additional address token is checked
    // here.
    Token tok = *t++;
    s = reg(register_type(tok), register_number(tok));
    if (is_relative(tok)) {
      if (t >= end) return false;
      Token a = *t++;
      std::string addr = reg(register_type(a), register_number(a));
      // An address register contributes a single component, so the text is cut to the dot and one
      // letter. An identity swizzle is empty and stays empty.
      if (register_type(a) == REG_ADDR) addr += swizzle_text(swizzle_of(a)).substr(0, 2);
      s += "[" + addr + "]";
    }
    return true;
  }

  bool dst(const Token *&t, const Token *end, std::string &s) {
    // Kept because operand moves t on, and the write mask is in the register token, not in the
    // address token that may follow it.
    Token tok = *t;
    if (!operand(t, end, s)) return false;
    s += mask_text(write_mask(tok));
    return true;
  }

  bool src(const Token *&t, const Token *end, std::string &s) {
    Token tok = *t;
    std::string r;
    if (!operand(t, end, r)) return false;
    r += swizzle_text(swizzle_of(tok));
    // The modifier is applied to the complete text, after relative address and swizzle, so a
    // negated operand reads like "-c0.x".
    switch (src_modifier(tok)) {
      case SRC_NONE: s = r; break;
      case SRC_NEG: s = "-" + r; break;
      case SRC_BIAS: s = r + "_bias"; break;
      case SRC_BIASNEG: s = "-" + r + "_bias"; break;
      case SRC_SIGN: s = r + "_bx2"; break;
      case SRC_SIGNNEG: s = "-" + r + "_bx2"; break;
      case SRC_COMP: s = "1 - " + r; break;
      case SRC_X2: s = r + "_x2"; break;
      case SRC_X2NEG: s = "-" + r + "_x2"; break;
      case SRC_DZ: s = r + "_dz"; break;
      case SRC_DW: s = r + "_dw"; break;
      case SRC_ABS: s = r + "_abs"; break;
      case SRC_ABSNEG: s = "-" + r + "_abs"; break;
      case SRC_NOT: s = "!" + r; break;
    }
    return true;
  }

  static std::string dst_suffix(Token d) {
    std::string s;
    unsigned mods = dst_modifiers(d);
    if (mods & DST_SATURATE) s += "_sat";
    if (mods & DST_PARTIAL_PRECISION) s += "_pp";
    if (mods & DST_CENTROID) s += "_centroid";
    return s;
  }

  bool dcl(const Token *t, const Token *end) {
    // A declaration is exactly two tokens: the usage or texture type, then the register.
    if (end - t != 2) return false;
    Token usage = t[0], reg_tok = t[1];
    std::string name = "dcl";
    RegisterType type = register_type(reg_tok);
    if (type == REG_SAMPLER) {
      static const char *const kinds[] = {"", "_1d", "_2d", "_cube", "_volume"};
      unsigned k = texture_type_of(usage);
      // The bound protects the kinds table, which has no entry past TEX_VOLUME.
      if (k > TEX_VOLUME) return false;
      name += kinds[k];
    } else if (type == REG_INPUT || type == REG_OUTPUT) {
      unsigned u = usage_of(usage);
      if (u > USAGE_SAMPLE) return false;
      name += "_";
      name += usage_names[u];
      // Index 0 is left out: texcoord 0 prints as "dcl_texcoord" and texcoord 1 as
      // "dcl_texcoord1".
      if (usage_index_of(usage)) name += std::to_string(usage_index_of(usage));
    }
    name += dst_suffix(reg_tok);
    const Token *p = t + 1;
    std::string r;
    if (!dst(p, end, r)) return false;
    line(name + " " + r);
    return true;
  }

  bool def(Opcode op, const Token *t, const Token *end) {
    std::string r;
    const Token *p = t;
    if (p >= end || !dst(p, end, r)) return false;
    size_t n = size_t(end - p);
    // After the register, defb carries one value while def and defi carry four; any other count is
    // rejected.
    if (n != (op == OP_DEFB ? 1u : 4u)) return false;
    std::string s = std::string(op == OP_DEF ? "def " : op == OP_DEFI ? "defi " : "defb ") + r;
    for (size_t k = 0; k < n; ++k) {
      s += ", ";
      // The same 32 bits are read as a float, a signed integer or a truth value, depending on the
      // opcode.
      if (op == OP_DEF) s += float_text(token_float(p[k]));
      else if (op == OP_DEFI) s += std::to_string(int32_t(p[k]));
      else s += p[k] ? "true" : "false";
    }
    line(s);
    return true;
  }

  // One instruction; `slots` gains what it costs.
  bool instruction(Token tok, const Token *t, const Token *end, unsigned &slots) {
    Opcode op = opcode_of(tok);
    // Declarations and constant definitions have their own token layouts and return before slots
    // is touched, so they cost nothing in the total.
    if (op == OP_DCL) return dcl(t, end);
    if (op == OP_DEF || op == OP_DEFI || op == OP_DEFB) return def(op, t, end);
    const OpcodeInfo *info = opcode_info(op);
    if (!info) return false;
    slots += info->slots;
    std::string name = info->name;
    unsigned control = control_of(tok);
    if (op == OP_IFC || op == OP_BREAKC || op == OP_SETP) {
      if (control < CMP_GT || control > CMP_LE) return false;
      name += comparison_names[control];
    } else if (op == OP_TEX) {
      if (control == TEXLD_PROJECT) name = "texldp";
      else if (control == TEXLD_BIAS) name = "texldb";
    }
    std::vector<std::string> params;
    std::string s, predicate;
    if (info->dsts) {
      if (t >= end) return false;
      // Saturate and similar marks are stored in the destination token but printed on the opcode
      // name, so they must be read before dst moves t on.
      name += dst_suffix(*t);
      if (!dst(t, end, s)) return false;
      params.push_back(s);
    }
    // The predicate token sits between the destination and the sources, although it is printed in
    // front of the whole instruction.
    if (tok & PREDICATED) {
      if (t >= end || !src(t, end, predicate)) return false;
      predicate = "(" + predicate + ") ";
    }
    for (unsigned k = 0; k < info->srcs; ++k) {
      if (t >= end || !src(t, end, s)) return false;
      params.push_back(s);
    }
    // Tokens left over mean that the instruction length disagrees with the operand counts in the
    // opcode table.
    if (t != end) return false;
    std::string text = predicate + name;
    for (size_t k = 0; k < params.size(); ++k) text += (k ? ", " : " ") + params[k];
    line(text);
    return true;
  }
};

std::string type_text(const ConstantDesc &c) {
  static const char *const scalars[] = {"void", "bool", "int", "float"};
  static const char *const objects[] = {"string", "texture", "texture1D", "texture2D",
                                        "texture3D", "textureCUBE", "sampler", "sampler1D",
                                        "sampler2D", "sampler3D", "samplerCUBE"};
  // Must come before the scalar lookup: type_info in ctab.cpp stores type 0 for a struct, which
  // would otherwise print as "void".
  if (c.type_class == PC_STRUCT) return "struct";
  if (c.type >= PT_STRING && c.type <= PT_SAMPLERCUBE) return objects[c.type - PT_STRING];
  if (c.type > PT_FLOAT) return "?";
  std::string s = scalars[c.type];
  if (c.type_class == PC_VECTOR) s += std::to_string(c.columns);
  // A float matrix with 4 rows and 3 columns gives "float4x3"; row-major storage gets its prefix
  // just below.
  if (c.type_class == PC_MATRIX_ROWS || c.type_class == PC_MATRIX_COLUMNS)
    s += std::to_string(c.rows) + "x" + std::to_string(c.columns);
  if (c.type_class == PC_MATRIX_ROWS) s = "row_major " + s;
  return s;
}

void constant_comments(const std::vector<ConstantDesc> &constants, const std::string &creator,
                       std::string &out) {
  out += "//\n";
  if (!creator.empty()) out += "// Generated by " + creator + "\n//\n";
  // Without constants the block ends after the creator line, with no empty tables.
  if (constants.empty()) return;
  out += "// Parameters:\n//\n";
  // The name column is at least 12 wide and grows to the longest name, so that the heading, dashes
  // and rows line up.
  size_t width = 12;
  for (const ConstantDesc &c : constants) {
    std::string decl = "//   " + type_text(c) + " " + c.name;
    if (c.elements > 1) decl += "[" + std::to_string(c.elements) + "]";
    out += decl + ";\n";
    width = c.name.size() > width ? c.name.size() : width;
  }
  out += "//\n//\n// Registers:\n//\n";
  char buf[512];
  snprintf(buf, sizeof buf, "//   %-*s Reg   Size\n//   %s ----- ----\n", int(width), "Name",
           std::string(width, '-').c_str());
  out += buf;
  for (const ConstantDesc &c : constants) {
    // The set number picks the register letter: 0 to 3 give b, i, c and s, so set 2 with index 5
    // prints as "c5". read_constant_table has already rejected larger sets.
    std::string r = "bics"[c.set] + std::to_string(c.index);
    snprintf(buf, sizeof buf, "//   %-*s %-5s %4u\n", int(width), c.name.substr(0, 400).c_str(),
             r.c_str(), c.count);
    out += buf;
  }
  out += "//\n";
}

}  // namespace

// Scans for the first CTAB comment and decodes only that one. Returns false if there is none or if
// a field falls outside the data; constants may then already hold the entries read before the bad
// one.
bool read_constant_table(const Token *code, size_t count, std::vector<ConstantDesc> &constants,
                         std::string *creator) {
  constants.clear();
  // Starts at 1 to skip the version token, then steps by whole instructions so that operand data
  // is never mistaken for an opcode.
  for (size_t pos = 1; pos < count && opcode_of(code[pos]) != OP_END;
       pos += 1 + following_tokens(code[pos])) {
    size_t n = following_tokens(code[pos]);
    if (pos + 1 + n > count) return false;
    if (opcode_of(code[pos]) != OP_COMMENT || n < 1 || code[pos + 1] != CTAB_FOURCC) continue;
    // The blob starts after the comment token and the four-character code. That code is included
    // in n, so n = 17 leaves 64 bytes.
    Blob b{reinterpret_cast<const uint8_t *>(code + pos + 2), (n - 1) * 4};
    uint32_t header_size, creator_at, entries, info_at;
    // Each entry takes 20 bytes, so a 100-byte blob can hold at most 5. The limit rejects absurd
    // counts before the loop; the offsets are still checked one by one.
    if (!b.u32(0, header_size) || header_size < 28 || !b.u32(4, creator_at) ||
        !b.u32(12, entries) || !b.u32(16, info_at) || entries > b.size / 20)
      return false;
    if (creator && !b.str(creator_at, *creator)) return false;
    for (uint32_t e = 0; e < entries; ++e) {
      size_t at = size_t(info_at) + 20 * e;
      uint32_t name_at, type_at;
      unsigned set, index, regs, cls, type;
      ConstantDesc c;
      // The order matters: name_at and type_at must be read before the fields they lead to. The
      // set and class are range-checked before the casts to their enums.
      if (!b.u32(at, name_at) || !b.str(name_at, c.name) || !b.u16(at + 4, set) || set > RS_SAMPLER ||
          !b.u16(at + 6, index) || !b.u16(at + 8, regs) || !b.u32(at + 12, type_at) ||
          !b.u16(type_at, cls) || cls > PC_STRUCT || !b.u16(type_at + 2, type) ||
          !b.u16(type_at + 4, c.rows) || !b.u16(type_at + 6, c.columns) ||
          !b.u16(type_at + 8, c.elements))
        return false;
      c.set = RegisterSet(set);
      c.index = index;
      c.count = regs;
      c.type_class = ParameterClass(cls);
      c.type = type;
      constants.push_back(c);
    }
    return true;
  }
  return false;
}

// Returns false for an empty stream, an unknown shader type or a malformed instruction. The
// listing is written as the walk proceeds, so after a failure it may hold partial text.
bool disassemble(const Token *code, size_t count, std::string &listing) {
  listing.clear();
  if (count < 1) return false;
  ShaderType shader = version_type(code[0]);
  if (shader != VERTEX_SHADER && shader != PIXEL_SHADER) return false;
  std::vector<ConstantDesc> constants;
  std::string creator;
  // The result only decides whether the comment block is printed; a shader without a constant
  // table is still disassembled.
  if (read_constant_table(code, count, constants, &creator)) {
    constant_comments(constants, creator, listing);
    listing += "\n";
  }
  Writer w{shader, listing};
  char version[16];
  snprintf(version, sizeof version, "%s_%u_%u", shader == VERTEX_SHADER ? "vs" : "ps",
           version_major(code[0]), version_minor(code[0]));
  w.line(version);
  unsigned slots = 0;
  size_t pos = 1;
  for (;; pos += 1 + following_tokens(code[pos])) {
    // Running out of tokens before the end token is a failure, not a normal finish.
    if (pos >= count) return false;
    Token tok = code[pos];
    if (opcode_of(tok) == OP_END) break;
    size_t n = following_tokens(tok);
    // Checked before the instruction is decoded, since the end pointer passed to the Writer is
    // built from n.
    if (pos + 1 + n > count) return false;
    // Comments are skipped whole, including the constant table, which was handled above.
    if (opcode_of(tok) == OP_COMMENT) continue;
    if (!w.instruction(tok, code + pos + 1, code + pos + 1 + n, slots)) return false;
  }
  listing += "\n// approximately " + std::to_string(slots) + " instruction slots used\n";
  return true;
}

}  // namespace sm3
