// sqgc.cpp -- the cycle collector: mark from the roots, then free what the chain holds unmarked.
// Reference counting frees everything else at once; only objects kept alive by cycles reach
// the sweep. The sweep first takes a reference on every unreachable object, empties them all
// (which breaks the cycles), then drops those references so each object is freed exactly once.
#include "sqvm.h"

namespace {

// Flags the objects that the roots can reach. mark() sets the flag and puts an object on gray;
// propagate() takes objects off gray and hands them to traverse(), which marks what they refer to,
// until gray is empty. The explicit stack replaces recursion, so deeply nested data does not
// deepen the C++ stack. sq_gc_collect() feeds in the roots, treats chain objects left unflagged as
// dead, and resets the flags for the next run.
struct Marker {
  SQVec<SQRefCounted *> gray;
  void mark(const SQObject &o) {
    if (!(o._type & SQOBJECT_REF_COUNTED)) return;
    SQRefCounted *r = o._unVal.pRefCounted;
    switch (o._type) {
      // Neither kind is flagged or followed: destroying a string releases no other object, and a
      // weak reference must not keep its target alive.
      case OT_STRING: case OT_WEAKREF: return;
      default: break;
    }
    // The flag is set before the push, so an object enters gray once and a cycle such as A -> B ->
    // A ends when A is met again.
    if (r->_marked) return;
    r->_marked = true;
    gray.push_back(r);
  }
  void markPtr(SQRefCounted *r) {
    if (r) mark(sq_mkobj(r->_otype, r));
  }
  void markVM(SQVM *v) {
    for (SQInteger i = 0; i < v->_top && i < v->_stacksize; i++) mark(v->_stack[i]);
    for (SQUnsignedInteger i = 0; i < v->_calls.size(); i++) {
      if (v->_calls[i].closure) markPtr(v->_calls[i].closure);
      if (v->_calls[i].generator) markPtr(v->_calls[i].generator);
    }
    for (SQOuter *o = v->_openouters; o; o = o->_next) markPtr(o);
    mark(v->_roottable);
    mark(v->_lasterror);
    mark(v->_errorhandler);
    mark(v->_debughook);
    mark(v->_suspendValue);
  }
  void traverse(SQRefCounted *r) {
    switch (r->_otype) {
      case OT_TABLE: {
        SQTable *t = (SQTable *)r;
        markPtr(t->_delegate);
        for (SQUnsignedInteger i = 0; i < t->_numnodes; i++) {
          mark(t->_nodes[i].key);
          mark(t->_nodes[i].val);
        }
        break;
      }
      case OT_ARRAY: {
        SQArray *a = (SQArray *)r;
        for (SQUnsignedInteger i = 0; i < a->_values.size(); i++) mark(a->_values[i]);
        break;
      }
      case OT_USERDATA: markPtr(((SQUserData *)r)->_delegate); break;
      case OT_CLOSURE: {
        SQClosure *c = (SQClosure *)r;
        markPtr(c->_function);
        markPtr(c->_base);
        mark(c->_env);
        // Captured values and default values share one array: with 2 outers and 1 default, indexes
        // 0 to 2 are marked.
        SQInteger n = c->nOuters() + c->nDefaults();
        for (SQInteger i = 0; i < n; i++) mark(c->outerValues()[i]);
        break;
      }
      case OT_NATIVECLOSURE: {
        SQNativeClosure *c = (SQNativeClosure *)r;
        mark(c->_name);
        mark(c->_env);
        for (SQUnsignedInteger i = 0; i < c->_nouters; i++) mark(c->_outervalues[i]);
        break;
      }
      // The mark keeps a function shared by several closures from being traversed twice. As
      // functions are not on the chain, sq_gc_collect() has to clear these marks separately.
      case OT_FUNCPROTO: {
        SQFunctionProto *f = (SQFunctionProto *)r;
        for (SQUnsignedInteger i = 0; i < f->_literals.size(); i++) mark(f->_literals[i]);
        for (SQUnsignedInteger i = 0; i < f->_functions.size(); i++) mark(f->_functions[i]);
        break;
      }
      case OT_GENERATOR: {
        SQGenerator *g = (SQGenerator *)r;
        mark(g->_closure);
        for (SQUnsignedInteger i = 0; i < g->_stack.size(); i++) mark(g->_stack[i]);
        for (SQUnsignedInteger i = 0; i < g->_outers.size(); i++) mark(g->_outers[i]);
        break;
      }
      case OT_THREAD: markVM((SQVM *)r); break;
      case OT_CLASS: {
        SQClass *c = (SQClass *)r;
        markPtr(c->_base);
        markPtr(c->_members);
        for (SQUnsignedInteger i = 0; i < c->_defaultvalues.size(); i++) {
          mark(c->_defaultvalues[i].val);
          mark(c->_defaultvalues[i].attrs);
        }
        for (SQUnsignedInteger i = 0; i < c->_methods.size(); i++) {
          mark(c->_methods[i].val);
          mark(c->_methods[i].attrs);
        }
        for (int i = 0; i < MT_LAST; i++) mark(c->_metamethods[i]);
        mark(c->_attributes);
        break;
      }
      case OT_INSTANCE: {
        SQInstance *in = (SQInstance *)r;
        markPtr(in->_class);
        for (SQUnsignedInteger i = 0; i < in->_nvalues; i++) mark(in->_values[i]);
        break;
      }
      case OT_OUTER: mark(((SQOuter *)r)->_value); break;
      default: break;
    }
  }
  void propagate() {
    while (!gray.empty()) {
      SQRefCounted *r = gray.back();
      gray.pop_back();
      traverse(r);
    }
  }
};

// Drops every reference an unreachable object holds.
void clearObject(SQRefCounted *r) {
  switch (r->_otype) {
    case OT_TABLE: {
      SQTable *t = (SQTable *)r;
      if (t->_delegate) {
        // The field is emptied before the release because destroy() releases a delegate it still
        // finds, which would drop the same reference twice.
        SQTable *d = t->_delegate;
        t->_delegate = nullptr;
        sq_objrelease(sq_mkobj(OT_TABLE, d));
      }
      t->clear();
      break;
    }
    case OT_ARRAY: ((SQArray *)r)->_values.resize(0); break;
    case OT_USERDATA: {
      SQUserData *u = (SQUserData *)r;
      if (u->_delegate) {
        SQTable *d = u->_delegate;
        u->_delegate = nullptr;
        sq_objrelease(sq_mkobj(OT_TABLE, d));
      }
      break;
    }
    case OT_CLOSURE: {
      SQClosure *c = (SQClosure *)r;
      // _function is kept: it cannot be part of a cycle, and destroy() releases it with the
      // closure.
      SQInteger n = c->nOuters() + c->nDefaults();
      for (SQInteger i = 0; i < n; i++) c->outerValues()[i].null();
      c->_env.null();
      if (c->_base) {
        SQClass *b = c->_base;
        c->_base = nullptr;
        sq_objrelease(sq_mkobj(OT_CLASS, b));
      }
      break;
    }
    case OT_NATIVECLOSURE: {
      SQNativeClosure *c = (SQNativeClosure *)r;
      for (SQUnsignedInteger i = 0; i < c->_nouters; i++) c->_outervalues[i].null();
      c->_env.null();
      break;
    }
    case OT_GENERATOR: {
      SQGenerator *g = (SQGenerator *)r;
      g->_stack.resize(0);
      g->_outers.resize(0);
      g->_closure.null();
      g->_state = GEN_DEAD;
      break;
    }
    // destroy() calls sq_vm_finish() again when the thread is freed, so that function has to
    // accept a machine it has already finished.
    case OT_THREAD: sq_vm_finish((SQVM *)r); break;
    case OT_CLASS: {
      SQClass *c = (SQClass *)r;
      c->_members->clear();
      c->_defaultvalues.resize(0);
      c->_methods.resize(0);
      for (int i = 0; i < MT_LAST; i++) c->_metamethods[i].null();
      c->_attributes.null();
      c->_constructoridx = -1;
      if (c->_base) {
        SQClass *b = c->_base;
        c->_base = nullptr;
        sq_objrelease(sq_mkobj(OT_CLASS, b));
      }
      break;
    }
    case OT_INSTANCE: {
      SQInstance *in = (SQInstance *)r;
      // _class stays in place because destroy() reads _class->_udsize to work out the instance's
      // block size. A cycle between a class and its instance is still broken, as the class drops
      // its values above.
      for (SQUnsignedInteger i = 0; i < in->_nvalues; i++) in->_values[i].null();
      break;
    }
    case OT_OUTER: ((SQOuter *)r)->_value.null(); break;
    default: break;
  }
}

}  // namespace

