// sqfuncproto.cpp -- compiled functions as bytes: writing a closure, reading one back, and
// checking loaded code before anything of it can run.
// Stream: tag SQ_BYTECODE_STREAM_TAG, magic "VSQB", version, the sizes of SQChar, SQInteger and
// SQFloat, the closure's function (names, counts, literals, outers, locals, lines, default
// registers, code, then its nested functions the same way), the closure's default values and an
// end tag; numbers little-endian. Invariant: loaded code is outside input, so a closure is made
// only from functions that check_function proved safe for the interpreter -- every operand in
// range, every jump and trap inside the code, no falling off the end, traps balanced on every
// path, and the registers the interpreter trusts without a type check (APPEND's array,
// FOREACH's container and iterator) written by nothing but the instructions that set them up.
#include <stdarg.h>
#include <stdio.h>
#include "sqvm.h"

namespace {

const uint8_t stream_magic[4] = {'V', 'S', 'Q', 'B'};
const uint8_t stream_version = 3;  // 2: NEWSLOT marks class members; 3: integer operands in x
const uint8_t function_tag[4] = {'F', 'U', 'N', 'C'};
const uint8_t end_tag[4] = {'T', 'A', 'I', 'L'};

// Limits of a loaded function; the compiler stays far below them.
const SQUnsignedInteger max_count = 1 << 18;       // instructions, literals, locals, lines
const SQUnsignedInteger max_functions = 1 << 14;   // nested functions of one function
const SQUnsignedInteger max_outers = 1 << 14;
const SQUnsignedInteger max_string = 1 << 24;
const int max_nesting = 200;
const SQInteger max_stacksize = SQ_NOREG;  // registers are 8-bit and 255 means none

enum ValueTag : uint8_t { V_NULL, V_INTEGER, V_FLOAT, V_BOOL, V_STRING };

struct SerialError {
  char msg[200];
};

[[noreturn]] __attribute__((format(printf, 1, 2))) void fault(const char *fmt, ...) {
  SerialError e;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(e.msg, sizeof(e.msg), fmt, ap);
  va_end(ap);
  throw e;
}

const char *name_of(const SQFunctionProto *f) {
  return f->_name._type == OT_STRING ? _string(f->_name)->_val : "unknown";
}

// ---- the operand table ----

// How an instruction uses each of its fields; every check below is driven by these.
enum Operand : uint8_t {
  O_NONE,       // unused
  O_REG,        // register read
  O_DST,        // register written
  O_REGOPT,     // register read, or SQ_NOREG for none
  O_LIT,        // literal index
  O_STRLIT,     // literal index of a string (global lookups hash it unchecked)
  O_OUTER,      // outer of the running closure
  O_FUNC,       // nested function; the registers it captures become open outers
  O_JUMP,       // forward jump inside the code
  O_LOOP,       // jump either way inside the code (going back charges the step budget)
  O_TRAP,       // forward handler; the error lands in register a
  O_INT,        // any number
  O_SIZE,       // presize hint: 0 .. code length (each element costs an instruction)
  O_NULLS,      // LOADNULL's count: registers a .. a+x-1 written
  O_ARGS,       // call's c: callee b, 'this' and arguments b+1 .. b+c; the callee's frame
                // overwrites everything above b
  O_RK,         // b of a compare-and-jump: literal if c & 2, else register
  O_CMPFLAGS,   // c of a compare-and-jump: bits 0 and 1 only
  O_BOOL,       // 0 or 1
  O_ATTR,       // NEWSLOT's x: bit 0 static, bit 1 class member, x >> 2 attribute register + 1 (0: none)
  O_POP,        // POPTRAP's count: at most the traps this frame holds
  O_DST2,       // registers a and a+1 written
  O_NEWARRAY,   // written, then known to hold an array
  O_ARRAY,      // must hold NEWARRAY's array, untouched since
  O_ITERSTART,  // PREPFOREACH: container a and iterator a+1 start
  O_ITER,       // FOREACH: a and a+1 as PREPFOREACH and FOREACH left them; a+1 .. a+3 written
  O_CLOSE,      // 0 .. stack size
};

enum : uint8_t {
  F_CODE = 1,  // may run other script code (metamethods, calls, the debug hook)
  F_END = 2,   // never continues with the next instruction
};

struct OpShape {
  SQOpcode op;
  Operand a, b, c, x;
  uint8_t flags;
};

#define ROW(op, a, b, c, x, f) {OP_##op, O_##a, O_##b, O_##c, O_##x, f}
constexpr OpShape shapes[] = {
  ROW(NOP, NONE, NONE, NONE, NONE, 0),
  ROW(LOADNULL, DST, NONE, NONE, NULLS, 0),
  ROW(LOADINT, DST, NONE, NONE, INT, 0),
  ROW(LOADFLOAT, DST, NONE, NONE, INT, 0),
  ROW(LOADBOOL, DST, NONE, NONE, INT, 0),
  ROW(LOADK, DST, NONE, NONE, LIT, 0),
  ROW(MOVE, DST, REG, NONE, NONE, 0),
  ROW(GETOUTER, DST, NONE, NONE, OUTER, 0),
  ROW(SETOUTER, NONE, REG, NONE, OUTER, 0),
  ROW(INCOUTER, NONE, NONE, NONE, OUTER, F_CODE),
  ROW(LOADROOT, DST, NONE, NONE, NONE, 0),
  ROW(GETBASE, DST, NONE, NONE, NONE, 0),
  ROW(GETG, DST, NONE, NONE, STRLIT, F_CODE),
  ROW(SETG, NONE, REG, NONE, STRLIT, F_CODE),
  ROW(GET, DST, REG, REG, NONE, F_CODE),
  ROW(GETK, DST, REG, NONE, LIT, F_CODE),
  ROW(SET, REG, REG, REG, NONE, F_CODE),
  ROW(SETK, REG, NONE, REG, LIT, F_CODE),
  ROW(NEWSLOT, REG, REG, REG, ATTR, F_CODE),
  ROW(DELETE, DST, REG, REG, NONE, F_CODE),
  ROW(ADD, DST, REG, REG, NONE, F_CODE),
  ROW(SUB, DST, REG, REG, NONE, F_CODE),
  ROW(MUL, DST, REG, REG, NONE, F_CODE),
  ROW(DIV, DST, REG, REG, NONE, F_CODE),
  ROW(MOD, DST, REG, REG, NONE, F_CODE),
  ROW(ADDK, DST, REG, NONE, LIT, F_CODE),
  ROW(SUBK, DST, REG, NONE, LIT, F_CODE),
  ROW(MULK, DST, REG, NONE, LIT, F_CODE),
  ROW(DIVK, DST, REG, NONE, LIT, F_CODE),
  ROW(MODK, DST, REG, NONE, LIT, F_CODE),
  ROW(ADDI, DST, REG, NONE, INT, F_CODE),
  ROW(SUBI, DST, REG, NONE, INT, F_CODE),
  ROW(MULI, DST, REG, NONE, INT, F_CODE),
  ROW(DIVI, DST, REG, NONE, INT, F_CODE),
  ROW(MODI, DST, REG, NONE, INT, F_CODE),
  ROW(BAND, DST, REG, REG, NONE, 0),
  ROW(BOR, DST, REG, REG, NONE, 0),
  ROW(BXOR, DST, REG, REG, NONE, 0),
  ROW(SHL, DST, REG, REG, NONE, 0),
  ROW(SHR, DST, REG, REG, NONE, 0),
  ROW(USHR, DST, REG, REG, NONE, 0),
  ROW(BANDI, DST, REG, NONE, INT, 0),
  ROW(BORI, DST, REG, NONE, INT, 0),
  ROW(BXORI, DST, REG, NONE, INT, 0),
  ROW(SHLI, DST, REG, NONE, INT, 0),
  ROW(SHRI, DST, REG, NONE, INT, 0),
  ROW(USHRI, DST, REG, NONE, INT, 0),
  ROW(NEG, DST, REG, NONE, NONE, F_CODE),
  ROW(NOT, DST, REG, NONE, NONE, 0),
  ROW(BNOT, DST, REG, NONE, NONE, 0),
  ROW(EQ, DST, REG, REG, NONE, 0),
  ROW(NE, DST, REG, REG, NONE, 0),
  ROW(LT, DST, REG, REG, NONE, F_CODE),
  ROW(LE, DST, REG, REG, NONE, F_CODE),
  ROW(GT, DST, REG, REG, NONE, F_CODE),
  ROW(GE, DST, REG, REG, NONE, F_CODE),
  ROW(CMP3, DST, REG, REG, NONE, F_CODE),
  ROW(EQK, DST, REG, LIT, NONE, 0),
  ROW(NEK, DST, REG, LIT, NONE, 0),
  ROW(LTK, DST, REG, LIT, NONE, F_CODE),
  ROW(LEK, DST, REG, LIT, NONE, F_CODE),
  ROW(GTK, DST, REG, LIT, NONE, F_CODE),
  ROW(GEK, DST, REG, LIT, NONE, F_CODE),
  ROW(JMP, NONE, NONE, NONE, LOOP, F_END),
  ROW(JZ, REG, NONE, NONE, LOOP, 0),
  ROW(JNZ, REG, NONE, NONE, LOOP, 0),
  ROW(JEQ, REG, RK, CMPFLAGS, LOOP, 0),
  ROW(JNE, REG, RK, CMPFLAGS, LOOP, 0),
  ROW(JLT, REG, RK, CMPFLAGS, LOOP, F_CODE),
  ROW(JLE, REG, RK, CMPFLAGS, LOOP, F_CODE),
  ROW(JGT, REG, RK, CMPFLAGS, LOOP, F_CODE),
  ROW(JGE, REG, RK, CMPFLAGS, LOOP, F_CODE),
  ROW(JEQI, REG, NONE, BOOL, LOOP, 0),
  ROW(JNEI, REG, NONE, BOOL, LOOP, 0),
  ROW(JLTI, REG, NONE, BOOL, LOOP, F_CODE),
  ROW(JLEI, REG, NONE, BOOL, LOOP, F_CODE),
  ROW(JGTI, REG, NONE, BOOL, LOOP, F_CODE),
  ROW(JGEI, REG, NONE, BOOL, LOOP, F_CODE),
  ROW(CALL, DST, REG, ARGS, NONE, F_CODE),
  ROW(TAILCALL, DST, REG, ARGS, NONE, F_CODE),
  ROW(PREPCALL, DST2, REG, REG, NONE, F_CODE),
  ROW(PREPCALLK, DST2, REG, NONE, LIT, F_CODE),
  ROW(PREPCALLG, DST2, NONE, NONE, STRLIT, F_CODE),
  ROW(PREPCALLR, DST2, REG, NONE, NONE, 0),
  ROW(RETURN, REG, NONE, BOOL, NONE, F_END),
  ROW(CLOSURE, DST, NONE, NONE, FUNC, 0),
  ROW(NEWTABLE, DST, NONE, NONE, SIZE, 0),
  ROW(NEWARRAY, NEWARRAY, NONE, NONE, SIZE, 0),
  ROW(APPEND, ARRAY, REG, NONE, NONE, 0),
  ROW(NEWCLASS, DST, REGOPT, REGOPT, NONE, F_CODE),
  ROW(PREPFOREACH, ITERSTART, NONE, NONE, NONE, 0),
  ROW(FOREACH, ITER, NONE, NONE, JUMP, F_CODE),
  ROW(YIELD, REG, NONE, BOOL, NONE, F_CODE),
  ROW(RESUME, DST, REG, NONE, NONE, F_CODE),
  ROW(PUSHTRAP, REG, NONE, NONE, TRAP, 0),
  ROW(POPTRAP, NONE, NONE, NONE, POP, 0),
  ROW(THROW, REG, NONE, NONE, NONE, F_END),
  ROW(INSTANCEOF, DST, REG, REG, NONE, 0),
  ROW(TYPEOF, DST, REG, NONE, NONE, F_CODE),
  ROW(CLONE, DST, REG, NONE, NONE, F_CODE),
  ROW(IN, DST, REG, REG, NONE, F_CODE),
  ROW(CLOSE, CLOSE, NONE, NONE, NONE, 0),
  ROW(INCL, DST, NONE, NONE, INT, F_CODE),
  ROW(FORLT, DST, REG, NONE, LOOP, F_CODE),
  ROW(FORLTK, DST, LIT, NONE, LOOP, F_CODE),
  ROW(LINE, NONE, NONE, NONE, INT, F_CODE),
};
#undef ROW

constexpr bool shapes_follow_opcodes() {
  for (int i = 0; i < (int)(sizeof(shapes) / sizeof(shapes[0])); i++)
    if (shapes[i].op != i) return false;
  return true;
}
static_assert(sizeof(shapes) / sizeof(shapes[0]) == OP_COUNT && shapes_follow_opcodes(),
              "every opcode needs its row, in opcode order, in the operand table of sqfuncproto.cpp");

// ---- writing ----

struct Writer {
  SQWRITEFUNC w;
  SQUserPointer up;
  void bytes(const void *p, SQInteger n) {
    if (n > 0 && w(up, (SQUserPointer)p, n) != n) fault("cannot write the closure: the write function failed");
  }
  void u8(uint8_t b) { bytes(&b, 1); }
  void u32(uint32_t x) {
    uint8_t b[4] = {(uint8_t)x, (uint8_t)(x >> 8), (uint8_t)(x >> 16), (uint8_t)(x >> 24)};
    bytes(b, 4);
  }
  void i32(SQInteger x) { u32((uint32_t)x); }
};

void write_value(Writer &out, const SQObject &o) {
  switch (o._type) {
    case OT_NULL: out.u8(V_NULL); return;
    case OT_INTEGER: out.u8(V_INTEGER); out.i32(_integer(o)); return;
    case OT_FLOAT: {
      uint32_t bits;
      memcpy(&bits, &_float(o), 4);
      out.u8(V_FLOAT);
      out.u32(bits);
      return;
    }
    case OT_BOOL: out.u8(V_BOOL); out.u8(_integer(o) ? 1 : 0); return;
    case OT_STRING:
      out.u8(V_STRING);
      out.u32((uint32_t)_string(o)->_len);
      out.bytes(_string(o)->_val, _string(o)->_len);
      return;
    default: fault("cannot serialize a value of type %s", sq_typename(o._type));
  }
}

void write_function(Writer &out, const SQFunctionProto *f) {
  out.bytes(function_tag, 4);
  write_value(out, f->_sourcename);
  write_value(out, f->_name);
  out.i32(f->_nparams);
  out.i32(f->_stacksize);
  out.u8((f->_varparams ? 1 : 0) | (f->_generator ? 2 : 0));
  out.u32((uint32_t)f->_literals.size());
  for (SQUnsignedInteger i = 0; i < f->_literals.size(); i++) write_value(out, f->_literals[i]);
  out.u32((uint32_t)f->_outers.size());
  for (SQUnsignedInteger i = 0; i < f->_outers.size(); i++) {
    const SQOuterInfo &o = f->_outers[i];
    out.u8(o.fromOuter ? 1 : 0);
    out.i32(o.src);
    write_value(out, o.name);
  }
  out.u32((uint32_t)f->_locals.size());
  for (SQUnsignedInteger i = 0; i < f->_locals.size(); i++) {
    const SQLocalVarInfo &l = f->_locals[i];
    write_value(out, l.name);
    out.i32(l.reg);
    out.i32(l.startOp);
    out.i32(l.endOp);
  }
  out.u32((uint32_t)f->_lines.size());
  for (SQUnsignedInteger i = 0; i < f->_lines.size(); i++) {
    out.i32(f->_lines[i].line);
    out.i32(f->_lines[i].op);
  }
  out.u32((uint32_t)f->_defaultparams.size());
  for (SQUnsignedInteger i = 0; i < f->_defaultparams.size(); i++) out.i32(f->_defaultparams[i]);
  out.u32((uint32_t)f->_code.size());
  for (SQUnsignedInteger i = 0; i < f->_code.size(); i++) {
    const SQInstruction &in = f->_code[i];
    uint8_t b[4] = {in.op, in.a, in.b, in.c};
    out.bytes(b, 4);
    out.i32(in.x);
  }
  out.u32((uint32_t)f->_functions.size());
  for (SQUnsignedInteger i = 0; i < f->_functions.size(); i++) write_function(out, _funcproto(f->_functions[i]));
}

// ---- reading ----

struct Reader {
  SQSharedState *ss;
  SQREADFUNC r;
  SQUserPointer up;
  void bytes(void *p, SQInteger n) {
    if (n > 0 && r(up, p, n) != n) fault("invalid bytecode: the stream ends early");
  }
  uint8_t u8() {
    uint8_t b;
    bytes(&b, 1);
    return b;
  }
  uint32_t u32() {
    uint8_t b[4];
    bytes(b, 4);
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
  }
  SQInteger i32() { return (SQInteger)u32(); }
  SQUnsignedInteger count(SQUnsignedInteger limit, const char *what) {
    uint32_t n = u32();
    if (n > limit) fault("invalid bytecode: %u %s (at most %u)", n, what, (unsigned)limit);
    return n;
  }
  void tag(const uint8_t expected[4], const char *what) {
    uint8_t b[4];
    bytes(b, 4);
    if (memcmp(b, expected, 4) != 0) fault("invalid bytecode: %s expected", what);
  }
};

// Strings grow as their bytes arrive, so a length the stream cannot back costs nothing.
SQString *read_string(Reader &in) {
  SQUnsignedInteger len = in.count(max_string, "string bytes");
  SQVec<SQChar> buf;
  SQChar chunk[4096];
  while (buf.size() < len) {
    SQUnsignedInteger n = len - buf.size() < sizeof(chunk) ? len - buf.size() : sizeof(chunk);
    in.bytes(chunk, (SQInteger)n);
    SQUnsignedInteger at = buf.size();
    buf.resize(at + n);
    memcpy(&buf[at], chunk, n);
  }
  return sq_string(in.ss, len ? &buf[0] : "", (SQInteger)len);
}

SQObjectPtr read_value(Reader &in) {
  switch (in.u8()) {
    case V_NULL: return SQObjectPtr();
    case V_INTEGER: return SQObjectPtr(in.i32());
    case V_FLOAT: {
      uint32_t bits = in.u32();
      SQFloat f;
      memcpy(&f, &bits, 4);
      return SQObjectPtr(f);
    }
    case V_BOOL: {
      uint8_t b = in.u8();
      if (b > 1) fault("invalid bytecode: bool value %u", b);
      return SQObjectPtr(b != 0);
    }
    case V_STRING: return SQObjectPtr(OT_STRING, read_string(in));
    default: fault("invalid bytecode: unknown value tag");
  }
}

SQObjectPtr read_name(Reader &in, bool nullable) {
  SQObjectPtr o = read_value(in);
  if (o._type != OT_STRING && !(nullable && o._type == OT_NULL)) fault("invalid bytecode: a name is not a string");
  return o;
}

SQObjectPtr read_function(Reader &in, int depth) {
  if (depth > max_nesting) fault("invalid bytecode: functions nested too deeply");
  in.tag(function_tag, "function");
  SQFunctionProto *f = sq_new<SQFunctionProto>();
  SQObjectPtr hold(OT_FUNCPROTO, f);
  f->_sourcename = read_name(in, true);
  f->_name = read_name(in, true);
  f->_nparams = in.i32();
  f->_stacksize = in.i32();
  uint8_t flags = in.u8();
  if (flags > 3) fault("invalid bytecode: unknown function flags");
  f->_varparams = (flags & 1) != 0;
  f->_generator = (flags & 2) != 0;
  f->setPlainArgs();
  for (SQUnsignedInteger i = 0, n = in.count(max_count, "literals"); i < n; i++) f->_literals.push_back(read_value(in));
  for (SQUnsignedInteger i = 0, n = in.count(max_outers, "outers"); i < n; i++) {
    SQOuterInfo o;
    uint8_t from = in.u8();
    if (from > 1) fault("invalid bytecode: outer kind %u", from);
    o.fromOuter = from != 0;
    o.src = in.i32();
    o.name = read_name(in, false);
    f->_outers.push_back(o);
  }
  for (SQUnsignedInteger i = 0, n = in.count(max_count, "locals"); i < n; i++) {
    SQLocalVarInfo l;
    l.name = read_name(in, false);
    l.reg = in.i32();
    l.startOp = in.i32();
    l.endOp = in.i32();
    f->_locals.push_back(l);
  }
  for (SQUnsignedInteger i = 0, n = in.count(max_count, "line records"); i < n; i++) {
    SQLineInfo li;
    li.line = in.i32();
    li.op = in.i32();
    f->_lines.push_back(li);
  }
  for (SQUnsignedInteger i = 0, n = in.count(SQ_NOREG, "default parameters"); i < n; i++)
    f->_defaultparams.push_back(in.i32());
  for (SQUnsignedInteger i = 0, n = in.count(max_count, "instructions"); i < n; i++) {
    uint8_t b[4];
    in.bytes(b, 4);
    f->_code.push_back(SQInstruction{b[0], b[1], b[2], b[3], (int32_t)in.i32()});
  }
  for (SQUnsignedInteger i = 0, n = in.count(max_functions, "nested functions"); i < n; i++)
    f->_functions.push_back(read_function(in, depth + 1));
  return hold;
}

// ---- checking ----

// A set of registers (all below 256).
struct Regs {
  uint64_t w[4] = {0, 0, 0, 0};
  bool has(int r) const { return r >= 0 && r < 256 && (w[r >> 6] >> (r & 63) & 1); }
  void add(int r) {
    if (r >= 0 && r < 256) w[r >> 6] |= (uint64_t)1 << (r & 63);
  }
  void remove(int r) {
    if (r >= 0 && r < 256) w[r >> 6] &= ~((uint64_t)1 << (r & 63));
  }
  // Registers below r only; r in 0 .. 256.
  static Regs below(int r) {
    Regs m;
    for (int i = 0; i < 4; i++) {
      int n = r - 64 * i;
      m.w[i] = n >= 64 ? ~(uint64_t)0 : n <= 0 ? 0 : ((uint64_t)1 << n) - 1;
    }
    return m;
  }
  Regs operator~() const {
    Regs r;
    for (int i = 0; i < 4; i++) r.w[i] = ~w[i];
    return r;
  }
  // r is in the result when r + 1 is in this set.
  Regs shiftedDown() const {
    Regs r;
    for (int i = 0; i < 4; i++) r.w[i] = w[i] >> 1 | (i < 3 ? w[i + 1] << 63 : 0);
    return r;
  }
  bool empty() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
  bool operator==(const Regs &o) const { return memcmp(w, o.w, sizeof(w)) == 0; }
  Regs operator&(const Regs &o) const {
    Regs r;
    for (int i = 0; i < 4; i++) r.w[i] = w[i] & o.w[i];
    return r;
  }
  Regs operator|(const Regs &o) const {
    Regs r;
    for (int i = 0; i < 4; i++) r.w[i] = w[i] | o.w[i];
    return r;
  }
};

// What is known before an instruction on every path reaching it.
struct Flow {
  bool reached = false;
  bool queued = false;
  SQInteger trap = -1;  // innermost trap of the frame (index of its PUSHTRAP), -1: none
  Regs arrays;          // registers holding NEWARRAY's array
  Regs iters;           // r: container r and iterator r+1 untouched since PREPFOREACH r
  Regs open;            // registers that open outers may refer to (a superset)
};

struct Checker {
  const SQFunctionProto *f;
  SQInteger n, stacksize, nlits;
  SQVec<Flow> flow;
  SQVec<SQInteger> trapParent;  // per PUSHTRAP: the trap outside it
  SQVec<SQInteger> work;

