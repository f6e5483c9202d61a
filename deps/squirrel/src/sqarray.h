// sqarray.h -- arrays: a growable vector of values.
#ifndef SQARRAY_H
#define SQARRAY_H
#include "sqobject.h"

// Holds script values in a growable vector. Indexed access casts the index to unsigned, so one
// comparison rejects -1 as well as anything past the end, and a failed get leaves its output
// untouched.
struct SQArray : SQRefCounted {
  SQVec<SQObjectPtr> _values;
  SQArray() : SQRefCounted(OT_ARRAY) {}
  static SQArray *create(SQSharedState *ss, SQInteger size);
  SQInteger size() const { return (SQInteger)_values.size(); }
  bool get(SQInteger i, SQObjectPtr &v) const {
    if ((SQUnsignedInteger)i >= _values.size()) return false;
    v = _values[i];
    return true;
  }
  bool set(SQInteger i, const SQObject &v) {
    if ((SQUnsignedInteger)i >= _values.size()) return false;
    _values[i] = v;
    return true;
  }
  void append(const SQObject &v) { _values.emplace_back(v); }
  SQArray *clone(SQSharedState *ss) const;
};

#endif
