// sqapi.cpp -- the public C interface over the machine.
// Every entry that can meet a script error catches it and returns SQ_ERROR with the error in
// the machine's last error, so SQScriptError never reaches the host's code.
#include <stdio.h>
#include "sqcompiler.h"
#include "sqext.h"

// Opens a try block that API_CATCH has to close in the same function. A caught error returns at
// once and leaves the stack alone, so operands not yet popped stay for the caller. Objects held in
// SQObjectPtr locals are released by the unwinding.
#define API_TRY try {
#define API_CATCH                \
  }                              \
  catch (SQScriptError &) {      \
    return SQ_ERROR;             \
  }

// Records the message and hands back SQ_ERROR for the caller to return. It does not pop anything,
// so what a failed call leaves on the stack depends on where its check stands relative to its
// pops.
static SQRESULT fail(HSQUIRRELVM v, const char *msg) {
  v->_lasterror = SQObjectPtr(OT_STRING, sq_string(v->_ss, msg));
  return SQ_ERROR;
}

// Turns an interface index into a slot of the whole stack. With _stackbase 5 and _top 9, index 1
// gives 5, index 4 gives 8 and -1 gives 8 too. Index 0 gives 4, below the frame, which validIndex
// refuses.
static SQInteger absIndex(HSQUIRRELVM v, SQInteger idx) {
  return idx >= 0 ? v->_stackbase + idx - 1 : v->_top + idx;
}
static bool validIndex(HSQUIRRELVM v, SQInteger abs) { return abs >= v->_stackbase && abs < v->_top; }

// ---- machine ----

HSQUIRRELVM sq_open(SQInteger initialstacksize) {
  // The shared state has to be initialised before a machine can be made on it, and the root table
  // has to be in place before the base library is registered through v.
  SQSharedState *ss = sq_new<SQSharedState>();
  sq_state_init(ss);
  SQVM *v = sq_newvm(ss, initialstacksize);
  // No script value holds the root machine, so it gets its one reference by hand. sq_newthread
  // needs no such line, because the stack slot it fills counts as the reference.
  v->_uiRef = 1;
  ss->_rootvm = v;
  v->_roottable = SQObjectPtr(OT_TABLE, SQTable::create(ss, 0));
  sq_make_default_delegates(v);
  sq_register_baselib(v);
  return v;
}

SQInteger sq_getversion() { return SQUIRREL_VERSION_NUMBER; }

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
  SQVM *v = sq_newvm(friendvm->_ss, initialstacksize);
  // Linking makes the thread known to the collector, which the root machine made in sq_open is not
  // linked to.
  sq_gc_link(friendvm->_ss, v);
  // The thread takes its own copy of these settings. Both machines see changes inside the common
  // root table, but a later sq_setroottable or sq_setforeignptr on one does not reach the other.
  v->_roottable = friendvm->_roottable;
  v->_errorhandler = friendvm->_errorhandler;
  v->_foreignptr = friendvm->_foreignptr;
  friendvm->push(SQObjectPtr(OT_THREAD, v));
  return v;
}

void sq_close(HSQUIRRELVM v) {
  SQSharedState *ss = v->_ss;
  if (ss->_rootvm != v) return;  // threads die with their last reference
  // The machine lets go of its values first, while the shared state they were made with still
  // exists; only then is the state itself torn down. ss was read into a local at the start because
  // v is gone by the last lines.
  sq_vm_finish(v);
  ss->_rootvm = nullptr;
  sq_state_finish(ss);
  // The memory comes from the library's own allocator, so the destructor is called by hand and the
  // block is then returned with its exact size; delete would bypass that allocator.
  v->~SQVM();
  sq_dealloc(v, sizeof(SQVM));
  ss->~SQSharedState();
  sq_dealloc(ss, sizeof(SQSharedState));
}

void sq_seterrorhandler(HSQUIRRELVM v) {
  SQObjectPtr &o = v->top();
  // o refers to the stack slot itself, so the handler is stored before the pop clears that slot.
  if (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE || o._type == OT_NULL) {
    v->_errorhandler = o;
    v->pop();
  }
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->_foreignptr; }
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc) {
  v->_ss->_printfunc = printfunc;
  v->_ss->_errorfunc = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->_ss->_printfunc; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return v->_ss->_errorfunc; }

// Changes nothing in the machine. The result is negative and takes effect only when a native
// function returns it as its own result, as in return sq_suspendvm(v).
SQRESULT sq_suspendvm(HSQUIRRELVM) { return -666; }

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
  return sq_vm_wakeup(v, resumedret != 0, retval != 0, raiseerror != 0, throwerror != 0) ? SQ_OK : SQ_ERROR;
}

SQInteger sq_getvmstate(HSQUIRRELVM v) {
  switch (v->_state) {
    case THREAD_SUSPENDED: return SQ_VMSTATE_SUSPENDED;
    case THREAD_RUNNING: return SQ_VMSTATE_RUNNING;
    // A machine in neither special state still counts as running while it has call frames; it is
    // idle only when the frame stack is empty.
    default: return v->_calls.empty() ? SQ_VMSTATE_IDLE : SQ_VMSTATE_RUNNING;
  }
}

// ---- compiler ----

struct BufferReader {
  const SQChar *s;
  SQInteger size, pos;
};
static SQInteger readBuffer(SQUserPointer p) {
  BufferReader *r = (BufferReader *)p;
  // Past the end the answer stays 0 however often it is asked for. A zero byte inside the buffer
  // gives the same value, so it looks like the end of the source.
  if (r->pos >= r->size) return 0;
  // The cast keeps bytes above 0x7F positive: 0xE9 is returned as 233, where a signed char would
  // give -23.
  return (unsigned char)r->s[r->pos++];
}

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror) {
  SQObjectPtr out;
  // Failure arrives in two ways, as a false return or as a script error, and both become SQ_ERROR.
  // The closure is pushed only after the block, so a failed compile leaves the stack as it was.
  API_TRY
  if (!sq_compile_source(v, read, p, sourcename, raiseerror != 0, out)) return SQ_ERROR;
  API_CATCH
  v->push(out);
  return SQ_OK;
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename, SQBool raiseerror) {
  // The reader lives in this frame, which is enough because sq_compile returns only once
  // compilation is over.
  BufferReader r{s, size, 0};
  return sq_compile(v, readBuffer, &r, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->_ss->_debuginfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->_ss->_notifyallexceptions = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->_ss->_compilererrorhandler = f; }

// ---- stack ----

void sq_push(HSQUIRRELVM v, SQInteger idx) {
  if (SQ_UNLIKELY(v->_top >= v->_stacksize)) {  // the value moves with the stack as it grows
    SQObjectPtr o = v->stackAt(idx);
    v->push(o);
    return;
  }
  // With a free slot at _top the stack cannot move, so the reference from stackAt stays valid
  // during the assignment and no temporary copy is needed.
  v->_stack[v->_top] = v->stackAt(idx);
  v->_top++;
}

void sq_pop(HSQUIRRELVM v, SQInteger n) {
  // Keeps the pop inside the current frame, so a count that is too large cannot remove the
  // caller's values.
  if (n > v->_top - v->_stackbase) n = v->_top - v->_stackbase;
  v->pop(n);
}

void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }

void sq_remove(HSQUIRRELVM v, SQInteger idx) {
  SQInteger a = absIndex(v, idx);
  if (!validIndex(v, a)) return;
  // Closes the gap by moving each higher value down one slot: removing index 2 from a, b, c, d
  // leaves a, c, d, d, and the pop drops the duplicate. The cost grows with the number of values
  // above idx.
  for (SQInteger i = a; i + 1 < v->_top; i++) v->_stack[i] = v->_stack[i + 1];
  v->pop();
}

SQInteger sq_gettop(HSQUIRRELVM v) { return v->_top - v->_stackbase; }

void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
  if (newtop < 0) newtop = 0;
  SQInteger top = sq_gettop(v);
  if (newtop > top) {
    // Room is made before the loop because the loop writes straight into _stack without the growth
    // check that push makes. The new slots are set to null, so nothing left over from earlier use
    // shows through.
    v->ensure(newtop - top);
    while (top++ < newtop) v->_stack[v->_top++].null();
  } else {
    v->pop(top - newtop);
  }
}

SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
  // A request beyond the fixed limit is refused as an ordinary error before the stack is touched.
  if (nsize < 0 || v->_top + nsize > SQ_MAX_STACK) return fail(v, SQE_STACK_OVERFLOW);
  v->ensure(nsize);
  return SQ_OK;
}

SQInteger sq_cmp(HSQUIRRELVM v) {
  try {
    // The top value is the left operand and the one below it the right, so a positive result means
    // that the top one is greater.
    return sq_vm_compare(v, v->stackAt(-1), v->stackAt(-2));
  } catch (SQScriptError &) {
    // Values that cannot be compared come out as 0, which the result alone does not tell apart
    // from equal ones.
    return 0;
  }
}

void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) {
  // The copy holds a reference while dest grows, which matters when dest and src are the same
  // machine and idx points into the stack being moved.
  SQObjectPtr o = src->stackAt(idx);
  dest->push(o);
}

// ---- object creation ----

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
  // Header and payload share one block, built in place in memory from sq_alloc. The returned
  // address lies inside that block, so it lives exactly as long as the userdata object does.
  SQUserData *u = new (sq_alloc(SQUserData::allocSize((SQInteger)size))) SQUserData((SQInteger)size);
  sq_gc_link(v->_ss, u);
  v->push(SQObjectPtr(OT_USERDATA, u));
  return u->data();
}

void sq_newtable(HSQUIRRELVM v) { v->push(SQObjectPtr(OT_TABLE, SQTable::create(v->_ss, 0))); }
void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity) {
  v->push(SQObjectPtr(OT_TABLE, SQTable::create(v->_ss, initialcapacity > 0 ? (SQUnsignedInteger)initialcapacity : 0)));
}

void sq_newarray(HSQUIRRELVM v, SQInteger size) {
  v->push(SQObjectPtr(OT_ARRAY, SQArray::create(v->_ss, size < 0 ? 0 : size)));
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
  SQInteger avail = v->_top - v->_stackbase;
  // A count above the number of values in the frame is cut down to it, so the closure may end up
  // with fewer free variables than asked for.
  if ((SQInteger)nfreevars > avail) nfreevars = (SQUnsignedInteger)avail;
  SQNativeClosure *c = SQNativeClosure::create(v->_ss, func, nfreevars);
  // The closure is owned from here on, and the free variables are copied into it before they are
  // popped, so none of them loses its last reference in between.
  SQObjectPtr co(OT_NATIVECLOSURE, c);
  // the value pushed last is the first free variable
  for (SQUnsignedInteger i = 0; i < nfreevars; i++) c->_outervalues[i] = v->_stack[v->_top - 1 - i];
  v->pop((SQInteger)nfreevars);
  v->push(co);
}