  explicit Checker(const SQFunctionProto *fn)
      : f(fn), n((SQInteger)fn->_code.size()), stacksize(fn->_stacksize), nlits((SQInteger)fn->_literals.size()) {}

  [[noreturn]] __attribute__((format(printf, 3, 4))) void bad(SQInteger pc, const char *fmt, ...) {
    char what[120];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof(what), fmt, ap);
    va_end(ap);
    if (pc >= 0) fault("invalid bytecode: %s in function '%s' at instruction %d", what, name_of(f), (int)pc);
    fault("invalid bytecode: %s in function '%s'", what, name_of(f));
  }

  bool reg(int64_t r) const { return r >= 0 && r < stacksize; }

  // One field of instruction pc against its kind.
  void operand(SQInteger pc, const SQInstruction &in, Operand kind, int64_t v, char field) {
    int64_t target = pc + 1 + (int64_t)in.x;
    bool ok = true;
    switch (kind) {
      case O_NONE: case O_INT: break;
      case O_REG: case O_DST: case O_NEWARRAY: case O_ARRAY: ok = reg(v); break;
      case O_REGOPT: ok = v == SQ_NOREG || reg(v); break;
      case O_LIT: ok = v >= 0 && v < nlits; break;
      case O_STRLIT: ok = v >= 0 && v < nlits && f->_literals[(SQUnsignedInteger)v]._type == OT_STRING; break;
      case O_OUTER: ok = v >= 0 && v < (int64_t)f->_outers.size(); break;
      case O_FUNC: ok = v >= 0 && v < (int64_t)f->_functions.size(); break;
      case O_JUMP: case O_TRAP: ok = v >= 0 && target < n; break;
      case O_LOOP: ok = target >= 0 && target < n; break;
      case O_SIZE: ok = v >= 0 && v <= n; break;
      case O_NULLS: ok = v >= 0 && in.a + v <= stacksize; break;
      case O_ARGS: ok = v >= 1 && reg(in.b + v); break;
      case O_RK: ok = (in.c & 2) ? v < nlits : reg(v); break;
      case O_CMPFLAGS: ok = v <= 3; break;
      case O_BOOL: ok = v <= 1; break;
      case O_ATTR: ok = v >= 0 && ((v >> 2) == 0 || reg((v >> 2) - 1)); break;
      case O_POP: ok = v >= 0; break;
      case O_DST2: case O_ITERSTART: ok = reg(v + 1); break;
      case O_ITER: ok = reg(v + 3); break;
      case O_CLOSE: ok = v <= stacksize; break;
    }
    if (!ok) bad(pc, "operand %c (%lld) out of range for opcode %d", field, (long long)v, in.op);
  }

