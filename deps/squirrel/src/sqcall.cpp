// sqcall.cpp -- calls, errors and traps, generators, threads and the machine's stack and life.
// Script errors travel as SQScriptError from the raising point to the sq_vm_execute() that owns
// the nearest trap; any other C++ exception passes through, and every call on the way restores
// frames, top, traps and the native-call depth (SQSaved).
#include "sqexec.h"
#include <stdarg.h>
#include <stdio.h>

// ---- stack ----

void SQVM::growStack(SQInteger needed) {
  // The limit applies to the slots asked for, before anything is allocated, so a refused request
  // leaves the old stack intact. The doubling below may still round the size up past it.
  if (needed > SQ_MAX_STACK) sq_raisef(this, SQE_STACK_OVERFLOW);
  // An empty stack starts at 64 and doubles until it fits: a request for 100 gives 128 slots.
  SQInteger n = _stacksize ? _stacksize : 64;
  while (n < needed) n *= 2;
  SQObjectPtr *ns = (SQObjectPtr *)sq_alloc(n * sizeof(SQObjectPtr));
  if (_stack) memcpy((void *)ns, (void *)_stack, _stacksize * sizeof(SQObjectPtr));  // values move as-is
  for (SQInteger i = _stacksize; i < n; i++) new (&ns[i]) SQObjectPtr();
  // The raw copy above moved the references without counting them, so the old block is freed
  // without running destructors. Running them would release every value a second time.
  if (_stack) sq_dealloc(_stack, _stacksize * sizeof(SQObjectPtr));
  _stack = ns;
  _stacksize = n;
  // Open outers point straight into the stack, so they are aimed at the new block by index. A slot
  // reference or pointer that a caller took before the growth is stale now and must be fetched
  // again.
  for (SQOuter *o = _openouters; o; o = o->_next) o->_valptr = &_stack[o->_idx];
}

static thread_local SQObjectPtr g_nullslot;

// Hands out one null slot per OS thread. It is nulled on every call, so a value written through an
// earlier reference does not survive the next call, and two references obtained here are the same
// slot.
SQObjectPtr &SQVM::outsideFrame() {
  g_nullslot.null();
  return g_nullslot;
}

// ---- errors ----

void sq_raise(SQVM *v, const SQObject &err) {
  // The error is stored before the throw because the exception carries no value, and err may
  // belong to a caller's local that unwinding destroys. Clearing the flag lets the error handler
  // run for this new error.
  v->_lasterror = err;
  v->_errorReported = false;
  throw SQScriptError();
}

// Formats into a fixed buffer, so a message longer than 511 characters is cut, then raises it as a
// script string. It does not return.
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
  char buf[SQ_SCALAR_TEXT];
  if (o._type == OT_STRING) return o._unVal.pString;
  SQInteger n = sq_scalartext(o, buf);
  // A negative length from sq_scalartext() means the value has no scalar text; it is then shown as
  // its type name and address.
  if (n < 0) n = snprintf(buf, sizeof(buf), "(%s : 0x%p)", sq_typename(o._type), o._unVal.pUserPointer);
  return sq_string(v->_ss, buf, n);
}

// Gives the short form of a value for messages: a string is returned itself, integer 12 becomes
// "12", and types without a case yield just their type name.
SQString *sq_objval(SQVM *v, const SQObject &o) {
  char buf[64];
  switch (o._type) {
    case OT_STRING: return o._unVal.pString;
    case OT_INTEGER: snprintf(buf, sizeof(buf), "%d", o._unVal.nInteger); break;
    case OT_FLOAT: snprintf(buf, sizeof(buf), "%.14g", (double)o._unVal.fFloat); break;
    default: return sq_string(v->_ss, sq_typename(o._type));
  }
  return sq_string(v->_ss, buf);
}

void sq_raise_idx(SQVM *v, const SQObject &key) {
  // ks holds the string while sq_raisef() reads its characters.
  SQObjectPtr ks(OT_STRING, sq_objval(v, key));
  sq_raisef(v, SQE_MISSING_INDEX, _string(ks)->_val);
}

