// sqstate.h -- state shared by a machine and all its threads: strings, collector chain,
// registry, constants, default delegates and the host's handlers.
#ifndef SQSTATE_H
#define SQSTATE_H
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqtable.h"

struct SQSharedState {
  SQStringTable _strings;
  SQRefCounted _gcchain{OT_NULL};  // sentinel of the collectable objects' ring
  SQObjectPtr _registry, _consts, _refs;  // _refs: object -> count of C handles (sq_addref)
  SQObjectPtr _metamethodnames[MT_LAST];
  SQObjectPtr _metamethodsmap;  // name -> metamethod index
  SQObjectPtr _table_delegate, _array_delegate, _string_delegate, _number_delegate,
      _closure_delegate, _generator_delegate, _thread_delegate, _class_delegate,
      _instance_delegate, _weakref_delegate;
  SQObjectPtr _constructor_name, _this_name, _vargv_name;
  SQCOMPILERERROR _compilererrorhandler = nullptr;
  SQPRINTFUNCTION _printfunc = nullptr, _errorfunc = nullptr;
  bool _debuginfo = false, _notifyallexceptions = false;
  SQChar *_scratchpad = nullptr;
  SQInteger _scratchpadsize = 0;
  SQInteger _collecting = 0;
  struct SQVM *_rootvm = nullptr;
};


void sq_state_init(SQSharedState *ss);
void sq_state_finish(SQSharedState *ss);
SQInteger sq_gc_collect(SQSharedState *ss, SQObjectPtr *resurrected);
void sq_register_baselib(SQVM *v);
void sq_make_default_delegates(SQVM *v);


#endif
