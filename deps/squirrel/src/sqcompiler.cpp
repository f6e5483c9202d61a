// sqcompiler.cpp -- one-pass compiler: recursive-descent parser emitting register bytecode.
// Registers: [0, nlocals) are the active locals ('this' is 0, then the parameters); temporaries
// are allocated above them as a stack (_top) and freed in reverse order. An expression is kept
// undischarged (Exp) until its consumer knows where it wants the value, so locals, constants and
// fields are used in place without extra moves.
#include "sqcompiler.h"
#include <stdarg.h>
#include <stdio.h>
#include "sqlexer.h"

namespace {

struct CompileError {};

enum ExpKind { E_REG, E_LOCAL, E_OUTER, E_FIELD, E_GLOBAL, E_CONST };

struct Exp {
  ExpKind k = E_CONST;
  SQInteger r = 0;       // register (E_REG, E_LOCAL, object of E_FIELD) or outer index
  SQInteger key = 0;     // key register or literal index (E_FIELD), name literal (E_GLOBAL)
  bool keyIsK = false;
  bool fromBase = false; // 'base' or a member of it: calls pass the current 'this'
  SQObjectPtr cval;      // E_CONST
};

struct LocalVar {
  SQString *name;
  SQInteger reg;
  SQInteger localinfo;  // index in the prototype's debug locals
  bool captured;
};

struct Loop {
  SQVec<SQInteger> breaks, continues;
  SQInteger nlocals, ntraps;
  bool isSwitch;
  bool captured = false;  // a local inside was captured: close on every exit
};

struct FuncState {
  FuncState *parent;
  SQObjectPtr protoObj;
  SQFunctionProto *f;
  SQVec<LocalVar> locals;
  SQInteger top = 0;  // first free register
  SQObjectPtr literalMap, floatLiteralMap;  // literal value (float bits) -> index
  SQVec<Loop *> loops;
  SQInteger ntraps = 0;
  SQInteger lastTarget = -1;  // pc that a jump lands on: no peephole across it
  SQInteger lastLine = -1;
  SQInteger nlocals() const { return locals.empty() ? 0 : locals.back().reg + 1; }
};

bool writesA(uint8_t op) {
  switch (op) {
    case OP_LOADINT: case OP_LOADFLOAT: case OP_LOADBOOL: case OP_LOADK: case OP_MOVE:
    case OP_GETOUTER: case OP_LOADROOT: case OP_GETBASE: case OP_GETG: case OP_GET: case OP_GETK:
    case OP_DELETE: case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_ADDK:
    case OP_SUBK: case OP_MULK: case OP_DIVK: case OP_MODK: case OP_BAND: case OP_BOR: case OP_BXOR:
    case OP_ADDI: case OP_SUBI: case OP_MULI: case OP_DIVI: case OP_MODI:
    case OP_SHL: case OP_SHR: case OP_USHR: case OP_NEG: case OP_NOT: case OP_BNOT: case OP_EQ:
    case OP_BANDI: case OP_BORI: case OP_BXORI: case OP_SHLI: case OP_SHRI: case OP_USHRI:
    case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_CMP3: case OP_CALL:
    case OP_EQK: case OP_NEK: case OP_LTK: case OP_LEK: case OP_GTK: case OP_GEK:
    case OP_CLOSURE: case OP_NEWARRAY: case OP_TYPEOF: case OP_CLONE: case OP_IN:
    case OP_INSTANCEOF: case OP_RESUME:
      return true;
    default:
      return false;
  }
}

#define MAX_REGS 250
#define MAX_NESTING 150

class Compiler {
 public:
  Compiler(SQVM *v, const SQChar *source) : _v(v), _ss(v->_ss) { _source = SQObjectPtr(OT_STRING, sq_string(_ss, source)); }

  bool compile(SQLEXREADFUNC rd, SQUserPointer up, bool raiseerror, SQObjectPtr &out) {
    _lex.init(_ss, rd, up);
    FuncState *fs = nullptr;
    try {
      fs = openFunc(nullptr);
      fs->f->_name = SQObjectPtr(OT_STRING, sq_string(_ss, "main"));
      addLocal(_ss->_this_name);
      addLocal(_ss->_vargv_name);
      fs->f->_nparams = 1;
      fs->f->_varparams = true;
      lex();
      while (_tok != TK_EOF) {
        statement();
        optionalSemicolon();
      }
      emit(OP_RETURN, 0, 0, 0, 0);
      out = closeFunc();
      return true;
    } catch (CompileError &) {
      // every function still open, including one whose default value was being parsed
      while (!_open.empty()) {
        FuncState *f = _open.back();
        _open.pop_back();
        for (SQUnsignedInteger i = 0; i < f->loops.size(); i++) delete_loop(f->loops[i]);
        f->~FuncState();
        sq_dealloc(f, sizeof(FuncState));
      }
      _fs = nullptr;
      _v->_lasterror = SQObjectPtr(OT_STRING, sq_string(_ss, _errbuf));
      if (raiseerror && _ss->_compilererrorhandler)
        _ss->_compilererrorhandler(_v, _errbuf, _string(_source)->_val, _errline, _errcol);
      return false;
    }
  }

 private:
  static void delete_loop(Loop *l) {
    l->~Loop();
    sq_dealloc(l, sizeof(Loop));
  }

  SQVM *_v;
  SQSharedState *_ss;
  SQLexer _lex;
  SQInteger _tok = 0, _prevTok = 0;
  FuncState *_fs = nullptr;
  SQVec<FuncState *> _open;  // functions being compiled, innermost last
  SQObjectPtr _source;
  char _errbuf[256];
  SQInteger _errline = 0, _errcol = 0;
  SQInteger _depth = 0;
  bool _returnsValue = false;  // the next ternary is the whole value of a 'return'

  [[noreturn]] void error(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(_errbuf, sizeof(_errbuf), fmt, ap);
    va_end(ap);
    _errline = _lex._line;  // where the lexer stands: just after the offending token
    _errcol = _lex._column;
    throw CompileError();
  }

  void lex() {
    _prevTok = _tok;
    _tok = _lex.lex();
    if (_tok < 0) {
      snprintf(_errbuf, sizeof(_errbuf), "%s", _lex._error);
      _errline = _lex._line;
      _errcol = _lex._column;
      throw CompileError();
    }
  }

  void expect(SQInteger tok) {
    if (_tok != tok) {
      char b1[4];
      if (tok == TK_IDENTIFIER) error(SQE_EXPECTED_IDENTIFIER);
      error(SQE_EXPECTED_TOKEN, SQLexer::tokenText(tok, b1));
    }
    lex();
  }
  SQString *expectIdentifier() {
    if (_tok != TK_IDENTIFIER) error(SQE_EXPECTED_IDENTIFIER);
    SQString *s = _lex._svalue;
    lex();
    return s;
  }

  void optionalSemicolon() {
    if (_tok == ';') {
      lex();
      return;
    }
    if (_tok == '}' || _tok == TK_EOF || _lex._newlineBefore || _prevTok == '}' || _prevTok == ';') return;
    error(SQE_STATEMENT_END);
  }

  struct Nest {
    Compiler *c;
    explicit Nest(Compiler *cc) : c(cc) {
      if (++c->_depth > MAX_NESTING) c->error(SQE_NESTED_TOO_DEEPLY);
    }
    ~Nest() { c->_depth--; }
  };

  // ---- function state ----
  FuncState *openFunc(FuncState *parent) {
    FuncState *fs = new (sq_alloc(sizeof(FuncState))) FuncState();
    fs->parent = parent;
    fs->f = sq_new<SQFunctionProto>();
    fs->protoObj = SQObjectPtr(OT_FUNCPROTO, fs->f);
    fs->f->_sourcename = _source;
    fs->literalMap = SQObjectPtr(OT_TABLE, SQTable::create(_ss, 0));
    fs->floatLiteralMap = SQObjectPtr(OT_TABLE, SQTable::create(_ss, 0));
    _open.push_back(fs);
    _fs = fs;
    return fs;
  }

  SQObjectPtr closeFunc() {
    FuncState *fs = _fs;
    fs->f->setPlainArgs();
    for (SQUnsignedInteger i = 0; i < fs->locals.size(); i++)
      fs->f->_locals[fs->locals[i].localinfo].endOp = (SQInteger)fs->f->_code.size();
    SQObjectPtr p = fs->protoObj;
    _fs = fs->parent;
    _open.pop_back();
    fs->~FuncState();
    sq_dealloc(fs, sizeof(FuncState));
    return p;
  }

  SQInteger allocReg() {
    SQInteger r = _fs->top++;
    if (_fs->top > MAX_REGS) error(SQE_TOO_MANY_LOCALS);
    if (_fs->top > _fs->f->_stacksize) _fs->f->_stacksize = _fs->top;
    return r;
  }
  void freeReg(SQInteger r) {
    if (r >= _fs->nlocals() && r == _fs->top - 1) _fs->top--;
  }
  void freeExp(const Exp &e) {
    if (e.k == E_REG) freeReg(e.r);
    else if (e.k == E_FIELD) {
      if (!e.keyIsK && e.key > e.r) {
        freeReg(e.key);
        freeReg(e.r);
      } else {
        if (!e.keyIsK) freeReg(e.key);
        freeReg(e.r);
      }
    }
  }

