// sqstring.cpp -- the intern table: one SQString per byte sequence, so equality is identity.
// Invariant: every live string is in the bucket of its hash; buckets double when the count
// passes the bucket number.
#include "sqstate.h"

SQHash sq_hashstring(const SQChar *s, SQInteger len) {
  SQHash h = 2166136261u ^ (SQHash)len;
  for (SQInteger i = 0; i < len; i++) h = (h ^ (unsigned char)s[i]) * 16777619u;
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

SQString *sq_string(SQSharedState *ss, const SQChar *s, SQInteger len) {
  if (len < 0) len = (SQInteger)strlen(s);
  SQStringTable &t = ss->_strings;
  SQHash h = sq_hashstring(s, len);
  for (SQString *p = t._buckets[h & (t._size - 1)]; p; p = p->_chain)
    if (p->_hash == h && p->_len == len && memcmp(p->_val, s, len) == 0) return p;
  SQString *n = new (sq_alloc(sizeof(SQString) + len)) SQString();
  n->_ss = ss;
  n->_len = len;
  n->_hash = h;
  memcpy(n->_val, s, len);
  n->_val[len] = 0;
  SQHash b = h & (t._size - 1);
  n->_chain = t._buckets[b];
  t._buckets[b] = n;
  if (++t._count > t._size) grow(t);
  return n;
}

void SQStringTable::remove(SQString *s) {
  SQString **pp = &_buckets[s->_hash & (_size - 1)];
  while (*pp != s) pp = &(*pp)->_chain;
  *pp = s->_chain;
  _count--;
}
