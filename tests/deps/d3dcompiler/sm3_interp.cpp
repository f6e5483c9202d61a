// sm3_interp.cpp -- the shader model 3 interpreter: decodes the token stream into instructions
// with their jump targets matched, then steps through them.
//
// Invariant: every if/ifc has `jump` at its else (or endif), every else at its endif, every
// loop/rep at its endloop/endrep and that end back at its start; a loop frame is pushed by
// loop/rep and popped by its end or a break, so aL is always the innermost loop's counter.
#include "tests/deps/d3dcompiler/sm3_interp.h"

#include <math.h>
#include <memory>
#include <stdio.h>

namespace sm3 {
namespace {

constexpr unsigned STEP_LIMIT = 1u << 22;  // a runaway loop fails instead of hanging a test

struct Param {
  RegisterType type = REG_TEMP;
  unsigned num = 0;
  unsigned swz = SWIZZLE_IDENTITY;  // write mask for a destination
  unsigned mod = 0;                 // SrcModifier or DstModifier bits
  bool rel = false;
  RegisterType rel_type = REG_ADDR;
  unsigned rel_comp = 0;
};

// A decoded instruction. jump is an index into Program::code, not a token position, and has
// meaning only for flow control; raw is filled only for the three constant definitions, whose
// values are not operands.
struct Instr {
  Opcode op;
  unsigned control;
  Param dst;
  Param src[4];
  Token raw[4];  // def/defi/defb values
  unsigned jump = 0;
};

struct Program {
  ShaderType type;
  std::vector<Instr> code;
  bool derivatives = false;  // has dsx or dsy
};

struct Reader {
  const Token *t, *end;
  std::string *err;

