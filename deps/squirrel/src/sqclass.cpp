// sqclass.cpp -- classes and instances.
// A class's member table maps each name to index << 2 | kind: fields index the per-instance
// values (defaults in _defaultvalues), methods and statics index _methods. An instance has
// exactly one value per field of its class, which cannot grow once the class is instantiated.
#include "sqvm.h"

static inline SQInteger memberIndex(const SQObject &m) { return m._unVal.nInteger >> 2; }
static inline SQInteger memberKind(const SQObject &m) { return m._unVal.nInteger & 3; }

SQClass *SQClass::create(SQSharedState *ss, SQClass *base) {
  SQClass *c = sq_new<SQClass>();
  if (base) {
    c->_base = base;
    base->_uiRef++;
    c->_members = base->_members->clone(ss);
    for (SQUnsignedInteger i = 0; i < base->_defaultvalues.size(); i++) c->_defaultvalues.push_back(base->_defaultvalues[i]);
    for (SQUnsignedInteger i = 0; i < base->_methods.size(); i++) c->_methods.push_back(base->_methods[i]);
    for (int i = 0; i < MT_LAST; i++) c->_metamethods[i] = base->_metamethods[i];
    c->_udsize = base->_udsize;
    c->_constructoridx = base->_constructoridx;
  } else {
    c->_members = SQTable::create(ss, 0);
  }
  c->_members->_uiRef++;
  sq_gc_link(ss, c);
  return c;
}

bool SQClass::get(const SQObject &key, SQObjectPtr &val) const {
  SQTable::Node *n = _members->find(key);
  if (!n) return false;
  SQInteger idx = memberIndex(n->val);
  val = memberKind(n->val) == MEMBER_FIELD ? _defaultvalues[idx].val : _methods[idx].val;
  return true;
}

bool SQClass::newSlot(SQSharedState *ss, const SQObject &key, const SQObject &val, bool isStatic) {
  bool isMethod = val._type == OT_CLOSURE || val._type == OT_NATIVECLOSURE;
  if (_locked && !isMethod && !isStatic) return false;
  SQObjectPtr mm;
  if (isMethod && key._type == OT_STRING && _table(ss->_metamethodsmap)->get(key, mm))
    _metamethods[mm._unVal.nInteger] = val;
  if (val._type == OT_CLOSURE && _base && !_closure(val)->_base) {
    _closure(val)->_base = _base;
    _base->_uiRef++;
  }
  SQTable::Node *n = _members->find(key);
  if (n) {
    SQInteger idx = memberIndex(n->val);
    if (memberKind(n->val) == MEMBER_FIELD && (isMethod || isStatic) && !_locked) {
      // a field becomes a method
    } else if (memberKind(n->val) == MEMBER_FIELD) {
      _defaultvalues[idx].val = val;
      return true;
    } else {
      _methods[idx].val = val;
      if (key._type == OT_STRING && _string(key) == _string(ss->_constructor_name)) _constructoridx = idx;
      return true;
    }
  }
  SQClassMember m;
  m.val = val;
  if (isMethod || isStatic) {
    SQInteger idx = (SQInteger)_methods.size();
    _methods.push_back(m);
    _members->newSlot(key, SQObjectPtr((idx << 2) | MEMBER_METHOD));
    if (key._type == OT_STRING && _string(key) == _string(ss->_constructor_name)) _constructoridx = idx;
  } else {
    SQInteger idx = (SQInteger)_defaultvalues.size();
    _defaultvalues.push_back(m);
    _members->newSlot(key, SQObjectPtr((idx << 2) | MEMBER_FIELD));
  }
  return true;
}

bool SQClass::getAttributes(const SQObject &key, SQObjectPtr &attrs) const {
  SQTable::Node *n = _members->find(key);
  if (!n) return false;
  SQInteger idx = memberIndex(n->val);
  attrs = memberKind(n->val) == MEMBER_FIELD ? _defaultvalues[idx].attrs : _methods[idx].attrs;
  return true;
}

bool SQClass::setAttributes(const SQObject &key, const SQObject &attrs) {
  SQTable::Node *n = _members->find(key);
  if (!n) return false;
  SQInteger idx = memberIndex(n->val);
  if (memberKind(n->val) == MEMBER_FIELD) _defaultvalues[idx].attrs = attrs;
  else _methods[idx].attrs = attrs;
  return true;
}

size_t SQInstance::allocSize(SQUnsignedInteger nvalues, SQInteger udsize) {
  size_t n = sizeof(SQInstance) + nvalues * sizeof(SQObjectPtr);
  n = (n + 15) & ~(size_t)15;
  return n + (size_t)udsize;
}

SQInstance *SQClass::createInstance(SQSharedState *ss) {
  SQUnsignedInteger nv = _defaultvalues.size();
  size_t size = SQInstance::allocSize(nv, _udsize);
  SQInstance *i = new (sq_alloc(size)) SQInstance();
  i->_class = this;
  _uiRef++;
  i->_nvalues = nv;
  i->_values = (SQObjectPtr *)(i + 1);
  for (SQUnsignedInteger k = 0; k < nv; k++) new (&i->_values[k]) SQObjectPtr(_defaultvalues[k].val);
  if (_udsize > 0) i->_userpointer = (char *)i + (size - (size_t)_udsize);
  _locked = true;
  sq_gc_link(ss, i);
  return i;
}

bool SQInstance::get(const SQObject &key, SQObjectPtr &val) const {
  SQTable::Node *n = _class->_members->find(key);
  if (!n) return false;
  SQInteger idx = memberIndex(n->val);
  SQ_ASSERT(memberKind(n->val) != MEMBER_FIELD || (SQUnsignedInteger)idx < _nvalues);
  val = memberKind(n->val) == MEMBER_FIELD ? _values[idx] : _class->_methods[idx].val;
  return true;
}

bool SQInstance::set(const SQObject &key, const SQObject &val) {
  SQTable::Node *n = _class->_members->find(key);
  if (!n || memberKind(n->val) != MEMBER_FIELD) return false;
  SQ_ASSERT((SQUnsignedInteger)memberIndex(n->val) < _nvalues);
  _values[memberIndex(n->val)] = val;
  return true;
}

bool SQInstance::instanceOf(const SQClass *c) const {
  for (const SQClass *k = _class; k; k = k->_base)
    if (k == c) return true;
  return false;
}

SQInstance *SQInstance::clone(SQSharedState *ss) const {
  SQInstance *i = _class->createInstance(ss);
  for (SQUnsignedInteger k = 0; k < _nvalues && k < i->_nvalues; k++) i->_values[k] = _values[k];
  return i;
}