  SQInteger depth(SQInteger trap) const {
    SQInteger d = 0;
    for (; trap >= 0; trap = trapParent[(SQUnsignedInteger)trap]) d++;
    return d;
  }

  void merge(SQInteger pc, const Flow &in) {
    Flow &s = flow[(SQUnsignedInteger)pc];
    if (!s.reached) {
      s.reached = true;
      s.trap = in.trap;
      s.arrays = in.arrays;
      s.iters = in.iters;
      s.open = in.open;
    } else {
      if (s.trap != in.trap) bad(pc, "exception traps differ where paths meet");
      Regs a = s.arrays & in.arrays, it = s.iters & in.iters, o = s.open | in.open;
      if (a == s.arrays && it == s.iters && o == s.open) return;
      s.arrays = a;
      s.iters = it;
      s.open = o;
    }
    if (!s.queued) {
      s.queued = true;
      work.push_back(pc);
    }
  }

  static void kill(Flow &s, int r) {
    s.arrays.remove(r);
    s.iters.remove(r);
    s.iters.remove(r - 1);
  }
  static void killFrom(Flow &s, int r) {
    s.arrays = s.arrays & Regs::below(r);
    s.iters = s.iters & Regs::below(r - 1 < 0 ? 0 : r - 1);
  }
  // Forgets what may be changed behind the frame's back through the open outers.
  static void killOpen(Flow &s, const Regs &open) {
    s.arrays = s.arrays & ~open;
    s.iters = s.iters & ~(open | open.shiftedDown());
  }

