// sqstate.cpp -- creating and tearing down the state shared by a machine and its threads.
#include "sqvm.h"

// The position of a name becomes its metamethod index in sq_state_init, so "_add" maps to 0 and
// "_sub" to 1; reordering entries changes that mapping.
static const char *const metamethodNames[MT_LAST] = {
  "_add", "_sub", "_mul", "_div", "_unm", "_modulo", "_set", "_get", "_typeof", "_nexti",
  "_cmp", "_call", "_cloned", "_newslot", "_delslot", "_tostring", "_newmember", "_inherited",
};

void sq_state_init(SQSharedState *ss) {
  // An empty ring is the sentinel linked to itself; this must precede the first SQTable::create,
  // which links its table into the chain.
  ss->_gcchain._gcnext = ss->_gcchain._gcprev = &ss->_gcchain;
  // sq_string looks in the buckets before it allocates, so they must exist before the first name
  // is interned.
  ss->_strings.init();
  ss->_registry = SQObjectPtr(OT_TABLE, SQTable::create(ss, 0));
  ss->_consts = SQObjectPtr(OT_TABLE, SQTable::create(ss, 0));
  ss->_refs = SQObjectPtr(OT_TABLE, SQTable::create(ss, 0));
  ss->_metamethodsmap = SQObjectPtr(OT_TABLE, SQTable::create(ss, MT_LAST));
  for (int i = 0; i < MT_LAST; i++) {
    ss->_metamethodnames[i] = SQObjectPtr(OT_STRING, sq_string(ss, metamethodNames[i]));
    _table(ss->_metamethodsmap)->newSlot(ss->_metamethodnames[i], SQObjectPtr((SQInteger)i));
  }
  ss->_constructor_name = SQObjectPtr(OT_STRING, sq_string(ss, "constructor"));
  ss->_this_name = SQObjectPtr(OT_STRING, sq_string(ss, "this"));
  ss->_vargv_name = SQObjectPtr(OT_STRING, sq_string(ss, "vargv"));
}

// Drops every root, collects what is left (cycles included) and frees the strings.
void sq_state_finish(SQSharedState *ss) {
  ss->_registry.null();
  ss->_consts.null();
  ss->_refs.null();
  ss->_metamethodsmap.null();
  SQObjectPtr *delegates[] = {&ss->_table_delegate, &ss->_array_delegate, &ss->_string_delegate,
                              &ss->_number_delegate, &ss->_closure_delegate, &ss->_generator_delegate,
                              &ss->_thread_delegate, &ss->_class_delegate, &ss->_instance_delegate,
                              &ss->_weakref_delegate};
  for (SQObjectPtr *d : delegates) d->null();
  sq_gc_collect(ss, nullptr);
  // The walk below frees strings whatever their count, so these handles must be null first, or
  // their destructors would later decrement freed memory.
  for (int i = 0; i < MT_LAST; i++) ss->_metamethodnames[i].null();
  ss->_constructor_name.null();
  ss->_this_name.null();
  ss->_vargv_name.null();
  // strings nobody references any more (never counted, or the table's last ones)
  for (SQUnsignedInteger b = 0; b < ss->_strings._size; b++) {
    for (SQString *s = ss->_strings._buckets[b]; s;) {
      // The link is read before its string is freed.
      SQString *n = s->_chain;
      // Matches the size in allocString: _val[1] already holds the terminating zero, so "_add"
      // takes sizeof(SQString) + 4.
      sq_dealloc(s, sizeof(SQString) + s->_len);
      s = n;
    }
  }
  ss->_strings.finish();
  if (ss->_scratchpad) sq_dealloc(ss->_scratchpad, ss->_scratchpadsize);
}
