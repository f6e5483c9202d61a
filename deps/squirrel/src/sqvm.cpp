// sqvm.cpp -- the interpreter loop and the arithmetic.
// Invariants: a script frame owns registers [base, base + stacksize) and the caller keeps the
// called closure at base - 1, so the frame's closure stays alive while it runs; a finished frame
// leaves no counted value at or above _top (scalars may stay: nothing reads a slot before
// writing it). Script errors travel as SQScriptError from the raising point to the
// sq_vm_execute() that owns the nearest trap; any other C++ exception passes through and every
// sq_vm_execute()/call on the way restores frames, top, traps and the native-call depth.
#include "sqexec.h"
#include <math.h>
#include <string.h>

// ---- comparisons ----

// The language's order: numbers by value, strings by their bytes, values of one other type by
// their _cmp metamethod or else by identity, null below everything; other mixed types raise.
SQInteger sq_vm_compare(SQVM *v, const SQObject &a, const SQObject &b) {
  // The two tests avoid a subtraction, which could overflow for operands far apart, such as the
  // most negative integer against 1.
  if (a._type == OT_INTEGER && b._type == OT_INTEGER)
    return a._unVal.nInteger < b._unVal.nInteger ? -1 : a._unVal.nInteger > b._unVal.nInteger ? 1 : 0;
  // Two floats, or an integer and a float, meet here and are compared as floats. With NaN on
  // either side both tests are false and the result is 0, so ordering treats it as equal. A large
  // integer is rounded by the conversion: 16777217 against 16777216.0 also gives 0.
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
    SQFloat x = sq_tofloat(a), y = sq_tofloat(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a._type == b._type) {
    if (a._type == OT_STRING) {
      int r = strcmp(_string(a)->_val, _string(b)->_val);
      return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    SQObjectPtr fn;
    // The operands are copied into counted locals before the call, so they outlive whatever the
    // metamethod does to the stack. A result that is not an integer raises. An integer is returned
    // as it is, not reduced to -1, 0 or 1, so callers must test its sign.
    if (sq_vm_getmetamethod(v, a, MT_CMP, fn)) {
      SQObjectPtr s(a), o(b), r;
      sq_vm_callmm(v, fn, s, &o, nullptr, r);
      if (r._type != OT_INTEGER) sq_raisef(v, SQE_CMP_RESULT);
      return r._unVal.nInteger;
    }
    // Without a metamethod the raw payloads decide. For objects this is an order of identities:
    // stable for a pair while both live, but it says nothing about their contents.
    SQRawObjectVal x = a._unVal.raw, y = b._unVal.raw;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Equal types were settled above, so at most one side is null here.
  if (a._type == OT_NULL) return -1;
  if (b._type == OT_NULL) return 1;
  // The texts are held in counted locals because the message is formatted from pointers into them.
  // The raise does not return, which is why no value follows it.
  SQObjectPtr sa(OT_STRING, sq_objval(v, a)), sb(OT_STRING, sq_objval(v, b));
  sq_raisef(v, SQE_COMPARE, _string(sa)->_val, _string(sb)->_val);
}

// Unlike sq_vm_compare, this runs no metamethod and raises no error, so the loop may call it
// without saving ip or reloading its cached pointers. The two can disagree: NaN against NaN is
// unequal here but compares as 0 there.
bool sq_vm_equal(SQVM *, const SQObject &a, const SQObject &b) {
  if (a._type == b._type) {
    // Floats need a comparison by value: 0.0 equals -0.0 although their bits differ, and NaN
    // differs from itself. Strings end at the pointer test below, which, like SQTable::findString,
    // relies on equal texts sharing one SQString.
    if (a._type == OT_FLOAT) return a._unVal.fFloat == b._unVal.fFloat;
    if (a._type == OT_INTEGER || a._type == OT_BOOL) return a._unVal.nInteger == b._unVal.nInteger;
    if (a._type == OT_NULL) return true;
    return a._unVal.pUserPointer == b._unVal.pUserPointer;
  }
  // A number's type does not matter for equality, so 1 == 1.0 holds. Other mixed types are
  // unequal, without an error.
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) return sq_tofloat(a) == sq_tofloat(b);
  return false;
}

// ---- arithmetic ----

// The text of one operand of a concatenation: a string's own, a number's written into buf, or
// what _tostring gives (held in keep).
static const SQChar *concatText(SQVM *v, const SQObject &o, SQChar *buf, SQObjectPtr &keep, SQInteger &len) {
  // The string's own characters are returned without a copy, so the operand has to stay alive
  // until the caller has joined the texts.
  if (o._type == OT_STRING) {
    len = _string(o)->_len;
    return _string(o)->_val;
  }
  // A negative length means the value has no scalar text; then _tostring supplies it. The returned
  // pointer leads into buf or keep, so it is valid no longer than they are.
  len = sq_scalartext(o, buf);
  if (len >= 0) return buf;
  sq_vm_tostring(v, o, keep);
  len = _string(keep)->_len;
  return _string(keep)->_val;
}

static void concat(SQVM *v, const SQObject &a, const SQObject &b, SQObjectPtr &res) {
  // Either side may be the number, as in 1 + "a" or "a" + 1, so both get a buffer and a holder of
  // their own. These stay in scope until sq_string_concat has read the characters.
  SQChar bufa[SQ_SCALAR_TEXT], bufb[SQ_SCALAR_TEXT];
  SQObjectPtr ka, kb;
  SQInteger la, lb;
  // The text of b is taken while ta already points into a or its holder, and b's _tostring may run
  // script code. The callers therefore pass counted copies of the operands, not live registers.
  const SQChar *ta = concatText(v, a, bufa, ka, la), *tb = concatText(v, b, bufb, kb, lb);
  // The sum is made unsigned so that two long texts cannot overflow it. The limit, 1073741823, is
  // tested before the joined string is created.
  if ((SQUnsignedInteger)la + (SQUnsignedInteger)lb > 0x3FFFFFFF) sq_raisef(v, SQE_STRING_TOO_LONG);
  // Long results cost extra steps, one for 1024 characters: 3000 + 200 characters charge 3, and a
  // result below 1024 charges 0. A negative _steps means that no budget is in force.
  if (v->_steps >= 0) sq_vm_charge(v, (la + lb) >> 10);
  res = SQObjectPtr(OT_STRING, sq_string_concat(v->_ss, ta, la, tb, lb));
}

// Both tables are indexed by the op number of arithSlow, so their order has to match it and the
// index arguments given to the arithmetic macros of the loop.
static const char opChars[] = {'+', '-', '*', '/', '%'};
static const SQMetaMethod opMM[] = {MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_MODULO};

// op: 0 add, 1 sub, 2 mul, 3 div, 4 mod.
static void arithSlow(SQVM *v, int op, const SQObject &a, const SQObject &b, SQObjectPtr &res) {
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
    // Add, subtract and multiply are done on unsigned values because signed overflow is undefined
    // in C++. The result wraps: the largest integer plus 1 becomes the most negative one.
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
      SQInteger x = a._unVal.nInteger, y = b._unVal.nInteger;
      SQUnsignedInteger ux = (SQUnsignedInteger)x, uy = (SQUnsignedInteger)y;
      switch (op) {
        case 0: res.setInteger((SQInteger)(ux + uy)); return;
        case 1: res.setInteger((SQInteger)(ux - uy)); return;
        case 2: res.setInteger((SQInteger)(ux * uy)); return;
        case 3:
          if (y == 0) sq_raisef(v, SQE_DIVISION_BY_ZERO);
          // Dividing the most negative integer by -1 overflows and traps on some processors, so -1
          // is handled as a wrapping negation. Other divisors truncate toward zero: 7 / -2 is -3.
          res.setInteger(y == -1 ? (SQInteger)(0u - ux) : x / y);
          return;
        default:
          if (y == 0) sq_raisef(v, SQE_MODULO_BY_ZERO);
          // The remainder by -1 is 0 for any x, and returning it directly avoids the same overflow
          // as in the division. Otherwise the sign follows the dividend: -7 % 2 is -1.
          res.setInteger(y == -1 ? 0 : x % y);
          return;
      }
    }
    // One float operand makes the whole operation a float one. Zero is not tested here: 1 / 0
    // raises above, while 1 / 0.0 gives infinity. fmodf keeps the sign of the dividend, so -5.5 %
    // 2 is -1.5.
    SQFloat x = sq_tofloat(a), y = sq_tofloat(b);
    switch (op) {
      case 0: res.setFloat(x + y); return;
      case 1: res.setFloat(x - y); return;
      case 2: res.setFloat(x * y); return;
      case 3: res.setFloat(x / y); return;
      default: res.setFloat(fmodf(x, y)); return;
    }
  }
  // This comes before the metamethod lookup, so adding a string and a table joins texts and does
  // not consult the table's _add. The other four operations give strings no special treatment.
  if (op == 0 && (a._type == OT_STRING || b._type == OT_STRING)) {
    SQObjectPtr r;
    concat(v, a, b, r);
    res = r;
    return;
  }
  SQObjectPtr fn;
  // The left operand alone is asked for a metamethod. With a number on the left and an object on
  // the right the search therefore looks at the number, not at the object's metamethods.
  if (sq_vm_getmetamethod(v, a, opMM[op], fn)) {
    SQObjectPtr s(a), o(b), r;
    sq_vm_callmm(v, fn, s, &o, nullptr, r);
    res = r;
    return;
  }
  sq_raisef(v, SQE_ARITH, opChars[op], tname(a), tname(b));
}