  // Registers the nested function captures from this frame.
  static Regs captured(const SQFunctionProto *g) {
    Regs r;
    for (SQUnsignedInteger i = 0; i < g->_outers.size(); i++)
      if (!g->_outers[i].fromOuter) r.add((int)g->_outers[i].src);
    return r;
  }

  void step(SQInteger pc) {
    const Flow s = flow[(SQUnsignedInteger)pc];
    const SQInstruction &in = f->_code[(SQUnsignedInteger)pc];
    const OpShape &sh = shapes[in.op];
    if (sh.a == O_ARRAY && !s.arrays.has(in.a)) bad(pc, "APPEND to a register that does not hold a new array");
    if (sh.a == O_ITER && !s.iters.has(in.a)) bad(pc, "FOREACH over registers not set up by PREPFOREACH");
    if (sh.x == O_POP && depth(s.trap) < in.x) bad(pc, "POPTRAP of more traps than are pushed");
    if (sh.c == O_ARGS && !(s.open & ~Regs::below(in.b + 1)).empty()) bad(pc, "call over a register an open outer refers to");

    Flow k = s;  // after the instruction's writes
    if (sh.flags & F_CODE) killOpen(k, s.open);  // other code may write through open outers
    if (sh.a == O_DST || sh.a == O_NEWARRAY) kill(k, in.a);
    if (sh.a == O_DST2) {
      kill(k, in.a);
      kill(k, in.a + 1);
    }
    if (sh.x == O_NULLS)
      for (int r = in.a; r < in.a + in.x; r++) kill(k, r);
    if (sh.c == O_ARGS) killFrom(k, in.b + 1);
    if (sh.a == O_ITERSTART) kill(k, in.a + 1);
    if (sh.a == O_ITER)
      for (int r = in.a + 1; r <= in.a + 3; r++) kill(k, r);
    if (sh.x == O_FUNC) k.open = k.open | captured(_funcproto(f->_functions[(SQUnsignedInteger)in.x]));
    if (sh.a == O_CLOSE) k.open = k.open & Regs::below(in.a);

    if (s.trap >= 0) {  // an error here lands in the innermost trap's handler
      const SQInstruction &push = f->_code[(SQUnsignedInteger)s.trap];
      Flow h = k;
      h.trap = trapParent[(SQUnsignedInteger)s.trap];
      h.open = s.open | k.open;
      killOpen(h, h.open);  // the error handler may run first (all exceptions notified)
      h.open = h.open & Regs::below(push.a);  // the machine closes outers from the error register up
      kill(h, push.a);
      merge(s.trap + 1 + push.x, h);
    }

    Flow out = k;
    if (sh.a == O_NEWARRAY) out.arrays.add(in.a);
    if (sh.a == O_ITERSTART) out.iters.add(in.a);
    if (sh.a == O_ITER && k.open.has(in.a) == false && k.open.has(in.a + 1) == false) out.iters.add(in.a);
    if (sh.x == O_TRAP) {
      trapParent[(SQUnsignedInteger)pc] = s.trap;
      out.trap = pc;
    }
    if (sh.x == O_POP)
      for (int32_t i = 0; i < in.x; i++) out.trap = trapParent[(SQUnsignedInteger)out.trap];
    if (sh.x == O_JUMP || sh.x == O_LOOP) merge(pc + 1 + in.x, out);
    if (!(sh.flags & F_END)) merge(pc + 1, out);
  }

