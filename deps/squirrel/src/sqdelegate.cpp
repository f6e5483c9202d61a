// sqdelegate.cpp -- get, set, new slot and delete through delegates and metamethods; the
// default delegates; conversions, clone and iteration that metamethods can take over.
// Delegation: a table's lookup or write that misses goes to its delegate chain (at most 64 deep);
// a read then tries the default delegate of its type, and a _get metamethod answers last for the
// keys none of them has. Instances go to their class.
#include "sqexec.h"

// ---- metamethods and delegation ----

static bool getDelegateMM(SQVM *v, SQTable *del, SQMetaMethod mm, SQObjectPtr &out) {
  // Metamethods of a delegate are ordinary slots found by name, so the enum value is first turned
  // into its name string.
  const SQObject &name = v->_ss->_metamethodnames[mm];
  // The depth limit also ends the walk when delegates form a loop. The nearest delegate that has
  // the name wins.
  for (int depth = 0; del && depth < 64; depth++, del = del->_delegate) {
    SQTable::Node *n = del->findString(_string(name));
    if (n) {
      out = n->val;
      return true;
    }
  }
  return false;
}

// Tables and userdata start at their delegate, so a metamethod stored in the table itself has no
// effect on that table. Instances skip names and read the class's array by index. When this
// returns false, out is left untouched.
bool sq_vm_getmetamethod(SQVM *v, const SQObject &o, SQMetaMethod mm, SQObjectPtr &out) {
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

// Packs this and up to two operands into consecutive arguments. A null pointer leaves its argument
// out, so _tostring gets only this, while _newslot gets this, key and value. Callers pass counted
// local copies, because args holds plain SQObject values and the call can run script that drops
// the last reference to an operand.
void sq_vm_callmm(SQVM *v, const SQObject &fn, const SQObject &self, const SQObject *a1, const SQObject *a2,
                   SQObjectPtr &result) {
  SQObject args[3];
  args[0] = self;
  SQInteger n = 1;
  if (a1) args[n++] = *a1;
  if (a2) args[n++] = *a2;
  sq_vm_invoke(v, fn, args, n, result);
}

// Pushes the function with its arguments directly above it and calls by stack index. With _top at
// 10 and two arguments, the function lands in slot 10, the arguments in 11 and 12, and _top
// becomes 13.
void sq_vm_invoke(SQVM *v, const SQObject &fn, const SQObject *args, SQInteger nargs, SQObjectPtr &result) {
  SQInteger func = v->_top;
  // The extra slot is for the function itself. Room must be made before the pushes, which write to
  // the stack without checking.
  v->ensure(nargs + 1);
  v->_stack[v->_top++] = fn;
  for (SQInteger i = 0; i < nargs; i++) v->_stack[v->_top++] = args[i];
  sq_vm_callraise(v, func, nargs, result);
}

// Integers, floats and bools share one delegate, as do script and native closures. Types not
// listed, such as null and userdata, have no default methods and report a miss.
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
  // A delegate that is not a table counts as a miss, so the lookup can go on to _get or to the
  // index error.
  if (del->_type != OT_TABLE) return false;
  return _table(*del)->get(key, dest);
}

static bool getNoDeref(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest, bool raw, bool raise);

// Calls a _get or _set metamethod with this and the key (and the value for _set); one that
// throws null means the key is missing. The error handler is left to whoever catches a real error.
static bool callKeyMM(SQVM *v, const SQObject &fn, const SQObject &self, const SQObject &key, const SQObject *val,
                      SQObjectPtr &dest) {
  // Kept as an index, since it marks where the stack must be cut back to on both the normal and
  // the error path.
  SQInteger func = v->_top;
  v->ensure(4);
  v->_stack[v->_top++] = fn;
  v->_stack[v->_top++] = self;
  v->_stack[v->_top++] = key;
  if (val) v->_stack[v->_top++] = *val;
  try {
    // The count includes this: 2 for _get (this, key) and 3 for _set (this, key, value).
    sq_vm_callvalue(v, func, val ? 3 : 2, dest, false);
  } catch (SQScriptError &) {
    // An error can leave the function, its arguments and anything above them on the stack. They
    // are dropped before the error travels on or is turned into a miss.
    if (v->_top > func) sq_vm_clearto(v, func);
    // Rethrows the same exception for a real error. After a thrown null, the false result lets the
    // caller raise its own index error or report the miss quietly.
    if (v->_lasterror._type != OT_NULL) throw;
    return false;
  }
  sq_vm_clearto(v, func);
  return true;
}

