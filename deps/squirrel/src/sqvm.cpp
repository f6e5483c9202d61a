// sqvm.cpp -- the interpreter: call frames, the instruction loop, errors and traps.
// Invariants: a script frame owns registers [base, base + stacksize) and the caller keeps the
// called closure at base - 1, so the frame's closure stays alive while it runs; a finished frame
// leaves no counted value at or above _top (scalars may stay: nothing reads a slot before
// writing it). Script errors travel as SQScriptError from the raising point to the
// execute() that owns the nearest trap; any other C++ exception passes through and every
// execute()/call on the way restores frames, top, traps and the native-call depth.
#include "sqvm.h"
#include <math.h>
#include <stdarg.h>
#include <stdio.h>

// ---- stack ----

void SQVM::growStack(SQInteger needed) {
  if (needed > SQ_MAX_STACK) sq_raisef(this, "stack overflow");
  SQInteger n = _stacksize ? _stacksize : 64;
  while (n < needed) n *= 2;
  SQObjectPtr *ns = (SQObjectPtr *)sq_alloc(n * sizeof(SQObjectPtr));
  if (_stack) memcpy((void *)ns, (void *)_stack, _stacksize * sizeof(SQObjectPtr));  // values move as-is
  for (SQInteger i = _stacksize; i < n; i++) new (&ns[i]) SQObjectPtr();
  if (_stack) sq_dealloc(_stack, _stacksize * sizeof(SQObjectPtr));
  _stack = ns;
  _stacksize = n;
}

static thread_local SQObjectPtr g_nullslot;

SQObjectPtr &SQVM::outsideFrame() {
  g_nullslot.null();
  return g_nullslot;
}

// ---- errors ----

void sq_raise(SQVM *v, const SQObject &err) {
  v->_lasterror = err;
  v->_errorReported = false;
  throw SQScriptError();
}

void sq_raisef(SQVM *v, const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  SQObjectPtr s(OT_STRING, sq_string(v->_ss, buf));
  sq_raise(v, s);
}

SQString *sq_printstring(SQVM *v, const SQObject &o) {
  char buf[64];
  switch (o._type) {
    case OT_STRING: return o._unVal.pString;
    case OT_INTEGER: snprintf(buf, sizeof(buf), "%d", o._unVal.nInteger); break;
    case OT_FLOAT: snprintf(buf, sizeof(buf), "%g", (double)o._unVal.fFloat); break;
    case OT_BOOL: return sq_string(v->_ss, o._unVal.nInteger ? "true" : "false");
    case OT_NULL: return sq_string(v->_ss, "null");
    default: snprintf(buf, sizeof(buf), "(%s : 0x%p)", sq_typename(o._type), o._unVal.pUserPointer); break;
  }
  return sq_string(v->_ss, buf);
}

void sq_raise_idx(SQVM *v, const SQObject &key) {
  SQObjectPtr ks(OT_STRING, sq_printstring(v, key));
  sq_raisef(v, "the index '%s' does not exist", _string(ks)->_val);
}

static const char *tname(const SQObject &o) { return sq_typename(o._type); }

// ---- saved machine state for unwinding ----

struct SQSaved {
  SQInteger ncalls, top, stackbase, nnative, ntraps;
};
static inline SQSaved save(SQVM *v) {
  return SQSaved{(SQInteger)v->_calls.size(), v->_top, v->_stackbase, v->_nnativecalls, (SQInteger)v->_traps.size()};
}

static void popFrame(SQVM *v) {
  SQCallInfo &ci = v->_calls.back();
  sq_vm_closeouters(v, ci.base);
  if (ci.generator) ci.generator->_state = GEN_DEAD;
  v->_calls.pop_back();
}

static void restore(SQVM *v, const SQSaved &s) {
  while ((SQInteger)v->_calls.size() > s.ncalls) popFrame(v);
  while ((SQInteger)v->_traps.size() > s.ntraps) v->_traps.pop_back();
  sq_vm_closeouters(v, s.top);
  for (SQInteger i = s.top; i < v->_top && i < v->_stacksize; i++) v->_stack[i].null();
  v->_top = s.top;
  v->_stackbase = v->_calls.empty() ? 0 : v->_calls.back().base;
  v->_nnativecalls = s.nnative;
}

// Restores the native-call depth however the scope is left.
struct NativeDepth {
  SQVM *v;
  SQInteger saved;
  explicit NativeDepth(SQVM *vm) : v(vm), saved(vm->_nnativecalls) {
    if (saved + 1 > SQ_MAX_NATIVE_CALLS) sq_raisef(v, "Native stack overflow");
    v->_nnativecalls++;
  }
  ~NativeDepth() { v->_nnativecalls = saved; }
};

// Drops the values of a finished frame down to newtop. Scalars stay behind: no slot at or
// above _top holds a counted value, and every slot is written before it is read.
static SQ_INLINE void clearTo(SQVM *v, SQInteger newtop) {
  for (SQObjectPtr *p = v->_stack + v->_top, *end = v->_stack + newtop; p > end;)
    if ((--p)->_type & SQOBJECT_REF_COUNTED) p->null();
  v->_top = newtop;
}

// ---- outers ----

static SQOuter *findOuter(SQVM *v, SQInteger idx) {
  SQOuter **pp = &v->_openouters;
  while (*pp && (*pp)->_idx > idx) pp = &(*pp)->_next;
  if (*pp && (*pp)->_idx == idx) return *pp;
  SQOuter *o = sq_new<SQOuter>();
  o->_vm = v;
  o->_idx = idx;
  o->_next = *pp;
  *pp = o;
  sq_gc_link(v->_ss, o);
  return o;
}

// Takes the innermost open outer off the list; it holds its own value from now on.
static SQOuter *closeInnermost(SQVM *v) {
  SQOuter *o = v->_openouters;
  v->_openouters = o->_next;
  o->_value = v->_stack[o->_idx];
  o->_vm = nullptr;
  o->_next = nullptr;
  return o;
}

void sq_vm_closeouters(SQVM *v, SQInteger fromIdx) {
  while (v->_openouters && v->_openouters->_idx >= fromIdx) closeInnermost(v);
}

// A yielding generator takes its frame's open outers along: closures and the generator keep
// sharing them while it is suspended.
static void parkOuters(SQVM *v, SQGenerator *g, SQInteger base) {
  while (v->_openouters && v->_openouters->_idx >= base) {
    SQOuter *o = closeInnermost(v);
    o->_idx -= base;
    g->_outers.push_back(sq_mkobj(OT_OUTER, o));
  }
}

// Resume puts them back on the live stack; the frame lies above every open outer of v.
static void unparkOuters(SQVM *v, SQGenerator *g, SQInteger base) {
  for (SQInteger i = (SQInteger)g->_outers.size() - 1; i >= 0; i--) {
    SQOuter *o = _outer(g->_outers[i]);
    o->_idx += base;
    v->_stack[o->_idx] = o->_value;
    o->_value.null();
    o->_vm = v;
    o->_next = v->_openouters;
    v->_openouters = o;
  }
  g->_outers.resize(0);  // an outer no closure holds any more leaves the list as it is freed
}

// ---- metamethods and delegation ----

static bool getDelegateMM(SQVM *v, SQTable *del, SQMetaMethod mm, SQObjectPtr &out) {
  const SQObject &name = v->_ss->_metamethodnames[mm];
  for (int depth = 0; del && depth < 64; depth++, del = del->_delegate) {
    SQTable::Node *n = del->findString(_string(name));
    if (n) {
      out = n->val;
      return true;
    }
  }
  return false;
}

static bool getMetaMethod(SQVM *v, const SQObject &o, SQMetaMethod mm, SQObjectPtr &out) {
  switch (o._type) {
    case OT_TABLE: return _table(o)->_delegate && getDelegateMM(v, _table(o)->_delegate, mm, out);
    case OT_USERDATA: return _userdata(o)->_delegate && getDelegateMM(v, _userdata(o)->_delegate, mm, out);
    case OT_INSTANCE: {
      const SQObjectPtr &m = _instance(o)->_class->_metamethods[mm];
      if (m._type == OT_NULL) return false;
      out = m;
      return true;
    }
    default: return false;
  }
}

// Calls fn with this and up to two arguments from native code; raises on error.
static void callMM(SQVM *v, const SQObject &fn, const SQObject &self, const SQObject *a1, const SQObject *a2,
                   SQObjectPtr &result) {
  SQObject args[3];
  args[0] = self;
  SQInteger n = 1;
  if (a1) args[n++] = *a1;
  if (a2) args[n++] = *a2;
  sq_vm_invoke(v, fn, args, n, result);
}

void sq_vm_invoke(SQVM *v, const SQObject &fn, const SQObject *args, SQInteger nargs, SQObjectPtr &result) {
  SQInteger func = v->_top;
  v->ensure(nargs + 1);
  v->_stack[v->_top++] = fn;
  for (SQInteger i = 0; i < nargs; i++) v->_stack[v->_top++] = args[i];
  sq_vm_callraise(v, func, nargs, result);
}

