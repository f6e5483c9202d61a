// sqobject.cpp -- freeing objects whose count reached zero, weak references and type names.
// Frees are queued and drained in a loop, so releasing a long chain of objects (a linked list
// of a million tables) never recurses deeper than one level.
#include "sqvm.h"
#include <stdio.h>
#include <stdlib.h>

// Frees objects whose count has reached zero and keeps weak references and the collector's chain
// in step. sq_object_free() queues an object, and the outermost call on the thread runs destroy()
// until the queue is empty; releases made inside destroy() come back to sq_object_free(), which
// then only queues. The queue is linked through _gcnext, so it needs no memory of its own.
static thread_local SQRefCounted *t_pending = nullptr;
static thread_local bool t_draining = false;

static void destroy(SQRefCounted *o) {
  switch (o->_otype) {
    case OT_STRING: {
      SQString *s = (SQString *)o;
      // The string leaves the intern table before its memory goes, so that a later lookup cannot
      // return it.
      s->_ss->_strings.remove(s);
      sq_dealloc(s, sizeof(SQString) + s->_len);
      return;
    }
    case OT_TABLE: {
      SQTable *t = (SQTable *)o;
      if (t->_delegate) sq_objrelease(sq_mkobj(OT_TABLE, t->_delegate));
      t->~SQTable();
      sq_dealloc(t, sizeof(SQTable));
      return;
    }
    case OT_ARRAY: {
      SQArray *a = (SQArray *)o;
      a->~SQArray();
      sq_dealloc(a, sizeof(SQArray));
      return;
    }
    case OT_USERDATA: {
      SQUserData *u = (SQUserData *)o;
      // The hook runs first, while the data is intact. The block size is worked out before the
      // destructor, after which _size must not be read.
      if (u->_hook) u->_hook(u->data(), u->_size);
      if (u->_delegate) sq_objrelease(sq_mkobj(OT_TABLE, u->_delegate));
      size_t n = SQUserData::allocSize(u->_size);
      u->~SQUserData();
      sq_dealloc(u, n);
      return;
    }
    case OT_CLOSURE: {
      SQClosure *c = (SQClosure *)o;
      SQInteger n = c->nOuters() + c->nDefaults();
      for (SQInteger i = 0; i < n; i++) c->outerValues()[i].~SQObjectPtr();
      if (c->_base) sq_objrelease(sq_mkobj(OT_CLASS, c->_base));
      SQFunctionProto *f = c->_function;
      c->~SQClosure();
      sq_dealloc(c, sizeof(SQClosure) + n * sizeof(SQObjectPtr));
      sq_objrelease(sq_mkobj(OT_FUNCPROTO, f));
      return;
    }
    case OT_NATIVECLOSURE: {
      SQNativeClosure *c = (SQNativeClosure *)o;
      for (SQUnsignedInteger i = 0; i < c->_nouters; i++) c->_outervalues[i].~SQObjectPtr();
      SQUnsignedInteger n = c->_nouters;
      c->~SQNativeClosure();
      sq_dealloc(c, sizeof(SQNativeClosure) + n * sizeof(SQObjectPtr));
      return;
    }
    case OT_GENERATOR: {
      SQGenerator *g = (SQGenerator *)o;
      g->~SQGenerator();
      sq_dealloc(g, sizeof(SQGenerator));
      return;
    }
    case OT_THREAD: {
      SQVM *v = (SQVM *)o;
      sq_vm_finish(v);
      v->~SQVM();
      sq_dealloc(v, sizeof(SQVM));
      return;
    }
    case OT_FUNCPROTO: {
      SQFunctionProto *f = (SQFunctionProto *)o;
      f->~SQFunctionProto();
      sq_dealloc(f, sizeof(SQFunctionProto));
      return;
    }
    case OT_CLASS: {
      SQClass *c = (SQClass *)o;
      if (c->_hook) c->_hook(c->_typetag, 0);
      if (c->_base) sq_objrelease(sq_mkobj(OT_CLASS, c->_base));
      sq_objrelease(sq_mkobj(OT_TABLE, c->_members));
      c->~SQClass();
      sq_dealloc(c, sizeof(SQClass));
      return;
    }
    case OT_INSTANCE: {
      SQInstance *i = (SQInstance *)o;
      if (i->_hook) i->_hook(i->_userpointer, 0);
      // Read before the instance gives up its reference on the class, since the class supplies
      // part of the block size.
      SQInteger ud = i->_class->_udsize;
      size_t n = SQInstance::allocSize(i->_nvalues, ud);
      for (SQUnsignedInteger k = 0; k < i->_nvalues; k++) i->_values[k].~SQObjectPtr();
      sq_objrelease(sq_mkobj(OT_CLASS, i->_class));
      i->~SQInstance();
      sq_dealloc(i, n);
      return;
    }
    case OT_WEAKREF: {
      SQWeakRef *w = (SQWeakRef *)o;
      // Cuts the target's link to this weak reference, so sq_getweakref() will make a new one. If
      // the target was freed first, _obj is already null and the test skips it.
      if (w->_obj._type & SQOBJECT_REF_COUNTED) w->_obj._unVal.pRefCounted->_weakref = nullptr;
      w->~SQWeakRef();
      sq_dealloc(w, sizeof(SQWeakRef));
      return;
    }
    case OT_OUTER: {
      SQOuter *u = (SQOuter *)o;
      if (u->_vm) {  // still open: leave the machine's list
        // pp points at the link to change, so the head of the list and a later entry are removed
        // the same way.
        SQOuter **pp = &u->_vm->_openouters;
        while (*pp && *pp != u) pp = &(*pp)->_next;
        if (*pp) *pp = u->_next;
      }
      u->~SQOuter();
      sq_dealloc(u, sizeof(SQOuter));
      return;
    }
    default:
      return;
  }
}

