// sqclosure.h -- script closures, native closures, outers (captured locals) and generators.
#ifndef SQCLOSURE_H
#define SQCLOSURE_H
#include "sqfuncproto.h"

struct SQVM;

// A captured local. Open while its frame lives: the value is the slot _idx of _vm's stack (an
// index, so stack growth cannot leave it dangling). Closed: the value lives in _value.
struct SQOuter : SQRefCounted {
  SQObjectPtr *_valptr;      // the value: the stack slot while open, else _value
  SQVM *_vm = nullptr;
  SQInteger _idx = 0;
  SQOuter *_next = nullptr;  // open outers of _vm, highest slot first
  SQObjectPtr _value;
  SQOuter() : SQRefCounted(OT_OUTER), _valptr(&_value) {}
  inline SQObjectPtr &ref();
};

struct SQClosure : SQRefCounted {
  SQFunctionProto *_function;  // counted
  SQObjectPtr _env;            // weak reference to the bound 'this', or null
  struct SQClass *_base = nullptr;  // class the method was defined in (counted), for 'base'
  SQObjectPtr *_defaultparams; // _function->_defaultparams.size() values, after the outers
  SQClosure() : SQRefCounted(OT_CLOSURE) {}
  static SQClosure *create(SQSharedState *ss, SQFunctionProto *f);
  SQInteger nOuters() const { return (SQInteger)_function->_outers.size(); }
  SQInteger nDefaults() const { return (SQInteger)_function->_defaultparams.size(); }
  // the outers trail the object: their address needs no load
  SQObjectPtr *outerValues() const { return (SQObjectPtr *)(this + 1); }
  SQClosure *clone(SQSharedState *ss) const;
};

struct SQNativeClosure : SQRefCounted {
  SQFUNCTION _function;
  SQObjectPtr _name, _env;
  SQInteger _nparamscheck = 0;
  SQVec<SQInteger> _typecheck;  // type mask per parameter
  SQUnsignedInteger _nouters;
  SQObjectPtr *_outervalues;
  SQNativeClosure() : SQRefCounted(OT_NATIVECLOSURE) {}
  static SQNativeClosure *create(SQSharedState *ss, SQFUNCTION f, SQUnsignedInteger nouters);
  SQNativeClosure *clone(SQSharedState *ss) const;
};

enum SQGeneratorState { GEN_SUSPENDED, GEN_RUNNING, GEN_DEAD };

// A suspended script frame: its registers and instruction pointer, restored on resume.
struct SQGenerator : SQRefCounted {
  SQObjectPtr _closure;
  SQVec<SQObjectPtr> _stack;  // registers of the frame ('this' first)
  const SQInstruction *_ip = nullptr;
  struct Trap { SQInteger reg; const SQInstruction *ip; };
  SQVec<Trap> _traps;
  // Locals of the frame that closures captured, parked while suspended: each holds the value
  // (closed), its _idx relative to the frame; highest slot first. Resume reopens them.
  SQVec<SQObjectPtr> _outers;
  SQGeneratorState _state = GEN_SUSPENDED;
  SQGenerator() : SQRefCounted(OT_GENERATOR) {}
};

#endif