// ---- saved machine state for unwinding ----

void sq_vm_popframe(SQVM *v) {
  // Drops a frame that did not finish. Its outers are closed first, while their values are still
  // in the registers. A generator running in the frame becomes dead, since its registers are not
  // saved back and it could not be resumed.
  SQCallInfo &ci = v->_calls.back();
  sq_vm_closeouters(v, ci.base);
  if (ci.generator) ci.generator->_state = GEN_DEAD;
  v->_calls.pop_back();
}

void sq_vm_restore(SQVM *v, const SQSaved &s) {
  while ((SQInteger)v->_calls.size() > s.ncalls) sq_vm_popframe(v);
  while ((SQInteger)v->_traps.size() > s.ntraps) v->_traps.pop_back();
  // Outers must be closed before the loop below nulls the slots; otherwise closures holding them
  // would see null in place of the last value.
  sq_vm_closeouters(v, s.top);
  for (SQInteger i = s.top; i < v->_top && i < v->_stacksize; i++) v->_stack[i].null();
  v->_top = s.top;
  // The base comes from the frame that is now innermost, not from the saved copy.
  v->_stackbase = v->_calls.empty() ? 0 : v->_calls.back().base;
  v->_nnativecalls = s.nnative;
}

// ---- outers ----

SQOuter *sq_vm_findouter(SQVM *v, SQInteger idx) {
  // The list is sorted by falling stack index, and pp points at the link to change, so inserting
  // at the head or in the middle is the same step. With outers at 9, 5 and 2 open, a search for 7
  // stops at 5 and links the new one between 9 and 5. An existing outer is returned as is, which
  // makes closures capturing the same variable share it.
  SQOuter **pp = &v->_openouters;
  while (*pp && (*pp)->_idx > idx) pp = &(*pp)->_next;
  if (*pp && (*pp)->_idx == idx) return *pp;
  SQOuter *o = sq_new<SQOuter>();
  o->_vm = v;
  o->_idx = idx;
  o->_valptr = &v->_stack[idx];
  o->_next = *pp;
  *pp = o;
  sq_gc_link(v->_ss, o);
  return o;
}

// Takes the innermost open outer off the list; it holds its own value from now on.
static SQOuter *closeInnermost(SQVM *v) {
  SQOuter *o = v->_openouters;
  v->_openouters = o->_next;
  // The value is copied out before _valptr turns to the outer's own field, so readers going
  // through _valptr notice no difference between open and closed.
  o->_value = v->_stack[o->_idx];
  o->_vm = nullptr;
  o->_valptr = &o->_value;
  o->_next = nullptr;
  return o;
}

void sq_vm_closeouters(SQVM *v, SQInteger fromIdx) {
  while (v->_openouters && v->_openouters->_idx >= fromIdx) closeInnermost(v);
}

// A yielding generator takes its frame's open outers along: closures and the generator keep
// sharing them while it is suspended.
void sq_vm_parkouters(SQVM *v, SQGenerator *g, SQInteger base) {
  while (v->_openouters && v->_openouters->_idx >= base) {
    SQOuter *o = closeInnermost(v);
    // The index is kept relative to the frame because the generator may resume elsewhere: slot 42
    // in a frame at 40 is stored as 2 and becomes 102 when resumed at base 100.
    o->_idx -= base;
    g->_outers.push_back(sq_mkobj(OT_OUTER, o));
  }
}

// Resume puts them back on the live stack; the frame lies above every open outer of v.
static void unparkOuters(SQVM *v, SQGenerator *g, SQInteger base) {
  // Parking stored the highest index first, so walking backwards relinks the lowest first and
  // leaves the highest at the head, as the list order demands.
  for (SQInteger i = (SQInteger)g->_outers.size() - 1; i >= 0; i--) {
    SQOuter *o = _outer(g->_outers[i]);
    o->_idx += base;
    SQ_ASSERT(!v->_openouters || v->_openouters->_idx < o->_idx);
    // A closure may have changed the variable during the suspension, so the outer's value
    // overwrites the register copy. For this reason the registers must be put back before this
    // function is called.
    v->_stack[o->_idx] = o->_value;
    o->_valptr = &v->_stack[o->_idx];
    o->_value.null();
    o->_vm = v;
    o->_next = v->_openouters;
    v->_openouters = o;
  }
  g->_outers.resize(0);  // an outer no closure holds any more leaves the list as it is freed
}