// Lookup through delegates and _get. Returns false when missing (raise: error instead).
bool sq_vm_get(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest, bool raw, bool raise) {
  if (!getNoDeref(v, self, key, dest, raw, raise)) return false;
  // Slots may hold weak references. Resolving them here, after every successful path of
  // getNoDeref, means callers receive the referenced object.
  sq_derefweak(dest);
  return true;
}

// A key of a delegate chain (at most 64 deep), or null.
static SQTable::Node *findInChain(SQTable *del, const SQObject &key) {
  for (int depth = 0; del && depth < 64; depth++, del = del->_delegate) {
    SQTable::Node *n = del->find(key);
    if (n) return n;
  }
  return nullptr;
}

// The order of a lookup: the object's own slots, its delegate chain (a class's members for an
// instance), the default delegate of its type, and last the _get metamethod, so a _get never
// hides the default methods.
static bool getNoDeref(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &dest, bool raw, bool raise) {
  SQTable *chain = nullptr;  // where a _get is looked for
  switch (self._type) {
    case OT_TABLE: {
      SQTable::Node *n = _table(self)->find(key);
      // A raw lookup stops at the table's own slots. Otherwise a slot of the table hides one with
      // the same key in the chain.
      if (!n && !raw) n = findInChain(_table(self)->_delegate, key);
      if (n) {
        dest = n->val;
        return true;
      }
      chain = _table(self)->_delegate;
      break;
    }
    case OT_ARRAY:
      // A numeric key is settled here: out of range fails at once and reaches no default delegate.
      // Other keys, such as a method name, leave the switch and are looked up there.
      if (key._type & SQOBJECT_NUMERIC) {
        if (_array(self)->get(sq_tointeger(key), dest)) return true;
        if (raise) sq_raise_idx(v, key);
        return false;
      }
      break;
    case OT_STRING:
      if (key._type & SQOBJECT_NUMERIC) {
        SQInteger i = sq_tointeger(key);
        // Indexing a string gives the character's integer code, not a one-character string. For
        // "abc", index 0 gives 97, while 3 and -1 both miss.
        if (i >= 0 && i < _string(self)->_len) {
          dest = SQObjectPtr((SQInteger)_string(self)->_val[i]);
          return true;
        }
        if (raise) sq_raise_idx(v, key);
        return false;
      }
      break;
    case OT_INSTANCE:
      if (_instance(self)->get(key, dest)) return true;
      break;
    case OT_CLASS:
      if (_class(self)->get(key, dest)) return true;
      break;
    case OT_USERDATA:
      // Userdata has no slots of its own to search, so a raw lookup on it ends as a miss.
      if (!raw) {
        SQTable::Node *n = findInChain(_userdata(self)->_delegate, key);
        if (n) {
          dest = n->val;
          return true;
        }
      }
      chain = _userdata(self)->_delegate;
      break;
    default:
      break;
  }
  if (!raw) {
    if (sq_vm_getdelegatedefault(v, self, key, dest)) return true;
    SQObjectPtr g;
    // An instance finds _get through its class. For the other types chain decides, and it stays
    // null for those without delegates, such as arrays and strings.
    bool hasGet = self._type == OT_INSTANCE ? sq_vm_getmetamethod(v, self, MT_GET, g)
                                            : chain && getDelegateMM(v, chain, MT_GET, g);
    // A _get found in a delegate counts only if it is a closure or native closure, so a delegate
    // slot _get = 5 is ignored. For an instance the class's entry is called whatever its type. A
    // false result from callKeyMM falls through to the ordinary miss below.
    if (hasGet && (g._type == OT_CLOSURE || g._type == OT_NATIVECLOSURE || self._type == OT_INSTANCE) &&
        callKeyMM(v, g, self, key, nullptr, dest))
      return true;
  }
  if (raise) sq_raise_idx(v, key);
  return false;
}