  SQInteger addLocal(const SQObject &name) {
    SQInteger r = allocReg();
    if (r != _fs->nlocals()) error(SQE_LOCAL_REGISTER);
    SQLocalVarInfo li;
    li.name = name;
    li.reg = r;
    li.startOp = (SQInteger)_fs->f->_code.size();
    li.endOp = -1;
    _fs->f->_locals.push_back(li);
    LocalVar lv{_string(name), r, (SQInteger)_fs->f->_locals.size() - 1, false};
    _fs->locals.push_back(lv);
    return r;
  }
  // Ends the scope of locals above nlocals; returns whether one of them was captured.
  bool popLocals(SQInteger nlocals) {
    bool captured = false;
    while (_fs->nlocals() > nlocals) {
      LocalVar &lv = _fs->locals.back();
      captured |= lv.captured;
      _fs->f->_locals[lv.localinfo].endOp = (SQInteger)_fs->f->_code.size();
      _fs->locals.pop_back();
    }
    _fs->top = nlocals;
    return captured;
  }

  SQInteger literal(const SQObject &o) {
    // floats are keyed by their bits so that 0.0 and -0.0 stay apart
    SQObjectPtr key(o);
    SQTable *m = _table(_fs->literalMap);
    if (o._type == OT_FLOAT) {
      SQInteger bits;
      memcpy(&bits, &o._unVal.fFloat, 4);
      key = SQObjectPtr(bits);
      m = _table(_fs->floatLiteralMap);
    }
    SQObjectPtr idx;
    if (m->get(key, idx)) return _integer(idx);
    SQInteger n = (SQInteger)_fs->f->_literals.size();
    _fs->f->_literals.push_back(SQObjectPtr(o));
    m->newSlot(key, SQObjectPtr(n));
    return n;
  }
  SQInteger stringLiteral(SQString *s) { return literal(sq_mkobj(OT_STRING, s)); }

  // ---- emitting ----
  SQInteger pc() const { return (SQInteger)_fs->f->_code.size(); }
  SQInteger emit(uint8_t op, SQInteger a, SQInteger b, SQInteger c, SQInteger x) {
    SQInteger line = _lex._prevline;
    if (line != _fs->lastLine) {
      _fs->f->_lines.push_back(SQLineInfo{line, pc()});  // OP_LINE belongs to its own line
      if (_ss->_debuginfo) _fs->f->_code.push_back(SQInstruction{OP_LINE, 0, 0, 0, (int32_t)line});
      _fs->lastLine = line;
    }
    SQInstruction i{op, (uint8_t)a, (uint8_t)b, (uint8_t)c, (int32_t)x};
    _fs->f->_code.push_back(i);
    return pc() - 1;
  }
  SQInteger emitJump(uint8_t op, SQInteger a = 0, SQInteger b = 0, SQInteger c = 0) { return emit(op, a, b, c, 0); }
  void patchTo(SQInteger jpc, SQInteger target) {
    _fs->f->_code[jpc].x = (int32_t)(target - (jpc + 1));
    _fs->lastTarget = target;
  }
  void patchHere(SQInteger jpc) { patchTo(jpc, pc()); }
  void jumpBack(SQInteger target) {
    SQInteger j = emit(OP_JMP, 0, 0, 0, 0);
    _fs->f->_code[j].x = (int32_t)(target - (j + 1));
  }
  void markTarget() { _fs->lastTarget = pc(); }

  // Code compiled ahead of the place it runs (a loop's condition and increment): cut out with
  // its line records, then pasted after the body.
  struct CodeBlock {
    SQVec<SQInstruction> code;
    SQVec<SQLineInfo> lines;  // op relative to the block
    SQInteger line = -1;      // line in effect where the block starts
  };
  struct CodeMark {
    SQInteger pc, nlines, line;
  };
  CodeMark codeMark() const { return CodeMark{pc(), (SQInteger)_fs->f->_lines.size(), _fs->lastLine}; }
  void cutCode(const CodeMark &m, CodeBlock &b) {
    SQFunctionProto *f = _fs->f;
    for (SQInteger i = m.pc; i < pc(); i++) b.code.push_back(f->_code[i]);
    for (SQInteger i = m.nlines; i < (SQInteger)f->_lines.size(); i++)
      b.lines.push_back(SQLineInfo{f->_lines[i].line, f->_lines[i].op - m.pc});
    b.line = m.line;
    f->_code.resize(m.pc);
    while ((SQInteger)f->_lines.size() > m.nlines) f->_lines.pop_back();
    _fs->lastLine = -1;
  }
  void pasteCode(const CodeBlock &b) {
    SQFunctionProto *f = _fs->f;
    SQInteger start = pc();
    if (b.code.empty()) return;
    if (b.line >= 0 && (b.lines.empty() || b.lines[0].op > 0)) f->_lines.push_back(SQLineInfo{b.line, start});
    for (SQUnsignedInteger i = 0; i < b.lines.size(); i++) f->_lines.push_back(SQLineInfo{b.lines[i].line, start + b.lines[i].op});
    for (SQUnsignedInteger i = 0; i < b.code.size(); i++) f->_code.push_back(b.code[i]);
    _fs->lastLine = -1;
  }
  // Turns the exit jump of a condition (taken when false) into the loop's jump back (taken when true).
  void invertJumpTo(SQInteger j, SQInteger target) {
    SQInstruction &i = _fs->f->_code[j];
    if (i.op == OP_JZ) i.op = OP_JNZ;
    else i.c ^= 1;  // compare-and-jump: bit 0 is the outcome that jumps
    i.x = (int32_t)(target - (j + 1));
  }
  // A loop's condition at its bottom: jumps back to bodyStart while true.
  void pasteCondition(const CodeBlock &cond, SQInteger bodyStart) {
    pasteCode(cond);
    invertJumpTo(pc() - 1, bodyStart);
  }
  // The condition at a loop's top, compiled now and cut out to be pasted at its bottom.
  void cutCondition(CodeBlock &cond) {
    CodeMark m = codeMark();
    condJumpIfFalse();
    cutCode(m, cond);
  }

  // ---- expressions to registers ----
  void loadConst(const SQObject &c, SQInteger t) {
    switch (c._type) {
      case OT_NULL: emit(OP_LOADNULL, t, 0, 0, 1); break;
      case OT_INTEGER: emit(OP_LOADINT, t, 0, 0, c._unVal.nInteger); break;
      case OT_BOOL: emit(OP_LOADBOOL, t, 0, 0, c._unVal.nInteger); break;
      case OT_FLOAT: {
        int32_t bits;
        memcpy(&bits, &c._unVal.fFloat, 4);
        emit(OP_LOADFLOAT, t, 0, 0, bits);
        break;
      }
      default: emit(OP_LOADK, t, 0, 0, literal(c)); break;
    }
  }

  void toReg(const Exp &e, SQInteger t) {
    switch (e.k) {
      case E_CONST: loadConst(e.cval, t); break;
      case E_LOCAL:
      case E_REG:
        if (e.r == t) break;
        if (e.k == E_REG && e.r >= _fs->nlocals() && pc() > 0 && _fs->lastTarget != pc()) {
          SQInstruction &last = _fs->f->_code.back();
          if (writesA(last.op) && last.a == e.r) {
            last.a = (uint8_t)t;
            break;
          }
        }
        emit(OP_MOVE, t, e.r, 0, 0);
        break;
      case E_OUTER: emit(OP_GETOUTER, t, 0, 0, e.r); break;
      case E_GLOBAL: emit(OP_GETG, t, 0, 0, e.key); break;
      case E_FIELD:
        if (e.keyIsK) emit(OP_GETK, t, e.r, 0, e.key);
        else emit(OP_GET, t, e.r, e.key, 0);
        break;
    }
  }
  // Value in some register (a local in place, else a new temporary).
  SQInteger toAnyReg(Exp &e) {
    if (e.k == E_LOCAL || e.k == E_REG) return e.r;
    freeExp(e);
    SQInteger t = allocReg();
    toReg(e, t);
    e.k = E_REG;
    e.r = t;
    return t;
  }
  // Value in a new temporary on top of the register stack.
  SQInteger toNextReg(Exp &e) {
    if (e.k == E_REG && e.r >= _fs->nlocals() && e.r == _fs->top - 1) return e.r;
    freeExp(e);
    SQInteger t = allocReg();
    toReg(e, t);
    e.k = E_REG;
    e.r = t;
    return t;
  }
  Exp regExp(SQInteger r) {
    Exp e;
    e.k = E_REG;
    e.r = r;
    return e;
  }
  Exp constExp(const SQObject &o) {
    Exp e;
    e.k = E_CONST;
    e.cval = o;
    return e;
  }