void sq_object_free(SQRefCounted *o) {
  // The weak reference is emptied before anything else, so a hook run by destroy() cannot reach
  // the dying object through it.
  if (o->_weakref) {
    o->_weakref->_obj._type = OT_NULL;
    o->_weakref->_obj._unVal.raw = 0;
    o->_weakref = nullptr;
  }
  // A null _gcprev means the object is not on the chain. Unlinking has to come before the next
  // line, which reuses _gcnext for the queue.
  if (o->_gcprev) sq_gc_unlink(o);
  o->_gcnext = t_pending;
  t_pending = o;
  if (t_draining) return;
  t_draining = true;
  while (t_pending) {
    SQRefCounted *p = t_pending;
    // The link is read before destroy() frees p. Objects queued meanwhile go in front and are
    // destroyed first.
    t_pending = p->_gcnext;
    p->_gcnext = nullptr;
    destroy(p);
  }
  t_draining = false;
}

// Inserts right after the head of a circular list. An empty chain has to be a head whose links
// point to itself; o then has the head on both sides.
void sq_gc_link(SQSharedState *ss, SQRefCounted *o) {
  SQRefCounted *head = &ss->_gcchain;
  o->_gcnext = head->_gcnext;
  o->_gcprev = head;
  head->_gcnext->_gcprev = o;
  head->_gcnext = o;
}

void sq_gc_unlink(SQRefCounted *o) {
  o->_gcprev->_gcnext = o->_gcnext;
  o->_gcnext->_gcprev = o->_gcprev;
  o->_gcprev = o->_gcnext = nullptr;
}

// An object has at most one weak reference object, which repeated calls return. It does not keep o
// alive; sq_object_free() empties it when o dies.
SQWeakRef *sq_getweakref(SQSharedState *, SQRefCounted *o) {
  if (o->_weakref) return o->_weakref;
  SQWeakRef *w = sq_new<SQWeakRef>();
  w->_obj = sq_mkobj(o->_otype, o);
  o->_weakref = w;
  return w;
}

#ifdef VELMORA_CHECKS
void sq_assert_failed(const char *file, int line, const char *expr) {
  fprintf(stderr, "%s(%d): failed ASSERT(%s)\n", file, line, expr);
  abort();
}
#endif

// Closures, native closures and function prototypes share the name "function", so the text cannot
// tell them apart.
const SQChar *sq_typename(SQObjectType t) {
  switch (t) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_ARRAY: return "array";
    case OT_USERDATA: return "userdata";
    case OT_CLOSURE: return "function";
    case OT_NATIVECLOSURE: return "function";
    case OT_GENERATOR: return "generator";
    case OT_USERPOINTER: return "userpointer";
    case OT_THREAD: return "thread";
    case OT_FUNCPROTO: return "function";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    case OT_WEAKREF: return "weakref";
    case OT_OUTER: return "outer";
  }
  return "unknown";
}