bool sq_vm_getdelegatedefault(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest) {
  SQSharedState *ss = v->_ss;
  const SQObjectPtr *del;
  switch (self._type) {
    case OT_TABLE: del = &ss->_table_delegate; break;
    case OT_ARRAY: del = &ss->_array_delegate; break;
    case OT_STRING: del = &ss->_string_delegate; break;
    case OT_INTEGER: case OT_FLOAT: case OT_BOOL: del = &ss->_number_delegate; break;
    case OT_CLOSURE: case OT_NATIVECLOSURE: del = &ss->_closure_delegate; break;
    case OT_GENERATOR: del = &ss->_generator_delegate; break;
    case OT_THREAD: del = &ss->_thread_delegate; break;
    case OT_CLASS: del = &ss->_class_delegate; break;
    case OT_INSTANCE: del = &ss->_instance_delegate; break;
    case OT_WEAKREF: del = &ss->_weakref_delegate; break;
    default: return false;
  }
  if (del->_type != OT_TABLE) return false;
  return _table(*del)->get(key, dest);
}

// Containers give the object a weak reference points to, not the reference.
static inline void derefWeak(SQObjectPtr &o) {
  if (o._type == OT_WEAKREF) o = _weakref(o)->_obj;
}

static bool getNoDeref(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest, bool raw, bool raise);

static void callValue(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result, bool raiseerror);

// Calls a _get metamethod; a _get that throws null means the key is missing. The error handler
// is left to whoever catches a real error.
static bool callGet(SQVM *v, const SQObject &fn, const SQObject &self, const SQObject &key, SQObjectPtr &dest) {
  SQInteger func = v->_top;
  v->ensure(3);
  v->_stack[v->_top++] = fn;
  v->_stack[v->_top++] = self;
  v->_stack[v->_top++] = key;
  try {
    callValue(v, func, 2, dest, false);
  } catch (SQScriptError &) {
    if (v->_top > func) clearTo(v, func);
    if (v->_lasterror._type != OT_NULL) throw;
    return false;
  }
  clearTo(v, func);
  return true;
}

// Lookup through delegates and _get. Returns false when missing (raise: error instead).
bool sq_vm_get(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest, bool raw, bool raise) {
  if (!getNoDeref(v, self, key, dest, raw, raise)) return false;
  derefWeak(dest);
  return true;
}

static bool getNoDeref(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest, bool raw, bool raise) {
  switch (self._type) {
    case OT_TABLE: {
      SQTable::Node *n = _table(self)->find(key);
      if (n) {
        dest = n->val;
        return true;
      }
      if (!raw) {
        SQTable *del = _table(self)->_delegate;
        for (int depth = 0; del && depth < 64; depth++) {
          SQTable::Node *dn = del->find(key);
          if (dn) {
            dest = dn->val;
            return true;
          }
          SQTable::Node *g = del->findString(_string(v->_ss->_metamethodnames[MT_GET]));
          if (g && (g->val._type == OT_CLOSURE || g->val._type == OT_NATIVECLOSURE)) {
            if (callGet(v, g->val, self, key, dest)) return true;
            break;
          }
          del = del->_delegate;
        }
      }
      break;
    }
    case OT_ARRAY:
      if (key._type & SQOBJECT_NUMERIC) {
        if (_array(self)->get(sq_tointeger(key), dest)) return true;
        if (raise) sq_raise_idx(v, key);
        return false;
      }
      break;
    case OT_STRING:
      if (key._type & SQOBJECT_NUMERIC) {
        SQInteger i = sq_tointeger(key);
        if (i >= 0 && i < _string(self)->_len) {
          dest = SQObjectPtr((SQInteger)(unsigned char)_string(self)->_val[i]);
          return true;
        }
        if (raise) sq_raise_idx(v, key);
        return false;
      }
      break;
    case OT_INSTANCE:
      if (_instance(self)->get(key, dest)) return true;
      if (!raw) {
        const SQObjectPtr &g = _instance(self)->_class->_metamethods[MT_GET];
        if (g._type != OT_NULL && callGet(v, g, self, key, dest)) return true;
      }
      break;
    case OT_CLASS:
      if (_class(self)->get(key, dest)) return true;
      break;
    case OT_USERDATA:
      if (!raw && _userdata(self)->_delegate) {
        SQObjectPtr d(OT_TABLE, _userdata(self)->_delegate);
        if (sq_vm_get(v, d, key, dest, false, false)) return true;
        SQObjectPtr g;
        if (getDelegateMM(v, _userdata(self)->_delegate, MT_GET, g) && callGet(v, g, self, key, dest)) return true;
      }
      break;
    default:
      break;
  }
  if (!raw && sq_vm_getdelegatedefault(v, self, key, dest)) return true;
  if (raise) sq_raise_idx(v, key);
  return false;
}

bool sq_vm_set(SQVM *v, const SQObject &self, const SQObject &key, const SQObject &val, bool raw, bool raise) {
  switch (self._type) {
    case OT_TABLE: {
      if (_table(self)->set(key, val)) return true;
      if (!raw) {
        SQObjectPtr fn;
        if (_table(self)->_delegate && getDelegateMM(v, _table(self)->_delegate, MT_SET, fn)) {
          SQObjectPtr s(self), k(key), vv(val), r;
          callMM(v, fn, s, &k, &vv, r);
          return true;
        }
      }
      break;
    }
    case OT_ARRAY:
      if (key._type & SQOBJECT_NUMERIC) {
        if (_array(self)->set(sq_tointeger(key), val)) return true;
        if (raise) sq_raise_idx(v, key);
        return false;
      }
      break;
    case OT_INSTANCE:
      if (_instance(self)->set(key, val)) return true;
      if (!raw) {
        SQObjectPtr fn;
        if (getMetaMethod(v, self, MT_SET, fn)) {
          SQObjectPtr s(self), k(key), vv(val), r;
          callMM(v, fn, s, &k, &vv, r);
          return true;
        }
      }
      break;
    case OT_CLASS: {
      SQObjectPtr cur;
      if (_class(self)->get(key, cur)) {
        _class(self)->newSlot(v->_ss, key, val, false);
        return true;
      }
      break;
    }
    case OT_USERDATA: {
      SQObjectPtr fn;
      if (!raw && getMetaMethod(v, self, MT_SET, fn)) {
        SQObjectPtr s(self), k(key), vv(val), r;
        callMM(v, fn, s, &k, &vv, r);
        return true;
      }
      break;
    }
    default:
      break;
  }
  if (raise) sq_raise_idx(v, key);
  return false;
}

void sq_vm_newslot(SQVM *v, const SQObject &self, const SQObject &key, const SQObject &val, bool isStatic, bool raw) {
  if (key._type == OT_NULL) sq_raisef(v, "null cannot be used as index");
  switch (self._type) {
    case OT_TABLE: {
      SQTable *t = _table(self);
      if (!raw && t->_delegate && !t->find(key)) {
        SQObjectPtr fn;
        if (getDelegateMM(v, t->_delegate, MT_NEWSLOT, fn)) {
          SQObjectPtr s(self), k(key), vv(val), r;
          callMM(v, fn, s, &k, &vv, r);
          return;
        }
      }
      t->newSlot(key, val);
      return;
    }
    case OT_CLASS:
      if (!_class(self)->newSlot(v->_ss, key, val, isStatic)) {
        if (_class(self)->_locked) sq_raisef(v, "trying to modify a class that has already been instantiated");
        sq_raisef(v, "cannot add member");
      }
      return;
    case OT_INSTANCE: {
      SQObjectPtr fn;
      if (!raw && getMetaMethod(v, self, MT_NEWSLOT, fn)) {
        SQObjectPtr s(self), k(key), vv(val), r;
        callMM(v, fn, s, &k, &vv, r);
        return;
      }
      sq_raisef(v, "class instances do not support the new slot operator");
    }
    case OT_USERDATA: {
      SQObjectPtr fn;
      if (!raw && getMetaMethod(v, self, MT_NEWSLOT, fn)) {
        SQObjectPtr s(self), k(key), vv(val), r;
        callMM(v, fn, s, &k, &vv, r);
        return;
      }
      break;
    }
    default:
      break;
  }
  sq_raisef(v, "indexing %s with %s", tname(self), tname(key));
}

bool sq_vm_delete(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &removed, bool raw) {
  switch (self._type) {
    case OT_TABLE: {
      SQObjectPtr fn;
      if (!raw && _table(self)->_delegate && getDelegateMM(v, _table(self)->_delegate, MT_DELSLOT, fn)) {
        SQObjectPtr s(self), k(key);
        callMM(v, fn, s, &k, nullptr, removed);
        return true;
      }
      SQTable::Node *n = _table(self)->find(key);
      if (n) {
        removed = n->val;
        _table(self)->remove(key);
        return true;
      }
      sq_raise_idx(v, key);
    }
    case OT_INSTANCE: case OT_USERDATA: {
      SQObjectPtr fn;
      if (!raw && getMetaMethod(v, self, MT_DELSLOT, fn)) {
        SQObjectPtr s(self), k(key);
        callMM(v, fn, s, &k, nullptr, removed);
        return true;
      }
      break;
    }
    default:
      break;
  }
  sq_raisef(v, "cannot delete a slot from %s", tname(self));
}

