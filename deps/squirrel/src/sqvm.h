// sqvm.h -- a machine (or thread): value stack, call frames, exception traps and open outers.
#ifndef SQVM_H
#define SQVM_H
#include "sqstate.h"

// Frame kinds whose return is not a plain return to a script caller.
enum {
  CI_ROOT = 1,       // the execute() that started this frame returns when it ends
  CI_CTOR = 2,       // a constructor a class call started: the call's result is 'this'
  CI_GENERATOR = 4,  // the frame runs a generator
};

struct SQCallInfo {
  const SQInstruction *ip;
  SQObjectPtr *literals;      // the closure's literals (null for a native frame)
  SQClosure *closure;         // script frame, or null for a native frame
  SQGenerator *generator;     // with CI_GENERATOR
  SQInteger base;             // stack index of the frame's 'this'
  SQInteger target;           // stack index that receives the result, or -1
  SQInteger topAtCall;        // caller's top, restored on return
  SQInteger frameTop;         // base + the function's stack size: the registers a return clears
  SQInteger unused;           // pads a frame to 64 bytes: its address is a shift of its index
  SQInteger ntraps;           // traps pushed by this frame
  SQInteger flags;            // CI_*
};

static_assert(sizeof(SQCallInfo) == 64, "a frame is 64 bytes");

struct SQExceptionTrap {
  SQInteger calldepth;        // index of the frame in _calls
  SQInteger reg;              // absolute stack index that receives the error
  const SQInstruction *ip;    // handler
};

// Raised (as a C++ exception) by script errors inside the engine; the error value is _lasterror.
// Caught only by the engine itself: host exceptions pass through untouched.
struct SQScriptError {};

enum SQThreadState { THREAD_IDLE, THREAD_RUNNING, THREAD_SUSPENDED };

#define SQ_MAX_NATIVE_CALLS 100
#define SQ_MAX_CALL_DEPTH 1000000  // script frames; they use no C stack
#define SQ_MAX_STACK (1 << 22)

struct SQVM : SQRefCounted {
  SQSharedState *_ss;
  SQObjectPtr *_stack = nullptr;
  SQInteger _stacksize = 0;
  SQInteger _top = 0;        // first free slot
  SQInteger _stackbase = 0;  // base of the current frame
  SQVec<SQCallInfo> _calls;
  SQVec<SQExceptionTrap> _traps;
  SQOuter *_openouters = nullptr;
  SQObjectPtr _roottable, _lasterror, _errorhandler, _debughook;
  SQDEBUGHOOK _nativedebughook = nullptr;
  SQInteger _nnativecalls = 0;
  SQThreadState _state = THREAD_IDLE;
  SQInteger _suspendTarget = -1;     // where the value passed to wakeup goes
  bool _suspendRequested = false;
  SQObjectPtr _suspendValue;
  bool _errorReported = false;        // the error handler has seen _lasterror
  SQUserPointer _foreignptr = nullptr;
  SQInteger _steps = -1;              // instruction budget for fuzzing; negative: unlimited
  bool _inDebugHook = false;
  bool _debugHookOn = false;  // a hook is set and not running: the only test calls and returns make
  SQVM(SQSharedState *ss) : SQRefCounted(OT_THREAD), _ss(ss) {}

  void growStack(SQInteger needed);
  inline void ensure(SQInteger extra) {
    if (_top + extra > _stacksize) growStack(_top + extra);
  }
  inline void push(const SQObject &o) {
    if (_top >= _stacksize) growStack(_top + 1);
    _stack[_top++] = o;
  }
  inline void pop() { _stack[--_top].null(); }
  inline void pop(SQInteger n) { while (n-- > 0) _stack[--_top].null(); }
  // API index: negative from top, positive from base; reads outside the frame give null.
  SQObjectPtr &stackAt(SQInteger idx) {
    SQInteger abs = idx >= 0 ? _stackbase + idx - 1 : _top + idx;
    if (SQ_UNLIKELY(abs < _stackbase || abs >= _top)) return outsideFrame();
    return _stack[abs];
  }
  SQObjectPtr &outsideFrame();
  SQObjectPtr &top() { return _stack[_top - 1]; }
  void refreshDebugHook() { _debugHookOn = !_inDebugHook && (_debughook._type != OT_NULL || _nativedebughook); }
};

