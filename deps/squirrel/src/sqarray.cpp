// sqarray.cpp -- array creation and copy.
#include "sqstate.h"

// Builds arrays that are linked to the collector as they are made; a size of zero or less gives an
// empty one, and clone copies elements shallowly.
SQArray *SQArray::create(SQSharedState *ss, SQInteger size) {
  SQArray *a = sq_new<SQArray>();
  if (size > 0) a->_values.resize((SQUnsignedInteger)size);
  sq_gc_link(ss, a);
  return a;
}

SQArray *SQArray::clone(SQSharedState *ss) const {
  SQArray *a = create(ss, 0);
  a->_values.reserve(_values.size());
  for (SQUnsignedInteger i = 0; i < _values.size(); i++) a->_values.push_back(_values[i]);
  return a;
}