// '==' with two integers inline.
static SQ_INLINE bool equalValues(SQVM *v, const SQObject &a, const SQObject &b) {
  // Integers are settled without a call; sq_vm_equal would give the same answer for them.
  if (a._type == OT_INTEGER && b._type == OT_INTEGER) return a._unVal.nInteger == b._unVal.nInteger;
  return sq_vm_equal(v, a, b);
}

// The result of a value compare instruction from the three-way result r.
static SQ_INLINE void setCompared(SQObjectPtr &dst, uint8_t op, SQInteger r) {
  // The K forms differ from the others in where the second operand lives, not in meaning, so each
  // pair shares a branch. The tests look at the sign of r because a _cmp metamethod may return,
  // say, 5; OP_CMP3 hands that 5 on unchanged.
  switch (op) {
    case OP_LT: case OP_LTK: dst.setBool(r < 0); break;
    case OP_LE: case OP_LEK: dst.setBool(r <= 0); break;
    case OP_GT: case OP_GTK: dst.setBool(r > 0); break;
    case OP_GE: case OP_GEK: dst.setBool(r >= 0); break;
    default: dst.setInteger(r); break;  // OP_CMP3
  }
}

// sq_vm_compare on copies of the operands (a _cmp metamethod may move the stack).
static __attribute__((noinline)) SQInteger compareCopies(SQVM *v, const SQObject &a, const SQObject &b) {
  // The parameters may refer to registers. The copies are counted and lie outside the script
  // stack, so they stay valid if it moves during the comparison. The caller still has to reload
  // its own stack pointer afterwards.
  SQObjectPtr aa = a, bb = b;
  return sq_vm_compare(v, aa, bb);
}

// outer += delta for a value that is not an integer (a metamethod may move the stack).
static __attribute__((noinline)) void incOuter(SQVM *v, SQOuter *o, SQInteger delta) {
  // The outer is held by a counted reference in case the metamethod drops the closure that owned
  // it. ref() is evaluated again after the arithmetic, because an open outer refers to a stack
  // slot and the stack may have moved.
  SQObjectPtr keep(OT_OUTER, o), cur = o->ref(), res;
  arithSlow(v, 0, cur, SQObjectPtr(delta), res);
  o->ref() = res;
}

// arithSlow on copies of the operands (a metamethod may move the stack), into stack[dest].
static __attribute__((noinline)) void arithInto(SQVM *v, int op, const SQObject &a, const SQObject &b, SQInteger dest) {
  SQObjectPtr aa = a, bb = b, res;
  arithSlow(v, op, aa, bb, res);
  // The destination is an absolute index applied to the current _stack after the arithmetic. A
  // register reference taken before the call could point into a stack that has been replaced.
  v->_stack[dest] = res;
}

static void bitwise(SQVM *v, uint8_t op, const SQObject &a, const SQObject &b, SQObjectPtr &res) {
  // Bitwise operations have no metamethods: anything but two integers raises, floats included.
  if (a._type != OT_INTEGER || b._type != OT_INTEGER)
    sq_raisef(v, SQE_BITWISE, tname(a), tname(b));
  SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)b._unVal.nInteger;
  SQUnsignedInteger r;
  switch (op) {
    case OP_BAND: r = x & y; break;
    case OP_BOR: r = x | y; break;
    case OP_BXOR: r = x ^ y; break;
    // The count is masked to 0..31, since shifting by the width or more is undefined in C++. A
    // count of 33 shifts by 1, so 1 << 33 gives 2.
    case OP_SHL: r = x << (y & 31); break;
    case OP_SHR: r = (SQUnsignedInteger)(a._unVal.nInteger >> (y & 31)); break;
    default: r = x >> (y & 31); break;
  }
  res.setInteger((SQInteger)r);
}

// ---- the interpreter loop ----

// Slot of a string-keyed member of a table or instance, or null.
static inline const SQObject *memberSlot(const SQObject &self, const SQObject &key) {
  // Null from this function does not mean that the member is missing. It means that the direct
  // lookup did not settle the matter, and callers go on to sq_vm_get, which also knows delegates
  // and metamethods.
  if (key._type != OT_STRING) return nullptr;
  if (self._type == OT_TABLE) {
    SQTable::Node *n = _table(self)->findString(_string(key));
    return n ? &n->val : nullptr;
  }
  if (self._type == OT_INSTANCE) {
    SQInstance *i = _instance(self);
    // The class's member table stores one integer for a name: the low two bits give the kind, the
    // rest an index. A value of 14 is index 3 with kind 2. A field is read from the instance's own
    // values, other kinds from the class, where its instances share them.
    SQTable::Node *n = i->_class->_members->findString(_string(key));
    if (!n) return nullptr;
    SQInteger idx = n->val._unVal.nInteger >> 2;
    return (n->val._unVal.nInteger & 3) == MEMBER_FIELD ? &i->_values[idx] : &i->_class->_methods[idx].val;
  }
  return nullptr;
}

// The value of an instance's field named by a string, or null (methods and statics are read-only).
static SQ_INLINE SQObjectPtr *fieldSlot(SQInstance *i, const SQObject &key) {
  // The key is read as a string without a test, so callers check its type or take it from an
  // instruction whose keys are strings. For a method the result is null, which sends the write to
  // sq_vm_set instead of overwriting what the instances share.
  SQTable::Node *n = i->_class->_members->findString(_string(key));
  if (!n || (n->val._unVal.nInteger & 3) != MEMBER_FIELD) return nullptr;
  return &i->_values[n->val._unVal.nInteger >> 2];
}

// Slot of a string-keyed method: a member, or for strings and arrays (whose string keys go
// straight to their default delegate) the delegate's entry.
static inline const SQObject *methodSlot(SQVM *v, const SQObject &self, const SQObject &key) {
  // The returned pointer is borrowed from the table, instance or delegate. It has to be read
  // before anything that could change or free its owner, as OP_PREPCALL does by storing 'this'
  // first.
  if (key._type != OT_STRING) return nullptr;
  const SQObjectPtr *del;
  switch (self._type) {
    case OT_TABLE: case OT_INSTANCE: return memberSlot(self, key);
    case OT_STRING: del = &v->_ss->_string_delegate; break;
    case OT_ARRAY: del = &v->_ss->_array_delegate; break;
    default: return nullptr;
  }
  // A default delegate that is not a table is treated like a failed lookup. One table is searched
  // here; a name found further along a chain of delegates is left to sq_vm_get.
  if (del->_type != OT_TABLE) return nullptr;
  SQTable::Node *n = _table(*del)->findString(_string(key));
  return n ? &n->val : nullptr;
}

// A handler gets both a case label and a goto label: CASE(OP_NOP): becomes case OP_NOP: L_OP_NOP:.
// The goto label is what the dispatch table points to, while the switch gives break its meaning.
#define CASE(op) \
  case op:       \
  L_##op
// Takes the address of a label, a GNU extension. The table built from these is indexed by the
// opcode number, so SQ_OPCODES has to list the opcodes in numeric order.
#define SQ_OP_LABEL(n) &&L_OP_##n,
// R and K read through the cached stk and ci. After a call that may grow the stack or the call
// array, both can dangle, so a handler reloads them before it touches a register again.
#define R(i) (stk[i])
#define K(i) (ci->literals[i])
// Takes ip back from the frame, so SAVEIP must have come first. Without it, execution would go on
// from whatever position the frame last recorded and repeat or skip instructions.
#define RELOAD()                                   \
  do {                                             \
    ci = &v->_calls.back();                        \
    stk = v->_stack + ci->base;                    \
    ip = ci->ip;                                   \
  } while (0)
// ip has already moved past the current instruction, so the saved position is that of the next
// one. A reload, a finished call or a wakeup thus continues after the instruction that saved it.
#define SAVEIP() (ci->ip = ip)
// Jumps by x; a jump back (a loop's next iteration) charges the step budget.
#define JUMP(x)                                  \
  do {                                           \
    if ((x) < 0 && SQ_UNLIKELY(v->_steps >= 0)) { \
      SAVEIP();                                  \
      sq_vm_checksteps(v);                             \
    }                                            \
    ip += (x);                                   \
  } while (0)
// A jump known to go back: a loop's next iteration.
#define JUMPBACK(x)                              \
  do {                                           \
    if (SQ_UNLIKELY(v->_steps >= 0)) {           \
      SAVEIP();                                  \
      sq_vm_checksteps(v);                       \
    }                                            \
    ip += (x);                                   \
  } while (0)


