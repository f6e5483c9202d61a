// sqstring.h -- interned immutable 8-bit strings with cached hashes.
#ifndef SQSTRING_H
#define SQSTRING_H
#include "sqobject.h"

struct SQString : SQRefCounted {
  SQSharedState *_ss;
  SQString *_chain;  // next string in the same intern bucket
  SQInteger _len;
  SQHash _hash;
  SQChar _val[1];  // _len characters and a terminating zero
  SQString() : SQRefCounted(OT_STRING) {}
};

// The one string with these bytes (len < 0: up to the zero).
SQString *sq_string(SQSharedState *ss, const SQChar *s, SQInteger len = -1);
SQHash sq_hashstring(const SQChar *s, SQInteger len);
SQString *sq_string_concat(SQSharedState *ss, const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb);
// The text of an integer, float, bool or null as the language prints it, into buf (at least
// SQ_SCALAR_TEXT bytes); its length, or -1 for other values.
#define SQ_SCALAR_TEXT 64
SQInteger sq_scalartext(const SQObject &o, SQChar *buf);

// Intern table: every live string is in exactly one bucket, found by hash & (size - 1).
struct SQStringTable {
  SQString **_buckets = nullptr;
  SQUnsignedInteger _size = 0, _count = 0;
  void init();
  void finish();
  void remove(SQString *s);
};

#endif