// ---- calls ----

void sq_vm_charge(SQVM *v, SQInteger amount) {
  // A negative count means no limit.
  if (v->_steps < 0) return;
  v->_steps -= amount;
  if (v->_steps < 0) {
    // The count is reset to 0, not left negative, because a negative one would switch the limit
    // off. With 5 steps left, charging 5 passes and leaves 0; charging 8 raises, and so does any
    // later positive charge.
    v->_steps = 0;
    sq_raisef(v, SQE_STEP_LIMIT);
  }
}

void sq_vm_growcalls(SQVM *v) {
  if ((SQInteger)v->_calls._size >= SQ_MAX_CALL_DEPTH) sq_raisef(v, SQE_STACK_OVERFLOW);
  // Capacity goes 16, 32, 64 and so on. Growing can move the frames, so an SQCallInfo reference
  // taken earlier must not be used afterwards.
  v->_calls.reserve(v->_calls._alloc ? v->_calls._alloc * 2 : 16);
}

// Fits the arguments at base to the function's parameters, 'this' included in the counts. Returns
// the adjusted count, or -1 for a generator function, which gets a generator object in target
// instead of a running frame. The caller must already have made room for the function's registers,
// as stk is not fetched again.
SQInteger sq_vm_prepareargs(SQVM *v, SQClosure *c, SQInteger base, SQInteger nargs, SQInteger target) {
  SQFunctionProto *f = c->_function;
  SQInteger np = f->_nparams;
  SQObjectPtr *stk = v->_stack;
  if (nargs != np) {
    SQInteger nd = c->nDefaults();
    if (nargs < np && nargs >= np - nd) {
      // Defaults belong to the last nd parameters. With np 4, nd 2 and nargs 3, slot 3 takes
      // default 1; with nargs 1 a required parameter is missing and the call raises.
      for (SQInteger i = nargs; i < np; i++) stk[base + i] = c->_defaultparams[i - (np - nd)];
      nargs = np;
    } else if (!(f->_varparams && nargs > np)) {
      sq_raisef(v, SQE_PARAMETER_COUNT);
    }
  }
  if (f->_varparams) {
    SQArray *va = SQArray::create(v->_ss, 0);
    SQObjectPtr vo(OT_ARRAY, va);
    // Extra arguments move into the array before it takes the first of their slots. With np 2 and
    // nargs 5, slots 2 to 4 are collected, the array lands in slot 2 and the count becomes 3. With
    // no extras the array is empty.
    for (SQInteger i = np; i < nargs; i++) {
      va->append(stk[base + i]);
      stk[base + i].null();
    }
    stk[base + np] = vo;
    nargs = np + 1;
  } else if (nargs > np) {
    nargs = np;
  }
  if (!f->_generator) return nargs;
  // the generator keeps the frame's registers until its first resume
  SQInteger end = base + f->_stacksize;
  // Registers beyond the arguments may hold leftovers of earlier calls; they are nulled so that
  // the generator does not carry them along.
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
  // Written last: sq_vm_callvalue() passes the function's own slot as target, so this can replace
  // the closure, which the generator holds by now.
  if (target >= 0) stk[target] = go;
  return -1;
}

static SQInteger typeMaskFromType(SQObjectType t) { return (SQInteger)(t & _RT_MASK); }

