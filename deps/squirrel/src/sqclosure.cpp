// sqclosure.cpp -- creating and copying closures; the outers and default values trail the object.
#include "sqvm.h"

SQClosure *SQClosure::create(SQSharedState *ss, SQFunctionProto *f) {
  SQInteger n = (SQInteger)(f->_outers.size() + f->_defaultparams.size());
  SQClosure *c = new (sq_alloc(sizeof(SQClosure) + n * sizeof(SQObjectPtr))) SQClosure();
  c->_function = f;
  f->_uiRef++;
  for (SQInteger i = 0; i < n; i++) new (&c->outerValues()[i]) SQObjectPtr();
  c->_defaultparams = c->outerValues() + f->_outers.size();
  sq_gc_link(ss, c);
  return c;
}

SQClosure *SQClosure::clone(SQSharedState *ss) const {
  SQClosure *c = create(ss, _function);
  SQInteger n = nOuters() + nDefaults();
  for (SQInteger i = 0; i < n; i++) c->outerValues()[i] = outerValues()[i];
  c->_env = _env;
  if (_base) {
    c->_base = _base;
    _base->_uiRef++;
  }
  return c;
}

SQNativeClosure *SQNativeClosure::create(SQSharedState *ss, SQFUNCTION f, SQUnsignedInteger nouters) {
  SQNativeClosure *c = new (sq_alloc(sizeof(SQNativeClosure) + nouters * sizeof(SQObjectPtr))) SQNativeClosure();
  c->_function = f;
  c->_nouters = nouters;
  c->_outervalues = (SQObjectPtr *)(c + 1);
  for (SQUnsignedInteger i = 0; i < nouters; i++) new (&c->_outervalues[i]) SQObjectPtr();
  sq_gc_link(ss, c);
  return c;
}

SQNativeClosure *SQNativeClosure::clone(SQSharedState *ss) const {
  SQNativeClosure *c = create(ss, _function, _nouters);
  for (SQUnsignedInteger i = 0; i < _nouters; i++) c->_outervalues[i] = _outervalues[i];
  c->_name = _name;
  c->_env = _env;
  c->_nparamscheck = _nparamscheck;
  for (SQUnsignedInteger i = 0; i < _typecheck.size(); i++) c->_typecheck.push_back(_typecheck[i]);
  return c;
}

SQInteger SQFunctionProto::lineOf(SQInteger op) const {
  SQInteger line = _lines.empty() ? 0 : _lines[0].line;
  for (SQUnsignedInteger i = 0; i < _lines.size() && _lines[i].op <= op; i++) line = _lines[i].line;
  return line;
}