// ---- conversions and comparisons ----

void sq_vm_tostring(SQVM *v, const SQObject &o, SQObjectPtr &res) {
  if (o._type == OT_TABLE || o._type == OT_INSTANCE || o._type == OT_USERDATA) {
    SQObjectPtr fn;
    if (getMetaMethod(v, o, MT_TOSTRING, fn)) {
      SQObjectPtr s(o);
      callMM(v, fn, s, nullptr, nullptr, res);
      if (res._type == OT_STRING) return;
    }
  }
  res = SQObjectPtr(OT_STRING, sq_printstring(v, o));
}

void sq_vm_typeof(SQVM *v, const SQObject &o, SQObjectPtr &res) {
  SQObjectPtr fn;
  if ((o._type == OT_INSTANCE || o._type == OT_TABLE || o._type == OT_USERDATA) && getMetaMethod(v, o, MT_TYPEOF, fn)) {
    SQObjectPtr s(o);
    callMM(v, fn, s, nullptr, nullptr, res);
    return;
  }
  res = SQObjectPtr(OT_STRING, sq_string(v->_ss, sq_typename(o._type)));
}

SQInteger sq_vm_compare(SQVM *v, const SQObject &a, const SQObject &b) {
  if (a._type == OT_INTEGER && b._type == OT_INTEGER)
    return a._unVal.nInteger < b._unVal.nInteger ? -1 : a._unVal.nInteger > b._unVal.nInteger ? 1 : 0;
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
    SQFloat x = sq_tofloat(a), y = sq_tofloat(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a._type == OT_STRING && b._type == OT_STRING) {
    int r = strcmp(_string(a)->_val, _string(b)->_val);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  SQObjectPtr fn;
  if (a._type == b._type && getMetaMethod(v, a, MT_CMP, fn)) {
    SQObjectPtr s(a), o(b), r;
    callMM(v, fn, s, &o, nullptr, r);
    if (r._type != OT_INTEGER) sq_raisef(v, "_cmp must return an integer");
    return r._unVal.nInteger;
  }
  if (a._type == b._type && a._type != OT_NULL && sq_rawequal(a, b)) return 0;
  sq_raisef(v, "comparison between '%s' and '%s'", tname(a), tname(b));
}

bool sq_vm_equal(SQVM *, const SQObject &a, const SQObject &b) {
  if (a._type == b._type) {
    if (a._type == OT_FLOAT) return a._unVal.fFloat == b._unVal.fFloat;
    if (a._type == OT_INTEGER || a._type == OT_BOOL) return a._unVal.nInteger == b._unVal.nInteger;
    if (a._type == OT_NULL) return true;
    return a._unVal.pUserPointer == b._unVal.pUserPointer;
  }
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) return sq_tofloat(a) == sq_tofloat(b);
  return false;
}

void sq_vm_clone(SQVM *v, const SQObject &o, SQObjectPtr &res) {
  SQSharedState *ss = v->_ss;
  switch (o._type) {
    case OT_TABLE: {
      res = SQObjectPtr(OT_TABLE, _table(o)->clone(ss));
      SQObjectPtr fn;
      if (getMetaMethod(v, res, MT_CLONED, fn)) {
        SQObjectPtr r, orig(o);
        callMM(v, fn, res, &orig, nullptr, r);
      }
      return;
    }
    case OT_ARRAY: res = SQObjectPtr(OT_ARRAY, _array(o)->clone(ss)); return;
    case OT_INSTANCE: {
      res = SQObjectPtr(OT_INSTANCE, _instance(o)->clone(ss));
      SQObjectPtr fn;
      if (getMetaMethod(v, res, MT_CLONED, fn)) {
        SQObjectPtr r, orig(o);
        callMM(v, fn, res, &orig, nullptr, r);
      }
      return;
    }
    case OT_CLOSURE: case OT_NATIVECLOSURE: case OT_CLASS: case OT_GENERATOR: case OT_THREAD: case OT_USERDATA:
      sq_raisef(v, "cannot clone %s", tname(o));
    default:
      res = o;
  }
}

// ---- arithmetic ----

static void concat(SQVM *v, const SQObject &a, const SQObject &b, SQObjectPtr &res) {
  SQObjectPtr sa, sb;
  if (a._type == OT_STRING) sa = a;
  else sq_vm_tostring(v, a, sa);
  if (b._type == OT_STRING) sb = b;
  else sq_vm_tostring(v, b, sb);
  SQInteger la = _string(sa)->_len, lb = _string(sb)->_len;
  if ((SQUnsignedInteger)la + (SQUnsignedInteger)lb > 0x3FFFFFFF) sq_raisef(v, "string too long");
  if (v->_steps >= 0) sq_vm_charge(v, (la + lb) >> 10);
  res = SQObjectPtr(OT_STRING, sq_string_concat(v->_ss, _string(sa), _string(sb)));
}

static const char opChars[] = {'+', '-', '*', '/', '%'};
static const SQMetaMethod opMM[] = {MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_MODULO};

// op: 0 add, 1 sub, 2 mul, 3 div, 4 mod.
static void arithSlow(SQVM *v, int op, const SQObject &a, const SQObject &b, SQObjectPtr &res) {
  if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
      SQInteger x = a._unVal.nInteger, y = b._unVal.nInteger;
      SQUnsignedInteger ux = (SQUnsignedInteger)x, uy = (SQUnsignedInteger)y;
      switch (op) {
        case 0: res.setInteger((SQInteger)(ux + uy)); return;
        case 1: res.setInteger((SQInteger)(ux - uy)); return;
        case 2: res.setInteger((SQInteger)(ux * uy)); return;
        case 3:
          if (y == 0) sq_raisef(v, "division by zero");
          res.setInteger(y == -1 ? (SQInteger)(0u - ux) : x / y);
          return;
        default:
          if (y == 0) sq_raisef(v, "modulo by zero");
          res.setInteger(y == -1 ? 0 : x % y);
          return;
      }
    }
    SQFloat x = sq_tofloat(a), y = sq_tofloat(b);
    switch (op) {
      case 0: res.setFloat(x + y); return;
      case 1: res.setFloat(x - y); return;
      case 2: res.setFloat(x * y); return;
      case 3: res.setFloat(x / y); return;
      default: res.setFloat(fmodf(x, y)); return;
    }
  }
  if (op == 0 && (a._type == OT_STRING || b._type == OT_STRING)) {
    SQObjectPtr r;
    concat(v, a, b, r);
    res = r;
    return;
  }
  SQObjectPtr fn;
  if (getMetaMethod(v, a, opMM[op], fn)) {
    SQObjectPtr s(a), o(b), r;
    callMM(v, fn, s, &o, nullptr, r);
    res = r;
    return;
  }
  sq_raisef(v, "arith op %c on between '%s' and '%s'", opChars[op], tname(a), tname(b));
}

// '==' with two integers inline.
static SQ_INLINE bool equalValues(SQVM *v, const SQObject &a, const SQObject &b) {
  if (a._type == OT_INTEGER && b._type == OT_INTEGER) return a._unVal.nInteger == b._unVal.nInteger;
  return sq_vm_equal(v, a, b);
}

// The result of a value compare instruction from the three-way result r.
static SQ_INLINE void setCompared(SQObjectPtr &dst, uint8_t op, SQInteger r) {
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
  SQObjectPtr aa = a, bb = b;
  return sq_vm_compare(v, aa, bb);
}

// arithSlow on copies of the operands (a metamethod may move the stack), into stack[dest].
static __attribute__((noinline)) void arithInto(SQVM *v, int op, const SQObject &a, const SQObject &b, SQInteger dest) {
  SQObjectPtr aa = a, bb = b, res;
  arithSlow(v, op, aa, bb, res);
  v->_stack[dest] = res;
}

static void bitwise(SQVM *v, uint8_t op, const SQObject &a, const SQObject &b, SQObjectPtr &res) {
  if (a._type != OT_INTEGER || b._type != OT_INTEGER)
    sq_raisef(v, "bitwise op between '%s' and '%s'", tname(a), tname(b));
  SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)b._unVal.nInteger;
  SQUnsignedInteger r;
  switch (op) {
    case OP_BAND: r = x & y; break;
    case OP_BOR: r = x | y; break;
    case OP_BXOR: r = x ^ y; break;
    case OP_SHL: r = x << (y & 31); break;
    case OP_SHR: r = (SQUnsignedInteger)(a._unVal.nInteger >> (y & 31)); break;
    default: r = x >> (y & 31); break;
  }
  res.setInteger((SQInteger)r);
}

// ---- calls ----

void sq_vm_charge(SQVM *v, SQInteger amount) {
  if (v->_steps < 0) return;
  v->_steps -= amount;
  if (v->_steps < 0) {
    v->_steps = 0;
    sq_raisef(v, "step limit reached");
  }
}

static inline void checkSteps(SQVM *v) {
  if (v->_steps >= 0) sq_vm_charge(v, 1);
}

static void callDebugHookAt(SQVM *v, SQInteger type);