// "parameter 1 has an invalid type 'integer' ; expected: 'string|table'": the allowed types
// of a type mask, in the order of their bits.
[[noreturn]] static void raiseParamType(SQVM *v, SQInteger param, SQInteger mask, SQObjectType got) {
  static const SQObjectType kinds[] = {OT_NULL, OT_INTEGER, OT_FLOAT, OT_BOOL, OT_STRING, OT_TABLE,
                                       OT_ARRAY, OT_USERDATA, OT_CLOSURE, OT_NATIVECLOSURE, OT_GENERATOR,
                                       OT_USERPOINTER, OT_THREAD, OT_FUNCPROTO, OT_CLASS, OT_INSTANCE};
  char expected[256] = "";
  size_t n = 0;
  for (SQObjectType k : kinds) {
    if (!(mask & typeMaskFromType(k))) continue;
    n += snprintf(expected + n, sizeof(expected) - n, "%s%s", n ? "|" : "", sq_typename(k));
    // snprintf() returns the length it wanted, so n can pass the end of the buffer; stopping here
    // keeps the remaining size from wrapping around.
    if (n >= sizeof(expected)) break;
  }
  sq_raisef(v, SQE_PARAMETER_TYPE, (int)param, sq_typename(got), expected);
}

void sq_vm_callnative(SQVM *v, SQNativeClosure *nc, SQInteger func, SQInteger nargs, SQObjectPtr &result) {
  // A positive check demands that exact count, a negative one a minimum, and 0 accepts any number.
  // 'this' counts, so -2 means 'this' and at least one argument.
  if (nc->_nparamscheck != 0) {
    if ((nc->_nparamscheck > 0 && nargs != nc->_nparamscheck) ||
        (nc->_nparamscheck < 0 && nargs < -nc->_nparamscheck))
      sq_raisef(v, SQE_PARAMETER_COUNT);
  }
  SQInteger base = func + 1;
  // Only arguments that have both a mask and a value are tested, beginning with 'this' at index 0.
  // A mask of -1 lets every type through.
  SQInteger nchecked = (SQInteger)nc->_typecheck._size < nargs ? (SQInteger)nc->_typecheck._size : nargs;
  for (SQInteger i = 0; i < nchecked; i++) {
    SQInteger mask = nc->_typecheck._vals[i];
    const SQObjectPtr &arg = v->_stack[base + i];
    if (mask != -1 && !(typeMaskFromType(arg._type) & mask)) raiseParamType(v, i, mask, arg._type);
  }
  if (v->_nnativecalls + 1 > SQ_MAX_NATIVE_CALLS) sq_raisef(v, SQE_NATIVE_STACK_OVERFLOW);
  if (nc->_env._type == OT_WEAKREF)  // a bound environment, null once it died
    v->_stack[base] = _weakref(nc->_env)->_obj;
  SQSaved saved = sq_vm_save(v);
  v->ensure((SQInteger)nc->_nouters + 8);
  v->_top = base + nargs;
  // Captured values are pushed right after the arguments, so they are part of what the native sees
  // on its stack.
  for (SQUnsignedInteger i = 0; i < nc->_nouters; i++) v->_stack[v->_top++] = nc->_outervalues[i];
  SQCallInfo &ci = v->_calls.push();
  ci.ip = nullptr;
  ci.base = base;
  ci.closure = nullptr;
  ci.literals = nullptr;
  ci.target = -1;
  ci.ntraps = 0;
  ci.generator = nullptr;
  ci.flags = 0;
  ci.topAtCall = func;
  ci.frameTop = base;
  v->_stackbase = base;
  v->_nnativecalls++;
  SQInteger r;
  try {
    r = nc->_function(v);
  } catch (...) {
    // Restoring to func + 1 clears everything from 'this' upwards and leaves the function slot to
    // the caller.
    sq_vm_restore(v, SQSaved{saved.ncalls, func + 1, saved.stackbase, saved.nnative, saved.ntraps});
    throw;
  }
  // The result is taken off the top before the frame is cleared. A suspending native hands over
  // its value the same way.
  if ((r > 0 || r == -666) && v->_top > base) sq_objmove(result, v->_stack[v->_top - 1]);
  else result.null();
  while (SQ_UNLIKELY((SQInteger)v->_calls.size() > saved.ncalls + 1)) sq_vm_popframe(v);  // frames the native left
  v->_calls._size = (SQUnsignedInteger)saved.ncalls;
  if (v->_openouters && v->_openouters->_idx >= base) sq_vm_closeouters(v, base);
  sq_vm_clearto(v, base);
  v->_stackbase = saved.stackbase;
  v->_nnativecalls = saved.nnative;
  if (r == -666) {  // sq_suspendvm
    v->_suspendRequested = true;
    v->_suspendValue = result;
    return;
  }
  SQ_ASSERT((SQInteger)v->_calls.size() == saved.ncalls && (SQInteger)v->_traps.size() == saved.ntraps);
  // Thrown only now, when the frame, top and depth are already back to the caller's state.
  if (r < 0) throw SQScriptError();  // the error is already in _lasterror
}