// Turns a mask string into one bit set per parameter. Letters joined by a bar share an entry: "t
// s|o" gives two entries, table, then string or null. A bar joins only when it directly follows a
// letter. An unknown letter returns false and may leave earlier entries in out, so the caller
// clears it.
static bool parseTypeMask(const SQChar *mask, SQVec<SQInteger> &out) {
  SQInteger cur = 0;
  for (const SQChar *p = mask;; p++) {
    SQInteger bits = 0;
    switch (*p) {
      case 'o': bits = _RT_NULL; break;
      case 'i': bits = _RT_INTEGER; break;
      case 'f': bits = _RT_FLOAT; break;
      case 'n': bits = _RT_INTEGER | _RT_FLOAT; break;
      case 's': bits = _RT_STRING; break;
      case 't': bits = _RT_TABLE; break;
      case 'a': bits = _RT_ARRAY; break;
      case 'u': bits = _RT_USERDATA; break;
      case 'c': bits = _RT_CLOSURE | _RT_NATIVECLOSURE; break;
      case 'g': bits = _RT_GENERATOR; break;
      case 'p': bits = _RT_USERPOINTER; break;
      case 'v': bits = _RT_THREAD; break;
      case 'x': bits = _RT_INSTANCE; break;
      case 'y': bits = _RT_CLASS; break;
      case 'b': bits = _RT_BOOL; break;
      case 'w': bits = _RT_WEAKREF; break;
      // All bits set: the parameter accepts every type, and -1 also serves as the marker tested
      // below.
      case '.': bits = -1; break;
      case ' ': continue;
      case '|': continue;
      // An entry is still open here only when the mask ends in a bar, as in "s|"; it is stored so
      // that the parameter is not lost.
      case 0:
        if (cur) out.push_back(cur);
        return true;
      default: return false;
    }
    // Once an entry accepts everything it stays that way: both ".|s" and "s|." end as -1.
    if (bits == -1) cur = -1;
    else if (cur != -1) cur |= bits;
    // Looking one character ahead decides whether the entry is complete. This read is in bounds
    // because *p is not the terminator, so p[1] is at worst the terminator.
    if (p[1] != '|') {
      out.push_back(cur);
      cur = 0;
    }
  }
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask) {
  SQObjectPtr &o = v->stackAt(-1);
  if (o._type != OT_NATIVECLOSURE) return fail(v, SQE_NATIVE_EXPECTED);
  SQNativeClosure *c = _nativeclosure(o);
  c->_nparamscheck = nparamscheck;
  // Old checks go first, so calling this again replaces the mask; a null typemask leaves the
  // closure with no type checks.
  c->_typecheck.resize(0);
  if (typemask && !parseTypeMask(typemask, c->_typecheck)) {
    c->_typecheck.resize(0);
    return fail(v, SQE_INVALID_TYPEMASK);
  }
  // The count is known only after parsing, so the special value is replaced here by the number of
  // entries.
  if (nparamscheck == SQ_MATCHTYPEMASKSTRING) c->_nparamscheck = (SQInteger)c->_typecheck.size();
  return SQ_OK;
}

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx), env = v->stackAt(-1);
  if (o._type != OT_CLOSURE && o._type != OT_NATIVECLOSURE) return fail(v, SQE_TARGET_NOT_CLOSURE);
  if (env._type != OT_TABLE && env._type != OT_CLASS && env._type != OT_INSTANCE)
    return fail(v, SQE_INVALID_ENVIRONMENT);
  // The environment is held through a weak reference, so the bound closure does not keep it alive,
  // and an object that stores a closure bound to itself forms no cycle of counted references.
  SQObjectPtr w(OT_WEAKREF, sq_getweakref(v->_ss, env._unVal.pRefCounted));
  SQObjectPtr res;
  if (o._type == OT_CLOSURE) {
    SQClosure *c = _closure(o)->clone(v->_ss);
    // The fresh clone gets an owner before anything else is done with it.
    res = SQObjectPtr(OT_CLOSURE, c);
    c->_env = w;
  } else {
    SQNativeClosure *c = _nativeclosure(o)->clone(v->_ss);
    res = SQObjectPtr(OT_NATIVECLOSURE, c);
    c->_env = w;
  }
  v->pop();
  v->push(res);
  return SQ_OK;
}

void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len) {
  // A null pointer becomes the script value null rather than an empty string, so scripts can tell
  // the two apart.
  if (!s) {
    v->push(SQObjectPtr());
    return;
  }
  v->push(SQObjectPtr(OT_STRING, sq_string(v->_ss, s, len)));
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { v->push(SQObjectPtr(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->push(SQObjectPtr(n)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->push(SQObjectPtr(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->push(SQObjectPtr(p)); }
void sq_pushnull(HSQUIRRELVM v) { v->push(SQObjectPtr()); }

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return v->stackAt(idx)._type; }

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx), res;
  API_TRY
  sq_vm_typeof(v, o, res);
  API_CATCH
  v->push(res);
  return SQ_OK;
}

SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr &o = v->stackAt(idx);
  switch (o._type) {
    case OT_STRING: return _string(o)->_len;
    case OT_TABLE: return _table(o)->countLive();
    case OT_ARRAY: return _array(o)->size();
    case OT_USERDATA: return _userdata(o)->_size;
    // An instance has no size of its own; it reports the size set on its class by
    // sq_setclassudsize.
    case OT_INSTANCE: return _instance(o)->_class->_udsize;
    case OT_CLASS: return _class(o)->_udsize;
    default: fail(v, SQE_SIZE_NOT_SUPPORTED); return -1;
  }
}

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type != OT_CLASS) return fail(v, SQE_INVALID_TYPE);
  if (_class(o)->_base) v->push(SQObjectPtr(OT_CLASS, _class(o)->_base));
  else v->push(SQObjectPtr());
  return SQ_OK;
}

// The instance at -1, the class at -2.
SQBool sq_instanceof(HSQUIRRELVM v) {
  SQObjectPtr &i = v->stackAt(-1), &c = v->stackAt(-2);
  if (i._type != OT_INSTANCE || c._type != OT_CLASS) return SQFalse;
  return _instance(i)->instanceOf(_class(c)) ? SQTrue : SQFalse;
}

void sq_tostring(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx), res;
  // Conversion can run script code and fail. The fallback is the plain printed form, so a string
  // is pushed on either path and the caller can pop one value without checking a result.
  try {
    sq_vm_tostring(v, o, res);
  } catch (SQScriptError &) {
    res = SQObjectPtr(OT_STRING, sq_printstring(v, o));
  }
  v->push(res);
}

// Applies the script's own idea of truth to a value of any type, where sq_getbool accepts nothing
// but a real bool.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b) { *b = sq_isfalse(v->stackAt(idx)) ? SQFalse : SQTrue; }

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_STRING) return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  *c = _string(o)->_val;
  return SQ_OK;
}

SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar **c, SQInteger *size) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_STRING) return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  *c = _string(o)->_val;
  *size = _string(o)->_len;
  return SQ_OK;
}

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type == OT_INTEGER) *i = o._unVal.nInteger;
  else if (o._type == OT_FLOAT) *i = sq_ftoi(o._unVal.fFloat);
  else if (o._type == OT_BOOL) *i = o._unVal.nInteger;
  else return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  return SQ_OK;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type == OT_INTEGER || o._type == OT_FLOAT) *f = sq_tofloat(o);
  else if (o._type == OT_BOOL) *f = (SQFloat)o._unVal.nInteger;
  else return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  return SQ_OK;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_BOOL) return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  *b = o._unVal.nInteger ? SQTrue : SQFalse;
  return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_THREAD) return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  *thread = _thread(o);
  return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_USERPOINTER) return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  *p = o._unVal.pUserPointer;
  return SQ_OK;
}

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_USERDATA) return fail(v, SQE_WRONG_ARGUMENT_TYPE);
  *p = _userdata(o)->data();
  // The tag is optional for the caller, but p is written without a test and must point to storage.
  if (typetag) *typetag = _userdata(o)->_typetag;
  return SQ_OK;
}

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type == OT_USERDATA) _userdata(o)->_typetag = typetag;
  else if (o._type == OT_CLASS) _class(o)->_typetag = typetag;
  else return fail(v, SQE_INVALID_OBJECT_TYPE);
  return SQ_OK;
}

SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag) {
  switch (o->_type) {
    // An instance answers with the tag of its direct class only. Base classes are not searched,
    // unlike in sq_getinstanceup.
    case OT_INSTANCE: *typetag = o->_unVal.pInstance->_class->_typetag; return SQ_OK;
    case OT_USERDATA: *typetag = o->_unVal.pUserData->_typetag; return SQ_OK;
    case OT_CLASS: *typetag = o->_unVal.pClass->_typetag; return SQ_OK;
    default: return SQ_ERROR;
  }
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag) {
  if (SQ_FAILED(sq_getobjtypetag(&v->stackAt(idx), typetag))) return fail(v, SQE_INVALID_OBJECT_TYPE);
  return SQ_OK;
}

void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
  SQObjectPtr &o = v->stackAt(idx);
  switch (o._type) {
    // The hook of a userdata or an instance is set on that one object. Other types are ignored
    // without an error, as the function has no result to report one.
    case OT_USERDATA: _userdata(o)->_hook = hook; break;
    case OT_INSTANCE: _instance(o)->_hook = hook; break;
    case OT_CLASS: _class(o)->_hook = hook; break;
    default: break;
  }
}

SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) {
  SQSharedState *ss = v->_ss;
  if (minsize < 0) minsize = 0;
  if (ss->_scratchpadsize < minsize || !ss->_scratchpad) {
    // Half as much again plus 16 bytes keeps a slowly growing series of requests from allocating
    // each time: asking for 100 reserves 166, so a following request for 150 reuses the block. The
    // pad never shrinks here.
    SQInteger n = minsize + minsize / 2 + 16;
    SQChar *p = (SQChar *)sq_alloc(n);
    if (ss->_scratchpad) {
      // What was in the pad survives the move, so a caller can ask for more room halfway through
      // building a text, provided it goes on with the new pointer.
      memcpy(p, ss->_scratchpad, ss->_scratchpadsize);
      sq_dealloc(ss->_scratchpad, ss->_scratchpadsize);
    }
    ss->_scratchpad = p;
    ss->_scratchpadsize = n;
  }
  return ss->_scratchpad;
}

// Level 0 is the innermost call: with three frames it maps to index 2, and level 2 to index 0. A
// negative level would index past the end and a level of 3 gives -1; both yield null.
static SQCallInfo *frameAt(HSQUIRRELVM v, SQInteger level) {
  SQInteger idx = (SQInteger)v->_calls.size() - 1 - level;
  if (level < 0 || idx < 0) return nullptr;
  return &v->_calls[idx];
}

// A call frame's base is its first argument slot, and the called function sits in the slot just
// below it. That is the only place to find it, since a native frame has no closure field set.
static SQNativeClosure *nativeOf(HSQUIRRELVM v, SQCallInfo *ci) {
  const SQObjectPtr &f = v->_stack[ci->base - 1];
  return f._type == OT_NATIVECLOSURE ? _nativeclosure(f) : nullptr;
}

SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi) {
  SQCallInfo *ci = frameAt(v, level);
  // Native frames are refused as well as missing ones, because they have no prototype to describe;
  // sq_stackinfos covers both kinds.
  if (!ci || !ci->closure) return fail(v, SQE_NOT_CLOSURE);
  SQFunctionProto *f = ci->closure->_function;
  fi->funcid = f;
  fi->name = f->_name._type == OT_STRING ? _string(f->_name)->_val : "unknown";
  fi->source = f->_sourcename._type == OT_STRING ? _string(f->_sourcename)->_val : "unknown";
  return SQ_OK;
}

SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type == OT_CLOSURE) {
    *nparams = (SQUnsignedInteger)_closure(o)->_function->_nparams;
    *nfreevars = (SQUnsignedInteger)_closure(o)->nOuters();
  } else if (o._type == OT_NATIVECLOSURE) {
    *nparams = (SQUnsignedInteger)_nativeclosure(o)->_nparamscheck;
    *nfreevars = _nativeclosure(o)->_nouters;
  } else {
    return fail(v, SQE_NOT_CLOSURE);
  }
  return SQ_OK;
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_NATIVECLOSURE) return fail(v, SQE_NOT_NATIVECLOSURE);
  // The name is copied into a string object of the machine, so the caller's buffer may go away
  // afterwards.
  _nativeclosure(o)->_name = SQObjectPtr(OT_STRING, sq_string(v->_ss, name));
  return SQ_OK;
}

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type == OT_CLOSURE) v->push(_closure(o)->_function->_name);
  else if (o._type == OT_NATIVECLOSURE) v->push(_nativeclosure(o)->_name);
  else return fail(v, SQE_TARGET_NOT_CLOSURE);
  return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_INSTANCE) return fail(v, SQE_NOT_INSTANCE);
  _instance(o)->_userpointer = p;
  return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_INSTANCE) return fail(v, SQE_NOT_INSTANCE);
  // A null tag accepts any instance. Otherwise the class chain is walked upward, so an instance of
  // a derived class passes with the tag of its base. The pointer is written only after this check.
  if (typetag) {
    SQClass *c = _instance(o)->_class;
    while (c && c->_typetag != typetag) c = c->_base;
    if (!c) return fail(v, SQE_INVALID_TYPE_TAG);
  }
  *p = _instance(o)->_userpointer;
  return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
  SQObjectPtr &o = v->stackAt(idx);
  if (o._type != OT_CLASS) return fail(v, SQE_NOT_CLASS);
  // A locked class may already have instances laid out for the current size, so the size must be
  // set before that.
  if (_class(o)->_locked) return fail(v, SQE_CLASS_IS_LOCKED);
  _class(o)->_udsize = udsize < 0 ? 0 : udsize;
  return SQ_OK;
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
  SQClass *base = nullptr;
  SQObjectPtr b;
  if (hasbase) {
    // b holds its own reference to the base while the stack slot is popped further down. A wrong
    // type returns before that pop and leaves the value on the stack.
    b = v->stackAt(-1);
    if (b._type != OT_CLASS) return fail(v, SQE_INVALID_BASE);
    base = _class(b);
  }
  SQObjectPtr c(OT_CLASS, SQClass::create(v->_ss, base));
  if (hasbase) v->pop();
  v->push(c);
  return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type != OT_CLASS) return fail(v, SQE_NOT_CLASS);
  // This only makes the object and pushes it; no constructor call is made here, so a host that
  // needs one has to call it itself.
  v->push(SQObjectPtr(OT_INSTANCE, _class(o)->createInstance(v->_ss)));
  return SQ_OK;
}

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type != OT_CLASS) return fail(v, SQE_TARGET_NOT_CLASS);
  SQObjectPtr key = v->stackAt(-2), val = v->stackAt(-1), old;
  // A null key stands for the class itself; any other key names a member. Either way the new value
  // goes in and the old one is pushed in place of the key and value.
  if (key._type == OT_NULL) {
    old = _class(o)->_attributes;
    _class(o)->_attributes = val;
  } else {
    // The lookup proves that the member exists and fetches the old attributes in one step. On
    // failure nothing has changed and both operands are still on the stack.
    if (!_class(o)->getAttributes(key, old)) return fail(v, SQE_WRONG_INDEX);
    _class(o)->setAttributes(key, val);
  }
  v->pop(2);
  v->push(old);
  return SQ_OK;
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type != OT_CLASS) return fail(v, SQE_TARGET_NOT_CLASS);
  SQObjectPtr key = v->stackAt(-1), attrs;
  if (key._type == OT_NULL) attrs = _class(o)->_attributes;
  else if (!_class(o)->getAttributes(key, attrs)) return fail(v, SQE_WRONG_INDEX);
  v->pop();
  v->push(attrs);
  return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type != OT_INSTANCE) return fail(v, SQE_TARGET_NOT_INSTANCE);
  v->push(SQObjectPtr(OT_CLASS, _instance(o)->_class));
  return SQ_OK;
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  // Plain values such as integers have no object to watch, so they are pushed as they are and the
  // caller has to expect a result that is not a weak reference.
  if (o._type & SQOBJECT_REF_COUNTED) v->push(SQObjectPtr(OT_WEAKREF, sq_getweakref(v->_ss, o._unVal.pRefCounted)));
  else v->push(o);
}

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
  SQSharedState *ss = v->_ss;
  switch (t) {
    case OT_TABLE: v->push(ss->_table_delegate); break;
    case OT_ARRAY: v->push(ss->_array_delegate); break;
    case OT_STRING: v->push(ss->_string_delegate); break;
    // Integers, floats and bools share one delegate table, so a method added to it shows up on all
    // three.
    case OT_INTEGER: case OT_FLOAT: case OT_BOOL: v->push(ss->_number_delegate); break;
    case OT_GENERATOR: v->push(ss->_generator_delegate); break;
    case OT_CLOSURE: case OT_NATIVECLOSURE: v->push(ss->_closure_delegate); break;
    case OT_THREAD: v->push(ss->_thread_delegate); break;
    case OT_CLASS: v->push(ss->_class_delegate); break;
    case OT_INSTANCE: v->push(ss->_instance_delegate); break;
    case OT_WEAKREF: v->push(ss->_weakref_delegate); break;
    default: return fail(v, SQE_NO_DEFAULT_DELEGATE);
  }
  return SQ_OK;
}