// Pushes a frame for closure at stack[func] with nargs values from func+1; handles default
// parameters, vargv and generators. Returns the new frame, or null when the call finished at
// once (a generator was made; the result is in stack[target]).
static SQ_INLINE SQCallInfo *startScriptCall(SQVM *v, SQClosure *c, SQInteger func, SQInteger nargs, SQInteger target, bool root) {
  SQFunctionProto *f = c->_function;
  SQInteger base = func + 1;
  SQInteger np = f->_nparams;
  if (v->_steps >= 0) checkSteps(v);
  if ((SQInteger)v->_calls.size() >= SQ_MAX_CALL_DEPTH) sq_raisef(v, "stack overflow");
  if (base + f->_stacksize + 8 > v->_stacksize) v->growStack(base + f->_stacksize + 8);
  SQObjectPtr *stk = v->_stack;
  if (nargs != np) {
    SQInteger nd = c->nDefaults();
    if (nargs < np && nargs >= np - nd) {
      for (SQInteger i = nargs; i < np; i++) stk[base + i] = c->_defaultparams[i - (np - nd)];
      nargs = np;
    } else if (!(f->_varparams && nargs > np)) {
      sq_raisef(v, "wrong number of parameters");
    }
  }
  if (f->_varparams) {
    SQArray *va = SQArray::create(v->_ss, 0);
    SQObjectPtr vo(OT_ARRAY, va);
    for (SQInteger i = np; i < nargs; i++) {
      va->append(stk[base + i]);
      stk[base + i].null();
    }
    stk[base + np] = vo;
    nargs = np + 1;
  } else if (nargs > np) {
    nargs = np;
  }
  // Registers above the arguments may hold the caller's dead temporaries: every instruction
  // writes a register before reading it, and the return clears the whole frame.
  SQInteger end = base + f->_stacksize;
  if (f->_generator) {
    for (SQInteger i = base + nargs; i < end; i++) stk[i].null();
    SQGenerator *g = sq_new<SQGenerator>();
    SQObjectPtr go(OT_GENERATOR, g);
    sq_gc_link(v->_ss, g);
    g->_closure = sq_mkobj(OT_CLOSURE, c);
    g->_stack.resize((SQUnsignedInteger)f->_stacksize);
    for (SQInteger i = 0; i < f->_stacksize; i++) {
      g->_stack[i] = stk[base + i];
      stk[base + i].null();
    }
    g->_ip = f->_code._vals;
    if (target >= 0) stk[target] = go;
    return nullptr;
  }
  SQCallInfo &ci = v->_calls.push();
  ci.ip = f->_code._vals;
  ci.base = base;
  ci.closure = c;
  ci.literals = f->_literals._vals;
  ci.target = target;
  ci.ntraps = 0;
  ci.generator = nullptr;
  ci.root = root;
  ci.topAtCall = v->_top;
  v->_stackbase = base;
  if (end > v->_top) v->_top = end;
  if (SQ_UNLIKELY(v->_debugHookOn)) {
    callDebugHookAt(v, 'c');
    return &v->_calls.back();
  }
  return &ci;
}

static SQInteger typeMaskFromType(SQObjectType t) { return (SQInteger)(t & _RT_MASK); }

// Runs a native closure on stack[func .. func+nargs]; its result goes to `result`.
static void callNative(SQVM *v, SQNativeClosure *nc, SQInteger func, SQInteger nargs, SQObjectPtr &result) {
  if (nc->_nparamscheck != 0) {
    if ((nc->_nparamscheck > 0 && nargs != nc->_nparamscheck) ||
        (nc->_nparamscheck < 0 && nargs < -nc->_nparamscheck))
      sq_raisef(v, "wrong number of parameters");
  }
  SQInteger base = func + 1;
  for (SQUnsignedInteger i = 0; i < nc->_typecheck.size() && (SQInteger)i < nargs; i++) {
    SQInteger mask = nc->_typecheck[i];
    const SQObjectPtr &arg = v->_stack[base + i];
    if (mask != -1 && !(typeMaskFromType(arg._type) & mask)) {
      sq_raisef(v, "parameter %d has an invalid type '%s' ; expected: '%s'", (int)i, tname(arg), "valid type");
    }
  }
  if (v->_nnativecalls + 1 > SQ_MAX_NATIVE_CALLS) sq_raisef(v, "Native stack overflow");
  if (nc->_env._type == OT_WEAKREF && _weakref(nc->_env)->_obj._type != OT_NULL)
    v->_stack[base] = _weakref(nc->_env)->_obj;
  SQSaved saved = save(v);
  v->ensure((SQInteger)nc->_nouters + 8);
  v->_top = base + nargs;
  for (SQUnsignedInteger i = 0; i < nc->_nouters; i++) v->_stack[v->_top++] = nc->_outervalues[i];
  SQCallInfo &ci = v->_calls.push();
  ci.ip = nullptr;
  ci.base = base;
  ci.closure = nullptr;
  ci.literals = nullptr;
  ci.target = -1;
  ci.ntraps = 0;
  ci.generator = nullptr;
  ci.root = false;
  ci.topAtCall = func;
  v->_stackbase = base;
  v->_nnativecalls++;
  SQInteger r;
  try {
    r = nc->_function(v);
  } catch (...) {
    restore(v, SQSaved{saved.ncalls, func + 1, saved.stackbase, saved.nnative, saved.ntraps});
    throw;
  }
  if ((r > 0 || r == -666) && v->_top > base) result = v->_stack[v->_top - 1];
  else result.null();
  SQInteger ncallsNow = (SQInteger)v->_calls.size();
  if (ncallsNow > saved.ncalls) {
    while ((SQInteger)v->_calls.size() > saved.ncalls + 1) popFrame(v);
    v->_calls.pop_back();
  }
  if (v->_openouters && v->_openouters->_idx >= base) sq_vm_closeouters(v, base);
  clearTo(v, base);
  v->_stackbase = saved.stackbase;
  v->_nnativecalls = saved.nnative;
  if (r == -666) {  // sq_suspendvm
    v->_suspendRequested = true;
    v->_suspendValue = result;
    return;
  }
  if (r < 0) throw SQScriptError();  // the error is already in _lasterror
}

static void execute(SQVM *v, SQInteger entryDepth, bool raiseerror, bool throwAtOnce = false);

// Calls any callable at stack[func]; script closures run in a nested execute.
static void callValue(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result, bool raiseerror) {
  SQObjectPtr fn = v->_stack[func];
  switch (fn._type) {
    case OT_CLOSURE: {
      NativeDepth nd(v);
      SQInteger depth = (SQInteger)v->_calls.size();
      SQClosure *c = _closure(fn);
      if (c->_env._type == OT_WEAKREF && _weakref(c->_env)->_obj._type != OT_NULL)
        v->_stack[func + 1] = _weakref(c->_env)->_obj;
      if (!startScriptCall(v, c, func, nargs, func, true)) {
        result = v->_stack[func];
        return;
      }
      execute(v, depth, raiseerror);
      if (v->_state == THREAD_SUSPENDED && depth == 0) {
        result = v->_suspendValue;
        return;
      }
      result = v->_stack[func];
      return;
    }
    case OT_NATIVECLOSURE:
      callNative(v, _nativeclosure(fn), func, nargs, result);
      if (v->_suspendRequested) {  // only a call from a thread's script can suspend it
        v->_suspendRequested = false;
        v->_suspendValue.null();
        sq_raisef(v, "cannot suspend through native calls");
      }
      return;
    case OT_CLASS: {
      SQClass *cls = _class(fn);
      SQObjectPtr inst(OT_INSTANCE, cls->createInstance(v->_ss));
      if (cls->_constructoridx >= 0) {
        SQObjectPtr ctor = cls->_methods[cls->_constructoridx].val;
        v->_stack[func] = ctor;
        v->_stack[func + 1] = inst;
        SQObjectPtr ignored;
        callValue(v, func, nargs, ignored, raiseerror);
      }
      result = inst;
      return;
    }
    case OT_INSTANCE: case OT_TABLE: case OT_USERDATA: {
      SQObjectPtr mm;
      if (getMetaMethod(v, fn, MT_CALL, mm)) {
        // 'this' is the called object; the original 'this' and the arguments follow
        v->ensure(1);
        for (SQInteger i = func + nargs; i > func; i--) v->_stack[i + 1] = v->_stack[i];
        if (v->_top < func + nargs + 2) v->_top = func + nargs + 2;
        v->_stack[func] = mm;
        v->_stack[func + 1] = fn;
        callValue(v, func, nargs + 1, result, raiseerror);
        return;
      }
      break;
    }
    default:
      break;
  }
  sq_raisef(v, "attempt to call '%s'", tname(fn));
}

void sq_vm_callraise(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result) {
  callValue(v, func, nargs, result, true);
  // the callee's values are gone; drop the function slot too
  clearTo(v, func);
}

void sq_vm_reporterror(SQVM *v) {
  if (v->_traps.size() == 0 || v->_ss->_notifyallexceptions) sq_vm_callerrorhandler(v);
}