  // An expression whose value is not used: a trailing "MOVE t, r; INCL r" of a postfix
  // increment needs no copy.
  void discard(Exp &e) {
    if (e.k == E_FIELD || e.k == E_GLOBAL || e.k == E_OUTER) toAnyReg(e);  // a read may fail
    SQVec<SQInstruction> &code = _fs->f->_code;
    SQInteger n = (SQInteger)code.size();
    if (e.k == E_REG && n >= 2 && _fs->lastTarget != n - 1 && _fs->lastTarget != n) {
      SQInstruction &mv = code[n - 2], &inc = code[n - 1];
      if (mv.op == OP_MOVE && inc.op == OP_INCL && mv.a == e.r && inc.a == mv.b && e.r >= _fs->nlocals()) {
        mv = inc;
        code.pop_back();
        _fs->top = _fs->nlocals();
        return;
      }
    }
    // "MOVE t2, t; INCL t2; store t2" of a postfix increment on a field or outer: the old
    // value in t is not used, so increment and store t itself.
    if (e.k == E_REG && n >= 3 && _fs->lastTarget < n - 2 && e.r >= _fs->nlocals()) {
      SQInstruction &mv = code[n - 3], &inc = code[n - 2], &st = code[n - 1];
      if (mv.op == OP_MOVE && mv.b == e.r && inc.op == OP_INCL && inc.a == mv.a) {
        uint8_t t2 = mv.a;
        bool ok = true;
        switch (st.op) {
          case OP_SETOUTER: case OP_SETG: ok = st.b == t2; if (ok) st.b = (uint8_t)e.r; break;
          case OP_SETK: case OP_SET: ok = st.c == t2 && st.a != t2 && (st.op == OP_SETK || st.b != t2); if (ok) st.c = (uint8_t)e.r; break;
          default: ok = false;
        }
        if (ok) {
          inc.a = (uint8_t)e.r;
          mv = inc;
          code[n - 2] = st;
          code.pop_back();
        }
      }
    }
    // "GETOUTER t, x; INCL t; SETOUTER t, x" of a counter in an outer: one instruction
    n = (SQInteger)code.size();
    if (e.k == E_REG && n >= 3 && _fs->lastTarget < n - 2 && e.r >= _fs->nlocals()) {
      SQInstruction &get = code[n - 3], &inc = code[n - 2], &set = code[n - 1];
      if (get.op == OP_GETOUTER && inc.op == OP_INCL && set.op == OP_SETOUTER && inc.a == get.a &&
          set.b == get.a && set.x == get.x && inc.x >= -128 && inc.x <= 127) {
        get = SQInstruction{OP_INCOUTER, 0, (uint8_t)(int8_t)inc.x, 0, get.x};
        code.pop_back();
        code.pop_back();
      }
    }
    _fs->top = _fs->nlocals();
  }

  // ---- expression grammar ----
  // a, b, c: each evaluated in turn, the value is the last.
  void commaExpression(Exp &e) {
    expression(e);
    while (_tok == ',') {
      lex();
      toAnyReg(e);
      freeExp(e);
      expression(e);
    }
  }

  void expression(Exp &e) {
    Nest n(this);
    ternary(e);
    SQInteger op = _tok;
    switch (op) {
      case '=': case TK_NEWSLOT: case TK_PLUSEQ: case TK_MINUSEQ: case TK_MULEQ: case TK_DIVEQ: case TK_MODEQ:
        break;
      default:
        return;
    }
    if (e.k == E_REG || e.k == E_CONST) error(SQE_CANNOT_ASSIGN);
    if (op == TK_NEWSLOT && e.k != E_FIELD && e.k != E_GLOBAL) error(SQE_LOCAL_NEWSLOT);
    lex();
    Exp rhs;
    expression(rhs);
    assign(e, op, rhs);
  }

  static uint8_t arithOp(SQInteger tok) {
    switch (tok) {
      case '+': case TK_PLUSEQ: case TK_PLUSPLUS: return OP_ADD;
      case '-': case TK_MINUSEQ: case TK_MINUSMINUS: return OP_SUB;
      case '*': case TK_MULEQ: return OP_MUL;
      case '/': case TK_DIVEQ: return OP_DIV;
      case '%': case TK_MODEQ: return OP_MOD;
    }
    return OP_NOP;
  }

  // lhs op= rhs; e becomes the stored value.
  void assign(Exp &e, SQInteger op, Exp &rhs) {
    if (op != '=' && op != TK_NEWSLOT) {
      // Compound: current value op rhs.
      Exp cur = e;
      Exp val;
      if (e.k == E_LOCAL) {
        SQInteger rb = operandReg(rhs);
        emitBinary(arithOp(op), e.r, e.r, rhs, rb);
        freeExpIfReg(rhs, rb);
        return;
      }
      // keep object/key registers alive: load the current value into a new temp
      SQInteger t = allocReg();
      toReg(cur, t);
      SQInteger rb = operandReg(rhs);
      emitBinary(arithOp(op), t, t, rhs, rb);
      freeExpIfReg(rhs, rb);
      store(e, t, false);
      e = regExp(t);
      return;
    }
    if (e.k == E_LOCAL) {
      toReg(rhs, e.r);
      freeExp(rhs);
      return;
    }
    SQInteger v = toAnyReg(rhs);
    store(e, v, op == TK_NEWSLOT);
    // result: the value register; the target's registers are dropped
    if (v >= _fs->nlocals()) {
      Exp r = regExp(v);
      // move the value down over the target's temporaries
      SQInteger lowest = v;
      if (e.k == E_FIELD) {
        if (e.r >= _fs->nlocals() && e.r < lowest) lowest = e.r;
        if (!e.keyIsK && e.key >= _fs->nlocals() && e.key < lowest) lowest = e.key;
      }
      if (lowest != v) {
        emit(OP_MOVE, lowest, v, 0, 0);
        _fs->top = lowest + 1;
        e = regExp(lowest);
        return;
      }
      e = r;
    } else {
      freeExp(e);
      Exp r;
      r.k = E_LOCAL;
      r.r = v;
      e = r;
    }
  }

  void store(const Exp &e, SQInteger v, bool newslot) {
    switch (e.k) {
      case E_LOCAL: emit(OP_MOVE, e.r, v, 0, 0); break;
      case E_OUTER: emit(OP_SETOUTER, 0, v, 0, e.r); break;
      case E_GLOBAL:
        if (newslot) {
          SQInteger k = allocReg();
          emit(OP_LOADK, k, 0, 0, e.key);
          emit(OP_NEWSLOT, 0, k, v, 0);
          freeReg(k);
        } else {
          emit(OP_SETG, 0, v, 0, e.key);
        }
        break;
      case E_FIELD:
        if (newslot) {
          SQInteger k = e.key;
          bool tmp = false;
          if (e.keyIsK) {
            k = allocReg();
            emit(OP_LOADK, k, 0, 0, e.key);
            tmp = true;
          }
          emit(OP_NEWSLOT, e.r, k, v, 0);
          if (tmp) freeReg(k);
        } else if (e.keyIsK) {
          emit(OP_SETK, e.r, 0, v, e.key);
        } else {
          emit(OP_SET, e.r, e.key, v, 0);
        }
        break;
      default: error(SQE_CANNOT_ASSIGN);
    }
  }

  // Register for a binary operand, or -1 when it can be a numeric literal operand.
  SQInteger operandReg(Exp &e) {
    if (e.k == E_CONST && (e.cval._type == OT_INTEGER || e.cval._type == OT_FLOAT)) return -1;
    return toAnyReg(e);
  }
  void freeExpIfReg(Exp &e, SQInteger r) {
    if (r >= 0) freeReg(r);
    (void)e;
  }
  // An integer operand travels in the instruction (ADDI ...), a float one as a literal (ADDK ...).
  void emitBinary(uint8_t op, SQInteger t, SQInteger ra, Exp &rhs, SQInteger rb) {
    if (rb < 0) {
      SQInteger n = op - OP_ADD;  // ADD SUB MUL DIV MOD, in that order in both forms
      if (rhs.cval._type == OT_INTEGER) emit((uint8_t)(OP_ADDI + n), t, ra, 0, rhs.cval._unVal.nInteger);
      else emit((uint8_t)(OP_ADDK + n), t, ra, 0, literal(rhs.cval));
    } else {
      emit(op, t, ra, rb, 0);
    }
  }

  // `return c ? a : b` returns from each branch instead of joining them.
  void ternary(Exp &e) {
    bool returns = _returnsValue;
    _returnsValue = false;
    logicalOr(e);
    if (_tok != '?') return;
    lex();
    SQInteger jf = jumpIfFalse(e);
    SQInteger t = allocReg();
    Exp a;
    SQInteger astart = pc();
    expression(a);
    SQInteger jend = -1;
    if (returns) {
      emitReturn(toAnyReg(a), astart);
      freeExp(a);
    } else {
      toReg(a, t);
      freeExp(a);
      jend = emitJump(OP_JMP);
    }
    _fs->top = t + 1;
    expect(':');
    patchHere(jf);
    Exp b;
    expression(b);
    toReg(b, t);
    freeExp(b);
    _fs->top = t + 1;
    if (jend >= 0) patchHere(jend);
    e = regExp(t);
  }