inline SQObjectPtr &SQOuter::ref() {
  SQ_ASSERT(_vm ? _valptr == &_vm->_stack[_idx] : _valptr == &_value);
  return *_valptr;
}

// Raise helpers: set _lasterror and throw SQScriptError.
[[noreturn]] void sq_raise(SQVM *v, const SQObject &err);
[[noreturn]] void sq_raisef(SQVM *v, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void sq_raise_idx(SQVM *v, const SQObject &key);

// Calls closure at stack[func] with nargs values from func+1 ('this' first); the result goes to
// `result`. Script errors: returns false with _lasterror set (the handler already ran when
// raiseerror). Host exceptions unwind with the machine restored.
bool sq_vm_call(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result, bool raiseerror);
// Same as sq_vm_call for internal use: errors raise SQScriptError.
void sq_vm_callraise(SQVM *v, SQInteger func, SQInteger nargs, SQObjectPtr &result);
// Calls a value with the given this and args, from native code, raising on error.
void sq_vm_invoke(SQVM *v, const SQObject &fn, const SQObject *args, SQInteger nargs, SQObjectPtr &result);

// Charges work against the step budget (large strings and arrays count by their size).
void sq_vm_charge(SQVM *v, SQInteger amount);

bool sq_vm_get(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest, bool raw, bool raise);
bool sq_vm_set(SQVM *v, const SQObject &self, const SQObject &key, const SQObject &val, bool raw, bool raise);
void sq_vm_newslot(SQVM *v, const SQObject &self, const SQObject &key, const SQObject &val, bool isStatic, bool raw);
// A class member as a class body or newmember() declares it: through _newmember unless raw.
void sq_vm_newmember(SQVM *v, const SQObject &cls, const SQObject &key, const SQObject &val, const SQObject &attrs,
                     bool isStatic, bool raw);
bool sq_vm_delete(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &removed, bool raw);
void sq_vm_tostring(SQVM *v, const SQObject &o, SQObjectPtr &res);
SQInteger sq_vm_compare(SQVM *v, const SQObject &a, const SQObject &b);  // <0, 0, >0; raises
bool sq_vm_equal(SQVM *v, const SQObject &a, const SQObject &b);
void sq_vm_clone(SQVM *v, const SQObject &o, SQObjectPtr &res);
void sq_vm_typeof(SQVM *v, const SQObject &o, SQObjectPtr &res);
bool sq_vm_getdelegatedefault(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest);
bool sq_vm_resume_generator(SQVM *v, SQGenerator *g, SQObjectPtr &result);
// Resumes a suspended thread. resumedret: the popped top is what suspend() returns; throwerror:
// _lasterror is raised where it stands; retval: pushes the next suspend value or the result.
bool sq_vm_wakeup(SQVM *v, bool resumedret, bool retval, bool raiseerror, bool throwerror);
bool sq_vm_callerrorhandler(SQVM *v);
// Calls the error handler for an error no trap catches, or for every error when all are notified.
void sq_vm_reporterror(SQVM *v);
void sq_vm_closeouters(SQVM *v, SQInteger fromIdx);
SQInteger sq_vm_foreach(SQVM *v, const SQObject &o, SQObjectPtr &iter, SQObjectPtr &key, SQObjectPtr &val);
SQString *sq_printstring(SQVM *v, const SQObject &o);  // debug text of a value ("(table : 0x...)")
SQString *sq_objval(SQVM *v, const SQObject &o);        // a value in an error text: numbers and strings, else the type
SQInteger sq_vm_line(SQVM *v, SQInteger level);

SQVM *sq_newvm(SQSharedState *ss, SQInteger stacksize);
void sq_vm_finish(SQVM *v);  // releases everything the machine holds

#endif
