// sqtable.cpp -- hash tables: chained scatter table with Brent's variation in one node array.
// Invariant: if a key is not in its main position, the key that occupies that position is in its
// own main position; so every chain starts at the main position of all its keys. Deleted keys
// stay chained (marked) until the next rehash, which keeps chains intact.
#include "sqstate.h"

static inline bool isFree(const SQTable::Node *n) { return n->key._type == OT_NULL && n->key._unVal.raw == 0; }
static inline bool isDead(const SQTable::Node *n) { return n->key._type == OT_NULL && n->key._unVal.raw == 1; }

SQHash sq_hashkey(const SQObject &key) {
  switch (key._type) {
    case OT_STRING: return key._unVal.pString->_hash;
    case OT_INTEGER: case OT_BOOL: return (SQHash)key._unVal.nInteger;
    case OT_FLOAT: { SQHash h; memcpy(&h, &key._unVal.fFloat, 4); return h ^ (h >> 13); }
    default: {
      size_t p = (size_t)key._unVal.pUserPointer;
      return (SQHash)((p >> 4) ^ (p >> 20));
    }
  }
}

void SQTable::allocNodes(SQUnsignedInteger n) {
  _nodes = (Node *)sq_alloc(n * sizeof(Node));
  for (SQUnsignedInteger i = 0; i < n; i++) {
    new (&_nodes[i]) Node();
    _nodes[i].next = nullptr;
  }
  _numnodes = n;
  _firstfree = &_nodes[n];
}

SQTable *SQTable::create(SQSharedState *ss, SQUnsignedInteger capacity) {
  SQTable *t = sq_new<SQTable>();
  SQUnsignedInteger n = 4;
  while (n < capacity) n <<= 1;
  t->allocNodes(n);
  sq_gc_link(ss, t);
  return t;
}

SQTable::~SQTable() {
  for (SQUnsignedInteger i = 0; i < _numnodes; i++) _nodes[i].~Node();
  sq_dealloc(_nodes, _numnodes * sizeof(Node));
}

inline SQTable::Node *SQTable::mainPosition(const SQObject &key) const {
  return &_nodes[sq_hashkey(key) & (_numnodes - 1)];
}

SQTable::Node *SQTable::findOther(const SQObject &key) const {
  if (key._type == OT_NULL) return nullptr;
  Node *n = mainPosition(key);
  do {
    if (sq_rawequal(n->key, key)) return n;
    n = n->next;
  } while (n);
  return nullptr;
}

#ifdef VELMORA_CHECKS
// Every live key is reached from its main position, the count is the number of live keys, and
// no free node lies at or above _firstfree.
bool SQTable::chainsHold() const {
  SQUnsignedInteger live = 0;
  for (SQUnsignedInteger i = 0; i < _numnodes; i++) {
    const Node *n = &_nodes[i];
    if (isFree(n) && n >= _firstfree) return false;
    if (n->key._type == OT_NULL) continue;
    live++;
    const Node *p = mainPosition(n->key);
    if (p != n && (isFree(p) || (!isDead(p) && mainPosition(p->key) != p))) return false;
    while (p && p != n) p = p->next;
    if (!p) return false;
  }
  return live == _count;
}
#endif

void SQTable::rehash() {
  SQ_ASSERT(chainsHold());
  Node *old = _nodes;
  SQUnsignedInteger oldn = _numnodes;
  SQUnsignedInteger n = 4;
  while (n < (_count + 1) * 2) n <<= 1;  // leaves room to grow
  allocNodes(n);
  _count = 0;
  for (SQUnsignedInteger i = 0; i < oldn; i++) {
    if (old[i].key._type != OT_NULL) newSlot(old[i].key, old[i].val);
    old[i].~Node();
  }
  sq_dealloc(old, oldn * sizeof(Node));
}

void SQTable::newSlot(const SQObject &key, const SQObject &val) {
  Node *n = find(key);
  if (n) {
    n->val = val;
    return;
  }
  Node *mp = mainPosition(key);
  if (mp->key._type != OT_NULL || isDead(mp)) {
    // Need a free node.
    Node *f = nullptr;
    while (_firstfree > _nodes) {
      --_firstfree;
      if (isFree(_firstfree)) { f = _firstfree; break; }
    }
    if (!f) {
      rehash();
      newSlot(key, val);
      return;
    }
    Node *othern = mainPosition(mp->key);
    if (!isDead(mp) && othern != mp) {
      // The colliding key is out of its main position: move it to the free node.
      while (othern->next != mp) othern = othern->next;
      othern->next = f;
      f->key = mp->key;
      f->val = mp->val;
      f->next = mp->next;
      mp->next = nullptr;
      mp->val.null();
    } else {
      // New key goes to the free node, chained after its main position.
      f->next = mp->next;
      mp->next = f;
      mp = f;
    }
  }
  mp->key = key;
  mp->val = val;
  _count++;
}

bool SQTable::remove(const SQObject &key) {
  Node *n = find(key);
  if (!n) return false;
  n->val.null();
  n->key.null();
  n->key._unVal.raw = 1;
  _count--;
  return true;
}

void SQTable::clear() {
  for (SQUnsignedInteger i = 0; i < _numnodes; i++) {
    _nodes[i].~Node();
  }
  sq_dealloc(_nodes, _numnodes * sizeof(Node));
  allocNodes(4);
  _count = 0;
}

SQInteger SQTable::next(SQInteger pos, SQObjectPtr &key, SQObjectPtr &val) const {
  for (SQUnsignedInteger i = (SQUnsignedInteger)pos; i < _numnodes; i++) {
    if (_nodes[i].key._type != OT_NULL) {
      key = _nodes[i].key;
      val = _nodes[i].val;
      return (SQInteger)i + 1;
    }
  }
  return -1;
}

SQTable *SQTable::clone(SQSharedState *ss) const {
  SQTable *t = create(ss, _count);
  for (SQUnsignedInteger i = 0; i < _numnodes; i++)
    if (_nodes[i].key._type != OT_NULL) t->newSlot(_nodes[i].key, _nodes[i].val);
  if (_delegate) {
    t->_delegate = _delegate;
    _delegate->_uiRef++;
  }
  return t;
}