void sq_vm_callvalue(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result, bool raiseerror) {
  // The copy keeps the callee alive while its slot is overwritten by results, constructors or
  // metamethods.
  SQObjectPtr fn = v->_stack[func];
  switch (fn._type) {
    case OT_CLOSURE: {
      NativeDepth nd(v);
      // The count before the call is the new frame's index, which tells sq_vm_execute() where its
      // run ends.
      SQInteger depth = (SQInteger)v->_calls.size();
      SQClosure *c = _closure(fn);
      if (c->_env._type == OT_WEAKREF)  // a bound environment, null once it died
        v->_stack[func + 1] = _weakref(c->_env)->_obj;
      // False means there is no frame to run, as when a generator was made; the value is already
      // in the function slot.
      if (!sq_vm_startcall(v, c, func, nargs, func, true)) {
        result = v->_stack[func];
        return;
      }
      sq_vm_execute(v, depth, raiseerror);
      // A suspended thread keeps its frames for sq_vm_wakeup(), so the value comes from
      // _suspendValue and not from the function slot.
      if (v->_state == THREAD_SUSPENDED && depth == 0) {
        result = v->_suspendValue;
        return;
      }
      result = v->_stack[func];
      return;
    }
    case OT_NATIVECLOSURE:
      sq_vm_callnative(v, _nativeclosure(fn), func, nargs, result);
      if (v->_suspendRequested) {  // only a call from a thread's script can suspend it
        v->_suspendRequested = false;
        v->_suspendValue.null();
        sq_raisef(v, SQE_SUSPEND_NATIVE);
      }
      return;
    case OT_CLASS: {
      SQClass *cls = _class(fn);
      SQObjectPtr inst(OT_INSTANCE, cls->createInstance(v->_ss));
      // The constructor takes the class's slot and the new instance replaces 'this'. Whatever it
      // returns is dropped, as the call yields the instance.
      if (cls->_constructoridx >= 0) {
        SQObjectPtr ctor = cls->_methods[cls->_constructoridx].val;
        v->_stack[func] = ctor;
        v->_stack[func + 1] = inst;
        SQObjectPtr ignored;
        sq_vm_callvalue(v, func, nargs, ignored, raiseerror);
      }
      result = inst;
      return;
    }
    case OT_INSTANCE: case OT_TABLE: case OT_USERDATA: {
      SQObjectPtr mm;
      if (sq_vm_getmetamethod(v, fn, MT_CALL, mm)) {
        // 'this' is the called object; the original 'this' and the arguments follow
        v->ensure(1);
        // Copied from the top down so that no slot is overwritten before it has moved. With func
        // 10 and nargs 2, slots 11 and 12 go to 12 and 13, the called object enters 11, and the
        // call is made with 3 arguments.
        for (SQInteger i = func + nargs; i > func; i--) v->_stack[i + 1] = v->_stack[i];
        if (v->_top < func + nargs + 2) v->_top = func + nargs + 2;
        v->_stack[func] = mm;
        v->_stack[func + 1] = fn;
        sq_vm_callvalue(v, func, nargs + 1, result, raiseerror);
        return;
      }
      break;
    }
    default:
      break;
  }
  sq_raisef(v, SQE_CALL, tname(fn));
}