// Calls a _set; false when it reports the key missing.
static bool callSet(SQVM *v, const SQObject &self, const SQObject &key, const SQObject &val, bool raw) {
  // r receives the return value of _set, which is discarded.
  SQObjectPtr fn, r;
  if (raw || !sq_vm_getmetamethod(v, self, MT_SET, fn)) return false;
  SQObjectPtr s(self), k(key), vv(val);
  return callKeyMM(v, fn, s, k, &vv, r);
}

// The order of a write: the object's own slot, then (for tables) the slot of the delegate chain
// that holds the key, then the _set metamethod.
bool sq_vm_set(SQVM *v, const SQObject &self, const SQObject &key, const SQObject &val, bool raw, bool raise) {
  switch (self._type) {
    case OT_TABLE: {
      SQTable::Node *n = _table(self)->find(key);
      // A key found in the chain is overwritten in the delegate itself and no slot is added to the
      // table. If tables a and b both delegate to d, and only d holds x, then a.x = 5 changes d.x
      // and b.x also reads 5.
      if (!n && !raw) n = findInChain(_table(self)->_delegate, key);
      if (n) {
        n->val = val;
        return true;
      }
      // Plain assignment does not create a slot. A key that is nowhere in the chain and is not
      // taken by _set ends in the index error; new slots come from sq_vm_newslot.
      if (callSet(v, self, key, val, raw)) return true;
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
      if (callSet(v, self, key, val, raw)) return true;
      break;
    case OT_USERDATA:
      if (callSet(v, self, key, val, raw)) return true;
      break;
    default:  // classes take new members with '<-' only; values have no slots
      if (raise) sq_raisef(v, SQE_TRYING_TO_SET, tname(self));
      return false;
  }
  if (raise) sq_raise_idx(v, key);
  return false;
}

void sq_vm_newslot(SQVM *v, const SQObject &self, const SQObject &key, const SQObject &val, bool isStatic, bool raw) {
  // Null is refused for every type before any metamethod can see it.
  if (key._type == OT_NULL) sq_raisef(v, SQE_NULL_INDEX);
  switch (self._type) {
    case OT_TABLE: {
      SQTable *t = _table(self);
      // _newslot is asked only for a key the table itself lacks. A key already present is
      // overwritten directly, even when the delegate defines _newslot.
      if (!raw && t->_delegate && !t->find(key)) {
        SQObjectPtr fn;
        if (getDelegateMM(v, t->_delegate, MT_NEWSLOT, fn)) {
          SQObjectPtr s(self), k(key), vv(val), r;
          // The metamethod replaces the insertion. Nothing is stored unless it stores the slot
          // itself.
          sq_vm_callmm(v, fn, s, &k, &vv, r);
          return;
        }
      }
      t->newSlot(key, val);
      return;
    }
    case OT_CLASS:
      if (!_class(self)->newSlot(v->_ss, key, val, isStatic)) {
        // The raise leaves by exception, so the general message after it is reached only when the
        // class is not locked.
        if (_class(self)->_locked) sq_raisef(v, SQE_CLASS_LOCKED);
        sq_raisef(v, SQE_CANNOT_ADD_MEMBER);
      }
      return;
    case OT_INSTANCE: {
      SQObjectPtr fn;
      if (!raw && sq_vm_getmetamethod(v, self, MT_NEWSLOT, fn)) {
        SQObjectPtr s(self), k(key), vv(val), r;
        sq_vm_callmm(v, fn, s, &k, &vv, r);
        return;
      }
      // An instance's set of members is fixed by its class, so without _newslot the request is an
      // error.
      sq_raisef(v, SQE_INSTANCE_NEWSLOT);
    }
    case OT_USERDATA: {
      SQObjectPtr fn;
      if (!raw && sq_vm_getmetamethod(v, self, MT_NEWSLOT, fn)) {
        SQObjectPtr s(self), k(key), vv(val), r;
        sq_vm_callmm(v, fn, s, &k, &vv, r);
        return;
      }
      break;
    }
    default:
      break;
  }
  sq_raisef(v, SQE_INDEXING, tname(self), tname(key));
}

// When the class has _newmember, that metamethod takes over completely: neither the slot nor the
// attributes are stored here. It gets five arguments: class, key, value, attributes (possibly
// null) and the static flag.
void sq_vm_newmember(SQVM *v, const SQObject &cls, const SQObject &key, const SQObject &val, const SQObject &attrs,
                     bool isStatic, bool raw) {
  const SQObjectPtr &mm = _class(cls)->_metamethods[MT_NEWMEMBER];
  if (!raw && mm._type != OT_NULL) {
    // mm refers to an entry inside the class. The counted copies keep the function and the class
    // alive while the metamethod runs.
    SQObjectPtr fn(mm), c(cls), r;
    SQObject args[5] = {c, key, val, attrs, SQObjectPtr(isStatic)};
    sq_vm_invoke(v, fn, args, 5, r);
    return;
  }
  // The member is created first, so that it exists when the attributes are attached to its key.
  sq_vm_newslot(v, cls, key, val, isStatic, true);
  if (attrs._type != OT_NULL) _class(cls)->setAttributes(key, attrs);
}

bool sq_vm_delete(SQVM *v, const SQObject &self, const SQObject &key, SQObjectPtr &removed, bool raw) {
  switch (self._type) {
    case OT_TABLE: {
      SQObjectPtr fn;
      // _delslot is called whether or not the table holds the key. It replaces the removal, and
      // its return value becomes the removed value.
      if (!raw && _table(self)->_delegate && getDelegateMM(v, _table(self)->_delegate, MT_DELSLOT, fn)) {
        SQObjectPtr s(self), k(key);
        sq_vm_callmm(v, fn, s, &k, nullptr, removed);
        return true;
      }
      SQTable::Node *n = _table(self)->find(key);
      if (n) {
        // The value is copied out before remove, since the node must not be read afterwards.
        removed = n->val;
        _table(self)->remove(key);
        return true;
      }
      // This raises and does not return, so control does not run on into the next case.
      sq_raise_idx(v, key);
    }
    case OT_INSTANCE: case OT_USERDATA: {
      SQObjectPtr fn;
      if (!raw && sq_vm_getmetamethod(v, self, MT_DELSLOT, fn)) {
        SQObjectPtr s(self), k(key);
        sq_vm_callmm(v, fn, s, &k, nullptr, removed);
        return true;
      }
      break;
    }
    default:
      break;
  }
  sq_raisef(v, SQE_DELETE_SLOT, tname(self));
}


// ---- conversions ----

void sq_vm_tostring(SQVM *v, const SQObject &o, SQObjectPtr &res) {
  if (o._type == OT_TABLE || o._type == OT_INSTANCE || o._type == OT_USERDATA) {
    SQObjectPtr fn;
    if (sq_vm_getmetamethod(v, o, MT_TOSTRING, fn)) {
      SQObjectPtr s(o);
      sq_vm_callmm(v, fn, s, nullptr, nullptr, res);
      // Only a string result is accepted. If _tostring returns 12, say, the result is replaced by
      // the default text below.
      if (res._type == OT_STRING) return;
    }
  }
  res = SQObjectPtr(OT_STRING, sq_printstring(v, o));
}

void sq_vm_typeof(SQVM *v, const SQObject &o, SQObjectPtr &res) {
  SQObjectPtr fn;
  if ((o._type == OT_INSTANCE || o._type == OT_TABLE || o._type == OT_USERDATA) && sq_vm_getmetamethod(v, o, MT_TYPEOF, fn)) {
    SQObjectPtr s(o);
    // Unlike _tostring, the result of _typeof is used as it is, whatever its type.
    sq_vm_callmm(v, fn, s, nullptr, nullptr, res);
    return;
  }
  res = SQObjectPtr(OT_STRING, sq_string(v->_ss, sq_typename(o._type)));
}

void sq_vm_clone(SQVM *v, const SQObject &o, SQObjectPtr &res) {
  SQSharedState *ss = v->_ss;
  switch (o._type) {
    case OT_TABLE: {
      res = SQObjectPtr(OT_TABLE, _table(o)->clone(ss));
      SQObjectPtr fn;
      // _cloned is looked up on the copy and runs with the copy as this and the original as its
      // argument. Its return value is ignored, so it can adjust the copy but not substitute
      // another object.
      if (sq_vm_getmetamethod(v, res, MT_CLONED, fn)) {
        SQObjectPtr r, orig(o);
        sq_vm_callmm(v, fn, res, &orig, nullptr, r);
      }
      return;
    }
    case OT_ARRAY: res = SQObjectPtr(OT_ARRAY, _array(o)->clone(ss)); return;
    case OT_INSTANCE: {
      res = SQObjectPtr(OT_INSTANCE, _instance(o)->clone(ss));
      SQObjectPtr fn;
      if (sq_vm_getmetamethod(v, res, MT_CLONED, fn)) {
        SQObjectPtr r, orig(o);
        sq_vm_callmm(v, fn, res, &orig, nullptr, r);
      }
      return;
    }
    default:
      sq_raisef(v, SQE_CLONE, tname(o));
  }
}

// ---- foreach ----

// Advances iteration: returns 0 at the end, else sets key and val.
SQInteger sq_vm_foreach(SQVM *v, const SQObject &o, SQObjectPtr &iter, SQObjectPtr &key, SQObjectPtr &val) {
  switch (o._type) {
    case OT_TABLE: {
      // iter carries the whole loop state between calls. Any non-integer, such as the initial
      // null, means start from 0.
      SQInteger pos = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      SQInteger np = _table(o)->next(pos, key, val);
      // next returns the position to resume from, or a negative number at the end.
      if (np < 0) return 0;
      sq_derefweak(val);
      iter.setInteger(np);
      return 1;
    }
    case OT_ARRAY: {
      SQInteger i = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      // The size is read again at each step, so changes made by the loop body count. For [10, 20],
      // a null iter gives key 0, value 10 and iter 1; then key 1, value 20 and iter 2; then 2 >= 2
      // ends the loop.
      if (i >= _array(o)->size()) return 0;
      key.setInteger(i);
      val = _array(o)->_values[i];
      sq_derefweak(val);
      iter.setInteger(i + 1);
      return 1;
    }
    case OT_STRING: {
      SQInteger i = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      if (i >= _string(o)->_len) return 0;
      key.setInteger(i);
      val.setInteger(_string(o)->_val[i]);
      iter.setInteger(i + 1);
      return 1;
    }
    case OT_CLASS: {
      SQInteger pos = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      SQObjectPtr mv;
      SQInteger np = _class(o)->_members->next(pos, key, mv);
      if (np < 0) return 0;
      // The member table supplies the keys and the order, while its raw entry mv is ignored. The
      // value itself is read through get.
      _class(o)->get(key, val);
      sq_derefweak(val);
      iter.setInteger(np);
      return 1;
    }
    case OT_INSTANCE: case OT_USERDATA: {
      SQObjectPtr fn;
      if (sq_vm_getmetamethod(v, o, MT_NEXTI, fn)) {
        SQObjectPtr s(o), it(iter), r;
        // _nexti receives the previous iterator, null at first, and returns the next key, or null
        // to stop. That key doubles as the new iterator: if it returns "a", the loop sees key "a"
        // with the value of o["a"], and "a" is passed in next time.
        sq_vm_callmm(v, fn, s, &it, nullptr, r);
        if (r._type == OT_NULL) return 0;
        key = r;
        iter = r;
        // The full lookup lets _get supply the value, and a key that cannot be found is an error.
        // Weak references are already resolved by sq_vm_get.
        sq_vm_get(v, o, r, val, false, true);
        return 1;
      }
      // Without _nexti, an instance walks the member names of its class and reads its own values.
      // Userdata has no such list and ends in the error.
      if (o._type == OT_INSTANCE) {
        SQInteger pos = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
        SQObjectPtr mv;
        SQInteger np = _instance(o)->_class->_members->next(pos, key, mv);
        if (np < 0) return 0;
        _instance(o)->get(key, val);
        sq_derefweak(val);
        iter.setInteger(np);
        return 1;
      }
      break;
    }
    case OT_GENERATOR: {
      SQGenerator *g = _generator(o);
      if (g->_state == GEN_DEAD) return 0;
      // Generators yield no keys, so the key is a running count from 0.
      SQInteger i = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
      SQObjectPtr r;
      // A resume that produces no value ends the loop, and key, val and iter keep their old
      // contents.
      if (!sq_vm_resume_generator(v, g, r)) return 0;
      key.setInteger(i);
      val = r;
      iter.setInteger(i + 1);
      return 1;
    }
    default:
      break;
  }
  sq_raisef(v, SQE_ITERATE, tname(o));
}