  void run() {
    if (n == 0) bad(-1, "no instructions");
    for (SQInteger pc = 0; pc < n; pc++) {
      const SQInstruction &in = f->_code[(SQUnsignedInteger)pc];
      if (in.op >= OP_COUNT) bad(pc, "unknown opcode %d", in.op);
      const OpShape &sh = shapes[in.op];
      operand(pc, in, sh.a, in.a, 'a');
      operand(pc, in, sh.b, in.b, 'b');
      operand(pc, in, sh.c, in.c, 'c');
      operand(pc, in, sh.x, in.x, 'x');
    }
    if (!(shapes[f->_code[(SQUnsignedInteger)n - 1].op].flags & F_END)) bad(n - 1, "the code runs off its end");
    flow.resize((SQUnsignedInteger)n);
    trapParent.resize((SQUnsignedInteger)n, -1);
    merge(0, Flow());
    while (!work.empty()) {
      SQInteger pc = work.back();
      work.pop_back();
      flow[(SQUnsignedInteger)pc].queued = false;
      step(pc);
    }
  }
};

// Checks f and, recursively, its nested functions (whose outers and default registers refer
// to f's frame).
void check_function(const SQFunctionProto *f) {
  Checker c(f);
  if (f->_stacksize < 1 || f->_stacksize > max_stacksize) c.bad(-1, "stack size %d", (int)f->_stacksize);
  if (f->_nparams < 1 || f->_nparams + (f->_varparams ? 1 : 0) > f->_stacksize)
    c.bad(-1, "%d parameters for a stack of %d", (int)f->_nparams, (int)f->_stacksize);
  if ((SQInteger)f->_defaultparams.size() > f->_nparams - 1) c.bad(-1, "more default values than parameters");
  for (SQUnsignedInteger i = 0; i < f->_literals.size(); i++) {
    SQObjectType t = f->_literals[i]._type;
    if (t != OT_NULL && t != OT_INTEGER && t != OT_FLOAT && t != OT_BOOL && t != OT_STRING) c.bad(-1, "literal type");
  }
  for (SQUnsignedInteger i = 0; i < f->_locals.size(); i++)
    if (!c.reg(f->_locals[i].reg)) c.bad(-1, "local variable register %d", (int)f->_locals[i].reg);
  SQInteger lastOp = 0;
  for (SQUnsignedInteger i = 0; i < f->_lines.size(); i++) {
    SQInteger op = f->_lines[i].op;
    if (op < lastOp || op > (SQInteger)f->_code.size()) c.bad(-1, "line record for instruction %d", (int)op);
    lastOp = op;
  }
  for (SQUnsignedInteger i = 0; i < f->_functions.size(); i++) {
    const SQFunctionProto *g = _funcproto(f->_functions[i]);
    for (SQUnsignedInteger j = 0; j < g->_outers.size(); j++) {
      const SQOuterInfo &o = g->_outers[j];
      if (o.fromOuter ? (o.src < 0 || o.src >= (SQInteger)f->_outers.size()) : !c.reg(o.src))
        c.bad(-1, "outer %d of nested function %d refers to nothing", (int)j, (int)i);
    }
    for (SQUnsignedInteger j = 0; j < g->_defaultparams.size(); j++)
      if (!c.reg(g->_defaultparams[j])) c.bad(-1, "default value register of nested function %d", (int)i);
  }
  c.run();
  for (SQUnsignedInteger i = 0; i < f->_functions.size(); i++) check_function(_funcproto(f->_functions[i]));
}

}  // namespace

