// sqstring.cpp -- the intern table: one SQString per byte sequence, so equality is identity.
// Invariant: every live string is in the bucket of its hash; buckets double when the count
// passes the bucket number.
#include "sqstate.h"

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

SQString *sq_string_concat(SQSharedState *ss, const SQString *a, const SQString *b) {
  SQInteger len = a->_len + b->_len;
  SQString *n = allocString(ss, len);
  memcpy(n->_val, a->_val, a->_len);
  memcpy(n->_val + a->_len, b->_val, b->_len);
  n->_hash = sq_hashstring(n->_val, len);
  SQString *old = find(ss->_strings, n->_val, len, n->_hash);
  if (old) {
    sq_dealloc(n, sizeof(SQString) + len);
    return old;
  }
  return link(ss, n);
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
