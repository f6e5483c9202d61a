// sqexec.h -- interpreter internals shared by the loop (sqvm.cpp), calls and threads (sqcall.cpp)
// and indexing (sqdelegate.cpp): unwinding state, frame entry and metamethod calls.
// Invariant: a finished frame leaves no counted value at or above _top; every slot is written
// before it is read, so scalars may stay behind.
#ifndef SQEXEC_H
#define SQEXEC_H
#include "sqvm.h"

static inline const char *tname(const SQObject &o) { return sq_typename(o._type); }

// ---- saved machine state for unwinding ----

struct SQSaved {
  SQInteger ncalls, top, stackbase, nnative, ntraps;
};
inline SQSaved sq_vm_save(SQVM *v) {
  return SQSaved{(SQInteger)v->_calls.size(), v->_top, v->_stackbase, v->_nnativecalls, (SQInteger)v->_traps.size()};
}
void sq_vm_popframe(SQVM *v);
void sq_vm_restore(SQVM *v, const SQSaved &s);

// Restores the native-call depth however the scope is left.
struct NativeDepth {
  SQVM *v;
  SQInteger saved;
  explicit NativeDepth(SQVM *vm) : v(vm), saved(vm->_nnativecalls) {
    if (saved + 1 > SQ_MAX_NATIVE_CALLS) sq_raisef(v, SQE_NATIVE_STACK_OVERFLOW);
    v->_nnativecalls++;
  }
  ~NativeDepth() { v->_nnativecalls = saved; }
};

// Drops the values of a finished frame down to newtop. Scalars stay behind: no slot at or
// above _top holds a counted value, and every slot is written before it is read.
SQ_INLINE void sq_vm_clearto(SQVM *v, SQInteger newtop) {
  for (SQObjectPtr *p = v->_stack + v->_top, *end = v->_stack + newtop; p > end;)
    if ((--p)->_type & SQOBJECT_REF_COUNTED) p->null();
  v->_top = newtop;
}

// The registers [base, frameTop) of a returning script frame, from the top down, four at a
// time: they mostly hold scalars. What lies above belongs to the caller's frame, or was cleared
// by the frames and natives that used it.
SQ_INLINE void sq_vm_clearframe(SQObjectPtr *p, SQObjectPtr *end) {
  while (p - end >= 4) {
    p -= 4;
    if (SQ_UNLIKELY((p[0]._type | p[1]._type | p[2]._type | p[3]._type) & SQOBJECT_REF_COUNTED)) {
      for (int i = 3; i >= 0; i--)
        if (p[i]._type & SQOBJECT_REF_COUNTED) p[i].null();
    }
  }
  while (p > end)
    if ((--p)->_type & SQOBJECT_REF_COUNTED) p->null();
}

// Containers give the object a weak reference points to, not the reference.
SQ_INLINE void sq_derefweak(SQObjectPtr &o) {
  if (o._type == OT_WEAKREF) o = _weakref(o)->_obj;
}

// ---- outers ----

SQOuter *sq_vm_findouter(SQVM *v, SQInteger idx);
void sq_vm_parkouters(SQVM *v, SQGenerator *g, SQInteger base);

// ---- metamethods ----

bool sq_vm_getmetamethod(SQVM *v, const SQObject &o, SQMetaMethod mm, SQObjectPtr &out);
// Calls fn with this and up to two arguments from native code; raises on error.
void sq_vm_callmm(SQVM *v, const SQObject &fn, const SQObject &self, const SQObject *a1, const SQObject *a2,
                  SQObjectPtr &result);

// ---- calls ----

inline void sq_vm_checksteps(SQVM *v) {
  if (v->_steps >= 0) sq_vm_charge(v, 1);
}

// Debug hook event of the top script frame: 'l' line, 'c' call, 'r' return.
void sq_vm_debughook(SQVM *v, SQInteger type, SQInteger line);
// Call and return events report the frame's current line.
__attribute__((noinline)) void sq_vm_debughookat(SQVM *v, SQInteger type);

// The arguments of a call that are not simply one per parameter: default values, vargv, and
// a generator function's call, which makes the generator into stack[target] (then -1). Returns
// the number of argument registers.
SQInteger sq_vm_prepareargs(SQVM *v, SQClosure *c, SQInteger base, SQInteger nargs, SQInteger target);
// Makes room for one more frame; a million frames is a stack overflow.
void sq_vm_growcalls(SQVM *v);

// Pushes a frame for closure at stack[func] with nargs values from func+1. Returns the new
// frame, or null when the call finished at once (a generator was made into stack[target]).
SQ_INLINE SQCallInfo *sq_vm_startcall(SQVM *v, SQClosure *c, SQInteger func, SQInteger nargs, SQInteger target, bool root) {
  SQFunctionProto *f = c->_function;
  SQInteger base = func + 1;
  if (SQ_UNLIKELY(v->_steps >= 0)) sq_vm_checksteps(v);
  if (SQ_UNLIKELY(base + f->_stacksize + 8 > v->_stacksize)) v->growStack(base + f->_stacksize + 8);
  if (SQ_UNLIKELY(nargs != f->_plainargs)) {
    if (sq_vm_prepareargs(v, c, base, nargs, target) < 0) return nullptr;
  }
  // Registers above the arguments may hold the caller's dead temporaries: every instruction
  // writes a register before reading it, and the return clears the whole frame.
  if (SQ_UNLIKELY(v->_calls._size == v->_calls._alloc)) sq_vm_growcalls(v);
  SQCallInfo *ci = v->_calls._vals + v->_calls._size++;
  ci->ip = f->_code._vals;
  ci->literals = f->_literals._vals;
  ci->closure = c;
  ci->generator = nullptr;
  ci->base = base;
  ci->target = target;
  ci->topAtCall = v->_top;
  ci->frameTop = base + f->_stacksize;
  ci->ntraps = 0;
  ci->flags = root ? CI_ROOT : 0;
  v->_stackbase = base;
  SQInteger end = base + f->_stacksize;
  if (end > v->_top) v->_top = end;
  if (SQ_UNLIKELY(v->_debugHookOn)) {
    sq_vm_debughookat(v, 'c');
    return &v->_calls.back();
  }
  return ci;
}

// Runs a native closure on stack[func .. func+nargs]; its result goes to `result`.
void sq_vm_callnative(SQVM *v, SQNativeClosure *nc, SQInteger func, SQInteger nargs, SQObjectPtr &result);
// Calls any callable at stack[func]; script closures run in a nested sq_vm_execute.
void sq_vm_callvalue(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result, bool raiseerror);
// Runs frames until the frame at index entryDepth returns. throwAtOnce: raise _lasterror where
// the top frame stands before running it.
void sq_vm_execute(SQVM *v, SQInteger entryDepth, bool raiseerror, bool throwAtOnce = false);

#endif