bool sq_vm_callerrorhandler(SQVM *v) {
  if (v->_errorReported || v->_errorhandler._type == OT_NULL) return false;
  v->_errorReported = true;
  SQObjectPtr h = v->_errorhandler, err = v->_lasterror;
  SQSaved s = save(v);
  try {
    SQInteger func = v->_top;
    v->ensure(3);
    v->_stack[v->_top++] = h;
    v->_stack[v->_top++] = v->_roottable;
    v->_stack[v->_top++] = err;
    SQObjectPtr r;
    callValue(v, func, 2, r, false);
  } catch (SQScriptError &) {
  }
  restore(v, s);
  v->_lasterror = err;
  return true;
}

bool sq_vm_call(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result, bool raiseerror) {
  SQSaved s = save(v);
  s.top = func;
  try {
    callValue(v, func, nargs, result, raiseerror);
  } catch (SQScriptError &) {
    if (raiseerror) sq_vm_reporterror(v);
    restore(v, s);
    return false;
  } catch (...) {
    restore(v, s);
    throw;
  }
  if (v->_state != THREAD_SUSPENDED) clearTo(v, func);
  return true;
}

// ---- generators ----

static void resumeGeneratorFrame(SQVM *v, SQGenerator *g, SQInteger target, bool root) {
  if (g->_state == GEN_DEAD) sq_raisef(v, "resuming dead generator");
  if (g->_state == GEN_RUNNING) sq_raisef(v, "resuming active generator");
  SQClosure *c = _closure(g->_closure);
  SQInteger n = (SQInteger)g->_stack.size();
  if ((SQInteger)v->_calls.size() >= SQ_MAX_CALL_DEPTH) sq_raisef(v, "stack overflow");
  SQInteger func = v->_top;
  v->ensure(n + 9);
  v->_stack[func] = g->_closure;  // keeps the closure alive below the frame
  SQInteger base = func + 1;
  for (SQInteger i = 0; i < n; i++) {
    v->_stack[base + i] = g->_stack[i];
    g->_stack[i].null();
  }
  unparkOuters(v, g, base);
  SQCallInfo ci;
  ci.ip = g->_ip;
  ci.base = base;
  ci.closure = c;
  ci.literals = c->_function->_literals._vals;
  ci.target = target;
  ci.ntraps = (SQInteger)g->_traps.size();
  ci.generator = g;
  ci.root = root;
  ci.topAtCall = func;
  SQInteger depth = (SQInteger)v->_calls.size();
  for (SQUnsignedInteger i = 0; i < g->_traps.size(); i++)
    v->_traps.push_back(SQExceptionTrap{depth, base + g->_traps[i].reg, g->_traps[i].ip});
  g->_traps.resize(0);
  v->_calls.push_back(ci);
  v->_stackbase = base;
  v->_top = base + n;
  g->_state = GEN_RUNNING;
  if (v->_debugHookOn) callDebugHookAt(v, 'c');
}

bool sq_vm_resume_generator(SQVM *v, SQGenerator *g, SQObjectPtr &result) {
  SQObjectPtr keep(OT_GENERATOR, g);
  NativeDepth nd(v);
  SQInteger func = v->_top;
  v->ensure(1);
  v->_top++;  // result slot
  SQInteger depth = (SQInteger)v->_calls.size();
  resumeGeneratorFrame(v, g, func, true);
  execute(v, depth, true);
  result = v->_stack[func];
  clearTo(v, func);
  return g->_state != GEN_DEAD;
}

// ---- foreach ----

// Advances iteration: returns 0 at the end, else sets key and val.
SQInteger sq_vm_foreach(SQVM *v, const SQObject &o, SQObjectPtr &iter, SQObjectPtr &key, SQObjectPtr &val) {
  switch (o._type) {
    case OT_TABLE: {
      SQInteger pos = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      SQInteger np = _table(o)->next(pos, key, val);
      if (np < 0) return 0;
      iter.setInteger(np);
      return 1;
    }
    case OT_ARRAY: {
      SQInteger i = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      if (i >= _array(o)->size()) return 0;
      key.setInteger(i);
      val = _array(o)->_values[i];
      iter.setInteger(i + 1);
      return 1;
    }
    case OT_STRING: {
      SQInteger i = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      if (i >= _string(o)->_len) return 0;
      key.setInteger(i);
      val.setInteger((unsigned char)_string(o)->_val[i]);
      iter.setInteger(i + 1);
      return 1;
    }
    case OT_CLASS: {
      SQInteger pos = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      SQObjectPtr mv;
      SQInteger np = _class(o)->_members->next(pos, key, mv);
      if (np < 0) return 0;
      _class(o)->get(key, val);
      iter.setInteger(np);
      return 1;
    }
    case OT_INSTANCE: case OT_USERDATA: {
      SQObjectPtr fn;
      if (getMetaMethod(v, o, MT_NEXTI, fn)) {
        SQObjectPtr s(o), it(iter), r;
        callMM(v, fn, s, &it, nullptr, r);
        if (r._type == OT_NULL) return 0;
        key = r;
        iter = r;
        sq_vm_get(v, o, r, val, false, true);
        return 1;
      }
      if (o._type == OT_INSTANCE) {
        SQInteger pos = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
        SQObjectPtr mv;
        SQInteger np = _instance(o)->_class->_members->next(pos, key, mv);
        if (np < 0) return 0;
        _instance(o)->get(key, val);
        iter.setInteger(np);
        return 1;
      }
      break;
    }
    case OT_GENERATOR: {
      SQGenerator *g = _generator(o);
      if (g->_state == GEN_DEAD) return 0;
      SQInteger i = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      SQObjectPtr r;
      if (!sq_vm_resume_generator(v, g, r)) return 0;
      key.setInteger(i);
      val = r;
      iter.setInteger(i + 1);
      return 1;
    }
    default:
      break;
  }
  sq_raisef(v, "cannot iterate %s", tname(o));
}

// Debug hook event of the top script frame: 'l' line, 'c' call, 'r' return. A native hook,
// or a script function called with (event, source, line, function name). The hook runs with
// events off; its own errors are dropped and the program's last error is kept.
static void callDebugHook(SQVM *v, SQInteger type, SQInteger line) {
  SQFunctionProto *f = v->_calls.back().closure->_function;
  const SQChar *src = f->_sourcename._type == OT_STRING ? _string(f->_sourcename)->_val : "unknown";
  const SQChar *name = f->_name._type == OT_STRING ? _string(f->_name)->_val : "unknown";
  struct Guard {
    SQVM *v;
    SQObjectPtr lasterror;
    bool reported;
    explicit Guard(SQVM *vm) : v(vm), lasterror(vm->_lasterror), reported(vm->_errorReported) {
      v->_inDebugHook = true;
      v->_debugHookOn = false;
    }
    ~Guard() {
      v->_inDebugHook = false;
      v->refreshDebugHook();
      v->_lasterror = lasterror;
      v->_errorReported = reported;
    }
  } guard(v);
  if (v->_nativedebughook) {
    v->_nativedebughook(v, type, src, line, name);
    return;
  }
  SQInteger func = v->_top;
  v->ensure(6);
  v->_stack[v->_top++] = v->_debughook;
  v->_stack[v->_top++] = v->_roottable;
  v->_stack[v->_top++] = SQObjectPtr(type);
  v->_stack[v->_top++] = SQObjectPtr(OT_STRING, sq_string(v->_ss, src));
  v->_stack[v->_top++] = SQObjectPtr(line);
  v->_stack[v->_top++] = SQObjectPtr(OT_STRING, sq_string(v->_ss, name));
  SQObjectPtr ignored;
  try {
    callValue(v, func, 5, ignored, false);
  } catch (SQScriptError &) {
  }
  if (v->_top > func) clearTo(v, func);
}

// Call and return events report the frame's current line.
static void __attribute__((noinline)) callDebugHookAt(SQVM *v, SQInteger type) {
  callDebugHook(v, type, sq_vm_line(v, 0));
}

// ---- the interpreter loop ----

// Slot of a string-keyed member of a table or instance, or null.
static inline const SQObject *memberSlot(const SQObject &self, const SQObject &key) {
  if (key._type != OT_STRING) return nullptr;
  if (self._type == OT_TABLE) {
    SQTable::Node *n = _table(self)->findString(_string(key));
    return n ? &n->val : nullptr;
  }
  if (self._type == OT_INSTANCE) {
    SQInstance *i = _instance(self);
    SQTable::Node *n = i->_class->_members->findString(_string(key));
    if (!n) return nullptr;
    SQInteger idx = n->val._unVal.nInteger >> 2;
    return (n->val._unVal.nInteger & 3) == MEMBER_FIELD ? &i->_values[idx] : &i->_class->_methods[idx].val;
  }
  return nullptr;
}

// Slot of a string-keyed method: a member, or for strings and arrays (whose string keys go
// straight to their default delegate) the delegate's entry.
static inline const SQObject *methodSlot(SQVM *v, const SQObject &self, const SQObject &key) {
  if (key._type != OT_STRING) return nullptr;
  const SQObjectPtr *del;
  switch (self._type) {
    case OT_TABLE: case OT_INSTANCE: return memberSlot(self, key);
    case OT_STRING: del = &v->_ss->_string_delegate; break;
    case OT_ARRAY: del = &v->_ss->_array_delegate; break;
    default: return nullptr;
  }
  if (del->_type != OT_TABLE) return nullptr;
  SQTable::Node *n = _table(*del)->findString(_string(key));
  return n ? &n->val : nullptr;
}