// Runs the frame at index entryDepth and the script frames it calls, until a frame flagged CI_ROOT
// returns, the thread suspends or an error leaves. Script-to-script calls stay in this loop and do
// not recurse in C++. With throwAtOnce the run begins by raising the error in _lasterror inside
// the current frame, so that its own traps can catch it.
void sq_vm_execute(SQVM *v, SQInteger entryDepth, bool raiseerror, bool throwAtOnce) {
  SQSaved entry = sq_vm_save(v);
  entry.ncalls = entryDepth;
  // The slot below the base holds the called closure, so restoring to this top drops it together
  // with the frame's registers.
  entry.top = v->_calls[entryDepth].base - 1;
  // traps of the frames this execute runs (a resumed generator brings its own) are not outer traps
  SQInteger entryTraps = (SQInteger)v->_traps.size();
  while (entryTraps > 0 && v->_traps[entryTraps - 1].calldepth >= entryDepth) entryTraps--;
  // For example, with traps at depths 0, 2 and 2 and an entryDepth of 2, the count goes from 3 to
  // 1. The two traps at depth 2 can then be used by the handler below, and the one at depth 0 is
  // left to an outer run.
  entry.ntraps = entryTraps;
  // The outer loop exists for caught errors: the catch block prepares the frame and continues
  // here, which enters a new try and loads the handler's position from the frame.
  for (;;) {
    try {
      SQCallInfo *ci;
      SQObjectPtr *stk;
      const SQInstruction *ip;
      static void *const dispatch[OP_COUNT] = {SQ_OPCODES(SQ_OP_LABEL)};
      RELOAD();
      // The flag is cleared before the throw. If a trap catches the error, the next pass has to
      // run its handler and not throw again.
      if (throwAtOnce) {
        throwAtOnce = false;
        throw SQScriptError();
      }
      for (;;) {
        // The instruction is copied and ip moved on first, so jump offsets count from the
        // instruction after the jump.
        const SQInstruction in = *ip++;
        // Dispatch through a table of handler addresses: no range check and no switch table.
        // Code holds only known opcodes (compiled, or checked on load).
        goto *dispatch[in.op];
        // The goto above enters the handlers directly. The switch remains so that break leaves a
        // handler and lets the inner loop fetch the next instruction.
        switch (in.op) {
          CASE(OP_NOP): break;
          CASE(OP_LOADNULL):
            for (int32_t i = 0; i < in.x; i++) R(in.a + i).null();
            break;
          CASE(OP_LOADINT): R(in.a).setInteger(in.x); break;
          // The operand x carries the bits of the float. Copying them with memcpy keeps them
          // unchanged, where a conversion would turn the bit pattern into a number, and it
          // respects the aliasing rules.
          CASE(OP_LOADFLOAT): {
            SQFloat f;
            memcpy(&f, &in.x, 4);
            R(in.a).setFloat(f);
            break;
          }
          CASE(OP_LOADBOOL): R(in.a).setBool(in.x != 0); break;
          CASE(OP_LOADK): R(in.a) = K(in.x); break;
          CASE(OP_MOVE): R(in.a) = R(in.b); break;
          CASE(OP_GETOUTER): R(in.a) = _outer(ci->closure->outerValues()[in.x])->ref(); break;
          CASE(OP_SETOUTER): _outer(ci->closure->outerValues()[in.x])->ref() = R(in.b); break;
          CASE(OP_INCOUTER): {
            SQObjectPtr &o = _outer(ci->closure->outerValues()[in.x])->ref();
            if (SQ_LIKELY(o._type == OT_INTEGER)) {
              // The step is a signed byte, so 255 in b means -1. The addition is unsigned and
              // wraps, in agreement with arithSlow.
              o._unVal.nInteger = (SQInteger)((SQUnsignedInteger)o._unVal.nInteger + (SQUnsignedInteger)(int8_t)in.b);
              break;
            }
            SAVEIP();
            incOuter(v, _outer(ci->closure->outerValues()[in.x]), (int8_t)in.b);
            RELOAD();
            break;
          }
          CASE(OP_LOADROOT): R(in.a) = v->_roottable; break;
          CASE(OP_GETBASE):
            if (ci->closure->_base) R(in.a) = sq_mkobj(OT_CLASS, ci->closure->_base);
            else R(in.a).null();
            break;
          // Register a receives the function and a + 1 the 'this' of the call, the layout OP_CALL
          // expects. Register a + 1 is written before b is read, so b must not name it.
          CASE(OP_PREPCALLR):
            R(in.a + 1) = R(0);
            R(in.a) = R(in.b);
            break;
          CASE(OP_PREPCALLG):
            R(in.a + 1) = R(0);  // 'this' of the call, then as GETG
            [[fallthrough]];
          // Searches in order: the current 'this' directly, then 'this' through sq_vm_get with its
          // delegates and metamethods, then the root table directly, then the root table through
          // sq_vm_get. The name counts as missing when the last of these fails.
          CASE(OP_GETG): {
            const SQObject &key = K(in.x);
            const SQObjectPtr &self = R(0);
            if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->findString(_string(key));
              if (n) {
                R(in.a) = n->val;
                // A slot may hold a weak reference; reading it yields the object it refers to. The
                // conversion is made on the register's copy, so the slot itself stays weak.
                sq_derefweak(R(in.a));
                break;
              }
            } else if (self._type == OT_INSTANCE) {
              SQTable::Node *n = _instance(self)->_class->_members->findString(_string(key));
              if (n) {
                SQInteger idx = n->val._unVal.nInteger >> 2;
                R(in.a) = (n->val._unVal.nInteger & 3) == MEMBER_FIELD ? _instance(self)->_values[idx]
                                                                     : _instance(self)->_class->_methods[idx].val;
                sq_derefweak(R(in.a));
                break;
              }
            }
            // The result goes to a local and not straight to register a, since the lookup may run
            // script code and move the stack. The register is written after the reload.
            SAVEIP();
            SQObjectPtr tmp;
            if (!sq_vm_get(v, self, key, tmp, false, false)) {
              RELOAD();
              if (!(v->_roottable._type == OT_TABLE && _table(v->_roottable)->get(key, tmp)) &&
                  !sq_vm_get(v, v->_roottable, key, tmp, false, false))
                sq_raise_idx(v, key);
            }
            RELOAD();
            R(in.a) = tmp;
            break;
          }
          // Assigns to a name that must exist already: 'this' is tried first, then the root table,
          // and failure in both raises. A new slot is made by OP_NEWSLOT instead.
          CASE(OP_SETG): {
            const SQObject &key = K(in.x);
            const SQObjectPtr &self = R(0);
            if (self._type == OT_INSTANCE) {  // the key is a string: SETG's names are
              SQObjectPtr *slot = fieldSlot(_instance(self), key);
              if (slot) {
                *slot = R(in.b);
                break;
              }
            } else if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->findString(_string(key));
              if (n) {
                n->val = R(in.b);
                break;
              }
            }
            SAVEIP();
            // The value and 'this' are copied because sq_vm_set may run a metamethod, which can
            // move the stack under references to registers.
            SQObjectPtr val = R(in.b), selfCopy = R(0);
            if (!sq_vm_set(v, selfCopy, key, val, false, false)) {
              if (!sq_vm_set(v, v->_roottable, key, val, false, false)) sq_raise_idx(v, key);
            }
            RELOAD();
            break;
          }
          CASE(OP_GET): {
            const SQObjectPtr &self = R(in.b);
            const SQObjectPtr &key = R(in.c);
            if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
              SQArray *a = _array(self);
              // The cast turns a negative index into a huge unsigned value, so a single comparison
              // covers both ends. An index out of range is not answered here but goes to
              // sq_vm_get.
              if ((SQUnsignedInteger)key._unVal.nInteger < a->_values.size()) {
                R(in.a) = a->_values[key._unVal.nInteger];
                sq_derefweak(R(in.a));
                break;
              }
            } else if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->find(key);
              // A missing key says nothing yet, as a delegate may still have it. A key that is
              // present with a null value is a hit, because the test is on the node and not on its
              // value.
              if (n) {
                R(in.a) = n->val;
                sq_derefweak(R(in.a));
                break;
              }
            }
            SAVEIP();
            SQObjectPtr s = self, k = key, tmp;
            // The result is not tested, unlike in OP_GETG, which passes false as the last argument
            // and handles a miss itself. Here a missing index is for sq_vm_get to raise.
            sq_vm_get(v, s, k, tmp, false, true);
            RELOAD();
            R(in.a) = tmp;
            break;
          }
          // As OP_GET, but with the key among the function's literals. The key needs no copy
          // before the slow call, since it does not live on the stack that may move.
          CASE(OP_GETK): {
            const SQObjectPtr &self = R(in.b);
            const SQObject &key = K(in.x);
            if (self._type == OT_TABLE) {
              if (key._type == OT_STRING) {
                SQTable::Node *n = _table(self)->findString(_string(key));
                if (n) {
                  R(in.a) = n->val;
                sq_derefweak(R(in.a));
                  break;
                }
              }
            } else if (self._type == OT_INSTANCE) {
              const SQObject *found = memberSlot(self, key);
              if (found) {
                R(in.a) = *found;
                sq_derefweak(R(in.a));
                break;
              }
            } else if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
              SQArray *a = _array(self);
              if ((SQUnsignedInteger)key._unVal.nInteger < a->_values.size()) {
                R(in.a) = a->_values[key._unVal.nInteger];
                sq_derefweak(R(in.a));
                break;
              }
            }
            SAVEIP();
            SQObjectPtr s = self, tmp;
            sq_vm_get(v, s, key, tmp, false, true);
            RELOAD();
            R(in.a) = tmp;
            break;
          }
          CASE(OP_SET): {
            SQObjectPtr &self = R(in.a);
            const SQObjectPtr &key = R(in.b);
            if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
              SQArray *a = _array(self);
              // The same unsigned range test as in OP_GET. An index equal to the size is out of
              // range, so this path does not make an array grow.
              if ((SQUnsignedInteger)key._unVal.nInteger < a->_values.size()) {
                a->_values[key._unVal.nInteger] = R(in.c);
                break;
              }
            } else if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->find(key);
              // An existing key is overwritten in place and no metamethod is asked. When the key
              // is absent, sq_vm_set decides, with delegates and _set in play.
              if (n) {
                n->val = R(in.c);
                break;
              }
            }
            SAVEIP();
            SQObjectPtr s = self, k = key, val = R(in.c);
            sq_vm_set(v, s, k, val, false, true);
            RELOAD();
            break;
          }
          CASE(OP_SETK): {
            SQObjectPtr &self = R(in.a);
            const SQObject &key = K(in.x);
            if (self._type == OT_TABLE && key._type == OT_STRING) {
              SQTable::Node *n = _table(self)->findString(_string(key));
              if (n) {
                n->val = R(in.c);
                break;
              }
            } else if (self._type == OT_INSTANCE && key._type == OT_STRING) {
              // Fields are the one kind of member that can be written directly. A method's name
              // gives null here and takes the slow path.
              SQObjectPtr *slot = fieldSlot(_instance(self), key);
              if (slot) {
                *slot = R(in.c);
                break;
              }
            }
            SAVEIP();
            SQObjectPtr s = self, val = R(in.c);
            sq_vm_set(v, s, key, val, false, true);
            RELOAD();
            break;
          }
          // The operand x is packed: bit 0 is a flag passed on to both calls, bit 1 marks a
          // declaration in a class body, and the rest is the register of the attributes plus one.
          // An x of 22 is 5 * 4 + 2: a class body, flag clear, attributes in register 4. An x of 2
          // gives -1, hence no attributes.
          CASE(OP_NEWSLOT): {
            SAVEIP();
            SQObjectPtr self = R(in.a), key = R(in.b), val = R(in.c);
            if ((in.x & 2) && self._type == OT_CLASS) {  // declared in a class body
              SQInteger attr = (in.x >> 2) - 1;
              SQObjectPtr attrs;
              if (attr >= 0) attrs = R(attr);
              sq_vm_newmember(v, self, key, val, attrs, (in.x & 1) != 0, false);
            } else {
              sq_vm_newslot(v, self, key, val, (in.x & 1) != 0, false);
            }
            RELOAD();
            break;
          }
          CASE(OP_DELETE): {
            SAVEIP();
            SQObjectPtr self = R(in.b), key = R(in.c), res;
            sq_vm_delete(v, self, key, res, false);
            RELOAD();
            R(in.a) = res;
            break;
          }