SQInteger sq_gc_collect(SQSharedState *ss, SQObjectPtr *resurrected) {
  // A call made while a collection is running, for instance from a release hook, does nothing and
  // returns 0.
  if (ss->_collecting) return 0;
  ss->_collecting++;
  Marker m;
  if (ss->_rootvm) m.markVM(ss->_rootvm);
  m.mark(ss->_registry);
  m.mark(ss->_consts);
  m.mark(ss->_refs);
  m.mark(ss->_metamethodsmap);
  const SQObjectPtr *delegates[] = {&ss->_table_delegate, &ss->_array_delegate, &ss->_string_delegate,
                                    &ss->_number_delegate, &ss->_closure_delegate, &ss->_generator_delegate,
                                    &ss->_thread_delegate, &ss->_class_delegate, &ss->_instance_delegate,
                                    &ss->_weakref_delegate};
  for (const SQObjectPtr *d : delegates) m.mark(*d);
  m.propagate();
  SQRefCounted *head = &ss->_gcchain;
  SQVec<SQRefCounted *> dead;
  // Live objects lose their flag here. The dead are copied to a list of their own because the
  // releases below unlink objects from the chain.
  for (SQRefCounted *r = head->_gcnext; r != head; r = r->_gcnext) {
    if (r->_marked) r->_marked = false;
    else dead.push_back(r);
  }
  // functions are not on the chain: clear their marks through the closures that remain
  for (SQRefCounted *r = head->_gcnext; r != head; r = r->_gcnext)
    if (r->_otype == OT_CLOSURE) {
      SQFunctionProto *f = ((SQClosure *)r)->_function;
      // Nested functions are walked with a stack. An unflagged one was already cleared or never
      // reached, so it is skipped; this also covers the closures in dead, which are still on the
      // chain.
      SQVec<SQFunctionProto *> stack;
      stack.push_back(f);
      while (!stack.empty()) {
        SQFunctionProto *p = stack.back();
        stack.pop_back();
        if (!p->_marked) continue;
        p->_marked = false;
        for (SQUnsignedInteger i = 0; i < p->_functions.size(); i++) stack.push_back(_funcproto(p->_functions[i]));
      }
    }
  SQInteger n = (SQInteger)dead.size();
  // In this mode nothing is emptied or freed: the array takes a reference on each unreachable
  // object and hands them to the caller with their contents intact.
  if (resurrected) {
    SQArray *a = SQArray::create(ss, 0);
    *resurrected = SQObjectPtr(OT_ARRAY, a);
    for (SQInteger i = 0; i < n; i++) a->append(sq_mkobj(dead[i]->_otype, dead[i]));
  } else {
    for (SQInteger i = 0; i < n; i++) {
      SQ_ASSERT(dead[i]->_uiRef > 0);  // a zero count would have freed it already
      // Example: A and B hold each other, count 1 each. The extra reference makes both 2, emptying
      // them brings both back to 1, and the last loop frees each at 0. Without it, emptying A
      // would free B before clearObject() reached it.
      dead[i]->_uiRef++;
    }
    for (SQInteger i = 0; i < n; i++) clearObject(dead[i]);
    for (SQInteger i = 0; i < n; i++) sq_objrelease(sq_mkobj(dead[i]->_otype, dead[i]));
  }
  ss->_collecting--;
  return n;
}