void sq_vm_callraise(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result) {
  sq_vm_callvalue(v, func, nargs, result, true);
  // the callee's values are gone; drop the function slot too
  sq_vm_clearto(v, func);
}

void sq_vm_reporterror(SQVM *v) {
  // While a trap is open the script may still catch the error, so the handler stays quiet unless
  // it is to hear of all exceptions.
  if (v->_traps.size() == 0 || v->_ss->_notifyallexceptions) sq_vm_callerrorhandler(v);
}

bool sq_vm_callerrorhandler(SQVM *v) {
  if (v->_errorReported || v->_errorhandler._type == OT_NULL) return false;
  v->_errorReported = true;
  // Both are copied because the handler may replace itself or raise an error of its own; the
  // original error is put back at the end.
  SQObjectPtr h = v->_errorhandler, err = v->_lasterror;
  SQSaved s = sq_vm_save(v);
  try {
    SQInteger func = v->_top;
    v->ensure(3);
    v->_stack[v->_top++] = h;
    v->_stack[v->_top++] = v->_roottable;
    v->_stack[v->_top++] = err;
    SQObjectPtr r;
    sq_vm_callvalue(v, func, 2, r, false);
  } catch (SQScriptError &) {
  }
  sq_vm_restore(v, s);
  v->_lasterror = err;
  return true;
}

bool sq_vm_call(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result, bool raiseerror) {
  SQSaved s = sq_vm_save(v);
  // On failure the function and its arguments are dropped along with everything above them.
  s.top = func;
  try {
    sq_vm_callvalue(v, func, nargs, result, raiseerror);
  } catch (SQScriptError &) {
    // Reported before the restore, so frames still on the call stack are there for the handler to
    // look at.
    if (raiseerror) sq_vm_reporterror(v);
    sq_vm_restore(v, s);
    return false;
  } catch (...) {
    sq_vm_restore(v, s);
    throw;
  }
  // A suspended thread's frames and registers must stay as they are for sq_vm_wakeup().
  if (v->_state != THREAD_SUSPENDED) {
    sq_vm_clearto(v, func);
    SQ_ASSERT((SQInteger)v->_calls.size() == s.ncalls && (SQInteger)v->_traps.size() == s.ntraps &&
              v->_nnativecalls == s.nnative);
  }
  return true;
}

// ---- generators ----

static void resumeGeneratorFrame(SQVM *v, SQGenerator *g, SQInteger target, bool root) {
  // The state checks and the stack growth come before any value leaves the generator, so a refused
  // resume leaves its registers where they were.
  if (g->_state == GEN_DEAD) sq_raisef(v, SQE_RESUME_DEAD);
  if (g->_state == GEN_RUNNING) sq_raisef(v, SQE_RESUME_ACTIVE);
  SQClosure *c = _closure(g->_closure);
  SQInteger n = (SQInteger)g->_stack.size();
  if ((SQInteger)v->_calls.size() >= SQ_MAX_CALL_DEPTH) sq_raisef(v, SQE_STACK_OVERFLOW);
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
  ci.flags = CI_GENERATOR | (root ? CI_ROOT : 0);
  ci.topAtCall = func;
  ci.frameTop = base + n;
  SQInteger depth = (SQInteger)v->_calls.size();
  for (SQUnsignedInteger i = 0; i < g->_traps.size(); i++)
    v->_traps.push_back(SQExceptionTrap{depth, base + g->_traps[i].reg, g->_traps[i].ip});
  g->_traps.resize(0);
  v->_calls.push_back(ci);
  v->_stackbase = base;
  v->_top = base + n;
  g->_state = GEN_RUNNING;
  if (v->_debugHookOn) sq_vm_debughookat(v, 'c');
}

