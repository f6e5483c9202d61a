// sqstring.cpp -- the intern table: one SQString per byte sequence, so equality is identity.
// Invariant: every live string is in the bucket of its hash; buckets double when the count
// passes the bucket number.
#include "sqstate.h"
#include <stdio.h>

// Long strings hash a sample of at most about 32 characters, so building a long string piece by
// piece stays linear in its copies; equal hashes still compare every byte.
SQHash sq_hashstring(const SQChar *s, SQInteger len) {
  SQHash h = 2166136261u ^ (SQHash)len;
  SQInteger step = (len >> 5) + 1;
  for (SQInteger i = len; i >= step; i -= step) h = (h ^ (unsigned char)s[i - 1]) * 16777619u;
  return h;
}

void SQStringTable::init() {
  _size = 256;
  _buckets = (SQString **)sq_alloc(_size * sizeof(SQString *));
  memset(_buckets, 0, _size * sizeof(SQString *));
}

void SQStringTable::finish() {
  sq_dealloc(_buckets, _size * sizeof(SQString *));
  _buckets = nullptr;
}

static void grow(SQStringTable &t) {
  SQUnsignedInteger nsize = t._size * 2;
  SQString **nb = (SQString **)sq_alloc(nsize * sizeof(SQString *));
  memset(nb, 0, nsize * sizeof(SQString *));
  for (SQUnsignedInteger i = 0; i < t._size; i++) {
    for (SQString *s = t._buckets[i]; s;) {
      SQString *next = s->_chain;
      SQHash b = s->_hash & (nsize - 1);
      s->_chain = nb[b];
      nb[b] = s;
      s = next;
    }
  }
  sq_dealloc(t._buckets, t._size * sizeof(SQString *));
  t._buckets = nb;
  t._size = nsize;
}

static SQString *find(SQStringTable &t, const SQChar *s, SQInteger len, SQHash h) {
  for (SQString *p = t._buckets[h & (t._size - 1)]; p; p = p->_chain)
    if (p->_hash == h && p->_len == len && memcmp(p->_val, s, len) == 0) return p;
  return nullptr;
}

static SQString *allocString(SQSharedState *ss, SQInteger len) {
  SQString *n = new (sq_alloc(sizeof(SQString) + len)) SQString();
  n->_ss = ss;
  n->_len = len;
  n->_val[len] = 0;
  return n;
}

static SQString *link(SQSharedState *ss, SQString *n) {
  SQStringTable &t = ss->_strings;
  SQHash b = n->_hash & (t._size - 1);
  n->_chain = t._buckets[b];
  t._buckets[b] = n;
  if (++t._count > t._size) grow(t);
  return n;
}

SQString *sq_string_concat(SQSharedState *ss, const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb) {
  SQInteger len = la + lb;
  SQString *n = allocString(ss, len);
  memcpy(n->_val, a, la);
  memcpy(n->_val + la, b, lb);
  n->_hash = sq_hashstring(n->_val, len);
  SQString *old = find(ss->_strings, n->_val, len, n->_hash);
  if (old) {
    sq_dealloc(n, sizeof(SQString) + len);
    return old;
  }
  return link(ss, n);
}

SQInteger sq_scalartext(const SQObject &o, SQChar *buf) {
  switch (o._type) {
    case OT_INTEGER: {  // by hand: this runs on every concatenation of a number
      SQUnsignedInteger u = (SQUnsignedInteger)o._unVal.nInteger;
      if (o._unVal.nInteger < 0) u = 0u - u;
      SQChar digits[12];
      SQInteger n = 0, len = 0;
      do {
        digits[n++] = (SQChar)('0' + u % 10);
        u /= 10;
      } while (u);
      if (o._unVal.nInteger < 0) buf[len++] = '-';
      while (n) buf[len++] = digits[--n];
      buf[len] = 0;
      return len;
    }
    case OT_FLOAT: return snprintf(buf, SQ_SCALAR_TEXT, "%g", (double)o._unVal.fFloat);
    case OT_BOOL: return snprintf(buf, SQ_SCALAR_TEXT, "%s", o._unVal.nInteger ? "true" : "false");
    case OT_NULL: return snprintf(buf, SQ_SCALAR_TEXT, "null");
    default: return -1;
  }
}

SQString *sq_string(SQSharedState *ss, const SQChar *s, SQInteger len) {
  if (len < 0) len = (SQInteger)strlen(s);
  SQHash h = sq_hashstring(s, len);
  SQString *old = find(ss->_strings, s, len, h);
  if (old) return old;
  SQString *n = allocString(ss, len);
  n->_hash = h;
  memcpy(n->_val, s, len);
  return link(ss, n);
}

void SQStringTable::remove(SQString *s) {
  SQString **pp = &_buckets[s->_hash & (_size - 1)];
  while (*pp != s) {
    SQ_ASSERT(*pp);  // a live string is in the bucket of its hash
    pp = &(*pp)->_chain;
  }
  *pp = s->_chain;
  _count--;
}