// ---- object manipulation ----

void sq_pushroottable(HSQUIRRELVM v) { v->push(v->_roottable); }
void sq_pushregistrytable(HSQUIRRELVM v) { v->push(v->_ss->_registry); }
void sq_pushconsttable(HSQUIRRELVM v) { v->push(v->_ss->_consts); }

void sq_setroottable(HSQUIRRELVM v) {
  SQObjectPtr o = v->stackAt(-1);
  if (o._type == OT_TABLE || o._type == OT_NULL) {
    v->_roottable = o;
    v->pop();
  }
}

void sq_setconsttable(HSQUIRRELVM v) {
  SQObjectPtr o = v->stackAt(-1);
  // Null is refused here although sq_setroottable allows it: the constant table must stay a table.
  // A refused value stays on the stack.
  if (o._type == OT_TABLE) {
    v->_ss->_consts = o;
    v->pop();
  }
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
  // The call needs at least a container, a key and a value in the frame.
  if (sq_gettop(v) < 3) return fail(v, SQE_NOT_ENOUGH_PARAMS);
  SQObjectPtr self = v->stackAt(idx), key = v->stackAt(-2), val = v->stackAt(-1);
  if (self._type != OT_TABLE && self._type != OT_CLASS) return fail(v, SQE_INVALID_TYPE);
  API_TRY
  sq_vm_newslot(v, self, key, val, bstatic != 0, false);
  API_CATCH
  v->pop(2);
  return SQ_OK;
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  SQObjectPtr self = v->stackAt(idx), key = v->stackAt(-1), res;
  if (self._type != OT_TABLE) return fail(v, SQE_DELETE_TABLES);
  if (key._type == OT_NULL) return fail(v, SQE_NULL_NOT_KEY);
  API_TRY
  if (!_table(self)->find(key)) {
    SQObjectPtr mm;
    if (!_table(self)->_delegate) {
      v->pop();
      if (pushval) v->push(SQObjectPtr());
      return SQ_OK;
    }
  }
  // res keeps the removed value alive after it has left the table, so it can be pushed below.
  sq_vm_delete(v, self, key, res, false);
  API_CATCH
  v->pop();
  if (pushval) v->push(res);
  return SQ_OK;
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  SQObjectPtr self = v->stackAt(idx), key = v->stackAt(-1), res;
  if (self._type != OT_TABLE) return fail(v, SQE_RAWDELETE_TABLES);
  SQTable::Node *n = _table(self)->find(key);
  if (n) {
    // The value is copied before the removal, since n points into the table and is not to be used
    // after it. A missing key is no error here, and the pushed value is then null.
    res = n->val;
    _table(self)->remove(key);
  }
  v->pop();
  if (pushval) v->push(res);
  return SQ_OK;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr self = v->stackAt(idx), key = v->stackAt(-2), val = v->stackAt(-1);
  API_TRY
  if (!sq_vm_set(v, self, key, val, false, true)) return SQ_ERROR;
  API_CATCH
  v->pop(2);
  return SQ_OK;
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr self = v->stackAt(idx), key = v->stackAt(-1), res;
  try {
    if (!sq_vm_get(v, self, key, res, false, true)) {
      v->pop();
      return SQ_ERROR;
    }
  } catch (SQScriptError &) {
    // The key goes on this path too, so after sq_get the caller never has to clean it up.
    v->pop();
    return SQ_ERROR;
  }
  v->pop();
  v->push(res);
  return SQ_OK;
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr self = v->stackAt(idx), key = v->stackAt(-1), res;
  bool ok = false;
  // Reads straight from the container without delegates or metamethods. An array needs a numeric
  // key, which is converted to an integer index; other types fall through to the same error as a
  // missing key.
  switch (self._type) {
    case OT_TABLE: ok = _table(self)->get(key, res); break;
    case OT_CLASS: ok = _class(self)->get(key, res); break;
    case OT_INSTANCE: ok = _instance(self)->get(key, res); break;
    case OT_ARRAY: ok = (key._type & SQOBJECT_NUMERIC) && _array(self)->get(sq_tointeger(key), res); break;
    default: break;
  }
  // Popped before the result is judged, so the key is gone in both cases.
  v->pop();
  if (!ok) return fail(v, SQE_RAW_MISSING);
  v->push(res);
  return SQ_OK;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr self = v->stackAt(idx), key = v->stackAt(-2), val = v->stackAt(-1);
  // The operands leave the stack before any check, so unlike sq_set this call removes them even
  // when it fails; the locals keep them alive for the rest of the function.
  v->pop(2);
  API_TRY
  switch (self._type) {
    case OT_TABLE:
      // Null cannot be a key, so it is refused before it reaches the table.
      if (key._type == OT_NULL) return fail(v, SQE_NULL_KEY);
      _table(self)->newSlot(key, val);
      return SQ_OK;
    case OT_CLASS: _class(self)->newSlot(v->_ss, key, val, false); return SQ_OK;
    case OT_INSTANCE:
      if (!_instance(self)->set(key, val)) return fail(v, SQE_RAW_MISSING);
      return SQ_OK;
    case OT_ARRAY:
      if (!sq_vm_set(v, self, key, val, true, true)) return SQ_ERROR;
      return SQ_OK;
    default: return fail(v, SQE_RAWSET_TYPES);
  }
  API_CATCH
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr a = v->stackAt(idx);
  if (a._type != OT_ARRAY) return fail(v, SQE_NOT_ARRAY);
  _array(a)->append(v->stackAt(-1));
  v->pop();
  return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
  SQObjectPtr a = v->stackAt(idx);
  if (a._type != OT_ARRAY) return fail(v, SQE_NOT_ARRAY);
  if (_array(a)->size() == 0) return fail(v, SQE_EMPTY_ARRAY);
  // The copy is taken before the element is destroyed, so the value survives even when the array
  // held its last reference.
  SQObjectPtr last = _array(a)->_values.back();
  _array(a)->_values.pop_back();
  if (pushval) v->push(last);
  return SQ_OK;
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
  SQObjectPtr a = v->stackAt(idx);
  if (a._type != OT_ARRAY) return fail(v, SQE_NOT_ARRAY);
  if (newsize < 0) return fail(v, SQE_NEGATIVE_SIZE);
  _array(a)->_values.resize((SQUnsignedInteger)newsize);
  return SQ_OK;
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr a = v->stackAt(idx);
  if (a._type != OT_ARRAY) return fail(v, SQE_NOT_ARRAY);
  SQVec<SQObjectPtr> &vals = _array(a)->_values;
  // j is one past the right-hand element. For five values the swaps are 0 with 4 and 1 with 3,
  // then 2 + 1 < 3 fails and the middle one stays. Testing i + 1 < j instead of subtracting keeps
  // the unsigned arithmetic from wrapping on an empty array.
  for (SQUnsignedInteger i = 0, j = vals.size(); i + 1 < j; i++, j--) {
    SQObjectPtr t = vals[i];
    vals[i] = vals[j - 1];
    vals[j - 1] = t;
  }
  return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
  SQObjectPtr a = v->stackAt(idx);
  if (a._type != OT_ARRAY) return fail(v, SQE_NOT_ARRAY);
  if (itemidx < 0 || itemidx >= _array(a)->size()) return fail(v, SQE_INDEX_RANGE);
  _array(a)->_values.remove((SQUnsignedInteger)itemidx);
  return SQ_OK;
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
  SQObjectPtr a = v->stackAt(idx);
  if (a._type != OT_ARRAY) return fail(v, SQE_NOT_ARRAY);
  // The size itself is allowed and appends: an array of three accepts positions 0 to 3, while
  // sq_arrayremove stops at 2.
  if (destpos < 0 || destpos > _array(a)->size()) return fail(v, SQE_INDEX_RANGE);
  _array(a)->_values.insert((SQUnsignedInteger)destpos, v->stackAt(-1));
  v->pop();
  return SQ_OK;
}

SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr self = v->stackAt(idx), del = v->stackAt(-1);
  if (del._type != OT_TABLE && del._type != OT_NULL) return fail(v, SQE_INVALID_DELEGATE);
  SQTable **slot;
  if (self._type == OT_TABLE) slot = &_table(self)->_delegate;
  else if (self._type == OT_USERDATA) slot = &_userdata(self)->_delegate;
  else return fail(v, SQE_WRONG_TYPE);
  if (del._type == OT_TABLE) {
    // Walks the whole delegate chain, starting with the new delegate itself. Finding the target
    // there would make later lookups run in a circle. Only a table can appear in the chain, so a
    // userdata target passes.
    for (SQTable *t = _table(del); t; t = t->_delegate)
      if (self._type == OT_TABLE && t == _table(self)) return fail(v, SQE_DELEGATE_CYCLE);
  }
  SQTable *old = *slot;
  *slot = del._type == OT_TABLE ? _table(del) : nullptr;
  // The slot is a raw pointer, so its reference is counted by hand. The new delegate is counted
  // before the old one is released: when both are the same table, the other order could destroy it
  // in between.
  if (*slot) (*slot)->_uiRef++;
  if (old) sq_objrelease(sq_mkobj(OT_TABLE, old));
  v->pop();
  return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr self = v->stackAt(idx);
  SQTable *d;
  if (self._type == OT_TABLE) d = _table(self)->_delegate;
  else if (self._type == OT_USERDATA) d = _userdata(self)->_delegate;
  else return fail(v, SQE_WRONG_TYPE);
  if (d) v->push(SQObjectPtr(OT_TABLE, d));
  else v->push(SQObjectPtr());
  return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx), res;
  API_TRY
  sq_vm_clone(v, o, res);
  API_CATCH
  v->push(res);
  return SQ_OK;
}

SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  SQObjectPtr o = v->stackAt(idx), val = v->stackAt(-1);
  if (o._type == OT_CLOSURE) {
    // nval counts from 0, so a closure with two free variables accepts 0 and 1.
    if (nval >= (SQUnsignedInteger)_closure(o)->nOuters()) return fail(v, SQE_INVALID_FREE_VAR);
    // A script closure reaches its variable through an outer object, so the write is seen by
    // whatever else shares that outer. A native closure below owns its values in its own array.
    _outer(_closure(o)->outerValues()[nval])->ref() = val;
  } else if (o._type == OT_NATIVECLOSURE) {
    if (nval >= _nativeclosure(o)->_nouters) return fail(v, SQE_INVALID_FREE_VAR);
    _nativeclosure(o)->_outervalues[nval] = val;
  } else {
    return fail(v, SQE_INVALID_TYPE);
  }
  v->pop();
  return SQ_OK;
}

SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx), iter = v->stackAt(-1), key, val;
  if (o._type != OT_TABLE && o._type != OT_ARRAY && o._type != OT_CLASS && o._type != OT_INSTANCE &&
      o._type != OT_STRING && o._type != OT_GENERATOR && o._type != OT_USERDATA)
    return fail(v, SQE_CANNOT_ITERATE);
  SQInteger more;
  API_TRY
  more = sq_vm_foreach(v, o, iter, key, val);
  API_CATCH
  if (!more) return SQ_ERROR;
  // The iterator's slot is updated in place, with key and value pushed above it. The caller starts
  // with null on top, pops two values after each round and pops the iterator at the end.
  if (validIndex(v, v->_top - 1)) v->_stack[v->_top - 1] = iter;
  v->push(key);
  v->push(val);
  return SQ_OK;
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type != OT_WEAKREF) return fail(v, SQE_NOT_WEAKREF);
  // Yields whatever the reference now holds, so the caller has to look at the type of the pushed
  // value before using it.
  v->push(_weakref(o)->_obj);
  return SQ_OK;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type == OT_TABLE) _table(o)->clear();
  else if (o._type == OT_ARRAY) _array(o)->_values.resize(0);
  else return fail(v, SQE_CLEAR_TYPES);
  return SQ_OK;
}

// ---- calls ----

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
  // params counts the environment object as well, so f(a, b) passes 3. With _top at 10 the
  // arguments fill slots 7 to 9 and the function is in slot 6.
  SQInteger func = v->_top - params - 1;
  if (params < 1 || func < v->_stackbase) return fail(v, SQE_NOT_ENOUGH_PARAMETERS);
  // Held in a local because the call clears the function's slot, and it is needed afterwards to
  // put the function back.
  SQObjectPtr fn = v->_stack[func];
  SQObjectPtr res;
  SQInteger top = v->_top;
  bool ok = sq_vm_call(v, func, params, res, raiseerror != 0);
  if (v->_state == THREAD_SUSPENDED) {  // the frames stay; the result is the suspend value
    if (retval) v->push(res);
    return SQ_OK;
  }
  // sq_vm_call dropped the function and its arguments: put the function back
  v->_top = func;
  (void)top;
  // Success and failure both leave the function on the stack without its arguments, so the host
  // can call it again by pushing new ones.
  v->push(fn);
  if (!ok) return SQ_ERROR;
  if (retval) v->push(res);
  return SQ_OK;
}

SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
  (void)raiseerror;
  SQObjectPtr g = v->stackAt(-1), res;
  if (g._type != OT_GENERATOR) return fail(v, SQE_RESUME_GENERATORS);
  API_TRY
  sq_vm_resume_generator(v, _generator(g), res);
  API_CATCH
  if (retval) v->push(res);
  return SQ_OK;
}

const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
  SQCallInfo *ci = frameAt(v, (SQInteger)level);
  if (!ci || !ci->closure) return nullptr;
  SQClosure *c = ci->closure;
  SQFunctionProto *f = c->_function;
  // Captured variables are numbered before the locals: with two of them, idx 0 and 1 name the
  // captured ones and idx 2 the first live local.
  if (idx < (SQUnsignedInteger)c->nOuters()) {
    v->push(_outer(c->outerValues()[idx])->ref());
    return _string(f->_outers[idx].name)->_val;
  }
  idx -= (SQUnsignedInteger)c->nOuters();
  // the instruction the frame stands at (its start before the first): a local is not yet
  // live during its own initializer
  SQInteger pc = (SQInteger)(ci->ip - f->_code._vals) - 1;
  // Before the first instruction has run the subtraction gives -1; it is raised to 0 so that
  // variables live from the start are still found.
  if (pc < 0) pc = 0;
  for (SQUnsignedInteger i = 0; i < f->_locals.size(); i++) {
    const SQLocalVarInfo &l = f->_locals[i];
    // The end is exclusive, and a negative endOp means that the variable has no recorded end. A
    // local with startOp 4 and endOp 9 is live at positions 4 to 8.
    if (l.startOp <= pc && (l.endOp < 0 || pc < l.endOp)) {
      if (idx == 0) {
        // Registers count from the frame's base. The value is copied first because push may move
        // the stack that the reference would point into.
        SQObjectPtr val = v->_stack[ci->base + l.reg];
        v->push(val);
        return _string(l.name)->_val;
      }
      idx--;
    }
  }
  return nullptr;
}

const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
  SQObjectPtr o = v->stackAt(idx);
  if (o._type == OT_CLOSURE) {
    SQClosure *c = _closure(o);
    if (nval >= (SQUnsignedInteger)c->nOuters()) return nullptr;
    v->push(_outer(c->outerValues()[nval])->ref());
    return _string(c->_function->_outers[nval].name)->_val;
  }
  if (o._type == OT_NATIVECLOSURE) {
    SQNativeClosure *c = _nativeclosure(o);
    if (nval >= c->_nouters) return nullptr;
    v->push(c->_outervalues[nval]);
    // Free variables of native closures have no names, so each gets this fixed text; it tells the
    // caller that a value was pushed.
    return "@NATIVE";
  }
  return nullptr;
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err) {
  v->_lasterror = SQObjectPtr(OT_STRING, sq_string(v->_ss, err ? err : ""));
  // A newly raised error has not been reported yet. Clearing the mark here and in sq_throwobject
  // keeps the state of an earlier error from being carried over.
  v->_errorReported = false;
  return SQ_ERROR;
}

SQRESULT sq_throwobject(HSQUIRRELVM v) {
  v->_lasterror = v->stackAt(-1);
  v->_errorReported = false;
  v->pop();
  return SQ_ERROR;
}

// The running closure: a script frame's own, or the native closure a native frame was called as.
SQRESULT sq_getcallee(HSQUIRRELVM v) {
  if (v->_calls.empty()) return fail(v, SQE_NO_CALLEE);
  const SQCallInfo &ci = v->_calls.back();
  // ci.closure is a bare pointer, so it is wrapped as a value first; the native case finds its
  // function in the slot below the base.
  if (ci.closure) v->push(sq_mkobj(OT_CLOSURE, ci.closure));
  else v->push(v->_stack[ci.base - 1]);
  return SQ_OK;
}

void sq_reseterror(HSQUIRRELVM v) { v->_lasterror.null(); }
void sq_getlasterror(HSQUIRRELVM v) { v->push(v->_lasterror); }