  void logicalOr(Exp &e) { shortCircuit(e, TK_OR, OP_JNZ, &Compiler::logicalAnd); }
  void logicalAnd(Exp &e) { shortCircuit(e, TK_AND, OP_JZ, &Compiler::bitOr); }
  // `a || b` and `a && b`: the left value lands in a register that the right one overwrites
  // unless the jump skips it.
  void shortCircuit(Exp &e, SQInteger tok, SQOpcode skip, void (Compiler::*operand)(Exp &)) {
    (this->*operand)(e);
    while (_tok == tok) {
      lex();
      SQInteger t = toNextReg(e);
      SQInteger j = emitJump(skip, t);
      Exp r;
      (this->*operand)(r);
      toReg(r, t);
      freeExp(r);
      _fs->top = t + 1;
      patchHere(j);
      e = regExp(t);
    }
  }

  static uint8_t literalCompare(uint8_t op) {
    switch (op) {
      case OP_EQ: return OP_EQK;
      case OP_NE: return OP_NEK;
      case OP_LT: return OP_LTK;
      case OP_LE: return OP_LEK;
      case OP_GT: return OP_GTK;
      case OP_GE: return OP_GEK;
      default: return OP_NOP;
    }
  }

  // Plain binary op over two registers into a new temporary.
  void binary(Exp &e, uint8_t op, void (Compiler::*next)(Exp &)) {
    lex();
    SQInteger ra = toAnyReg(e);
    Exp r;
    (this->*next)(r);
    if (r.k == E_CONST && r.cval._type == OT_INTEGER && op >= OP_BAND && op <= OP_USHR) {
      freeReg(ra);
      SQInteger t = allocReg();
      emit((uint8_t)(op - OP_BAND + OP_BANDI), t, ra, 0, r.cval._unVal.nInteger);
      e = regExp(t);
      return;
    }
    if (r.k == E_CONST && literalCompare(op) != OP_NOP &&
        (r.cval._type == OT_INTEGER || r.cval._type == OT_FLOAT || r.cval._type == OT_STRING)) {
      SQInteger k = literal(r.cval);
      if (k < 256) {
        freeReg(ra);
        SQInteger t = allocReg();
        emit(literalCompare(op), t, ra, k, 0);
        e = regExp(t);
        return;
      }
    }
    SQInteger rb = toAnyReg(r);
    freeReg(rb);
    freeReg(ra);
    SQInteger t = allocReg();
    emit(op, t, ra, rb, 0);
    e = regExp(t);
  }

  void bitOr(Exp &e) {
    bitXor(e);
    while (_tok == '|') binary(e, OP_BOR, &Compiler::bitXor);
  }
  void bitXor(Exp &e) {
    bitAnd(e);
    while (_tok == '^') binary(e, OP_BXOR, &Compiler::bitAnd);
  }
  void bitAnd(Exp &e) {
    equality(e);
    while (_tok == '&') binary(e, OP_BAND, &Compiler::equality);
  }
  void equality(Exp &e) {
    comparison(e);
    for (;;) {
      switch (_tok) {
        case TK_EQ: binary(e, OP_EQ, &Compiler::comparison); break;
        case TK_NE: binary(e, OP_NE, &Compiler::comparison); break;
        case TK_3WAYSCMP: binary(e, OP_CMP3, &Compiler::comparison); break;
        default: return;
      }
    }
  }
  void comparison(Exp &e) {
    shift(e);
    for (;;) {
      switch (_tok) {
        case '<': binary(e, OP_LT, &Compiler::shift); break;
        case '>': binary(e, OP_GT, &Compiler::shift); break;
        case TK_LE: binary(e, OP_LE, &Compiler::shift); break;
        case TK_GE: binary(e, OP_GE, &Compiler::shift); break;
        case TK_IN: binary(e, OP_IN, &Compiler::shift); break;
        case TK_INSTANCEOF: binary(e, OP_INSTANCEOF, &Compiler::shift); break;
        default: return;
      }
    }
  }
  void shift(Exp &e) {
    additive(e);
    for (;;) {
      switch (_tok) {
        case TK_SHIFTL: binary(e, OP_SHL, &Compiler::additive); break;
        case TK_SHIFTR: binary(e, OP_SHR, &Compiler::additive); break;
        case TK_USHIFTR: binary(e, OP_USHR, &Compiler::additive); break;
        default: return;
      }
    }
  }