#define CASE(op) \
  case op:       \
  L_##op
#define SQ_OP_LABEL(n) &&L_OP_##n,
#define R(i) (stk[i])
#define K(i) (ci->literals[i])
#define RELOAD()                                   \
  do {                                             \
    ci = &v->_calls.back();                        \
    stk = v->_stack + ci->base;                    \
    ip = ci->ip;                                   \
  } while (0)
#define SAVEIP() (ci->ip = ip)
// Jumps by x; a jump back (a loop's next iteration) charges the step budget.
#define JUMP(x)                                  \
  do {                                           \
    if ((x) < 0 && SQ_UNLIKELY(v->_steps >= 0)) { \
      SAVEIP();                                  \
      checkSteps(v);                             \
    }                                            \
    ip += (x);                                   \
  } while (0)


// Runs frames until the frame at index entryDepth returns. throwAtOnce: raise _lasterror where
// the top frame stands before running it.
static void execute(SQVM *v, SQInteger entryDepth, bool raiseerror, bool throwAtOnce) {
  SQSaved entry = save(v);
  entry.ncalls = entryDepth;
  entry.top = v->_calls[entryDepth].base - 1;
  // traps of the frames this execute runs (a resumed generator brings its own) are not outer traps
  SQInteger entryTraps = (SQInteger)v->_traps.size();
  while (entryTraps > 0 && v->_traps[entryTraps - 1].calldepth >= entryDepth) entryTraps--;
  entry.ntraps = entryTraps;
  for (;;) {
    try {
      SQCallInfo *ci;
      SQObjectPtr *stk;
      const SQInstruction *ip;
      static void *const dispatch[OP_COUNT] = {SQ_OPCODES(SQ_OP_LABEL)};
      RELOAD();
      if (throwAtOnce) {
        throwAtOnce = false;
        throw SQScriptError();
      }
      for (;;) {
        const SQInstruction in = *ip++;
        // Dispatch through a table of handler addresses: no range check and no switch table.
        // Code holds only known opcodes (compiled, or checked on load).
        goto *dispatch[in.op];
        switch (in.op) {
          CASE(OP_NOP): break;
          CASE(OP_LOADNULL):
            for (int32_t i = 0; i < in.x; i++) R(in.a + i).null();
            break;
          CASE(OP_LOADINT): R(in.a).setInteger(in.x); break;
          CASE(OP_LOADFLOAT): {
            SQFloat f;
            memcpy(&f, &in.x, 4);
            R(in.a).setFloat(f);
            break;
          }
          CASE(OP_LOADBOOL): R(in.a).setBool(in.x != 0); break;
          CASE(OP_LOADK): R(in.a) = K(in.x); break;
          CASE(OP_MOVE): R(in.a) = R(in.b); break;
          CASE(OP_GETOUTER): R(in.a) = _outer(ci->closure->_outervalues[in.x])->ref(); break;
          CASE(OP_SETOUTER): _outer(ci->closure->_outervalues[in.x])->ref() = R(in.b); break;
          CASE(OP_LOADROOT): R(in.a) = v->_roottable; break;
          CASE(OP_GETBASE):
            if (ci->closure->_base) R(in.a) = sq_mkobj(OT_CLASS, ci->closure->_base);
            else R(in.a).null();
            break;
          CASE(OP_GETG): {
            const SQObject &key = K(in.x);
            const SQObjectPtr &self = R(0);
            if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->findString(_string(key));
              if (n) {
                R(in.a) = n->val;
                derefWeak(R(in.a));
                break;
              }
            } else if (self._type == OT_INSTANCE) {
              SQTable::Node *n = _instance(self)->_class->_members->findString(_string(key));
              if (n) {
                SQInteger idx = n->val._unVal.nInteger >> 2;
                R(in.a) = (n->val._unVal.nInteger & 3) == MEMBER_FIELD ? _instance(self)->_values[idx]
                                                                     : _instance(self)->_class->_methods[idx].val;
                derefWeak(R(in.a));
                break;
              }
            }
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
          CASE(OP_SETG): {
            const SQObject &key = K(in.x);
            const SQObjectPtr &self = R(0);
            if (self._type == OT_INSTANCE) {
              if (_instance(self)->set(key, R(in.b))) break;
            } else if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->findString(_string(key));
              if (n) {
                n->val = R(in.b);
                break;
              }
            }
            SAVEIP();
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
              if ((SQUnsignedInteger)key._unVal.nInteger < a->_values.size()) {
                R(in.a) = a->_values[key._unVal.nInteger];
                derefWeak(R(in.a));
                break;
              }
            } else if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->find(key);
              if (n) {
                R(in.a) = n->val;
                derefWeak(R(in.a));
                break;
              }
            }
            SAVEIP();
            SQObjectPtr s = self, k = key, tmp;
            sq_vm_get(v, s, k, tmp, false, true);
            RELOAD();
            R(in.a) = tmp;
            break;
          }
          CASE(OP_GETK): {
            const SQObjectPtr &self = R(in.b);
            const SQObject &key = K(in.x);
            if (self._type == OT_TABLE) {
              if (key._type == OT_STRING) {
                SQTable::Node *n = _table(self)->findString(_string(key));
                if (n) {
                  R(in.a) = n->val;
                derefWeak(R(in.a));
                  break;
                }
              }
            } else if (self._type == OT_INSTANCE) {
              const SQObject *found = memberSlot(self, key);
              if (found) {
                R(in.a) = *found;
                derefWeak(R(in.a));
                break;
              }
            } else if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
              SQArray *a = _array(self);
              if ((SQUnsignedInteger)key._unVal.nInteger < a->_values.size()) {
                R(in.a) = a->_values[key._unVal.nInteger];
                derefWeak(R(in.a));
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
              if ((SQUnsignedInteger)key._unVal.nInteger < a->_values.size()) {
                a->_values[key._unVal.nInteger] = R(in.c);
                break;
              }
            } else if (self._type == OT_TABLE) {
              SQTable::Node *n = _table(self)->find(key);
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
            } else if (self._type == OT_INSTANCE) {
              if (_instance(self)->set(key, R(in.c))) break;
            }
            SAVEIP();
            SQObjectPtr s = self, val = R(in.c);
            sq_vm_set(v, s, key, val, false, true);
            RELOAD();
            break;
          }
          CASE(OP_NEWSLOT): {
            SAVEIP();
            SQObjectPtr self = R(in.a), key = R(in.b), val = R(in.c);
            sq_vm_newslot(v, self, key, val, (in.x & 1) != 0, false);
            RELOAD();
            SQInteger attr = (in.x >> 1) - 1;
            if (attr >= 0 && self._type == OT_CLASS) _class(self)->setAttributes(key, R(attr));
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
#define ARITH_RK(OPC, OPK, IDX, EXPR) \
  ARITH(OPC, R(in.c), IDX, EXPR, EXPR) \
  ARITH(OPK, K(in.x), IDX, EXPR, EXPR)
          ARITH_RK(OP_ADD, OP_ADDK, 0, x + y)
          ARITH_RK(OP_SUB, OP_SUBK, 1, x - y)
          ARITH_RK(OP_MUL, OP_MULK, 2, x * y)
#undef ARITH_RK
#undef ARITH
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
          CASE(OP_INCL): {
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
            arithInto(v, 0, a, SQObjectPtr((SQInteger)in.x), ci->base + in.a);
            RELOAD();
            break;
          }
          CASE(OP_BAND): CASE(OP_BOR): CASE(OP_BXOR): CASE(OP_SHL): CASE(OP_SHR): CASE(OP_USHR):
          CASE(OP_BANDK): CASE(OP_BORK): CASE(OP_BXORK): CASE(OP_SHLK): CASE(OP_SHRK): CASE(OP_USHRK): {
            const bool lit = in.op >= OP_BANDK;
            const uint8_t op = lit ? (uint8_t)(in.op - OP_BANDK + OP_BAND) : in.op;
            const SQObject &a = R(in.b), &b = lit ? (const SQObject &)K(in.x) : (const SQObject &)R(in.c);
            if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
              SQUnsignedInteger x = (SQUnsignedInteger)a._unVal.nInteger, y = (SQUnsignedInteger)b._unVal.nInteger, r;
              switch (op) {
                case OP_BAND: r = x & y; break;
                case OP_BOR: r = x | y; break;
                case OP_BXOR: r = x ^ y; break;
                case OP_SHL: r = x << (y & 31); break;
                case OP_SHR: r = (SQUnsignedInteger)(a._unVal.nInteger >> (y & 31)); break;
                default: r = x >> (y & 31); break;
              }
              R(in.a).setInteger((SQInteger)r);
              break;
            }
            SAVEIP();
            SQObjectPtr res;
            bitwise(v, op, a, b, res);
            R(in.a) = res;
            break;
          }
          CASE(OP_NEG): {
            const SQObjectPtr &a = R(in.b);
            if (a._type == OT_INTEGER) {
              R(in.a).setInteger((SQInteger)(0u - (SQUnsignedInteger)a._unVal.nInteger));
              break;
            }
            if (a._type == OT_FLOAT) {
              R(in.a).setFloat(-a._unVal.fFloat);
              break;
            }
            SAVEIP();
            SQObjectPtr fn, s = a, res;
            if (!getMetaMethod(v, s, MT_UNM, fn)) sq_raisef(v, "attempt to negate a %s", tname(s));
            callMM(v, fn, s, nullptr, nullptr, res);
            RELOAD();
            R(in.a) = res;
            break;
          }
          CASE(OP_NOT): R(in.a).setBool(sq_isfalse(R(in.b))); break;
          CASE(OP_BNOT): {
            const SQObjectPtr &a = R(in.b);
            if (a._type != OT_INTEGER) {
              SAVEIP();
              sq_raisef(v, "attempt to perform a bitwise op on a %s", tname(a));
            }
            R(in.a).setInteger(~a._unVal.nInteger);
            break;
          }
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
          CASE(OP_LTK): CASE(OP_LEK): CASE(OP_GTK): CASE(OP_GEK): COMPARE(K(in.c))
          CASE(OP_EQK): R(in.a).setBool(equalValues(v, R(in.b), K(in.c))); break;
          CASE(OP_NEK): R(in.a).setBool(!equalValues(v, R(in.b), K(in.c))); break;
          CASE(OP_LT): CASE(OP_LE): CASE(OP_GT): CASE(OP_GE): CASE(OP_CMP3): COMPARE(R(in.c))
#undef COMPARE
          CASE(OP_JMP): JUMP(in.x); break;
          CASE(OP_JZ):
            if (sq_isfalse(R(in.a))) JUMP(in.x);
            break;
          CASE(OP_JNZ):
            if (!sq_isfalse(R(in.a))) JUMP(in.x);
            break;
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
          CASE(OP_FORLT): {
            SQObjectPtr &a = R(in.a);
            if (SQ_LIKELY(a._type == OT_INTEGER)) {
              a._unVal.nInteger = (SQInteger)((SQUnsignedInteger)a._unVal.nInteger + 1u);
            } else if (a._type == OT_FLOAT) {
              a._unVal.fFloat += 1.0f;
            } else {
              SAVEIP();
              arithInto(v, 0, a, SQObjectPtr((SQInteger)1), ci->base + in.a);
              RELOAD();
            }
          }
          JCMP_BODY(<)
#undef JCMP_BODY
#undef JCMP
          CASE(OP_PREPCALL): CASE(OP_PREPCALLK): {
            const SQObject &key = in.op == OP_PREPCALLK ? (const SQObject &)K(in.x) : (const SQObject &)R(in.c);
            const SQObject *found = methodSlot(v, R(in.b), key);
            if (found && found->_type != OT_WEAKREF) {
              // 'this' first: it keeps the object owning *found alive when R(a) was the object
              if (in.a + 1 != in.b) R(in.a + 1) = R(in.b);
              R(in.a) = *found;
              break;
            }
            SQObjectPtr self = R(in.b);
            SAVEIP();
            SQObjectPtr k = key, tmp;
            sq_vm_get(v, self, k, tmp, false, true);
            RELOAD();
            derefWeak(tmp);
            R(in.a) = tmp;
            R(in.a + 1) = self;
            break;
          }
          CASE(OP_TAILCALL): {
            const SQObjectPtr &fn = R(in.b);
            if (fn._type == OT_CLOSURE && !_closure(fn)->_function->_generator && !ci->generator && ci->ntraps == 0) {
              SAVEIP();
              if (v->_debugHookOn) {  // the replaced frame returns
                callDebugHookAt(v, 'r');
                RELOAD();
              }
              SQClosure *c = _closure(R(in.b));
              if (c->_env._type == OT_WEAKREF && _weakref(c->_env)->_obj._type != OT_NULL)
                R(in.b + 1) = _weakref(c->_env)->_obj;
              SQCallInfo fr = *ci;
              sq_vm_closeouters(v, fr.base);
              SQInteger func = fr.base - 1;
              for (SQInteger i = 0; i <= in.c; i++) v->_stack[func + i] = v->_stack[fr.base + in.b + i];
              clearTo(v, func + in.c + 1);
              v->_calls.pop_back();
              SQObjectPtr keep = v->_stack[func];
              startScriptCall(v, _closure(keep), func, in.c, fr.target, fr.root);
              v->_calls.back().topAtCall = fr.topAtCall;
              RELOAD();
              break;
            }
          }
          // fall through: an ordinary call
          [[fallthrough]];
          CASE(OP_CALL): {
            SQInteger func = ci->base + in.b;
            SQInteger target = ci->base + in.a;
            const SQObjectPtr &fn = R(in.b);
            SAVEIP();
            if (fn._type == OT_CLOSURE) {
              SQClosure *c = _closure(fn);
              if (c->_env._type == OT_WEAKREF && _weakref(c->_env)->_obj._type != OT_NULL)
                R(in.b + 1) = _weakref(c->_env)->_obj;
              SQCallInfo *callee = startScriptCall(v, c, func, in.c, target, false);
              if (callee) {
                ci = callee;
                stk = v->_stack + ci->base;
                ip = ci->ip;
                break;
              }
              RELOAD();
              break;
            }
            SQObjectPtr res;
            if (fn._type == OT_NATIVECLOSURE) {
              SQNativeClosure *nc = _nativeclosure(fn);
              callNative(v, nc, func, in.c, res);
              if (v->_suspendRequested) {
                v->_suspendRequested = false;
                if (entryDepth != 0 || v == v->_ss->_rootvm) {
                  v->_suspendValue.null();
                  sq_raisef(v, "cannot suspend through native calls");
                }
                RELOAD();
                v->_top = ci->base + ci->closure->_function->_stacksize;  // the host's pushes go above the frame
                v->_suspendTarget = target;
                v->_state = THREAD_SUSPENDED;
                return;  // the thread's frames stay; wakeup continues here
              }
            } else {
              callValue(v, func, in.c, res, raiseerror);
            }
            RELOAD();
            v->_stackbase = ci->base;
            v->_top = ci->base + ci->closure->_function->_stacksize;
            v->_stack[target] = res;
            break;
          }
          CASE(OP_RETURN):
            if (SQ_UNLIKELY(v->_debugHookOn)) {
              SAVEIP();
              callDebugHookAt(v, 'r');
              RELOAD();
            }
            if (!ci->root && !ci->generator && ci->ntraps == 0) {  // plain return to a script caller
              SQInteger base = ci->base, target = ci->target, top = ci->topAtCall;
              // outers close first: the returned local may be captured and must keep its value
              if (v->_openouters && v->_openouters->_idx >= base) sq_vm_closeouters(v, base);
              SQObject val;  // moved out of the dying frame, no count change
              val._type = OT_NULL;
              val._unVal.raw = 0;
              if (in.c) {
                sq_objcopy(val, R(in.a));
                R(in.a)._type = OT_NULL;
                R(in.a)._unVal.raw = 0;
              }
              v->_calls.pop_back();
              clearTo(v, base);
              SQObjectPtr &dest = v->_stack[target];
              SQObjectType oldType = dest._type;
              SQObjectValue oldVal = dest._unVal;
              sq_objcopy(dest, val);
              sq_objrelease(oldType, oldVal);
              RELOAD();  // the calling script frame
              v->_stackbase = ci->base;
              v->_top = top;
              break;
            }
            [[fallthrough]];
          CASE(OP_YIELD): {
            if (v->_debugHookOn && in.op == OP_YIELD) {  // leaves the frame like a return
              SAVEIP();
              callDebugHookAt(v, 'r');
              RELOAD();
            }
            SQObjectPtr val;
            if (in.c) val = R(in.a);
            SQCallInfo fr = *ci;
            SQInteger n = fr.closure->_function->_stacksize;
            if (in.op == OP_YIELD) {
              SQGenerator *g = fr.generator;
              if (!g) sq_raisef(v, "yield outside a generator");  // a generator function called plainly
              parkOuters(v, g, fr.base);
              g->_stack.resize((SQUnsignedInteger)n);
              for (SQInteger i = 0; i < n; i++) {
                g->_stack[i] = v->_stack[fr.base + i];
              }
              for (SQUnsignedInteger i = 0; i < g->_outers.size(); i++) g->_stack[_outer(g->_outers[i])->_idx].null();
              g->_ip = ip;
              SQInteger ntr = fr.ntraps;
              for (SQInteger i = (SQInteger)v->_traps.size() - ntr; i < (SQInteger)v->_traps.size(); i++) {
                SQGenerator::Trap t{v->_traps[i].reg - fr.base, v->_traps[i].ip};
                g->_traps.push_back(t);
              }
              for (SQInteger i = 0; i < ntr; i++) v->_traps.pop_back();
              g->_state = GEN_SUSPENDED;
              fr.generator = nullptr;
            } else {
              if (v->_openouters && v->_openouters->_idx >= fr.base) sq_vm_closeouters(v, fr.base);
              for (SQInteger i = 0; i < fr.ntraps; i++) v->_traps.pop_back();
              if (fr.generator) fr.generator->_state = GEN_DEAD;
            }
            v->_calls.pop_back();
            clearTo(v, fr.base);
            if (fr.target >= 0) v->_stack[fr.target] = val;
            if (fr.root) {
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
              return;
            }
            RELOAD();
            v->_stackbase = ci->base;
            v->_top = ci->base + ci->closure->_function->_stacksize;
            break;
          }
          CASE(OP_CLOSURE): {
            SQFunctionProto *f = _funcproto(ci->closure->_function->_functions[in.x]);
            SQClosure *c = SQClosure::create(v->_ss, f);
            SQObjectPtr co(OT_CLOSURE, c);
            for (SQUnsignedInteger i = 0; i < f->_outers.size(); i++) {
              const SQOuterInfo &oi = f->_outers[i];
              if (oi.fromOuter) c->_outervalues[i] = ci->closure->_outervalues[oi.src];
              else c->_outervalues[i] = sq_mkobj(OT_OUTER, findOuter(v, ci->base + oi.src));
            }
            for (SQUnsignedInteger i = 0; i < f->_defaultparams.size(); i++)
              c->_defaultparams[i] = R(f->_defaultparams[i]);
            R(in.a) = co;
            break;
          }
          CASE(OP_NEWTABLE): R(in.a) = SQObjectPtr(OT_TABLE, SQTable::create(v->_ss, (SQUnsignedInteger)in.x)); break;
          CASE(OP_NEWARRAY): {
            SQArray *a = SQArray::create(v->_ss, 0);
            R(in.a) = SQObjectPtr(OT_ARRAY, a);
            a->_values.reserve((SQUnsignedInteger)in.x);
            break;
          }
          CASE(OP_APPEND): _array(R(in.a))->append(R(in.b)); break;
          CASE(OP_NEWCLASS): {
            SAVEIP();
            SQClass *base = nullptr;
            if (in.b != SQ_NOREG) {
              if (R(in.b)._type != OT_CLASS) sq_raisef(v, "trying to inherit from a %s", tname(R(in.b)));
              base = _class(R(in.b));
            }
            SQClass *c = SQClass::create(v->_ss, base);
            SQObjectPtr co(OT_CLASS, c);
            if (in.c != SQ_NOREG) c->_attributes = R(in.c);
            if (base && base->_metamethods[MT_INHERITED]._type != OT_NULL) {
              SQObjectPtr fn = base->_metamethods[MT_INHERITED], attrs = c->_attributes, r;
              callMM(v, fn, co, &attrs, nullptr, r);
              RELOAD();
            }
            R(in.a) = co;
            break;
          }
          CASE(OP_PREPFOREACH): R(in.a + 1).null(); break;
          CASE(OP_FOREACH): {
            const SQObjectPtr &c = R(in.a);
            if (c._type == OT_ARRAY) {  // fast path
              SQObjectPtr &it = R(in.a + 1);
              SQInteger i = it._type == OT_INTEGER ? it._unVal.nInteger : 0;
              SQArray *a = _array(c);
              if ((SQUnsignedInteger)i >= a->_values.size()) {
                ip += in.x;
                break;
              }
              R(in.a + 2).setInteger(i);
              R(in.a + 3) = a->_values[i];
              it.setInteger(i + 1);
              break;
            }
            SAVEIP();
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
            if (R(in.b)._type != OT_GENERATOR) sq_raisef(v, "trying to resume a '%s',only genenerator can be resumed", tname(R(in.b)));
            SQObjectPtr g = R(in.b), res;
            sq_vm_resume_generator(v, _generator(g), res);
            RELOAD();
            R(in.a) = res;
            break;
          }
          CASE(OP_PUSHTRAP): {
            v->_traps.push_back(SQExceptionTrap{(SQInteger)v->_calls.size() - 1, ci->base + in.a, ip + in.x});
            ci->ntraps++;
            break;
          }
          CASE(OP_POPTRAP):
            for (int32_t i = 0; i < in.x; i++) {
              v->_traps.pop_back();
              ci->ntraps--;
            }
            break;
          CASE(OP_THROW): {
            SAVEIP();
            SQObjectPtr e = R(in.a);
            sq_raise(v, e);
          }
          CASE(OP_INSTANCEOF): {
            const SQObjectPtr &a = R(in.b), &b = R(in.c);
            if (b._type != OT_CLASS) {
              SAVEIP();
              sq_raisef(v, "cannot apply instanceof between a %s and a %s", tname(a), tname(b));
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
          CASE(OP_IN): {
            SAVEIP();
            SQObjectPtr key = R(in.b), o = R(in.c), tmp;
            bool found = sq_vm_get(v, o, key, tmp, false, false);
            RELOAD();
            R(in.a).setBool(found);
            break;
          }
          CASE(OP_CLOSE): sq_vm_closeouters(v, ci->base + in.a); break;
          CASE(OP_LINE):
            if (v->_debugHookOn) {
              SAVEIP();
              callDebugHook(v, 'l', in.x);
              RELOAD();
            }
            break;
          default:
            sq_raisef(v, "invalid instruction");
        }
      }
    } catch (SQScriptError &) {
      if (raiseerror) sq_vm_reporterror(v);  // here the failing frame is still there
      if ((SQInteger)v->_traps.size() > entryTraps && v->_steps != 0) {
        SQExceptionTrap t = v->_traps.back();
        v->_traps.pop_back();
        while ((SQInteger)v->_calls.size() - 1 > t.calldepth) popFrame(v);
        SQCallInfo &ci = v->_calls.back();
        ci.ntraps--;
        // drop traps of frames that were unwound
        while ((SQInteger)v->_traps.size() > entryTraps && v->_traps.back().calldepth > t.calldepth) v->_traps.pop_back();
        sq_vm_closeouters(v, t.reg);
        SQInteger ctop = ci.base + ci.closure->_function->_stacksize;
        clearTo(v, ctop);
        v->_stackbase = ci.base;
        v->_nnativecalls = entry.nnative;
        v->_stack[t.reg] = v->_lasterror;
        ci.ip = t.ip;
        continue;
      }
      restore(v, entry);
      throw;
    } catch (...) {
      restore(v, entry);
      throw;
    }
  }
}