// ---- raw objects ----

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po) {
  *po = v->stackAt(idx);
  return SQ_OK;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->push(obj); }

void sq_addref(HSQUIRRELVM v, HSQOBJECT *po) {
  if (!(po->_type & SQOBJECT_REF_COUNTED)) return;
  // Host references live in a table of the shared state, with the object as key and the count as
  // value. The entry itself refers to the object and so keeps it alive while the count is above
  // zero.
  SQTable *refs = _table(v->_ss->_refs);
  SQTable::Node *n = refs->find(*po);
  if (n) n->val._unVal.nInteger++;
  else refs->newSlot(*po, SQObjectPtr((SQInteger)1));
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po) {
  if (!(po->_type & SQOBJECT_REF_COUNTED)) return SQTrue;
  if (v->_ss->_refs._type != OT_TABLE) return SQTrue;
  SQTable *refs = _table(v->_ss->_refs);
  SQTable::Node *n = refs->find(*po);
  // An object with no entry has nothing left to give back: the call answers true and leaves the
  // handle as it was.
  if (!n) return SQTrue;
  // With two references the first release brings the count to 1 and returns false; the second
  // brings it to 0 and goes on to remove the entry.
  if (--n->val._unVal.nInteger > 0) return SQFalse;
  // Pins the object until the function returns. Its final release, with any hook that runs then,
  // happens only after the table entry is gone and the caller's handle has been reset.
  SQObjectPtr keep(*po);
  refs->remove(keep);
  po->_type = OT_NULL;
  po->_unVal.raw = 0;
  return SQTrue;
}

// Counts the references the host took with sq_addref.
SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po) {
  if (!(po->_type & SQOBJECT_REF_COUNTED) || v->_ss->_refs._type != OT_TABLE) return 0;
  SQTable::Node *n = _table(v->_ss->_refs)->find(*po);
  return n ? (SQUnsignedInteger)n->val._unVal.nInteger : 0;
}

void sq_resetobject(HSQOBJECT *po) {
  po->_type = OT_NULL;
  po->_unVal.raw = 0;
}

const SQChar *sq_objtostring(const HSQOBJECT *o) { return o->_type == OT_STRING ? o->_unVal.pString->_val : nullptr; }
SQBool sq_objtobool(const HSQOBJECT *o) { return sq_isfalse(*o) ? SQFalse : SQTrue; }
SQInteger sq_objtointeger(const HSQOBJECT *o) {
  // Converted as a number; without this branch the union's float bits would be read as an integer.
  if (o->_type == OT_FLOAT) return sq_ftoi(o->_unVal.fFloat);
  return (o->_type == OT_INTEGER || o->_type == OT_BOOL) ? o->_unVal.nInteger : 0;
}
SQFloat sq_objtofloat(const HSQOBJECT *o) {
  if (o->_type == OT_FLOAT) return o->_unVal.fFloat;
  return (o->_type == OT_INTEGER || o->_type == OT_BOOL) ? (SQFloat)o->_unVal.nInteger : 0.0f;
}
SQUserPointer sq_objtouserpointer(const HSQOBJECT *o) { return o->_type == OT_USERPOINTER ? o->_unVal.pUserPointer : nullptr; }

SQFUNCTION sq_objnativefunction(const HSQOBJECT *o) {
  return o->_type == OT_NATIVECLOSURE ? o->_unVal.pNativeClosure->_function : nullptr;
}
SQUserPointer sq_objinstanceup(const HSQOBJECT *o) { return o->_type == OT_INSTANCE ? o->_unVal.pInstance->_userpointer : nullptr; }
SQRELEASEHOOK sq_objinstancehook(const HSQOBJECT *o) { return o->_type == OT_INSTANCE ? o->_unVal.pInstance->_hook : nullptr; }

// ---- collector ----

SQInteger sq_collectgarbage(HSQUIRRELVM v) { return sq_gc_collect(v->_ss, nullptr); }

SQRESULT sq_resurrectunreachable(HSQUIRRELVM v) {
  SQObjectPtr res;
  // The second argument makes the collector hand over what it found unreachable as an array, where
  // sq_collectgarbage passes null. An empty array is turned into null, so the host has one simple
  // test.
  sq_gc_collect(v->_ss, &res);
  if (_array(res)->size() == 0) v->push(SQObjectPtr());
  else v->push(res);
  return SQ_OK;
}

// ---- serialization ----

SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC w, SQUserPointer up) {
  SQObjectPtr o = v->stackAt(-1);
  // Only script closures can be written. The closure stays on the stack whether or not the writing
  // succeeds.
  if (o._type != OT_CLOSURE) return fail(v, SQE_NOT_CLOSURE);
  return sq_closure_write(v, _closure(o), w, up);
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC r, SQUserPointer up) {
  SQObjectPtr c;
  if (SQ_FAILED(sq_closure_read(v, r, up, c))) return SQ_ERROR;
  v->push(c);
  return SQ_OK;
}

// ---- debug ----

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si) {
  SQCallInfo *ci = frameAt(v, level);
  // No error message is recorded for a level past the last frame, so a host can walk up from level
  // 0 until the call fails without disturbing the last error.
  if (!ci) return SQ_ERROR;
  if (ci->closure) {
    SQFunctionProto *f = ci->closure->_function;
    si->funcname = f->_name._type == OT_STRING ? _string(f->_name)->_val : "unknown";
    si->source = f->_sourcename._type == OT_STRING ? _string(f->_sourcename)->_val : "unknown";
    si->line = sq_vm_line(v, level);
  } else {
    SQNativeClosure *nc = nativeOf(v, ci);
    // A native closure has a name only if one was set, for instance with sq_setnativeclosurename.
    si->funcname = nc && nc->_name._type == OT_STRING ? _string(nc->_name)->_val : "unknown";
    si->source = "NATIVE";
    si->line = -1;
  }
  return SQ_OK;
}

// Either hook replaces both: one hook at a time.
void sq_setdebughook(HSQUIRRELVM v) {
  SQObjectPtr &o = v->stackAt(-1);
  if (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE || o._type == OT_NULL) {
    // Stored before the pop, since o refers to the very slot that the pop clears. A value of
    // another type changes nothing and stays on the stack.
    v->_debughook = o;
    v->_nativedebughook = nullptr;
    v->pop();
    // Runs last because it works from the two hook fields, which have to hold their new values by
    // then.
    v->refreshDebugHook();
  }
}

void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook) {
  v->_nativedebughook = hook;
  v->_debughook.null();
  v->refreshDebugHook();
}