// Integer and float operands take the inline path; the rest (mixed, strings, metamethods,
// division by zero) goes through arithSlow into register a of the frame.
#define ARITH(OP, B, IDX, EXPR_I, FEXPR)                                             \
  CASE(OP): {                                                                         \
    const SQObjectPtr &a = R(in.b);                                                  \
    const SQObject &b = B;                                                           \
    if (SQ_LIKELY(a._type == OT_INTEGER && b._type == OT_INTEGER)) {                 \
      SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)b._unVal.nInteger; \
      R(in.a).setInteger((SQInteger)(EXPR_I));                                       \
      break;                                                                         \
    }                                                                                \
    if (a._type == OT_FLOAT && b._type == OT_FLOAT) {                                \
      SQFloat x = a._unVal.fFloat, y = b._unVal.fFloat;                              \
      R(in.a).setFloat(FEXPR);                                                       \
      break;                                                                         \
    }                                                                                \
    SAVEIP();                                                                        \
    arithInto(v, IDX, a, b, ci->base + in.a);                                        \
    RELOAD();                                                                        \
    break;                                                                           \
  }
// One expression yields four paths: the second operand comes from a register or a literal, and x
// and y are declared unsigned or float by the macro around it. The unsigned form makes integer
// results wrap as in arithSlow. A literal's index is in x, a register's number in c.
#define ARITH_RK(OPC, OPK, IDX, EXPR) \
  ARITH(OPC, R(in.c), IDX, EXPR, EXPR) \
  ARITH(OPK, K(in.x), IDX, EXPR, EXPR)
          ARITH_RK(OP_ADD, OP_ADDK, 0, x + y)
          ARITH_RK(OP_SUB, OP_SUBK, 1, x - y)
          ARITH_RK(OP_MUL, OP_MULK, 2, x * y)
#undef ARITH_RK
#undef ARITH
// An integer operand in x: only the register's type is tested.
#define ARITH_I(OP, IDX, EXPR)                                                       \
  CASE(OP): {                                                                         \
    const SQObjectPtr &a = R(in.b);                                                  \
    if (SQ_LIKELY(a._type == OT_INTEGER)) {                                          \
      SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)in.x; \
      R(in.a).setInteger((SQInteger)(EXPR));                                         \
      break;                                                                         \
    }                                                                                \
    if (a._type == OT_FLOAT) {                                                       \
      SQFloat x = a._unVal.fFloat, y = (SQFloat)in.x;                                \
      R(in.a).setFloat(EXPR);                                                        \
      break;                                                                         \
    }                                                                                \
    SAVEIP();                                                                        \
    arithInto(v, IDX, a, SQObjectPtr((SQInteger)in.x), ci->base + in.a);            \
    RELOAD();                                                                        \
    break;                                                                           \
  }
          ARITH_I(OP_ADDI, 0, x + y)
          ARITH_I(OP_SUBI, 1, x - y)
          ARITH_I(OP_MULI, 2, x * y)
#undef ARITH_I
// Integer division by a positive integer and float division inline; the rest in arithSlow.
#define DIVMOD(OP, B, IDX, IEXPR, FLOATS)                                            \
  CASE(OP): {                                                                         \
    const SQObjectPtr &a = R(in.b);                                                  \
    const SQObject &b = B;                                                           \
    if (SQ_LIKELY(a._type == OT_INTEGER && b._type == OT_INTEGER && b._unVal.nInteger > 0)) { \
      SQInteger x = a._unVal.nInteger, y = b._unVal.nInteger;                        \
      R(in.a).setInteger(IEXPR);                                                     \
      break;                                                                         \
    }                                                                                \
    if (FLOATS && a._type == OT_FLOAT && b._type == OT_FLOAT) {                      \
      R(in.a).setFloat(a._unVal.fFloat / b._unVal.fFloat);                           \
      break;                                                                         \
    }                                                                                \
    SAVEIP();                                                                        \
    arithInto(v, IDX, a, b, ci->base + in.a);                                        \
    RELOAD();                                                                        \
    break;                                                                           \
  }
          DIVMOD(OP_DIV, R(in.c), 3, x / y, true)
          DIVMOD(OP_DIVK, K(in.x), 3, x / y, true)
          DIVMOD(OP_MOD, R(in.c), 4, x % y, false)
          DIVMOD(OP_MODK, K(in.x), 4, x % y, false)
#undef DIVMOD
// Integer division by a positive integer operand inline; the rest (zero, negative, floats) in arithSlow.
#define DIVMOD_I(OP, IDX, IEXPR)                                                     \
  CASE(OP): {                                                                         \
    const SQObjectPtr &a = R(in.b);                                                  \
    if (SQ_LIKELY(a._type == OT_INTEGER && in.x > 0)) {                              \
      SQInteger x = a._unVal.nInteger, y = in.x;                                     \
      R(in.a).setInteger(IEXPR);                                                     \
      break;                                                                         \
    }                                                                                \
    SAVEIP();                                                                        \
    arithInto(v, IDX, a, SQObjectPtr((SQInteger)in.x), ci->base + in.a);            \
    RELOAD();                                                                        \
    break;                                                                           \
  }
          DIVMOD_I(OP_DIVI, 3, x / y)
          DIVMOD_I(OP_MODI, 4, x % y)