  bool param(Param &p, bool dst) {
    if (t >= end) return fail("instruction runs past its length");
    Token tok = *t++;
    p.type = register_type(tok);
    p.num = register_number(tok);
    // swz holds a write mask for a destination but a full swizzle for a source, so a Param must be
    // used in the role it was decoded for. texkill is the exception: it reads the register its
    // destination names.
    p.swz = dst ? write_mask(tok) : swizzle_of(tok);
    p.mod = dst ? dst_modifiers(tok) : unsigned(src_modifier(tok));
    if (dst && dst_shift(tok) != 0) return fail("result shift is ps_1_x only");
    if (is_relative(tok)) {
      if (t >= end) return fail("relative address token missing");
      Token a = *t++;
      p.rel = true;
      p.rel_type = register_type(a);
      p.rel_comp = swizzle_component(swizzle_of(a), 0);
      if (p.rel_type != REG_ADDR && p.rel_type != REG_LOOP) return fail("bad address register");
    }
    return true;
  }
  bool fail(const char *why) {
    *err = why;
    return false;
  }
};

// Walks the tokens once and fills prog.code, returning false with err set at the first problem.
// open is a stack of blocks still waiting for their end, so a forward jump is patched into the
// earlier instruction when its else or end arrives. Comments and dcl leave no instruction behind,
// which is why jumps count instructions and not tokens.
bool decode(const Token *code, size_t count, Program &prog, std::string &err) {
  if (count < 2) return err = "shader too short", false;
  prog.type = version_type(code[0]);
  if ((prog.type != VERTEX_SHADER && prog.type != PIXEL_SHADER) || version_major(code[0]) != 3)
    return err = "not a vs_3_0 or ps_3_0 shader", false;
  std::vector<unsigned> open;  // indices of unmatched if/else/loop/rep
  size_t pos = 1;
  for (;;) {
    if (pos >= count) return err = "no end token", false;
    Token tok = code[pos];
    Opcode op = opcode_of(tok);
    if (op == OP_END) break;
    size_t len = following_tokens(tok);
    if (pos + 1 + len > count) return err = "instruction runs past the end", false;
    if (op == OP_COMMENT) {
      pos += 1 + len;
      continue;
    }
    const OpcodeInfo *info = opcode_info(op);
    char what[64];
    snprintf(what, sizeof what, "unsupported instruction %s", info ? info->name : "?");
    if (!info || op == OP_CALL || op == OP_CALLNZ || op == OP_RET || op == OP_LABEL ||
        op == OP_SETP || op == OP_BREAKP)
      return err = what, false;
    if (tok & PREDICATED) return err = "predicated instruction", false;
    if (!(info->shaders & (prog.type == VERTEX_SHADER ? IN_VS : IN_PS))) {
      snprintf(what, sizeof what, "%s is not a %s_3_0 instruction", info->name,
               prog.type == VERTEX_SHADER ? "vs" : "ps");
      return err = what, false;
    }
    Instr in;
    in.op = op;
    in.control = control_of(tok);
    Reader r{code + pos + 1, code + pos + 1 + len, &err};
    bool ok = true;
    if (op == OP_DCL) {
      r.t++;  // usage or texture type: the interpreter needs neither
      ok = r.param(in.dst, true);
    } else if (op == OP_DEF || op == OP_DEFI || op == OP_DEFB) {
      unsigned n = op == OP_DEFB ? 1 : 4;
      ok = r.param(in.dst, true) && size_t(r.end - r.t) == n;
      for (unsigned k = 0; ok && k < n; ++k) in.raw[k] = *r.t++;
      if (!ok && err.empty()) err = "bad constant definition";
    } else {
      for (unsigned k = 0; ok && k < info->dsts; ++k) ok = r.param(in.dst, true);
      for (unsigned k = 0; ok && k < info->srcs; ++k) ok = r.param(in.src[k], false);
    }
    if (!ok) return false;
    if (r.t != r.end) return err = std::string("wrong length of ") + info->name, false;
    pos += 1 + len;
    if (op == OP_DCL) continue;
    if (op == OP_DSX || op == OP_DSY) prog.derivatives = true;
    unsigned here = unsigned(prog.code.size());
    switch (op) {
      case OP_IF: case OP_IFC: case OP_LOOP: case OP_REP:
        open.push_back(here);
        break;
      case OP_ELSE:
        if (open.empty() || (prog.code[open.back()].op != OP_IF && prog.code[open.back()].op != OP_IFC))
          return err = "else without if", false;
        // A failed if must land on the else, since step continues at jump + 1, the first
        // instruction of the else body. The else then takes the if's place on the stack and gets
        // its own jump at the endif.
        prog.code[open.back()].jump = here;
        open.back() = here;
        break;
      case OP_ENDIF: {
        Opcode o = open.empty() ? OP_NOP : prog.code[open.back()].op;
        if (o != OP_IF && o != OP_IFC && o != OP_ELSE) return err = "endif without if", false;
        prog.code[open.back()].jump = here;
        open.pop_back();
        break;
      }
      case OP_ENDLOOP: case OP_ENDREP: {
        Opcode want = op == OP_ENDLOOP ? OP_LOOP : OP_REP;
        if (open.empty() || prog.code[open.back()].op != want)
          return err = "loop end without its start", false;
        // Start and end point at each other: a loop at index 2 that ends at 5 gets jump 5, and its
        // endloop gets jump 2. Because the innermost open block must be the matching start, a loop
        // end inside an unfinished if has already been refused.
        prog.code[open.back()].jump = here;
        in.jump = open.back();
        open.pop_back();
        break;
      }
      default:
        break;
    }
    prog.code.push_back(in);
  }
  if (!open.empty()) return err = "unclosed if or loop", false;
  return true;
}

bool compare(unsigned cmp, float a, float b) {
  switch (cmp) {
    case CMP_GT: return a > b;
    case CMP_EQ: return a == b;
    case CMP_GE: return a >= b;
    case CMP_LT: return a < b;
    case CMP_NE: return a != b;
    case CMP_LE: return a <= b;
  }
  return false;
}

float dot(const Vec4 &a, const Vec4 &b, unsigned n) {
  float s = 0;
  for (unsigned k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

bool is_replicate(unsigned swz) { return swz == replicate(swizzle_component(swz, 0)); }

// State of one active loop. start and end are the instruction indices of its two ends, remaining
// counts the passes left including the current one, and saved_aL is the outer value of aL to put
// back on leaving.
struct LoopFrame {
  unsigned start, end;
  int remaining, step, saved_aL;
};

// Executes one Program against one Machine, which it changes in place. The first error is kept in
// m.error, and helpers return false so that a failure unwinds through step to exec. For dsx/dsy a
// second Runner replays the shader on a shifted machine and halts at the instruction and visit
// given by stop_pc and stop_visit; the default stop_pc matches no instruction.
struct Runner {
  const Program &prog;
  Machine &m;
  const Machine *initial;  // the machine as run() got it, for the neighbour pixel of dsx/dsy
  unsigned &steps;         // shared with the neighbour runs, so their work counts too
  int a0[4] = {};
  int aL = 0;
  std::vector<LoopFrame> loops;
  std::vector<unsigned> visits;  // per instruction, how often a dsx/dsy was reached
  unsigned stop_pc = ~0u, stop_visit = 0;
  bool stopped = false;
  Vec4 captured;

  Runner(const Program &p, Machine &mach, const Machine *init, unsigned &step_count)
      : prog(p), m(mach), initial(init), steps(step_count), visits(p.code.size()) {}

  bool fail(const std::string &why) {
    if (m.error.empty()) m.error = why;
    return false;
  }

  // The register a parameter names, after relative addressing; null when it cannot be read.
  bool index_of(const Param &p, unsigned &index) {
    // The sum is signed so that a negative result can be caught: c4 with a0.x = -6 gives -2 and
    // fails instead of wrapping to a huge index. The tighter limit of each register type is left
    // to fetch and write.
    int offset = !p.rel ? 0 : p.rel_type == REG_LOOP ? aL : a0[p.rel_comp];
    long i = long(p.num) + offset;
    if (i < 0 || i > 2047) return fail("relative index out of range");
    index = unsigned(i);
    return true;
  }

  bool fetch(const Param &p, Vec4 &out) {
    unsigned n;
    if (!index_of(p, n)) return false;
    auto bounded = [&](unsigned limit) { return n < limit || fail("register index out of range"); };
    switch (p.type) {
      case REG_TEMP: if (!bounded(32)) return false; out = m.r[n]; return true;
      case REG_INPUT: if (!bounded(16)) return false; out = m.v[n]; return true;
      case REG_CONST: if (!bounded(256)) return false; out = m.c[n]; return true;
      case REG_CONSTINT:
        if (!bounded(16)) return false;
        for (unsigned k = 0; k < 4; ++k) out[k] = float(m.i[n][k]);
        return true;
      case REG_CONSTBOOL: if (!bounded(16)) return false; out = Vec4{}; out.x = m.b[n]; return true;
      case REG_LOOP: out = Vec4{}; out.x = float(aL); return true;
      case REG_MISCTYPE:
        if (prog.type != PIXEL_SHADER || n > MISC_FACE) return fail("bad misc register");
        if (n == MISC_POSITION) out = m.vpos;
        else out.x = out.y = out.z = out.w = m.vface;
        return true;
      case REG_ADDR:
        if (prog.type != VERTEX_SHADER || n != 0) return fail("ps_1_x texture register");
        for (unsigned k = 0; k < 4; ++k) out[k] = float(a0[k]);
        return true;
      default:
        return fail("register type cannot be read");
    }
  }

  bool src(const Param &p, Vec4 &out) {
    Vec4 raw;
    if (!fetch(p, raw)) return false;
    for (unsigned k = 0; k < 4; ++k) {
      // The swizzle comes first, then the modifier: for r0 = (1, 2, 3, 4), -r0.wzyx yields (-4,
      // -3, -2, -1).
      float x = raw[swizzle_component(p.swz, k)];
      switch (SrcModifier(p.mod)) {
        case SRC_NONE: break;
        case SRC_NEG: x = -x; break;
        case SRC_ABS: x = fabsf(x); break;
        case SRC_ABSNEG: x = -fabsf(x); break;
        case SRC_BIAS: x = x - 0.5f; break;
        case SRC_BIASNEG: x = 0.5f - x; break;
        case SRC_SIGN: x = 2 * x - 1; break;
        case SRC_SIGNNEG: x = 1 - 2 * x; break;
        case SRC_COMP: x = 1 - x; break;
        case SRC_X2: x = 2 * x; break;
        case SRC_X2NEG: x = -2 * x; break;
        default: return fail("source modifier not in shader model 3");
      }
      out[k] = x;
    }
    return true;
  }

  // A scalar source: the swizzle must replicate one component.
  bool scalar(const Param &p, float &out) {
    if (!is_replicate(p.swz)) return fail("scalar source needs a replicate swizzle");
    Vec4 v;
    if (!src(p, v)) return false;
    out = v.x;
    return true;
  }

  // Components outside the write mask keep their old contents. Saturation works on the by-value
  // copy before the mask is applied, and turns NaN into 0, because fmaxf returns the operand that
  // is a number.
  bool write(const Param &d, Vec4 value) {
    unsigned n;
    if (!index_of(d, n)) return false;
    if (d.mod & DST_SATURATE)
      for (unsigned k = 0; k < 4; ++k) value[k] = fminf(fmaxf(value[k], 0.0f), 1.0f);
    Vec4 *target;
    switch (d.type) {
      case REG_TEMP: target = n < 32 ? &m.r[n] : nullptr; break;
      case REG_OUTPUT: target = prog.type == VERTEX_SHADER && n < 12 ? &m.o[n] : nullptr; break;
      case REG_COLOROUT: target = prog.type == PIXEL_SHADER && n < 4 ? &m.oC[n] : nullptr; break;
      case REG_DEPTHOUT:
        if (prog.type != PIXEL_SHADER || n != 0) return fail("bad depth output");
        if (d.swz & WRITE_X) m.oDepth = value.x;
        return true;
      default: return fail("register type cannot be written");
    }
    if (!target) return fail("output register out of range");
    for (unsigned k = 0; k < 4; ++k)
      if (d.swz >> k & 1) (*target)[k] = value[k];
    return true;
  }

  bool sample(const Instr &in, Vec4 &out) {
    Vec4 coord;
    if (!src(in.src[0], coord)) return false;
    if (in.src[1].type != REG_SAMPLER) return fail("texture instruction without a sampler");
    if (!m.sample) return fail("shader samples but the machine has no sampler");
    SampleKind kind = SAMPLE_IMPLICIT;
    float level = 0;
    if (in.op == OP_TEXLDL) {
      kind = SAMPLE_LEVEL, level = coord.w;
    } else if (in.op == OP_TEXLDD) {
      kind = SAMPLE_GRADIENT;
    } else if (in.control == TEXLD_PROJECT) {
      // Projection divides before the lookup: (2, 4, 6, 2) samples at (1, 2, 3), while w itself
      // stays 2.
      for (unsigned k = 0; k < 3; ++k) coord[k] /= coord.w;
    } else if (in.control == TEXLD_BIAS) {
      kind = SAMPLE_BIAS, level = coord.w;
    }
    Vec4 texel = m.sample(in.src[1].num, coord, kind, level);
    for (unsigned k = 0; k < 4; ++k) out[k] = texel[swizzle_component(in.src[1].swz, k)];
    return true;
  }

  // dsx/dsy: the same source on the neighbouring pixel, minus its value here.
  bool derivative(unsigned pc, bool along_y, Vec4 &out) {
    // Counted per instruction because a dsx inside a loop is reached several times, and the
    // neighbour must stop on the same pass. The count goes up before the stop test, so the first
    // arrival is visit 1.
    unsigned visit = ++visits[pc];
    Vec4 here;
    if (!src(prog.code[pc].src[0], here)) return false;
    // Here the neighbour run has reached its goal: it records the source value and ends without
    // computing a derivative, which stops the recursion at this instruction.
    if (pc == stop_pc && visit == stop_visit) {
      captured = here;
      stopped = true;
      return true;
    }
    // The replay starts from the state before the first instruction, since the current registers
    // hold this pixel's results. Inputs move by one pixel's slope: v0.x = 0.5 with a v_ddx of 0.25
    // becomes 0.75, and dsx of v0.x then yields 0.25.
    Machine next = *initial;
    for (unsigned k = 0; k < 16; ++k)
      for (unsigned j = 0; j < 4; ++j) next.v[k][j] += (along_y ? initial->v_ddy : initial->v_ddx)[k][j];
    (along_y ? next.vpos.y : next.vpos.x) += 1;
    // The replay alters next, so an untouched copy serves as the neighbour's own starting state.
    // An earlier dsx on its path needs that copy to step one pixel further.
    Machine start = next;
    Runner neighbour(prog, next, &start, steps);
    neighbour.stop_pc = pc;
    neighbour.stop_visit = visit;
    neighbour.exec();
    if (!next.error.empty()) return fail(next.error);
    if (!neighbour.stopped) return fail("neighbour pixel took another path before dsx/dsy");
    for (unsigned k = 0; k < 4; ++k) out[k] = neighbour.captured[k] - here[k];
    return true;
  }

  bool exec();
  bool step(unsigned &pc);
};

bool Runner::exec() {
  // Ends after the last instruction, on a kill, or at the neighbour's stop. A kill still returns
  // true, so only m.killed tells it from a normal end.
  for (unsigned pc = 0; pc < prog.code.size() && !stopped && !m.killed;) {
    if (++steps > STEP_LIMIT) return fail("step limit reached");
    if (!step(pc)) return false;
  }
  return true;
}

// Runs one instruction and moves pc to the next one.
bool Runner::step(unsigned &pc) {
  const Instr &in = prog.code[pc];
  Vec4 a, b, c, r;
  float s, t;
  // Advanced before execution, so below this the instruction's own index is pc - 1, and a jump
  // simply overwrites pc.
  pc++;
  // Reads the first n sources into a, b and c, stopping at the first failure. These reads finish
  // before the result is written, so an instruction may use one register as both source and
  // destination.
  auto srcs = [&](unsigned n) {
    return src(in.src[0], a) && (n < 2 || src(in.src[1], b)) && (n < 3 || src(in.src[2], c));
  };
  // dst = f(src0, src1, src2) component by component.
  auto each = [&](unsigned n, float (*f)(float, float, float)) {
    if (!srcs(n)) return false;
    for (unsigned k = 0; k < 4; ++k) r[k] = f(a[k], b[k], c[k]);
    return write(in.dst, r);
  };
  auto splat = [&](float x) { return write(in.dst, Vec4{x, x, x, x}); };
  // m4x4 and friends: one dot product per row register src1, src1+1, ...
  auto matrix = [&](unsigned cols, unsigned rows) {
    if (!src(in.src[0], a)) return false;
    for (unsigned k = 0; k < rows; ++k) {
      Param row = in.src[1];
      row.num += k;
      if (!src(row, b)) return false;
      r[k] = dot(a, b, cols);
    }
    return write(in.dst, r);
  };
  auto condition = [&](bool &holds) {
    if (!scalar(in.src[0], s) || !scalar(in.src[1], t)) return false;
    holds = compare(in.control, s, t);
    return true;
  };
  auto leave_loop = [&]() {
    // Copied because pop_back destroys the element. Going to end + 1 skips the loop's end
    // instruction, which would otherwise count a pass against a frame that is already gone.
    LoopFrame f = loops.back();
    loops.pop_back();
    aL = f.saved_aL;
    pc = f.end + 1;
  };
  switch (in.op) {
    case OP_NOP: return true;
    case OP_MOV: return each(1, [](float x, float, float) { return x; });
    case OP_ADD: return each(2, [](float x, float y, float) { return x + y; });
    case OP_SUB: return each(2, [](float x, float y, float) { return x - y; });
    case OP_MUL: return each(2, [](float x, float y, float) { return x * y; });
    case OP_MAD: return each(3, [](float x, float y, float z) { return x * y + z; });
    case OP_MIN: return each(2, [](float x, float y, float) { return x < y ? x : y; });
    case OP_MAX: return each(2, [](float x, float y, float) { return x >= y ? x : y; });
    case OP_SLT: return each(2, [](float x, float y, float) { return x < y ? 1.0f : 0.0f; });
    case OP_SGE: return each(2, [](float x, float y, float) { return x >= y ? 1.0f : 0.0f; });
    case OP_ABS: return each(1, [](float x, float, float) { return fabsf(x); });
    case OP_FRC: return each(1, [](float x, float, float) { return x - floorf(x); });
    case OP_CMP: return each(3, [](float x, float y, float z) { return x >= 0 ? y : z; });
    case OP_LRP: return each(3, [](float x, float y, float z) { return x * (y - z) + z; });
    case OP_SGN:
      return each(1, [](float x, float, float) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; });
    case OP_DP3: return srcs(2) && splat(dot(a, b, 3));
    case OP_DP4: return srcs(2) && splat(dot(a, b, 4));
    case OP_DP2ADD:
      return srcs(2) && scalar(in.src[2], s) && splat(a.x * b.x + a.y * b.y + s);
    case OP_RCP: return scalar(in.src[0], s) && splat(1.0f / s);
    case OP_RSQ: return scalar(in.src[0], s) && splat(1.0f / sqrtf(fabsf(s)));
    case OP_EXP: case OP_EXPP: return scalar(in.src[0], s) && splat(exp2f(s));
    case OP_LOG: case OP_LOGP: return scalar(in.src[0], s) && splat(log2f(fabsf(s)));
    case OP_POW:
      return scalar(in.src[0], s) && scalar(in.src[1], t) && splat(powf(fabsf(s), t));
    case OP_NRM: {
      if (!srcs(1)) return false;
      float f = 1.0f / sqrtf(dot(a, a, 3));
      return write(in.dst, Vec4{a.x * f, a.y * f, a.z * f, a.w * f});
    }
    case OP_CRS:
      if (!srcs(2)) return false;
      return write(in.dst, Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0});
    case OP_SINCOS:
      return scalar(in.src[0], s) && write(in.dst, Vec4{cosf(s), sinf(s), 0, 0});
    case OP_LIT: {
      if (!srcs(1)) return false;
      // The power term needs both x and y positive and is 0 otherwise; the exponent in w is held
      // to -128..128. For example, (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1).
      float spec = a.x > 0 && a.y > 0 ? powf(a.y, fminf(fmaxf(a.w, -128.0f), 128.0f)) : 0.0f;
      return write(in.dst, Vec4{1, fmaxf(a.x, 0.0f), spec, 1});
    }
    case OP_DST: return srcs(2) && write(in.dst, Vec4{1, a.y * b.y, a.z, b.w});
    case OP_M4x4: return matrix(4, 4);
    case OP_M4x3: return matrix(4, 3);
    case OP_M3x4: return matrix(3, 4);
    case OP_M3x3: return matrix(3, 3);
    case OP_M3x2: return matrix(3, 2);
    case OP_MOVA:
      // Round to nearest; halves go to even, as Wine's Direct3D does.
      if (in.dst.type != REG_ADDR) return fail("mova needs a0");
      if (!srcs(1)) return false;
      for (unsigned k = 0; k < 4; ++k)
        if (in.dst.swz >> k & 1) a0[k] = int(nearbyintf(a[k]));
      return true;
    case OP_DEF:
      // Definitions run as ordinary instructions, so they overwrite the caller's constants in m,
      // and the new values remain there after the run.
      if (in.dst.type != REG_CONST || in.dst.num >= 256) return fail("bad def register");
      for (unsigned k = 0; k < 4; ++k) m.c[in.dst.num][k] = token_float(in.raw[k]);
      return true;
    case OP_DEFI:
      if (in.dst.type != REG_CONSTINT || in.dst.num >= 16) return fail("bad defi register");
      for (unsigned k = 0; k < 4; ++k) m.i[in.dst.num][k] = int(in.raw[k]);
      return true;
    case OP_DEFB:
      if (in.dst.type != REG_CONSTBOOL || in.dst.num >= 16) return fail("bad defb register");
      m.b[in.dst.num] = in.raw[0] != 0;
      return true;
    case OP_TEX: case OP_TEXLDL: case OP_TEXLDD:
      return sample(in, r) && write(in.dst, r);
    case OP_TEXKILL: {
      Param p = in.dst;
      p.swz = SWIZZLE_IDENTITY;
      if (!fetch(p, a)) return false;
      // The write mask selects which components are tested, and zero does not kill. With mask xyz,
      // (0.2, -0.1, 1, -5) is killed by y, while w is not looked at.
      for (unsigned k = 0; k < 4; ++k)
        if (in.dst.swz >> k & 1 && a[k] < 0) m.killed = true;
      return true;
    }
    case OP_DSX: case OP_DSY:
      return derivative(pc - 1, in.op == OP_DSY, r) && (stopped || write(in.dst, r));
    case OP_IF: {
      if (in.src[0].type != REG_CONSTBOOL) return fail("if needs a boolean register");
      if (!fetch(in.src[0], a)) return false;
      // The inequality acts as an exclusive or: with SRC_NOT a true register fails the test and a
      // false one passes. The operand is read with fetch because src would reject that modifier.
      bool holds = (a.x != 0) != (in.src[0].mod == SRC_NOT);
      if (!holds) pc = in.jump + 1;
      return true;
    }
    case OP_IFC: {
      bool holds;
      if (!condition(holds)) return false;
      if (!holds) pc = in.jump + 1;
      return true;
    }
    // Reached only at the end of a true branch, so the else body is skipped. A false condition
    // enters at the instruction after the else and does not execute the else itself.
    case OP_ELSE: pc = in.jump + 1; return true;
    case OP_ENDIF: return true;
    case OP_REP: case OP_LOOP: {
      const Param &counter = in.op == OP_REP ? in.src[0] : in.src[1];
      if (counter.type != REG_CONSTINT || counter.num >= 16) return fail("loop needs an integer register");
      const int *i = m.i[counter.num];
      // A zero or negative count skips the body and its end, so no frame may be pushed here.
      if (i[0] <= 0) {
        pc = in.jump + 1;
        return true;
      }
      // With i = (3, 10, 2) the passes of a loop see aL = 10, 12 and 14. The frame must save aL
      // before the next line replaces it. A rep has step 0 and leaves aL alone, so inside a loop
      // it still sees that loop's counter.
      loops.push_back({pc - 1, in.jump, i[0], in.op == OP_LOOP ? i[2] : 0, aL});
      if (in.op == OP_LOOP) aL = i[1];
      return true;
    }
    case OP_ENDREP: case OP_ENDLOOP: {
      // A frame exists here because the body can only be entered through its start, which pushes
      // one. f refers into loops, so aL has to be restored before pop_back.
      LoopFrame &f = loops.back();
      if (--f.remaining > 0) {
        aL += f.step;
        pc = f.start + 1;
      } else {
        aL = f.saved_aL;
        loops.pop_back();
      }
      return true;
    }
    case OP_BREAK:
      if (loops.empty()) return fail("break outside a loop");
      leave_loop();
      return true;
    case OP_BREAKC: {
      bool holds;
      if (loops.empty()) return fail("break outside a loop");
      if (!condition(holds)) return false;
      if (holds) leave_loop();
      return true;
    }
    default:
      return fail(std::string("unsupported instruction ") + opcode_info(in.op)->name);
  }
}

// Scans the raw tokens, hopping by instruction length up to the end token, so the code need not
// pass decode. The first matching input or output declaration wins, and -1 means there is none.
int find_dcl(const std::vector<Token> &code, bool output, Usage usage, unsigned index) {
  for (size_t pos = 1; pos < code.size() && opcode_of(code[pos]) != OP_END;
       pos += 1 + following_tokens(code[pos])) {
    if (opcode_of(code[pos]) != OP_DCL || pos + 2 >= code.size()) continue;
    Token u = code[pos + 1], reg = code[pos + 2];
    RegisterType type = register_type(reg);
    bool is_output = type == REG_OUTPUT;
    if (type != REG_INPUT && !is_output) continue;
    if (is_output == output && usage_of(u) == usage && usage_index_of(u) == index)
      return int(register_number(reg));
  }
  return -1;
}

}  // namespace

// Clears temporaries and outputs but keeps the inputs, constants and slopes the caller has set.
// When it returns false, m.error says why, and outputs written before the failure remain in m.
bool run(const Token *code, size_t count, Machine &m) {
  m.error.clear();
  for (Vec4 &r : m.r) r = Vec4{};
  for (Vec4 &o : m.o) o = Vec4{};
  for (Vec4 &o : m.oC) o = Vec4{};
  m.oDepth = 0;
  m.killed = false;
  Program prog;
  if (!decode(code, count, prog, m.error)) return false;
  // Only shaders with derivatives need the starting state kept.
  std::unique_ptr<Machine> initial;
  // Taken after the clearing above and before any def has run, so a neighbour replay begins as
  // this run does.
  if (prog.derivatives) initial.reset(new Machine(m));
  m.steps = 0;
  Runner runner(prog, m, initial.get(), m.steps);
  return runner.exec();
}

int input_register(const std::vector<Token> &code, Usage usage, unsigned index) {
  return find_dcl(code, false, usage, index);
}

int output_register(const std::vector<Token> &code, Usage usage, unsigned index) {
  return find_dcl(code, true, usage, index);
}

}  // namespace sm3