SQRESULT sq_closure_write(SQVM *v, const SQClosure *c, SQWRITEFUNC w, SQUserPointer up) {
  try {
    if (c->nOuters() > 0) fault("cannot serialize a closure with free variables");
    Writer out{w, up};
    uint8_t head[10] = {(uint8_t)(SQ_BYTECODE_STREAM_TAG & 0xFF), (uint8_t)(SQ_BYTECODE_STREAM_TAG >> 8)};
    memcpy(head + 2, stream_magic, 4);
    head[6] = stream_version;
    head[7] = sizeof(SQChar);
    head[8] = sizeof(SQInteger);
    head[9] = sizeof(SQFloat);
    out.bytes(head, sizeof(head));
    write_function(out, c->_function);
    for (SQInteger i = 0; i < c->nDefaults(); i++) write_value(out, c->_defaultparams[i]);
    out.bytes(end_tag, 4);
  } catch (SerialError &e) {
    v->_lasterror = SQObjectPtr(OT_STRING, sq_string(v->_ss, e.msg));
    return SQ_ERROR;
  }
  return SQ_OK;
}

SQRESULT sq_closure_read(SQVM *v, SQREADFUNC r, SQUserPointer up, SQObjectPtr &out) {
  try {
    Reader in{v->_ss, r, up};
    uint8_t head[10];
    in.bytes(head, sizeof(head));
    if (head[0] != (SQ_BYTECODE_STREAM_TAG & 0xFF) || head[1] != (SQ_BYTECODE_STREAM_TAG >> 8) ||
        memcmp(head + 2, stream_magic, 4) != 0)
      fault("invalid bytecode: not a closure stream");
    if (head[6] != stream_version) fault("invalid bytecode: stream version %u, expected %u", head[6], stream_version);
    if (head[7] != sizeof(SQChar) || head[8] != sizeof(SQInteger) || head[9] != sizeof(SQFloat))
      fault("invalid bytecode: written with sizes %u/%u/%u of char/integer/float, expected %u/%u/%u", head[7], head[8],
            head[9], (unsigned)sizeof(SQChar), (unsigned)sizeof(SQInteger), (unsigned)sizeof(SQFloat));
    SQObjectPtr proto = read_function(in, 0);
    SQFunctionProto *f = _funcproto(proto);
    SQVec<SQObjectPtr> defaults;
    for (SQUnsignedInteger i = 0; i < f->_defaultparams.size(); i++) defaults.push_back(read_value(in));
    in.tag(end_tag, "end of stream");
    if (!f->_outers.empty()) fault("invalid bytecode: the closure's function has free variables");
    check_function(f);
    SQClosure *c = SQClosure::create(v->_ss, f);
    out = SQObjectPtr(OT_CLOSURE, c);
    for (SQUnsignedInteger i = 0; i < defaults.size(); i++) c->_defaultparams[i] = defaults[i];
  } catch (SerialError &e) {
    v->_lasterror = SQObjectPtr(OT_STRING, sq_string(v->_ss, e.msg));
    return SQ_ERROR;
  }
  return SQ_OK;
}