#undef DIVMOD_I
          CASE(OP_INCL): {
            // Adds x to a register in place. The integer is changed without touching its type tag,
            // and x may be negative, since the unsigned addition wraps to the right result: 5 plus
            // -1 is 4.
            SQObjectPtr &a = R(in.a);
            if (a._type == OT_INTEGER) {
              a._unVal.nInteger = (SQInteger)((SQUnsignedInteger)a._unVal.nInteger + (SQUnsignedInteger)in.x);
              break;
            }
            if (a._type == OT_FLOAT) {
              a._unVal.fFloat += (SQFloat)in.x;
              break;
            }
            SAVEIP();
            // Strings and objects with _add end up here. The immediate is wrapped as an integer
            // object, and the result replaces the register that was read.
            arithInto(v, 0, a, SQObjectPtr((SQInteger)in.x), ci->base + in.a);
            RELOAD();
            break;
          }
// Bitwise ops on two registers, or a register and an integer in x.
#define BITWISE(OP, OPI, EXPR)                                                       \
  CASE(OP): {                                                                         \
    const SQObject &a = R(in.b), &b = R(in.c);                                       \
    if (SQ_LIKELY(a._type == OT_INTEGER && b._type == OT_INTEGER)) {                 \
      SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)b._unVal.nInteger; \
      R(in.a).setInteger((SQInteger)(EXPR));                                         \
      break;                                                                         \
    }                                                                                \
    SAVEIP();                                                                        \
    SQObjectPtr res;                                                                 \
    bitwise(v, OP, a, b, res);                                                       \
    R(in.a) = res;                                                                   \
    break;                                                                           \
  }                                                                                  \
  CASE(OPI): {                                                                        \
    const SQObject &a = R(in.b);                                                     \
    if (SQ_LIKELY(a._type == OT_INTEGER)) {                                          \
      SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)in.x; \
      R(in.a).setInteger((SQInteger)(EXPR));                                         \
      break;                                                                         \
    }                                                                                \
    SAVEIP();                                                                        \
    SQObjectPtr res;                                                                 \
    bitwise(v, OP, a, SQObjectPtr((SQInteger)in.x), res);                           \
    R(in.a) = res;                                                                   \
    break;                                                                           \
  }
          // x and y are unsigned in these expressions, so SHR casts back to signed to let the sign
          // fill in from the left. With 32-bit integers -8 >> 1 is -4, while USHR gives
          // 2147483644. The immediate forms hand the register form's opcode to bitwise, which has
          // no cases for their own.
          BITWISE(OP_BAND, OP_BANDI, x & y)
          BITWISE(OP_BOR, OP_BORI, x | y)
          BITWISE(OP_BXOR, OP_BXORI, x ^ y)
          BITWISE(OP_SHL, OP_SHLI, x << (y & 31))
          BITWISE(OP_SHR, OP_SHRI, (SQUnsignedInteger)((SQInteger)x >> (y & 31)))
          BITWISE(OP_USHR, OP_USHRI, x >> (y & 31))
#undef BITWISE
          CASE(OP_NEG): {
            const SQObjectPtr &a = R(in.b);
            if (a._type == OT_INTEGER) {
              // Subtracting from an unsigned zero keeps the negation defined for the most negative
              // integer, which yields itself.
              R(in.a).setInteger((SQInteger)(0u - (SQUnsignedInteger)a._unVal.nInteger));
              break;
            }
            if (a._type == OT_FLOAT) {
              R(in.a).setFloat(-a._unVal.fFloat);
              break;
            }
            SAVEIP();
            SQObjectPtr fn, s = a, res;
            // The operand is copied to s before the lookup because the metamethod runs on the same
            // stack. A value that is neither a number nor has _unm raises.
            if (!sq_vm_getmetamethod(v, s, MT_UNM, fn)) sq_raisef(v, SQE_NEGATE, tname(s));
            sq_vm_callmm(v, fn, s, nullptr, nullptr, res);
            RELOAD();
            R(in.a) = res;
            break;
          }
          CASE(OP_NOT): R(in.a).setBool(sq_isfalse(R(in.b))); break;
          CASE(OP_BNOT): {
            const SQObjectPtr &a = R(in.b);
            // ip is saved before the raise so that the frame records where the error happened; it
            // otherwise lags behind the cached copy.
            if (a._type != OT_INTEGER) {
              SAVEIP();
              sq_raisef(v, SQE_BITWISE_NOT, tname(a));
            }
            R(in.a).setInteger(~a._unVal.nInteger);
            break;
          }
          // Neither SAVEIP nor RELOAD is needed around equality, as sq_vm_equal runs no script
          // code and cannot move the stack.
          CASE(OP_EQ): R(in.a).setBool(equalValues(v, R(in.b), R(in.c))); break;
          CASE(OP_NE): R(in.a).setBool(!equalValues(v, R(in.b), R(in.c))); break;
// Value compares: integers inline, the rest through the three-way result.
#define COMPARE(B)                                                                   \
  {                                                                                  \
    const SQObject &a = R(in.b);                                                     \
    const SQObject &b = B;                                                           \
    SQInteger r;                                                                     \
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {                            \
      r = a._unVal.nInteger < b._unVal.nInteger ? -1 : a._unVal.nInteger > b._unVal.nInteger ? 1 : 0; \
    } else {                                                                         \
      SAVEIP();                                                                      \
      r = compareCopies(v, a, b);                                                    \
      RELOAD();                                                                      \
    }                                                                                \
    setCompared(R(in.a), in.op, r);                                                  \
    break;                                                                           \
  }
          // The literal's index is in c here, not in x as in the arithmetic K forms. The four
          // opcodes share one body, and setCompared tells them apart by in.op.
          CASE(OP_LTK): CASE(OP_LEK): CASE(OP_GTK): CASE(OP_GEK): COMPARE(K(in.c))
          CASE(OP_EQK): R(in.a).setBool(equalValues(v, R(in.b), K(in.c))); break;
          CASE(OP_NEK): R(in.a).setBool(!equalValues(v, R(in.b), K(in.c))); break;
          // As the K forms, with a register as second operand. For OP_CMP3 the three-way number
          // itself is stored, not a truth value.
          CASE(OP_LT): CASE(OP_LE): CASE(OP_GT): CASE(OP_GE): CASE(OP_CMP3): COMPARE(R(in.c))
#undef COMPARE
          CASE(OP_JMP): JUMP(in.x); break;
          // The offset in x is relative to the next instruction. JUMP charges the step budget when
          // it is negative, so a loop built from a conditional jump backward can still be stopped.
          CASE(OP_JZ):
            if (sq_isfalse(R(in.a))) JUMP(in.x);
            break;
          CASE(OP_JNZ):
            if (!sq_isfalse(R(in.a))) JUMP(in.x);
            break;
// Bit 1 of c takes the second operand from the literals instead of a register; bit 0 tells which
// outcome jumps. OP_JNE on 3 and 4 with c = 1 holds and jumps; with c = 0 the same test falls
// through, and equal operands jump.
#define JEQUAL(OP, WANT)                                                             \
  CASE(OP): {                                                                        \
    const SQObject &a = R(in.a);                                                     \
    const SQObject &b = (in.c & 2) ? (const SQObject &)K(in.b) : (const SQObject &)R(in.b); \
    if ((equalValues(v, a, b) == WANT) == (bool)(in.c & 1)) JUMP(in.x);              \
    break;                                                                           \
  }
          JEQUAL(OP_JEQ, true)
          JEQUAL(OP_JNE, false)
#undef JEQUAL
// Compare-and-jump: integers compare inline; floats and the rest through the three-way
// result (so NaN compares as equal, as sq_vm_compare has it).
#define JCMP_BODY(CMP)                                                               \
  {                                                                                  \
    const SQObject &a = R(in.a);                                                     \
    const SQObject &b = (in.c & 2) ? (const SQObject &)K(in.b) : (const SQObject &)R(in.b); \
    bool t;                                                                          \
    if (SQ_LIKELY(a._type == OT_INTEGER && b._type == OT_INTEGER)) {                 \
      t = a._unVal.nInteger CMP b._unVal.nInteger;                                   \
    } else {                                                                         \
      SQInteger r;                                                                   \
      if (a._type == OT_FLOAT && b._type == OT_FLOAT) {                              \
        r = a._unVal.fFloat < b._unVal.fFloat ? -1 : a._unVal.fFloat > b._unVal.fFloat ? 1 : 0; \
      } else {                                                                       \
        SAVEIP();                                                                    \
        r = compareCopies(v, a, b);                                                  \
        RELOAD();                                                                    \
      }                                                                              \
      t = r CMP 0;                                                                   \
    }                                                                                \
    if (t == (bool)(in.c & 1)) JUMP(in.x);                                           \
    break;                                                                           \
  }
#define JCMP(OP, CMP) CASE(OP): JCMP_BODY(CMP)
          JCMP(OP_JLT, <)
          JCMP(OP_JLE, <=)
          JCMP(OP_JGT, >)
          JCMP(OP_JGE, >=)