  static bool foldArith(uint8_t op, const SQObject &a, const SQObject &b, SQObjectPtr &out) {
    if (!(a._type & SQOBJECT_NUMERIC) || !(b._type & SQOBJECT_NUMERIC)) return false;
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
      SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)b._unVal.nInteger;
      switch (op) {
        case OP_ADD: out = SQObjectPtr((SQInteger)(x + y)); return true;
        case OP_SUB: out = SQObjectPtr((SQInteger)(x - y)); return true;
        case OP_MUL: out = SQObjectPtr((SQInteger)(x * y)); return true;
        default: return false;  // division errors are the runtime's
      }
    }
    SQFloat x = sq_tofloat(a), y = sq_tofloat(b);
    switch (op) {
      case OP_ADD: out = SQObjectPtr(x + y); return true;
      case OP_SUB: out = SQObjectPtr(x - y); return true;
      case OP_MUL: out = SQObjectPtr(x * y); return true;
      case OP_DIV: out = SQObjectPtr(x / y); return true;
      default: return false;
    }
  }

  void arith(Exp &e, uint8_t op, void (Compiler::*next)(Exp &)) {
    lex();
    if (e.k == E_CONST) {
      Exp r;
      (this->*next)(r);
      SQObjectPtr folded;
      if (r.k == E_CONST && foldArith(op, e.cval, r.cval, folded)) {
        e = constExp(folded);
        return;
      }
      // evaluate left first even though the right was parsed: load left now below right
      SQInteger rb = operandReg(r);
      SQInteger ra = allocReg();
      toReg(e, ra);
      freeReg(ra);
      if (rb >= 0) freeReg(rb);
      SQInteger t = allocReg();
      emitBinary(op, t, ra, r, rb);
      e = regExp(t);
      return;
    }
    SQInteger ra = toAnyReg(e);
    Exp r;
    (this->*next)(r);
    SQInteger rb = operandReg(r);
    if (rb >= 0) freeReg(rb);
    freeReg(ra);
    SQInteger t = allocReg();
    emitBinary(op, t, ra, r, rb);
    e = regExp(t);
  }

  void additive(Exp &e) {
    multiplicative(e);
    while (_tok == '+' || _tok == '-') arith(e, arithOp(_tok), &Compiler::multiplicative);
  }
  void multiplicative(Exp &e) {
    unary(e);
    while (_tok == '*' || _tok == '/' || _tok == '%') arith(e, arithOp(_tok), &Compiler::unary);
  }

  void unaryOp(Exp &e, uint8_t op) {
    lex();
    Nest n(this);
    unary(e);
    if (e.k == E_CONST) {
      if (op == OP_NEG && e.cval._type == OT_INTEGER) {
        e = constExp(SQObjectPtr((SQInteger)(0u - (SQUnsignedInteger)e.cval._unVal.nInteger)));
        return;
      }
      if (op == OP_NEG && e.cval._type == OT_FLOAT) {
        e = constExp(SQObjectPtr(-e.cval._unVal.fFloat));
        return;
      }
    }
    SQInteger r = toAnyReg(e);
    freeReg(r);
    SQInteger t = allocReg();
    emit(op, t, r, 0, 0);
    e = regExp(t);
  }

  void unary(Exp &e) {
    switch (_tok) {
      case '-': unaryOp(e, OP_NEG); return;
      case '!': unaryOp(e, OP_NOT); return;
      case '~': unaryOp(e, OP_BNOT); return;
      case TK_TYPEOF: unaryOp(e, OP_TYPEOF); return;
      case TK_RESUME: unaryOp(e, OP_RESUME); return;
      case TK_CLONE: unaryOp(e, OP_CLONE); return;
      case TK_PLUSPLUS: case TK_MINUSMINUS: {
        SQInteger op = _tok;
        lex();
        Nest n(this);
        unary(e);
        increment(e, op == TK_PLUSPLUS ? 1 : -1, false);
        return;
      }
      case TK_DELETE: {
        lex();
        Nest n(this);
        unary(e);
        if (e.k != E_FIELD) {
          if (e.k == E_GLOBAL) {  // delete name: from 'this'
            Exp f;
            f.k = E_FIELD;
            f.r = 0;
            f.key = e.key;
            f.keyIsK = true;
            e = f;
          } else {
            error(SQE_CANNOT_DELETE);
          }
        }
        SQInteger k = e.key;
        if (e.keyIsK) {
          k = allocReg();
          emit(OP_LOADK, k, 0, 0, e.key);
          freeReg(k);
        }
        freeExp(e);
        SQInteger t = allocReg();
        emit(OP_DELETE, t, e.r, k, 0);
        e = regExp(t);
        return;
      }
      default:
        postfix(e);
    }
  }

  // ++/-- on an assignable expression; e becomes the old (postfix) or new (prefix) value.
  void increment(Exp &e, SQInteger delta, bool postfixForm) {
    if (e.k == E_REG || e.k == E_CONST) error(SQE_CANNOT_INCREMENT);
    if (e.k == E_LOCAL) {
      if (postfixForm) {
        SQInteger t = allocReg();
        emit(OP_MOVE, t, e.r, 0, 0);
        emit(OP_INCL, e.r, 0, 0, delta);
        e = regExp(t);
      } else {
        emit(OP_INCL, e.r, 0, 0, delta);
      }
      return;
    }
    SQInteger t = allocReg();
    toReg(e, t);
    SQInteger res = t;
    if (postfixForm) {
      SQInteger t2 = allocReg();
      emit(OP_MOVE, t2, t, 0, 0);
      emit(OP_INCL, t2, 0, 0, delta);
      store(e, t2, false);
      freeReg(t2);
    } else {
      emit(OP_INCL, t, 0, 0, delta);
      store(e, t, false);
    }
    // move the result down over the target's temporaries
    SQInteger lowest = res;
    if (e.k == E_FIELD) {
      if (e.r >= _fs->nlocals() && e.r < lowest) lowest = e.r;
      if (!e.keyIsK && e.key >= _fs->nlocals() && e.key < lowest) lowest = e.key;
    }
    if (lowest != res) emit(OP_MOVE, lowest, res, 0, 0);
    _fs->top = lowest + 1;
    e = regExp(lowest);
  }

  void postfix(Exp &e) {
    primary(e);
    for (;;) {
      switch (_tok) {
        case '.': {
          lex();
          SQString *name;
          if (_tok == TK_CONSTRUCTOR) {
            name = _string(_ss->_constructor_name);
            lex();
          } else {
            name = expectIdentifier();
          }
          if (e.k == E_CONST && e.cval._type == OT_TABLE) {  // enum member: fold
            SQObjectPtr v;
            if (_table(e.cval)->get(sq_mkobj(OT_STRING, name), v)) {
              e = constExp(v);
              break;
            }
          }
          bool fromBase = e.fromBase;
          SQInteger o = toAnyReg(e);
          Exp f;
          f.k = E_FIELD;
          f.r = o;
          f.key = stringLiteral(name);
          f.keyIsK = true;
          f.fromBase = fromBase;
          e = f;
          break;
        }
        case '[': {
          if (_lex._newlineBefore) return;  // a new statement starting with an array
          lex();
          SQInteger o = toAnyReg(e);
          Exp k;
          expression(k);
          expect(']');
          Exp f;
          f.k = E_FIELD;
          f.r = o;
          if (k.k == E_CONST && (k.cval._type == OT_STRING || k.cval._type == OT_INTEGER)) {
            f.key = literal(k.cval);
            f.keyIsK = true;
          } else {
            f.key = toAnyReg(k);
          }
          e = f;
          break;
        }
        case '(':
          call(e);
          break;
        case TK_PLUSPLUS: case TK_MINUSMINUS: {
          if (_lex._newlineBefore) return;
          SQInteger d = _tok == TK_PLUSPLUS ? 1 : -1;
          lex();
          increment(e, d, true);
          return;
        }
        default:
          return;
      }
    }
  }

  void call(Exp &e) {
    SQInteger f;
    if (e.k == E_FIELD) {
      freeExp(e);
      f = allocReg();
      allocReg();
      if (e.keyIsK) emit(OP_PREPCALLK, f, e.r, 0, e.key);
      else emit(OP_PREPCALL, f, e.r, e.key, 0);
      if (e.fromBase) emit(OP_MOVE, f + 1, 0, 0, 0);
    } else if (e.k == E_GLOBAL || e.k == E_LOCAL) {  // the function and 'this' in one instruction
      f = allocReg();
      allocReg();
      if (e.k == E_GLOBAL) emit(OP_PREPCALLG, f, 0, 0, e.key);
      else emit(OP_PREPCALLR, f, e.r, 0, 0);
    } else {
      f = toNextReg(e);
      SQInteger th = allocReg();
      emit(OP_MOVE, th, 0, 0, 0);
    }
    lex();  // (
    SQInteger nargs = 1;
    while (_tok != ')') {
      Exp a;
      expression(a);
      toNextReg(a);
      nargs++;
      if (_tok == ',') {
        lex();
        if (_tok == ')') error(SQE_EMPTY_ARGUMENT);
      } else if (_tok != ')') {
        error(SQE_EXPECTED_PAREN);
      }
    }
    lex();
    emit(OP_CALL, f, f, nargs, 0);
    _fs->top = f + 1;
    e = regExp(f);
  }

  // Name resolution: local, then outer, then constant, else a lookup in 'this'/root.
  SQInteger findLocal(FuncState *fs, SQString *name) {
    for (SQInteger i = (SQInteger)fs->locals.size() - 1; i >= 0; i--)
      if (fs->locals[i].name == name) return i;
    return -1;
  }
  SQInteger findOuter(FuncState *fs, SQString *name) {
    for (SQUnsignedInteger i = 0; i < fs->f->_outers.size(); i++)
      if (_string(fs->f->_outers[i].name) == name) return (SQInteger)i;
    if (!fs->parent) return -1;
    SQInteger li = findLocal(fs->parent, name);
    SQOuterInfo oi;
    oi.name = sq_mkobj(OT_STRING, name);
    if (li >= 0) {
      fs->parent->locals[li].captured = true;
      for (SQUnsignedInteger l = 0; l < fs->parent->loops.size(); l++)
        if (fs->parent->loops[l]->nlocals <= fs->parent->locals[li].reg) fs->parent->loops[l]->captured = true;
      oi.src = fs->parent->locals[li].reg;
      oi.fromOuter = false;
    } else {
      SQInteger po = findOuter(fs->parent, name);
      if (po < 0) return -1;
      oi.src = po;
      oi.fromOuter = true;
    }
    fs->f->_outers.push_back(oi);
    return (SQInteger)fs->f->_outers.size() - 1;
  }

  void primary(Exp &e) {
    Nest n(this);
    switch (_tok) {
      case TK_STRING_LITERAL: e = constExp(sq_mkobj(OT_STRING, _lex._svalue)); lex(); return;
      case TK_INTEGER: e = constExp(SQObjectPtr(_lex._nvalue)); lex(); return;
      case TK_FLOAT: e = constExp(SQObjectPtr(_lex._fvalue)); lex(); return;
      case TK_NULL: e = constExp(SQObjectPtr()); lex(); return;
      case TK_TRUE: e = constExp(SQObjectPtr(true)); lex(); return;
      case TK_FALSE: e = constExp(SQObjectPtr(false)); lex(); return;
      case TK___LINE__: e = constExp(SQObjectPtr(_lex._tokline)); lex(); return;
      case TK___FILE__: e = constExp(_source); lex(); return;
      case TK_THIS: e.k = E_LOCAL; e.r = 0; lex(); return;
      case TK_BASE: {
        lex();
        SQInteger t = allocReg();
        emit(OP_GETBASE, t, 0, 0, 0);
        e = regExp(t);
        e.fromBase = true;
        return;
      }
      case TK_DOUBLE_COLON: {
        lex();
        SQInteger t = allocReg();
        emit(OP_LOADROOT, t, 0, 0, 0);
        SQString *name = expectIdentifier();
        e.k = E_FIELD;
        e.r = t;
        e.key = stringLiteral(name);
        e.keyIsK = true;
        return;
      }
      case TK_IDENTIFIER: {
        SQString *name = _lex._svalue;
        lex();
        SQInteger li = findLocal(_fs, name);
        if (li >= 0) {
          e.k = E_LOCAL;
          e.r = _fs->locals[li].reg;
          return;
        }
        SQInteger oi = findOuter(_fs, name);
        if (oi >= 0) {
          e.k = E_OUTER;
          e.r = oi;
          return;
        }
        SQObjectPtr cv;
        if (_table(_ss->_consts)->get(sq_mkobj(OT_STRING, name), cv)) {
          e = constExp(cv);
          return;
        }
        e.k = E_GLOBAL;
        e.key = stringLiteral(name);
        return;
      }
      case '(':
        lex();
        commaExpression(e);
        expect(')');
        return;
      case '[': {
        lex();
        SQInteger t = allocReg();
        SQInteger at = emit(OP_NEWARRAY, t, 0, 0, 0);
        SQInteger count = 0;
        while (_tok != ']') {
          Exp v;
          expression(v);
          SQInteger r = toAnyReg(v);
          emit(OP_APPEND, t, r, 0, 0);
          freeExp(v);
          count++;
          if (_tok == ',') lex();
        }
        lex();
        _fs->f->_code[at].x = (int32_t)count;
        e = regExp(t);
        return;
      }
      case '{': {
        lex();
        SQInteger t = allocReg();
        SQInteger at = emit(OP_NEWTABLE, t, 0, 0, 0);
        SQInteger count = tableBody(t, '}', false);
        _fs->f->_code[at].x = (int32_t)count;
        e = regExp(t);
        return;
      }
      case TK_FUNCTION: {
        lex();
        SQInteger t = functionExp(nullptr, false);
        e = regExp(t);
        return;
      }
      case TK_CLASS: {
        lex();
        SQInteger t = classExp();
        e = regExp(t);
        return;
      }
      case '-': case '!': case '~': case TK_TYPEOF: case TK_RESUME: case TK_CLONE: case TK_DELETE:
      case TK_PLUSPLUS: case TK_MINUSMINUS:
        unary(e);
        return;
      case '@': {
        lex();
        SQInteger t = functionExp(nullptr, true);
        e = regExp(t);
        return;
      }
      default: error(SQE_EXPRESSION_EXPECTED);
    }
  }

  // Entries of a table literal or class body into register t; returns the number of entries.
  SQInteger tableBody(SQInteger t, SQInteger close, bool isClass) {
    SQInteger count = 0;
    while (_tok != close) {
      SQInteger attrs = -1;
      bool isStatic = false;
      if (isClass && _tok == TK_ATTR_OPEN) {
        lex();
        attrs = allocReg();
        emit(OP_NEWTABLE, attrs, 0, 0, 0);
        tableBody(attrs, TK_ATTR_CLOSE, false);
      }
      if (isClass && _tok == TK_STATIC) {
        isStatic = true;
        lex();
      }
      SQInteger k = allocReg();
      SQInteger v;
      if (_tok == TK_FUNCTION || (isClass && _tok == TK_CONSTRUCTOR)) {
        bool ctor = _tok == TK_CONSTRUCTOR;
        lex();
        SQString *name = ctor ? _string(_ss->_constructor_name) : expectIdentifier();
        emit(OP_LOADK, k, 0, 0, stringLiteral(name));
        v = functionExp(name, false);
      } else if (_tok == '[') {
        lex();
        Exp ke;
        expression(ke);
        toReg(ke, k);
        freeExp(ke);
        _fs->top = k + 1;
        expect(']');
        expect('=');
        Exp ve;
        expression(ve);
        v = toNextReg(ve);
      } else if (!isClass && _tok == TK_STRING_LITERAL) {  // "key": value
        emit(OP_LOADK, k, 0, 0, stringLiteral(_lex._svalue));
        lex();
        if (_tok == ':') lex();
        else expect('=');
        Exp ve;
        expression(ve);
        v = toNextReg(ve);
      } else {
        SQString *name;
        if (_tok == TK_IDENTIFIER) name = _lex._svalue;
        else if (_tok == TK_CONSTRUCTOR) name = _string(_ss->_constructor_name);
        else error(SQE_EXPECTED_IDENTIFIER);
        lex();
        emit(OP_LOADK, k, 0, 0, stringLiteral(name));
        expect('=');
        Exp ve;
        expression(ve);
        v = toNextReg(ve);
      }
      SQInteger flags = (isStatic ? 1 : 0) | (isClass ? 2 : 0) | ((attrs + 1) << 2);
      emit(OP_NEWSLOT, t, k, v, flags);
      _fs->top = t + 1;
      count++;
      if (_tok == ',' || (isClass && _tok == ';')) lex();
    }
    lex();
    return count;
  }

  SQInteger classExp() {
    SQInteger base = SQ_NOREG, attrs = SQ_NOREG;
    SQInteger t = allocReg();
    if (_tok == TK_EXTENDS) {
      lex();
      Exp b;
      expression(b);
      base = toNextReg(b);
    }
    if (_tok == TK_ATTR_OPEN) {
      lex();
      attrs = allocReg();
      emit(OP_NEWTABLE, attrs, 0, 0, 0);
      tableBody(attrs, TK_ATTR_CLOSE, false);
    }
    expect('{');
    emit(OP_NEWCLASS, t, base, attrs, 0);
    _fs->top = t + 1;
    tableBody(t, '}', true);
    return t;
  }

  // function (params) body, or a lambda's @(params) expression; returns the register holding
  // the new closure.
  SQInteger functionExp(SQString *name, bool lambda) {
    expect('(');
    FuncState *parent = _fs;
    SQInteger firstDefault = parent->top;
    FuncState *fs = openFunc(parent);
    fs->f->_name = name ? sq_mkobj(OT_STRING, name) : SQObjectPtr();
    addLocal(_ss->_this_name);
    SQInteger nparams = 1;
    bool hasDefaults = false;
    while (_tok != ')') {
      if (_tok == TK_VARPARAMS) {
        if (hasDefaults) error(SQE_DEFAULTS_AND_VARARGS);
        fs->f->_varparams = true;
        lex();
        if (_tok != ')') error(SQE_EXPECTED_PAREN);
        break;
      }
      SQString *pname = expectIdentifier();
      if (findLocal(fs, pname) >= 0) error(SQE_PARAMETER_REDECLARED, pname->_val);
      addLocal(sq_mkobj(OT_STRING, pname));
      nparams++;
      if (_tok == '=') {
        lex();
        hasDefaults = true;
        _fs = parent;
        Exp d;
        expression(d);
        SQInteger r = toNextReg(d);
        _fs = fs;
        fs->f->_defaultparams.push_back(r);
      } else if (hasDefaults) {
        error(SQE_EXPECTED_ASSIGN);
      }
      if (_tok == ',') lex();
      else if (_tok != ')') error(SQE_EXPECTED_PAREN_OR_COMMA);
    }
    lex();
    fs->f->_nparams = nparams;
    if (fs->f->_varparams) addLocal(_ss->_vargv_name);
    // optional list of free variables: captured automatically anyway
    if (_tok == ':') {
      lex();
      expect('(');
      while (_tok != ')') {
        SQString *n = expectIdentifier();
        if (findLocal(fs, n) < 0 && findOuter(fs, n) < 0) error(SQE_NO_FREE_VARIABLE, n->_val);
        if (_tok == ',') lex();
      }
      lex();
    }
    if (lambda) {
      SQInteger start = pc();
      Exp body;
      _returnsValue = true;
      expression(body);
      emitReturn(toAnyReg(body), start);
    } else {
      if (_tok != '{') error(SQE_EXPECTED_OPEN_BRACE);
      statement();
    }
    emit(OP_RETURN, 0, 0, 0, 0);
    SQObjectPtr proto = closeFunc();
    SQInteger idx = (SQInteger)_fs->f->_functions.size();
    _fs->f->_functions.push_back(proto);
    _fs->top = firstDefault;
    SQInteger t = allocReg();
    emit(OP_CLOSURE, t, 0, 0, idx);
    return t;
  }

  // ---- statements ----
  void statement() {
    Nest n(this);
    _fs->top = _fs->nlocals();
    switch (_tok) {
      case ';': lex(); return;
      case '{': {
        lex();
        SQInteger nl = _fs->nlocals();
        while (_tok != '}') {
          if (_tok == TK_EOF) error(SQE_EXPECTED_CLOSE_BRACE);
          statement();
          optionalSemicolon();
        }
        lex();
        if (popLocals(nl)) emit(OP_CLOSE, nl, 0, 0, 0);
        return;
      }
      case TK_LOCAL: localStatement(); return;
      case TK_IF: ifStatement(); return;
      case TK_WHILE: whileStatement(); return;
      case TK_DO: doStatement(); return;
      case TK_FOR: forStatement(); return;
      case TK_FOREACH: foreachStatement(); return;
      case TK_SWITCH: switchStatement(); return;
      case TK_BREAK: case TK_CONTINUE: {
        bool isBreak = _tok == TK_BREAK;
        lex();
        Loop *l = nullptr;
        for (SQInteger i = (SQInteger)_fs->loops.size() - 1; i >= 0; i--) {
          if (isBreak || !_fs->loops[i]->isSwitch) {
            l = _fs->loops[i];
            break;
          }
        }
        if (!l) error(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
        if (_fs->ntraps > l->ntraps) emit(OP_POPTRAP, 0, 0, 0, _fs->ntraps - l->ntraps);
        SQInteger j = emitJump(OP_JMP);
        (isBreak ? l->breaks : l->continues).push_back(j);
        return;
      }
      case TK_RETURN: case TK_YIELD: {
        bool isYield = _tok == TK_YIELD;
        if (isYield) _fs->f->_generator = true;
        lex();
        if (_tok != ';' && _tok != '}' && _tok != TK_EOF && !_lex._newlineBefore) {
          Exp e;
          _returnsValue = !isYield;
          SQInteger start = pc();
          expression(e);
          SQInteger r = toAnyReg(e);
          if (isYield) emit(OP_YIELD, r, 0, 1, 0);
          else emitReturn(r, start);
        } else {
          emit(isYield ? OP_YIELD : OP_RETURN, 0, 0, 0, 0);
        }
        return;
      }
      case TK_FUNCTION: functionStatement(); return;
      case TK_CLASS: classStatement(); return;
      case TK_ENUM: enumStatement(); return;
      case TK_CONST: constStatement(); return;
      case TK_TRY: tryStatement(); return;
      case TK_THROW: {
        lex();
        Exp e;
        expression(e);
        SQInteger r = toAnyReg(e);
        emit(OP_THROW, r, 0, 0, 0);
        return;
      }
      default: {
        Exp e;
        commaExpression(e);
        discard(e);
        return;
      }
    }
  }

  // Returns register r. The returned expression's own last call, into r, becomes a tail call
  // (`return f(x)`); a call before the expression (`local r = f(); return r`) keeps its frame.
  void emitReturn(SQInteger r, SQInteger exprStart) {
    if (_fs->ntraps == 0 && pc() > exprStart && _fs->lastTarget != pc()) {
      SQInstruction &last = _fs->f->_code.back();
      if (last.op == OP_CALL && last.a == r && last.b == r) last.op = OP_TAILCALL;
    }
    emit(OP_RETURN, r, 0, 1, 0);
  }

  void localStatement() {
    lex();
    if (_tok == TK_FUNCTION) {
      lex();
      // `local function f` is `local f = function`: the local starts after the closure is made,
      // so the body's own `f` is looked up in this or the root table.
      SQString *name = expectIdentifier();
      SQInteger r = _fs->nlocals();
      _fs->top = r;
      SQInteger t = functionExp(name, false);
      if (t != r) emit(OP_MOVE, r, t, 0, 0);
      _fs->top = r;
      addLocal(sq_mkobj(OT_STRING, name));
      return;
    }
    for (;;) {
      SQString *name = expectIdentifier();
      SQInteger r = _fs->nlocals();
      _fs->top = r;
      if (_tok == '=') {
        lex();
        Exp e;
        expression(e);
        toReg(e, r);  // temporaries of the initializer are all at r or above
      } else {
        emit(OP_LOADNULL, r, 0, 0, 1);
      }
      _fs->top = r;
      addLocal(sq_mkobj(OT_STRING, name));
      if (_tok != ',') break;
      lex();
    }
  }

  // Condition into a jump taken when it is false; returns the jump's pc.
  SQInteger condJumpIfFalse() {
    Exp c;
    expression(c);
    return jumpIfFalse(c);
  }
  SQInteger jumpIfFalse(Exp &c) {
    SQInteger r = toAnyReg(c);
    SQInteger j = emitJump(OP_JZ, r);
    // fuse "compare + test" into one compare-and-jump
    SQVec<SQInstruction> &code = _fs->f->_code;
    if (code.size() >= 2 && _fs->lastTarget != j) {
      SQInstruction &cmp = code[j - 1];
      uint8_t jop = OP_NOP, flags = 0;
      switch (cmp.op) {
        case OP_EQ: jop = OP_JEQ; break;
        case OP_NE: jop = OP_JNE; break;
        case OP_LT: jop = OP_JLT; break;
        case OP_LE: jop = OP_JLE; break;
        case OP_GT: jop = OP_JGT; break;
        case OP_GE: jop = OP_JGE; break;
        case OP_EQK: jop = OP_JEQ; flags = 2; break;
        case OP_NEK: jop = OP_JNE; flags = 2; break;
        case OP_LTK: jop = OP_JLT; flags = 2; break;
        case OP_LEK: jop = OP_JLE; flags = 2; break;
        case OP_GTK: jop = OP_JGT; flags = 2; break;
        case OP_GEK: jop = OP_JGE; flags = 2; break;
      }
      if (jop != OP_NOP && cmp.a == r && r >= _fs->nlocals()) {
        SQInstruction fused{jop, cmp.b, cmp.c, flags, 0};
        const SQObjectPtr *k = flags ? &_fs->f->_literals[cmp.c] : nullptr;
        if (k && k->_type == OT_INTEGER && k->_unVal.nInteger >= -128 && k->_unVal.nInteger <= 127)
          fused = SQInstruction{(uint8_t)(jop - OP_JEQ + OP_JEQI), cmp.b, (uint8_t)(int8_t)k->_unVal.nInteger, 0, 0};
        code.pop_back();
        code[j - 1] = fused;
        j = j - 1;
      }
    }
    freeReg(r);
    return j;
  }

  void ifStatement() {
    lex();
    expect('(');
    SQInteger jf = condJumpIfFalse();
    expect(')');
    _fs->top = _fs->nlocals();
    scopedStatement();
    if (_tok == TK_ELSE) {
      SQInteger jend = emitJump(OP_JMP);
      patchHere(jf);
      lex();
      scopedStatement();
      patchHere(jend);
    } else {
      patchHere(jf);
    }
  }

  // A statement with its own scope for locals (the body of if/while/for).
  void scopedStatement() {
    SQInteger nl = _fs->nlocals();
    statement();
    if (_tok == ';' ) {
      // "if (x) a; else b" : the ';' ends the inner statement
      lex();
    }
    if (popLocals(nl)) emit(OP_CLOSE, nl, 0, 0, 0);
  }

  Loop *openLoop(bool isSwitch) {
    Loop *l = new (sq_alloc(sizeof(Loop))) Loop();
    l->nlocals = _fs->nlocals();
    l->ntraps = _fs->ntraps;
    l->isSwitch = isSwitch;
    _fs->loops.push_back(l);
    return l;
  }
  void closeLoop(Loop *l, SQInteger continueTarget, SQInteger breakTarget) {
    for (SQUnsignedInteger i = 0; i < l->continues.size(); i++) patchTo(l->continues[i], continueTarget);
    for (SQUnsignedInteger i = 0; i < l->breaks.size(); i++) patchTo(l->breaks[i], breakTarget);
    _fs->loops.pop_back();
    delete_loop(l);
  }

  // Loops test their condition at the bottom (entered by a jump to it): one jump per iteration.
  void whileStatement() {
    lex();
    SQInteger jentry = emitJump(OP_JMP);
    markTarget();
    expect('(');
    CodeBlock cond;
    cutCondition(cond);
    expect(')');
    Loop *l = openLoop(false);
    SQInteger bodyStart = pc();
    markTarget();
    scopedStatement();
    SQInteger cont = pc();
    markTarget();
    if (l->captured) emit(OP_CLOSE, l->nlocals, 0, 0, 0);
    patchHere(jentry);
    pasteCondition(cond, bodyStart);
    SQInteger brk = pc();
    if (l->captured) emit(OP_CLOSE, l->nlocals, 0, 0, 0);
    closeLoop(l, cont, brk);
    markTarget();
  }

  void doStatement() {
    lex();
    SQInteger top = pc();
    markTarget();
    Loop *l = openLoop(false);
    scopedStatement();
    SQInteger cont = pc();
    markTarget();
    if (l->captured) emit(OP_CLOSE, l->nlocals, 0, 0, 0);
    expect(TK_WHILE);
    expect('(');
    SQInteger jf = condJumpIfFalse();
    expect(')');
    invertJumpTo(jf, top);
    SQInteger brk = pc();
    if (l->captured) emit(OP_CLOSE, l->nlocals, 0, 0, 0);  // a break skips the body's closing
    closeLoop(l, cont, brk);
    markTarget();
  }

  void forStatement() {
    lex();
    expect('(');
    SQInteger nl = _fs->nlocals();
    if (_tok == TK_LOCAL) localStatement();
    else if (_tok != ';') {
      Exp e;
      commaExpression(e);
      freeExp(e);
      _fs->top = _fs->nlocals();
    }
    expect(';');
    // the condition and the increment are compiled now but placed after the body
    SQInteger jentry = -1;
    CodeBlock cond, inc;
    if (_tok != ';') {
      jentry = emitJump(OP_JMP);
      markTarget();
      cutCondition(cond);
    }
    expect(';');
    if (_tok != ')') {
      CodeMark m = codeMark();
      Exp e;
      commaExpression(e);
      discard(e);
      cutCode(m, inc);
    }
    expect(')');
    Loop *l = openLoop(false);
    SQInteger bodyStart = pc();
    markTarget();
    scopedStatement();
    SQInteger cont = pc();
    markTarget();
    if (l->captured) emit(OP_CLOSE, l->nlocals, 0, 0, 0);
    // `i++` and `i < n`: the test also runs at the entry, and each iteration ends in one FORLT
    SQInstruction step{OP_NOP, 0, 0, 0, 0};
    if (jentry >= 0 && cond.code.size() == 1 && !inc.code.empty() && inc.code.back().op == OP_INCL &&
        inc.code.back().x == 1 && inc.code.back().a == cond.code[0].a) {
      const SQInstruction &c0 = cond.code[0];
      SQInteger k = c0.op == OP_JLTI ? literal(SQObjectPtr((SQInteger)(int8_t)c0.b)) : -1;
      if (c0.op == OP_JLT) step = SQInstruction{(uint8_t)((c0.c & 2) ? OP_FORLTK : OP_FORLT), c0.a, c0.b, 0, 0};
      else if (c0.op == OP_JLTI && k < 256) step = SQInstruction{OP_FORLTK, c0.a, (uint8_t)k, 0, 0};
    }
    bool counted = step.op != OP_NOP;
    if (counted) {
      _fs->f->_code[jentry] = cond.code[0];  // leaves the loop at once when false
      inc.code.back() = step;
      pasteCode(inc);
      _fs->f->_code[pc() - 1].x = (int32_t)(bodyStart - pc());
    } else {
      pasteCode(inc);
      if (jentry >= 0) {
        patchHere(jentry);
        pasteCondition(cond, bodyStart);
      } else {
        jumpBack(bodyStart);
      }
    }
    SQInteger brk = pc();
    if (counted) patchTo(jentry, brk);
    bool captured = l->captured;  // a break skips the body's closing
    closeLoop(l, cont, brk);
    if (popLocals(nl) || captured) emit(OP_CLOSE, nl, 0, 0, 0);
    markTarget();
  }

  void foreachStatement() {
    lex();
    expect('(');
    SQString *k = nullptr;
    SQString *v = expectIdentifier();
    if (_tok == ',') {
      lex();
      k = v;
      v = expectIdentifier();
    }
    expect(TK_IN);
    SQInteger nl = _fs->nlocals();
    Exp c;
    expression(c);
    expect(')');
    _fs->top = nl;
    SQInteger base = allocReg();
    toReg(c, base);
    _fs->top = base;
    addLocal(sq_mkobj(OT_STRING, sq_string(_ss, "@CONTAINER@")));
    addLocal(sq_mkobj(OT_STRING, sq_string(_ss, "@ITERATOR@")));
    addLocal(sq_mkobj(OT_STRING, k ? k : sq_string(_ss, "@INDEX@")));
    addLocal(sq_mkobj(OT_STRING, v));
    emit(OP_PREPFOREACH, base, 0, 0, 0);
    SQInteger top = pc();
    markTarget();
    SQInteger jexit = emit(OP_FOREACH, base, 0, 0, 0);
    Loop *l = openLoop(false);
    scopedStatement();
    SQInteger cont = pc();
    markTarget();
    if (l->captured) emit(OP_CLOSE, l->nlocals, 0, 0, 0);
    jumpBack(top);
    patchHere(jexit);
    SQInteger brk = pc();
    bool captured = l->captured;  // a break skips the body's closing
    closeLoop(l, cont, brk);
    if (popLocals(nl) || captured) emit(OP_CLOSE, nl, 0, 0, 0);
    markTarget();
  }

  void switchStatement() {
    lex();
    expect('(');
    Exp c;
    expression(c);
    expect(')');
    expect('{');
    SQInteger nl = _fs->nlocals();
    _fs->top = nl;
    SQInteger sr = allocReg();
    toReg(c, sr);
    _fs->top = sr;
    addLocal(sq_mkobj(OT_STRING, sq_string(_ss, "@SWITCH@")));
    Loop *l = openLoop(true);
    SQInteger skipTest = -1, nextTest = -1;
    bool hadDefault = false;
    while (_tok == TK_CASE) {
      lex();
      if (nextTest >= 0) {
        skipTest = emitJump(OP_JMP);  // fall through from the previous case body
        patchHere(nextTest);
      }
      Exp v;
      expression(v);
      SQInteger vr = toAnyReg(v);
      expect(':');
      nextTest = emit(OP_JNE, sr, vr, 1, 0);
      freeExp(v);
      _fs->top = _fs->nlocals();
      if (skipTest >= 0) {
        patchHere(skipTest);
        skipTest = -1;
      }
      caseBody();
    }
    if (_tok == TK_DEFAULT) {
      lex();
      expect(':');
      hadDefault = true;
      if (nextTest >= 0) {
        SQInteger skip = emitJump(OP_JMP);
        patchHere(nextTest);
        nextTest = -1;
        patchHere(skip);
      }
      caseBody();
    }
    (void)hadDefault;
    expect('}');
    if (nextTest >= 0) patchHere(nextTest);
    SQInteger brk = pc();
    bool captured = l->captured;  // a break skips the case body's closing
    closeLoop(l, brk, brk);
    if (popLocals(nl) || captured) emit(OP_CLOSE, nl, 0, 0, 0);
    markTarget();
  }
  void caseBody() {
    SQInteger nl = _fs->nlocals();
    while (_tok != TK_CASE && _tok != TK_DEFAULT && _tok != '}') {
      if (_tok == TK_EOF) error(SQE_EXPECTED_CLOSE_BRACE);
      statement();
      optionalSemicolon();
    }
    if (popLocals(nl)) emit(OP_CLOSE, nl, 0, 0, 0);
  }

  void tryStatement() {
    lex();
    SQInteger nl = _fs->nlocals();
    SQInteger trap = emit(OP_PUSHTRAP, nl, 0, 0, 0);
    _fs->ntraps++;
    scopedStatement();
    _fs->ntraps--;
    emit(OP_POPTRAP, 0, 0, 0, 1);
    SQInteger jend = emitJump(OP_JMP);
    patchHere(trap);
    expect(TK_CATCH);
    expect('(');
    SQString *name = expectIdentifier();
    expect(')');
    _fs->top = nl;
    addLocal(sq_mkobj(OT_STRING, name));
    // the machine stores the error in register nl before jumping here
    scopedStatement();
    if (popLocals(nl)) emit(OP_CLOSE, nl, 0, 0, 0);
    patchHere(jend);
  }

  // function a.b::c(...) {...}: a new slot in 'this' (or in the named table).
  void functionStatement() {
    lex();
    SQString *name = expectIdentifier();
    Exp target;
    target.k = E_GLOBAL;
    target.key = stringLiteral(name);
    SQInteger li = findLocal(_fs, name);
    if (li >= 0 && (_tok == '.' || _tok == TK_DOUBLE_COLON)) {
      target.k = E_LOCAL;
      target.r = _fs->locals[li].reg;
    }
    while (_tok == '.' || _tok == TK_DOUBLE_COLON) {
      lex();
      SQString *n = expectIdentifier();
      SQInteger o = toAnyReg(target);
      Exp f;
      f.k = E_FIELD;
      f.r = o;
      f.key = stringLiteral(n);
      f.keyIsK = true;
      target = f;
      name = n;
    }
    SQInteger t = functionExp(name, false);
    if (target.k == E_GLOBAL) {
      SQInteger k = allocReg();
      emit(OP_LOADK, k, 0, 0, target.key);
      emit(OP_NEWSLOT, 0, k, t, 0);
    } else {
      store(target, t, true);
    }
    _fs->top = _fs->nlocals();
  }

  void classStatement() {
    lex();
    Exp target;
    if (_tok != TK_IDENTIFIER) error(SQE_INVALID_CLASS_NAME);
    SQString *name = expectIdentifier();
    target.k = E_GLOBAL;
    target.key = stringLiteral(name);
    while (_tok == '.' || _tok == TK_DOUBLE_COLON) {
      lex();
      SQString *n = expectIdentifier();
      SQInteger o = toAnyReg(target);
      Exp f;
      f.k = E_FIELD;
      f.r = o;
      f.key = stringLiteral(n);
      f.keyIsK = true;
      target = f;
    }
    if (_tok == '(' || _tok == '[') error(SQE_INVALID_CLASS_NAME);
    SQInteger t = classExp();
    store(target, t, true);
    _fs->top = _fs->nlocals();
  }

  SQObjectPtr constValue() {
    bool neg = false;
    if (_tok == '-') {
      neg = true;
      lex();
    }
    SQObjectPtr v;
    switch (_tok) {
      case TK_INTEGER: v = SQObjectPtr(neg ? (SQInteger)(0u - (SQUnsignedInteger)_lex._nvalue) : _lex._nvalue); break;
      case TK_FLOAT: v = SQObjectPtr(neg ? -_lex._fvalue : _lex._fvalue); break;
      case TK_STRING_LITERAL:
        if (neg) error(SQE_SCALAR_EXPECTED);
        v = sq_mkobj(OT_STRING, _lex._svalue);
        break;
      case TK_TRUE: case TK_FALSE:
        if (neg) error(SQE_SCALAR_EXPECTED);
        v = SQObjectPtr(_tok == TK_TRUE);
        break;
      default: error(SQE_SCALAR_EXPECTED);
    }
    lex();
    return v;
  }

  void constStatement() {
    lex();
    SQString *name = expectIdentifier();
    expect('=');
    SQObjectPtr v = constValue();
    _table(_ss->_consts)->newSlot(sq_mkobj(OT_STRING, name), v);
    optionalSemicolon();
  }

  void enumStatement() {
    lex();
    SQString *name = expectIdentifier();
    expect('{');
    SQObjectPtr table(OT_TABLE, SQTable::create(_ss, 0));
    SQInteger next = 0;
    while (_tok != '}') {
      SQString *key = expectIdentifier();
      SQObjectPtr v;
      if (_tok == '=') {  // the counter counts only the entries without a value
        lex();
        v = constValue();
      } else {
        v = SQObjectPtr(next++);
      }
      _table(table)->newSlot(sq_mkobj(OT_STRING, key), v);
      if (_tok == ',') lex();
    }
    lex();
    _table(_ss->_consts)->newSlot(sq_mkobj(OT_STRING, name), table);
  }
};

}  // namespace

bool sq_compile_source(SQVM *v, SQLEXREADFUNC read, SQUserPointer up, const SQChar *sourcename, bool raiseerror,
                       SQObjectPtr &out) {
  SQObjectPtr proto;
  bool ok;
  {
    Compiler c(v, sourcename ? sourcename : "unnamedbuffer");
    ok = c.compile(read, up, raiseerror, proto);
  }
  if (!ok) return false;
  SQClosure *cl = SQClosure::create(v->_ss, _funcproto(proto));
  out = SQObjectPtr(OT_CLOSURE, cl);
  return true;
}