// ---- threads ----

bool sq_vm_wakeup(SQVM *v, bool resumedret, bool retval, bool raiseerror, bool throwerror) {
  if (v->_state != THREAD_SUSPENDED) {
    sq_throwerror(v, "cannot resume a vm that is not running any code");
    return false;
  }
  SQObjectPtr wake;
  if (resumedret) {
    wake = v->top();
    v->pop();
  }
  if (v->_suspendTarget >= 0) v->_stack[v->_suspendTarget] = wake;
  v->_state = THREAD_RUNNING;
  SQInteger rootTarget = v->_calls[0].target;
  try {
    NativeDepth nd(v);
    execute(v, 0, raiseerror, throwerror);  // the thread's first frame is the root of its run
  } catch (SQScriptError &) {
    v->_state = THREAD_IDLE;
    if (raiseerror) sq_vm_reporterror(v);
    return false;
  }
  SQObjectPtr res;
  if (v->_state == THREAD_SUSPENDED) {
    res = v->_suspendValue;
  } else {
    v->_state = THREAD_IDLE;
    if (rootTarget >= 0) res = v->_stack[rootTarget];
    clearTo(v, rootTarget >= 0 ? rootTarget : 0);
  }
  if (retval) v->push(res);
  return true;
}

SQInteger sq_vm_line(SQVM *v, SQInteger level) {
  SQInteger idx = (SQInteger)v->_calls.size() - 1 - level;
  if (idx < 0) return -1;
  SQCallInfo &ci = v->_calls[idx];
  if (!ci.closure) return -1;
  SQFunctionProto *f = ci.closure->_function;
  SQInteger op = (SQInteger)(ci.ip - f->_code._vals) - 1;
  return f->lineOf(op < 0 ? 0 : op);
}

// ---- machine life ----

SQVM *sq_newvm(SQSharedState *ss, SQInteger stacksize) {
  SQVM *v = sq_new<SQVM>(ss);
  v->growStack(stacksize < 16 ? 16 : stacksize);
  return v;
}

void sq_vm_finish(SQVM *v) {
  while (!v->_calls.empty()) v->_calls.pop_back();
  v->_traps.resize(0);
  sq_vm_closeouters(v, 0);
  for (SQInteger i = 0; i < v->_stacksize; i++) v->_stack[i].null();
  v->_roottable.null();
  v->_lasterror.null();
  v->_errorhandler.null();
  v->_debughook.null();
  v->_nativedebughook = nullptr;
  v->refreshDebugHook();
  v->_suspendValue.null();
  if (v->_stack) {
    for (SQInteger i = 0; i < v->_stacksize; i++) v->_stack[i].~SQObjectPtr();
    sq_dealloc(v->_stack, v->_stacksize * sizeof(SQObjectPtr));
  }
  v->_stack = nullptr;
  v->_stacksize = 0;
  v->_top = 0;
}