#undef JCMP_BODY
#undef JCMP
// Compare-and-jump with a signed 8-bit integer in b.
#define JCMPI(OP, CMP)                                                               \
  CASE(OP): {                                                                        \
    const SQObject &a = R(in.a);                                                     \
    SQInteger y = (int8_t)in.b;                                                      \
    bool t;                                                                          \
    if (SQ_LIKELY(a._type == OT_INTEGER)) {                                          \
      t = a._unVal.nInteger CMP y;                                                   \
    } else {                                                                         \
      SAVEIP();                                                                      \
      SQInteger r = compareCopies(v, a, SQObjectPtr(y));                            \
      RELOAD();                                                                      \
      t = r CMP 0;                                                                   \
    }                                                                                \
    if (t == (bool)(in.c & 1)) JUMP(in.x);                                           \
    break;                                                                           \
  }
          JCMPI(OP_JLTI, <)
          JCMPI(OP_JLEI, <=)
          JCMPI(OP_JGTI, >)
          JCMPI(OP_JGEI, >=)
#undef JCMPI
          CASE(OP_JEQI): CASE(OP_JNEI): {
            const SQObject &a = R(in.a);
            // The byte is read as signed, so 254 in b stands for -2. Bit 1 of c has no role here,
            // because the second operand is the immediate.
            SQInteger y = (int8_t)in.b;
            bool eq = a._type == OT_INTEGER ? a._unVal.nInteger == y : sq_vm_equal(v, a, SQObjectPtr(y));
            // Three truth values are folded together. For OP_JNEI with c = 1 and 5 against 5, eq
            // is true, so the test does not hold and there is no jump; with c = 0 it jumps.
            if ((eq == (in.op == OP_JEQI)) == (bool)(in.c & 1)) JUMP(in.x);
            break;
          }
// The step and test of a counted loop: R[a] += 1, then back to the body while R[a] < bound.
#define FORLT(OP, BOUND)                                                             \
  CASE(OP): {                                                                        \
    SQObjectPtr &a = R(in.a);                                                        \
    const SQObject &b = BOUND;                                                       \
    if (SQ_LIKELY(a._type == OT_INTEGER && b._type == OT_INTEGER)) {                 \
      SQInteger i = (SQInteger)((SQUnsignedInteger)a._unVal.nInteger + 1u);          \
      a._unVal.nInteger = i;                                                         \
      if (i < b._unVal.nInteger) JUMPBACK(in.x);                                     \
      break;                                                                         \
    }                                                                                \
    SAVEIP();                                                                        \
    if (a._type == OT_FLOAT) a._unVal.fFloat += 1.0f;                                \
    else arithInto(v, 0, a, SQObjectPtr((SQInteger)1), ci->base + in.a);            \
    RELOAD();                                                                        \
    if (compareCopies(v, R(in.a), BOUND) < 0) {                                      \
      RELOAD();                                                                      \
      JUMPBACK(in.x);                                                                \
      break;                                                                         \
    }                                                                                \
    RELOAD();                                                                        \
    break;                                                                           \
  }
          // The step comes before the test: with R[a] = 3 and a bound of 5 the register becomes 4
          // and the body runs again, then it becomes 5 and the loop ends. BOUND is a macro
          // argument, so the slow path evaluates it anew after the reload instead of using the old
          // reference b. A float counter steps by 1.0, other types go through _add.
          FORLT(OP_FORLT, R(in.b))
          FORLT(OP_FORLTK, K(in.b))
