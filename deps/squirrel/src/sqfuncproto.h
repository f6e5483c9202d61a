// sqfuncproto.h -- compiled functions: bytecode, literals, nested prototypes and debug records.
#ifndef SQFUNCPROTO_H
#define SQFUNCPROTO_H
#include "sqopcodes.h"
#include "sqstring.h"

struct SQOuterInfo {
  SQObjectPtr name;
  SQInteger src;     // register of the enclosing function, or its outer index
  bool fromOuter;    // src is an outer of the enclosing function
};
struct SQLocalVarInfo {
  SQObjectPtr name;
  SQInteger reg, startOp, endOp;  // live for instructions [startOp, endOp)
};
struct SQLineInfo {
  SQInteger line, op;
};

// Immutable once built; holds no references that could form a cycle.
struct SQFunctionProto : SQRefCounted {
  SQObjectPtr _name, _sourcename;
  SQVec<SQInstruction> _code;
  SQVec<SQObjectPtr> _literals;
  SQVec<SQObjectPtr> _functions;
  SQVec<SQOuterInfo> _outers;
  SQVec<SQLocalVarInfo> _locals;
  SQVec<SQLineInfo> _lines;
  SQVec<SQInteger> _defaultparams;  // registers holding default values when the closure is made
  SQInteger _nparams = 1;  // including 'this'
  SQInteger _stacksize = 2;
  bool _varparams = false, _generator = false;
  // the argument count of a call that needs no preparation (no default values, vargv or
  // generator); -1 when every call needs it. Set with the three above.
  SQInteger _plainargs = 1;
  void setPlainArgs() { _plainargs = _varparams || _generator ? -1 : _nparams; }
  SQFunctionProto() : SQRefCounted(OT_FUNCPROTO) {}
  SQInteger lineOf(SQInteger op) const;
};

struct SQVM;
struct SQClosure;
// The closure (its function, nested functions and default values) as a byte stream; a closure
// with free variables is refused. Errors set the machine's last error.
SQRESULT sq_closure_write(SQVM *v, const SQClosure *c, SQWRITEFUNC w, SQUserPointer up);
// Reads a stream and makes its closure, only once the whole stream has been checked.
SQRESULT sq_closure_read(SQVM *v, SQREADFUNC r, SQUserPointer up, SQObjectPtr &out);

#endif