bool sq_vm_resume_generator(SQVM *v, SQGenerator *g, SQObjectPtr &result) {
  // Running the body may drop the last other reference to the generator, whose state is still read
  // at the end.
  SQObjectPtr keep(OT_GENERATOR, g);
  NativeDepth nd(v);
  SQInteger func = v->_top;
  v->ensure(1);
  // The slot is reserved below the generator's closure and frame, and serves as the frame's
  // target.
  v->_top++;  // result slot
  SQInteger depth = (SQInteger)v->_calls.size();
  resumeGeneratorFrame(v, g, func, true);
  sq_vm_execute(v, depth, true);
  result = v->_stack[func];
  sq_vm_clearto(v, func);
  // False tells the caller that the generator finished in this run; result is filled in either
  // case.
  return g->_state != GEN_DEAD;
}

// A native hook, or a script function called with (event, source, line, function name). The
// hook runs with events off; its own errors are dropped and the program's last error is kept.
void sq_vm_debughook(SQVM *v, SQInteger type, SQInteger line) {
  SQFunctionProto *f = v->_calls.back().closure->_function;
  const SQChar *src = f->_sourcename._type == OT_STRING ? _string(f->_sourcename)->_val : "unknown";
  const SQChar *name = f->_name._type == OT_STRING ? _string(f->_name)->_val : "unknown";
  // The destructor puts the hook and error state back on every way out, including a C++ exception
  // from the hook.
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
    // The five arguments are the root table as 'this' and the four event values.
    sq_vm_callvalue(v, func, 5, ignored, false);
  } catch (SQScriptError &) {
  }
  if (v->_top > func) sq_vm_clearto(v, func);
}

void sq_vm_debughookat(SQVM *v, SQInteger type) {
  sq_vm_debughook(v, type, sq_vm_line(v, 0));
}

// ---- threads ----

bool sq_vm_wakeup(SQVM *v, bool resumedret, bool retval, bool raiseerror, bool throwerror) {
  if (v->_state != THREAD_SUSPENDED) {
    sq_throwerror(v, SQE_WAKEUP_NOT_SUSPENDED);
    return false;
  }
  SQObjectPtr wake;
  if (resumedret) {
    // The wake-up value is taken from the top of the thread's own stack; without one, the
    // suspended call yields null.
    wake = v->top();
    v->pop();
  }
  if (v->_suspendTarget >= 0) v->_stack[v->_suspendTarget] = wake;
  v->_state = THREAD_RUNNING;
  // Read before the run, because the first frame is gone once the thread finishes.
  SQInteger rootTarget = v->_calls[0].target;
  try {
    NativeDepth nd(v);
    sq_vm_execute(v, 0, raiseerror, throwerror);  // the thread's first frame is the root of its run
  } catch (SQScriptError &) {
    v->_state = THREAD_IDLE;
    if (raiseerror) sq_vm_reporterror(v);
    return false;
  }
  SQObjectPtr res;
  if (v->_state == THREAD_SUSPENDED) {
    // Suspended again: the value is passed out, but frames and stack are kept for the next
    // wake-up.
    res = v->_suspendValue;
  } else {
    v->_state = THREAD_IDLE;
    if (rootTarget >= 0) res = v->_stack[rootTarget];
    // Cleared only after res has its copy, since the result slot itself goes too.
    sq_vm_clearto(v, rootTarget >= 0 ? rootTarget : 0);
  }
  if (retval) v->push(res);
  return true;
}

SQInteger sq_vm_line(SQVM *v, SQInteger level) {
  // Level 0 is the innermost frame. A level too deep or a native frame gives -1.
  SQInteger idx = (SQInteger)v->_calls.size() - 1 - level;
  if (idx < 0) return -1;
  SQCallInfo &ci = v->_calls[idx];
  if (!ci.closure) return -1;
  SQFunctionProto *f = ci.closure->_function;
  // ip already points past the current instruction, hence the -1. Before the first instruction
  // this gives -1, which is raised to 0 below.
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
  // Closing the outers before the slots are nulled lets closures that outlive the machine keep
  // their values.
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
  // With pointer and size reset, a second call finds no stack to release.
  v->_stack = nullptr;
  v->_stacksize = 0;
  v->_top = 0;
}