#undef FORLT
          CASE(OP_PREPCALL): CASE(OP_PREPCALLK): {
            // Prepares a method call: the function goes to register a and the object to a + 1 as
            // 'this'. OP_PREPCALLK takes the name from the literals, OP_PREPCALL from a register.
            const SQObject &key = in.op == OP_PREPCALLK ? (const SQObject &)K(in.x) : (const SQObject &)R(in.c);
            const SQObject *found = methodSlot(v, R(in.b), key);
            // A weak reference must not be called as such, so it takes the slow path, where it is
            // replaced by its object.
            if (found && found->_type != OT_WEAKREF) {
              // 'this' first: it keeps the object owning *found alive when R(a) was the object
              if (in.a + 1 != in.b) R(in.a + 1) = R(in.b);
              R(in.a) = *found;
              break;
            }
            // The object is copied before the registers are written, since a or a + 1 may be the
            // register it came from. That makes the order of the two writes at the end free.
            SQObjectPtr self = R(in.b);
            SAVEIP();
            SQObjectPtr k = key, tmp;
            sq_vm_get(v, self, k, tmp, false, true);
            RELOAD();
            sq_derefweak(tmp);
            R(in.a) = tmp;
            R(in.a + 1) = self;
            break;
          }
          CASE(OP_TAILCALL): {
            const SQObjectPtr &fn = R(in.b);
            // The frame can be replaced when nothing needs it after the call. A constructor's
            // frame still has to return its instance, a generator's frame belongs to its
            // generator, and a trap refers to the frame's registers and code. In those cases, and
            // for callees that are not plain script closures, an ordinary call follows.
            if (fn._type == OT_CLOSURE && !_closure(fn)->_function->_generator &&
                (ci->flags & (CI_GENERATOR | CI_CTOR)) == 0 && ci->ntraps == 0) {
              SAVEIP();
              if (v->_debugHookOn) {  // the replaced frame returns
                sq_vm_debughookat(v, 'r');
                RELOAD();
              }
              // The callee is read from the register again because the hook may have moved the
              // stack under fn.
              SQClosure *c = _closure(R(in.b));
              if (c->_env._type == OT_WEAKREF)  // a bound environment, null once it died
                R(in.b + 1) = _weakref(c->_env)->_obj;
              // The frame record is copied because its fields are still needed after the pop.
              // Outers are closed before the registers are overwritten, so that closures over this
              // frame's locals keep their values.
              SQCallInfo fr = *ci;
              sq_vm_closeouters(v, fr.base);
              SQInteger func = fr.base - 1;
              // Moves the function, 'this' and the arguments down over the old frame; in.c counts
              // 'this'. With base 10, b = 3 and c = 2, slots 13, 14 and 15 go to 9, 10 and 11. The
              // source lies above the destination, so copying upward does not overwrite what is
              // still to be read.
              for (SQInteger i = 0; i <= in.c; i++) v->_stack[func + i] = v->_stack[fr.base + in.b + i];
              sq_vm_clearto(v, func + in.c + 1);
              v->_calls.pop_back();
              // Slot func was the reference that kept the replaced closure alive and now holds the
              // new one. The local holds the callee through the start of the call, whatever
              // happens to that slot.
              SQObjectPtr keep = v->_stack[func];
              // The new frame inherits the target and the root flag of the old one, so its result
              // goes to the original caller and the run still ends where it should.
              sq_vm_startcall(v, _closure(keep), func, in.c, fr.target, (fr.flags & CI_ROOT) != 0);
              // startcall has recorded a top for the new frame. The original caller needs the one
              // from before its own call, so the old value is put back.
              v->_calls.back().topAtCall = fr.topAtCall;
              RELOAD();
              break;
            }
          }
          // fall through: an ordinary call
          [[fallthrough]];
          CASE(OP_CALL): {
            // Both positions are absolute, so they stay right if the stack moves during the call.
            SQInteger func = ci->base + in.b;
            SQInteger target = ci->base + in.a;
            const SQObjectPtr &fn = R(in.b);
            SAVEIP();
            if (fn._type == OT_CLOSURE) {
              SQClosure *c = _closure(fn);
              if (c->_env._type == OT_WEAKREF)  // a bound environment, null once it died
                R(in.b + 1) = _weakref(c->_env)->_obj;
              SQCallInfo *callee = sq_vm_startcall(v, c, func, in.c, target, false);
              // A new frame is entered by switching the three cached locals; the next instruction
              // fetched is the callee's first. Null means there is no frame to run now, as for a
              // generator function, and this frame goes on.
              if (callee) {
                ci = callee;
                stk = v->_stack + ci->base;
                ip = ci->ip;
                break;
              }
              RELOAD();
              break;
            }
            if (fn._type == OT_CLASS && _class(fn)->_constructoridx >= 0 &&
                _class(fn)->_methods[_class(fn)->_constructoridx].val._type == OT_CLOSURE) {
              // a script constructor runs as a frame of this loop, so constructors that build
              // instances of their class nest as deep as any script call
              SQClass *cls = _class(fn);
              // The instance exists before its constructor runs and is put in the 'this' slot. The
              // constructor is copied to a local because writing to R(in.b) releases the class
              // that fn refers to.
              SQObjectPtr inst(OT_INSTANCE, cls->createInstance(v->_ss));
              SQObjectPtr ctor = cls->_methods[cls->_constructoridx].val;
              R(in.b) = ctor;  // keeps the constructor alive; the instance keeps the class
              R(in.b + 1) = inst;
              SQCallInfo *callee = sq_vm_startcall(v, _closure(ctor), func, in.c, target, false);
              if (callee) {
                // The flag makes OP_RETURN answer with register 0, the instance, whatever the
                // constructor returns. It also keeps the frame off the plain return path and out
                // of tail calls.
                callee->flags |= CI_CTOR;
                ci = callee;
                stk = v->_stack + ci->base;
                ip = ci->ip;
                break;
              }
              RELOAD();
              R(in.a) = inst;  // a generator constructor: the instance all the same
              break;
            }
            SQObjectPtr res;
            if (fn._type == OT_NATIVECLOSURE) {
              SQNativeClosure *nc = _nativeclosure(fn);
              // The native function runs to its end inside this call and leaves its result in res.
              // It may call back into scripts, so the cached pointers are stale afterwards.
              sq_vm_callnative(v, nc, func, in.c, res);
              if (v->_suspendRequested) {
                v->_suspendRequested = false;
                // In a nested run there are C++ frames between this loop and the host, and they
                // cannot be kept for later. The request and its value are dropped, and an error is
                // raised.
                if (entryDepth != 0) {  // only the run that sq_call or a wakeup started can suspend
                  v->_suspendValue.null();
                  sq_raisef(v, SQE_SUSPEND_NATIVE);
                }
                RELOAD();
                v->_top = ci->base + ci->closure->_function->_stacksize;  // the host's pushes go above the frame
                // The register that would have received the call's result is remembered, so that
                // the wakeup can supply a value for it.
                v->_suspendTarget = target;
                v->_state = THREAD_SUSPENDED;
                return;  // the thread's frames stay; wakeup continues here
              }
            } else {
              // The remaining callees go here, among them classes without a script constructor and
              // objects that are called through a metamethod.
              sq_vm_callvalue(v, func, in.c, res, raiseerror);
            }
            RELOAD();
            // The callee worked with its own base and top. Both are set back to this frame before
            // the result is stored through the absolute target.
            v->_stackbase = ci->base;
            v->_top = ci->base + ci->closure->_function->_stacksize;
            sq_objmove(v->_stack[target], res);
            break;
          }
          CASE(OP_RETURN):
            if (SQ_UNLIKELY(v->_debugHookOn)) {
              SAVEIP();
              sq_vm_debughookat(v, 'r');
              RELOAD();
            }
            // One test rules out a root frame, a constructor, a generator and open traps. What
            // remains was called by a script frame of this same run, so control can go to the
            // frame below without leaving the loop.
            if (SQ_LIKELY((ci->flags | ci->ntraps) == 0)) {  // plain return to a script caller
              // The fields are copied first because the record is given up a few lines below,
              // before they are used.
              SQInteger base = ci->base, target = ci->target, top = ci->topAtCall, frameTop = ci->frameTop;
              // outers close first: the returned local may be captured and must keep its value
              if (v->_openouters && v->_openouters->_idx >= base) sq_vm_closeouters(v, base);
              SQObject val;  // moved out of the dying frame, no count change
              val._type = OT_NULL;
              val._unVal.raw = 0;
              if (in.c) {
                // The reference passes from the register to val: the register is marked null
                // without a release, so clearing the frame does not drop the value. When c is 0
                // the result stays null.
                sq_objcopy(val, R(in.a));
                R(in.a)._type = OT_NULL;
                R(in.a)._unVal.raw = 0;
              }
              SQ_ASSERT(v->_traps.empty() || v->_traps.back().calldepth < (SQInteger)v->_calls.size() - 1);
              v->_calls._size--;
              // The record was removed first, so the frame is no longer on the call stack while
              // its registers are released.
              sq_vm_clearframe(v->_stack + frameTop, v->_stack + base);
              SQObjectPtr &dest = v->_stack[target];
              // The old value of the target is released after the result is in place. If that
              // release destroys further objects, the slot already holds a valid value.
              SQObjectType oldType = dest._type;
              SQObjectValue oldVal = dest._unVal;
              sq_objcopy(dest, val);
              sq_objrelease(oldType, oldVal);
              // The caller's saved ip points after its call instruction, so loading it resumes
              // there. The top returns to what it was when the call was made.
              ci--;  // the calling script frame, just below in the same array
              stk = v->_stack + ci->base;
              ip = ci->ip;
              v->_stackbase = ci->base;
              v->_top = top;
              break;
            }
            [[fallthrough]];
          // Also takes the returns that the plain path refused. OP_RETURN and OP_YIELD both end
          // the frame's stay on the stack; they differ in whether its contents are saved in the
          // generator or given up.
          CASE(OP_YIELD): {
            if (v->_debugHookOn && in.op == OP_YIELD) {  // leaves the frame like a return
              SAVEIP();
              sq_vm_debughookat(v, 'r');
              RELOAD();
            }
            // The value is held in a counted local, because its register is cleared before it
            // reaches the target. A constructor yields 'this' from register 0 and ignores a
            // returned value.
            SQObjectPtr val;
            if (ci->flags & CI_CTOR) val = R(0);
            else if (in.c) val = R(in.a);
            SQCallInfo fr = *ci;
            SQInteger n = fr.closure->_function->_stacksize;
            if (in.op == OP_YIELD) {
              SQGenerator *g = fr.generator;
              if (!g) sq_raisef(v, SQE_YIELD_OUTSIDE);  // a generator function called plainly
              // Outers still open on this frame are handed to the generator rather than closed, so
              // closures that captured a local go on sharing it with the generator after it
              // resumes.
              sq_vm_parkouters(v, g, fr.base);
              g->_stack.resize((SQUnsignedInteger)n);
              for (SQInteger i = 0; i < n; i++) {
                g->_stack[i] = v->_stack[fr.base + i];
              }
              // A captured register's value now lives in its parked outer, whose _idx counts from
              // the start of the frame. The saved copy is cleared so that the variable does not
              // exist twice.
              for (SQUnsignedInteger i = 0; i < g->_outers.size(); i++) g->_stack[_outer(g->_outers[i])->_idx].null();
              // ip is already past the yield, so a resumed generator continues with the next
              // instruction.
              g->_ip = ip;
              SQInteger ntr = fr.ntraps;
              for (SQInteger i = (SQInteger)v->_traps.size() - ntr; i < (SQInteger)v->_traps.size(); i++) {
                // The trap's register is stored relative to the base, as the frame may get another
                // base when it resumes: register 17 with base 10 is saved as 7. The traps are
                // copied oldest first to keep their nesting.
                SQGenerator::Trap t{v->_traps[i].reg - fr.base, v->_traps[i].ip};
                g->_traps.push_back(t);
              }
              for (SQInteger i = 0; i < ntr; i++) v->_traps.pop_back();
              g->_state = GEN_SUSPENDED;
              fr.generator = nullptr;
              fr.flags &= ~CI_GENERATOR;
            } else {
              // Outers at this frame's base or above are closed while the registers still hold
              // their values. Returning also ends a generator for good, and traps the function
              // returned out of are removed.
              if (v->_openouters && v->_openouters->_idx >= fr.base) sq_vm_closeouters(v, fr.base);
              for (SQInteger i = 0; i < fr.ntraps; i++) v->_traps.pop_back();
              if (fr.generator) fr.generator->_state = GEN_DEAD;
            }
            v->_calls.pop_back();
            sq_vm_clearto(v, fr.base);
            // A negative target means that nobody wants the result, and it is dropped.
            if (fr.target >= 0) v->_stack[fr.target] = val;
            // A root frame ends this run. The base and top are set for the frame below, which may
            // be a native one without a closure and thus without a register count. The top is
            // raised where needed and not lowered, so live slots of the caller stay under it.
            if (fr.flags & CI_ROOT) {
              if (!v->_calls.empty()) {
                SQCallInfo &caller = v->_calls.back();
                v->_stackbase = caller.base;
                if (caller.closure) {
                  SQInteger ctop = caller.base + caller.closure->_function->_stacksize;
                  if (v->_top < ctop) v->_top = ctop;
                }
              } else {
                v->_stackbase = 0;
              }
              if (fr.topAtCall > v->_top) v->_top = fr.topAtCall;
              // the frames this run started are gone, and with them their traps
              SQ_ASSERT((SQInteger)v->_calls.size() == entryDepth && (SQInteger)v->_traps.size() == entryTraps);
              return;
            }
            // The frame below belongs to this run, so the loop goes on in it at its saved ip.
            RELOAD();
            v->_stackbase = ci->base;
            v->_top = ci->base + ci->closure->_function->_stacksize;
            break;
          }
          CASE(OP_CLOSURE): {
            SQFunctionProto *f = _funcproto(ci->closure->_function->_functions[in.x]);
            SQClosure *c = SQClosure::create(v->_ss, f);
            // The closure is held by a counted local while it is filled, and is stored in the
            // register once it is complete.
            SQObjectPtr co(OT_CLOSURE, c);
            for (SQUnsignedInteger i = 0; i < f->_outers.size(); i++) {
              // A captured variable is either one the enclosing closure captured itself, whose
              // outer is shared, or a local of this frame. For a local, sq_vm_findouter gives the
              // outer of that stack slot, which lets several closures see each other's changes.
              const SQOuterInfo &oi = f->_outers[i];
              if (oi.fromOuter) c->outerValues()[i] = ci->closure->outerValues()[oi.src];
              else c->outerValues()[i] = sq_mkobj(OT_OUTER, sq_vm_findouter(v, ci->base + oi.src));
            }
            // Default values are copied from registers now, when the function expression is
            // evaluated, and not at a later call.
            for (SQUnsignedInteger i = 0; i < f->_defaultparams.size(); i++)
              c->_defaultparams[i] = R(f->_defaultparams[i]);
            R(in.a) = co;
            break;
          }
          CASE(OP_NEWTABLE): R(in.a) = SQObjectPtr(OT_TABLE, SQTable::create(v->_ss, (SQUnsignedInteger)in.x)); break;
          // The array starts empty and x is a capacity: OP_APPEND adds the elements one by one.
          // The register owns the array before memory is reserved for it.
          CASE(OP_NEWARRAY): {
            SQArray *a = SQArray::create(v->_ss, 0);
            R(in.a) = SQObjectPtr(OT_ARRAY, a);
            a->_values.reserve((SQUnsignedInteger)in.x);
            break;
          }
          // The register is taken to be an array without a type test, which holds as long as the
          // code pairs this with OP_NEWARRAY.
          CASE(OP_APPEND): _array(R(in.a))->append(R(in.b)); break;
          CASE(OP_NEWCLASS): {
            SAVEIP();
            SQClass *base = nullptr;
            // SQ_NOREG stands for an absent operand, here for a class without a base and below for
            // one without attributes.
            if (in.b != SQ_NOREG) {
              if (R(in.b)._type != OT_CLASS) sq_raisef(v, SQE_INHERIT, tname(R(in.b)));
              base = _class(R(in.b));
            }
            SQClass *c = SQClass::create(v->_ss, base);
            SQObjectPtr co(OT_CLASS, c);
            if (in.c != SQ_NOREG) c->_attributes = R(in.c);
            // The hook is looked up on the base and called with the new class as 'this' and its
            // attributes as argument. Register a is written after it has returned, because the
            // hook may move the stack.
            if (base && base->_metamethods[MT_INHERITED]._type != OT_NULL) {
              SQObjectPtr fn = base->_metamethods[MT_INHERITED], attrs = c->_attributes, r;
              sq_vm_callmm(v, fn, co, &attrs, nullptr, r);
              RELOAD();
            }
            R(in.a) = co;
            break;
          }
          // The loop uses four registers in a row: the container in a, the iterator in a + 1, then
          // the key and the value. A null iterator means the start.
          CASE(OP_PREPFOREACH): R(in.a + 1).null(); break;
          CASE(OP_FOREACH): {
            const SQObjectPtr &c = R(in.a);
            if (c._type == OT_ARRAY) {  // fast path
              SQObjectPtr &it = R(in.a + 1);
              // The iterator of an array is the next index, with null counting as 0. The size is
              // read again on each pass, so elements appended or removed by the body are taken
              // into account. For two elements the passes see 0 and 1, and the third finds 2 out
              // of range and leaves by the jump.
              SQInteger i = it._type == OT_INTEGER ? it._unVal.nInteger : 0;
              SQArray *a = _array(c);
              if ((SQUnsignedInteger)i >= a->_values.size()) {
                ip += in.x;
                break;
              }
              R(in.a + 2).setInteger(i);
              R(in.a + 3) = a->_values[i];
              sq_derefweak(R(in.a + 3));
              it.setInteger(i + 1);
              break;
            }
            SAVEIP();
            // Other containers go through sq_vm_foreach, which may run script code. Its results
            // are kept in locals and stored after the reload; at the end the key and value
            // registers keep what they had.
            SQObjectPtr cont = c, iter = R(in.a + 1), key, val;
            SQInteger more = sq_vm_foreach(v, cont, iter, key, val);
            RELOAD();
            if (!more) {
              ip += in.x;
              break;
            }
            R(in.a + 1) = iter;
            R(in.a + 2) = key;
            R(in.a + 3) = val;
            break;
          }
          CASE(OP_RESUME): {
            SAVEIP();
            if (R(in.b)._type != OT_GENERATOR) sq_raisef(v, SQE_RESUME_TYPE, tname(R(in.b)));
            // The generator is held by a local during its run, as its code may overwrite the
            // variable it came from.
            SQObjectPtr g = R(in.b), res;
            sq_vm_resume_generator(v, _generator(g), res);
            RELOAD();
            R(in.a) = res;
            break;
          }
          CASE(OP_PUSHTRAP): {
            // Records the frame's index, the absolute register for the error and the address of
            // the handler. An absolute register will do, because the frame keeps its base while it
            // is on the stack.
            v->_traps.push_back(SQExceptionTrap{(SQInteger)v->_calls.size() - 1, ci->base + in.a, ip + in.x});
            // The frame's own count has to match its entries in _traps. OP_RETURN and OP_YIELD
            // remove that many, and a count above zero rules out the plain return and the tail
            // call.
            ci->ntraps++;
            break;
          }
          // Removes x traps at once, which serves code that leaves several nested try blocks in
          // one go.
          CASE(OP_POPTRAP):
            for (int32_t i = 0; i < in.x; i++) {
              SQ_ASSERT(ci->ntraps > 0 && v->_traps.back().calldepth == (SQInteger)v->_calls.size() - 1);
              v->_traps.pop_back();
              ci->ntraps--;
            }
            break;
          CASE(OP_THROW): {
            SAVEIP();
            // The value is copied from its register before the raise, which leaves this handler by
            // a C++ exception and does not come back.
            SQObjectPtr e = R(in.a);
            sq_raise(v, e);
          }
          CASE(OP_INSTANCEOF): {
            const SQObjectPtr &a = R(in.b), &b = R(in.c);
            // The right side has to be a class, otherwise an error is raised. The left side may be
            // anything: a value that is no instance gives false.
            if (b._type != OT_CLASS) {
              SAVEIP();
              sq_raisef(v, SQE_INSTANCEOF, tname(a), tname(b));
            }
            R(in.a).setBool(a._type == OT_INSTANCE && _instance(a)->instanceOf(_class(b)));
            break;
          }
          CASE(OP_TYPEOF): {
            SAVEIP();
            SQObjectPtr o = R(in.b), res;
            sq_vm_typeof(v, o, res);
            RELOAD();
            R(in.a) = res;
            break;
          }
          CASE(OP_CLONE): {
            SAVEIP();
            SQObjectPtr o = R(in.b), res;
            sq_vm_clone(v, o, res);
            RELOAD();
            R(in.a) = res;
            break;
          }
          CASE(OP_IN): {  // a raw lookup: neither delegates nor the default delegate
            SAVEIP();
            SQObjectPtr key = R(in.b), o = R(in.c), tmp;
            bool found = sq_vm_get(v, o, key, tmp, true, false);
            RELOAD();
            R(in.a).setBool(found);
            break;
          }
          // Ends the sharing between closures and registers from a upward. A closure made in one
          // pass of a loop keeps its own variable, since the next pass opens a new outer for the
          // same register.
          CASE(OP_CLOSE): sq_vm_closeouters(v, ci->base + in.a); break;
          CASE(OP_LINE):
            if (v->_debugHookOn) {
              SAVEIP();
              sq_vm_debughook(v, 'l', in.x);
              RELOAD();
            }
            break;
          default:
            sq_raisef(v, SQE_INVALID_INSTRUCTION);
        }
      }
    } catch (SQScriptError &) {
      if (raiseerror) sq_vm_reporterror(v);  // here the failing frame is still there
      // Only traps set within this run count; older ones belong to an outer run. A step count of 0
      // means the budget is spent, and then no trap is honoured, so a script cannot keep running
      // by catching that error.
      if ((SQInteger)v->_traps.size() > entryTraps && v->_steps != 0) {
        SQExceptionTrap t = v->_traps.back();
        v->_traps.pop_back();
        while ((SQInteger)v->_calls.size() - 1 > t.calldepth) sq_vm_popframe(v);
        SQCallInfo &ci = v->_calls.back();
        // The trap was removed from the list above, so the frame's own count has to follow.
        ci.ntraps--;
        // drop traps of frames that were unwound
        while ((SQInteger)v->_traps.size() > entryTraps && v->_traps.back().calldepth > t.calldepth) v->_traps.pop_back();
        // Outers from the trap's register upward are closed before those registers are reused, so
        // closures made in the try block keep their values. The slots above the frame are then
        // cleared.
        sq_vm_closeouters(v, t.reg);
        SQInteger ctop = ci.base + ci.closure->_function->_stacksize;
        sq_vm_clearto(v, ctop);
        v->_stackbase = ci.base;
        // The native calls between the raising point and this run were left by the exception
        // without counting themselves out, so the depth is set back to its value at entry.
        v->_nnativecalls = entry.nnative;
        v->_stack[t.reg] = v->_lasterror;
        // The handler's address goes into the frame, where the reload at the start of the next
        // pass picks it up.
        ci.ip = t.ip;
        continue;
      }
      // No trap of this run applies. The state goes back to what it was at entry before the error
      // travels on, so an outer run finds its own frames and traps intact.
      sq_vm_restore(v, entry);
      throw;
    } catch (...) {
      // Exceptions other than script errors skip the traps, so a script's catch block does not see
      // them. The state is restored in the same way.
      sq_vm_restore(v, entry);
      throw;
    }
  }
}
